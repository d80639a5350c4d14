/*
 * Judges amounts either from their written text, without passing through a double, or from a
 * stored double that must lie very near a whole cent.
 */
#include "payment_amount.h"

#include <QRegularExpression>
#include <QString>
#include <cmath>

namespace payments {

bool isAmountOfMoney(double amount)
{
    return std::isfinite(amount) && amount > 0;
}

std::optional<qint64> writtenAmountCents(std::string_view lexeme)
{
    static const QRegularExpression plainDecimal(QStringLiteral("^(0|[1-9][0-9]{0,8})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match =
        plainDecimal.match(QString::fromUtf8(lexeme.data(), qsizetype(lexeme.size())));
    if (!match.hasMatch())
        return std::nullopt;
    // Padding makes "99.5" count as 99 * 100 + 50 = 9950; absent decimals become "00".
    const qint64 cents = match.captured(1).toLongLong() * 100 + match.captured(2).leftJustified(2, u'0').toLongLong();
    if (cents < 1 || cents > qint64(maxAmount) * 100)
        return std::nullopt;
    return cents;
}

std::optional<double> storedAmount(double amount)
{
    // Whole cents, so that no total ever leaves what a double holds exactly.
    if (!isAmountOfMoney(amount) || amount > maxAmount)
        return std::nullopt;
    const double cents = amount * 100;
    const double whole = std::round(cents);
    // The tolerance absorbs binary rounding: 0.29 * 100 falls just below 29 and passes, while
    // 1.005 is half a cent off and is refused.
    if (whole < 1 || std::abs(cents - whole) > 1e-6 * whole)
        return std::nullopt;
    return whole / 100;
}

} // namespace payments
