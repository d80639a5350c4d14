#pragma once
#include <QString>
#include <QtGlobal>

#include "foundation/scheduler.h"

// The log of one kind of refused call ("Payment request", "Administration call"). Anyone can send
// refused calls as fast as the connection carries them, so they are logged as a count per interval:
// the first of an interval at once with its cause, the others as one line when the interval ends
// ("⚠️ Payment request refused 3002 more times in 60 s; the last: ..."). A flood of refusals
// cannot fill the disk, and a single one is still seen at once. Times are on the scheduler.
class RefusalLog
{
public:
    explicit RefusalLog(QString kind, qint64 intervalMs = 60'000);
    // The count still open is logged.
    ~RefusalLog();
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    // cause: why, in words that hold no credential.
    void refused(const QString &cause);

private:
    void endInterval();

    QString m_kind;
    qint64 m_intervalMs;
    core::TimerPtr m_interval; // running while an interval is open
    qint64 m_uncounted = 0;    // refused in this interval after its first, not logged yet
    QString m_lastCause;
};
