/*
 * Changes case under a fixed Turkish locale, whatever the default locale is, and cuts off a text's
 * first code point.
 */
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

QString firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Both halves must be there in order; a lone surrogate is taken as one unit.
    const bool pair = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate();
    return text.left(pair ? 2 : 1);
}

} // namespace core
