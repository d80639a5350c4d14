/*
 * Throttles log lines: a refusal with no timer running is logged at once and starts the timer,
 * later ones only raise a counter, and the timer's end or the destructor writes that counter as
 * one line.
 */
#include "refusal_log.h"

#include "foundation/log.h"

RefusalLog::RefusalLog(QString kind, qint64 intervalMs) : m_kind(std::move(kind)), m_intervalMs(intervalMs) {}

RefusalLog::~RefusalLog()
{
    // The timer's callback uses this object, so it is cancelled before the object goes.
    if (m_interval)
        m_interval->cancel();
    endInterval();
}

void RefusalLog::refused(const QString &cause)
{
    if (m_interval && m_interval->isActive()) {
        ++m_uncounted;
        m_lastCause = cause;
        return;
    }
    core::log(QStringLiteral("⚠️ %1 refused: %2").arg(m_kind, cause));
    m_interval = core::scheduler().singleShot(m_intervalMs, nullptr, [this] { endInterval(); });
}

void RefusalLog::endInterval()
{
    if (m_uncounted > 0)
        core::log(QStringLiteral("⚠️ %1 refused %2 more times in %3 s; the last: %4")
                      .arg(m_kind)
                      .arg(m_uncounted)
                      .arg(m_intervalMs / 1000)
                      .arg(m_lastCause));
    m_uncounted = 0;
    m_lastCause.clear();
    m_interval.reset();
}
