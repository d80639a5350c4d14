#pragma once
#include <QtGlobal>
#include <optional>
#include <string_view>

// What counts as an amount of a payment request, judged here for the profile page that asks for
// one and for the administration server that takes and pays it.
namespace payments {

// The largest amount one request may carry.
inline constexpr double maxAmount = 100'000.0;

// An amount of money at all: a finite number above 0. The profile page refuses anything else
// before it asks; the server judges the rest.
bool isAmountOfMoney(double amount);

// The amount as a request's JSON text wrote it, in whole cents: a plain decimal ("150",
// "99.5") with at most two decimals, in (0, maxAmount]. None for anything else, an exponent or a
// third decimal included: a double has already rounded 99999.999 to 100000.
std::optional<qint64> writtenAmountCents(std::string_view lexeme);

// A stored amount rounded to whole cents, none when it breaks the bounds above.
std::optional<double> storedAmount(double amount);

} // namespace payments
