/*
 * Sends each line to the installed sink, or else to standard error, one line at a time under a
 * mutex.
 */
#include "log.h"

#include <QMutex>
#include <cstdio>
#include <exception>

#include "foundation/failure.h"
#include "foundation/unexpected_failure.h"

namespace core {
namespace {
QMutex sinkMutex;
LogSink &sink()
{
    static LogSink s;
    return s;
}
} // namespace

void log(const QString &line)
{
    QMutexLocker lock(&sinkMutex);
    if (sink()) {
        // Runs with the non-recursive mutex held, so a sink must not call log() or setLogSink().
        sink()(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
}

// Call it inside a catch block, where current_exception() is not null.
void logUnexpected(const QString &where)
{
    log(QStringLiteral("❌ Unexpected failure in ") + where + QStringLiteral(": ")
        + failureText(std::current_exception()));
}

void setLogSink(LogSink newSink)
{
    QMutexLocker lock(&sinkMutex);
    sink() = std::move(newSink);
}

} // namespace core
