#pragma once
#include <QByteArray>
#include <QString>

// Identifiers and secrets from the system's secure random source, each character or digit drawn
// uniformly (rejection sampling, no modulo bias).
namespace backend::detail {

// count characters from A-Z, a-z, 0-9.
QString randomAlphanumeric(int count);
// count decimal digits.
QString randomDigits(int count);
QByteArray randomBytes(int count);
// A uniform integer in [1, 2^31 - 1].
int randomPositiveInt();

} // namespace backend::detail
