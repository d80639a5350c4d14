#pragma once
#include <QString>
#include <functional>

// The application's debug log: one line per call, written to standard error.
// Never pass a key, token, SMS code or password: mask it first.
namespace core {

void log(const QString &line);

// Tests (and only tests) replace where lines go; an empty sink restores standard error.
using LogSink = std::function<void(const QString &line)>;
void setLogSink(LogSink sink);

} // namespace core
