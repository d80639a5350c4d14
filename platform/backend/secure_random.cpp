/*
 * Draws random text, digits, bytes and integers, all through uniformBelow, which turns the system
 * generator's 32-bit values into an even choice.
 */
#include "secure_random.h"

#include <QRandomGenerator>

namespace backend::detail {
namespace {

// A uniform value below bound from the system generator.
quint32 uniformBelow(quint32 bound)
{
    // For bound 62 the remainder is 3 and the limit 4294967292, so the four values from there up
    // are drawn again. bound must not be zero.
    const quint32 limit = quint32(0xFFFFFFFFu - (0xFFFFFFFFu % bound)); // a multiple of bound
    quint32 value;
    do {
        value = QRandomGenerator::system()->generate();
    } while (value >= limit);
    return value % bound;
}

} // namespace

QString randomAlphanumeric(int count)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(alphabet[uniformBelow(62)]);
    return text;
}

QString randomDigits(int count)
{
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(char('0' + uniformBelow(10)));
    return text;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(uniformBelow(256));
    return bytes;
}

int randomPositiveInt()
{
    // The draw ends at 2^31 - 2, so adding 1 cannot overflow an int.
    return int(uniformBelow(0x7FFFFFFFu) + 1);
}

} // namespace backend::detail
