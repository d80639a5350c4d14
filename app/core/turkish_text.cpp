#include "core/turkish_text.h"

#include <QLocale>

namespace core {

QString turkishUpper(const QString &text)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(text);
}

QString turkishLower(const QString &text)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toLower(text);
}

} // namespace core
