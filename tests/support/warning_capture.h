#pragma once
#include <QStringList>
#include <QtGlobal>

// Collects the Qt warnings (QML's TypeErrors and binding errors among them) written while it
// lives, one at a time in a process; they still reach the previous handler.
class WarningCapture
{
public:
    WarningCapture() : m_previous(qInstallMessageHandler(collect)) { current() = this; }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static WarningCapture *&current()
    {
        static WarningCapture *capture = nullptr;
        return capture;
    }
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        WarningCapture *capture = current();
        if (capture && (type == QtWarningMsg || type == QtCriticalMsg))
            capture->m_lines << text;
        if (capture && capture->m_previous)
            capture->m_previous(type, context, text);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
