#pragma once
#include <QString>

namespace core {

// For the last `catch (...)` of a task nobody awaits: logs "❌ Unexpected failure in <where>: <text>"
// for the exception being handled, so that nothing ends silently. Call it inside a catch block only.
void logUnexpected(const QString &where);

} // namespace core
