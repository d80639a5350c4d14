#pragma once
#include <QStringList>

#include "foundation/log.h"

// Collects every log line written while it lives, so tests can assert exact lines.
class LogCapture
{
public:
    LogCapture()
    {
        core::setLogSink([this](const QString &line) { m_lines << line; });
    }
    ~LogCapture() { core::setLogSink({}); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &line) const { return m_lines.contains(line); }
    // Lines that start with prefix.
    QStringList startingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : m_lines)
            if (line.startsWith(prefix))
                found << line;
        return found;
    }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
