#pragma once
#include <QString>

namespace core {

// A phone number or account id as a log line may show it: every character but the last two is "*".
inline QString masked(const QString &text)
{
    const qsizetype hidden = qMax<qsizetype>(0, text.size() - 2);
    return QString(hidden, QLatin1Char('*')) + text.mid(hidden);
}

} // namespace core
