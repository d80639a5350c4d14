#pragma once
#include <QString>
#include <exception>

// The one failure type services throw. Its text is "Exception: " followed by the message,
// the form in which screens and log lines show it. A code (for example "permission-denied")
// lets callers tell backend refusals apart without parsing the text.
class Failure : public std::exception
{
public:
    explicit Failure(QString message, QString code = {});

    const QString &message() const { return m_message; }
    const QString &code() const { return m_code; }
    // "Exception: <message>"
    virtual QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

protected:
    QString m_message;
    QString m_code;
    QByteArray m_what;
};

// The text of any caught failure, as a log line or a message shows it.
QString failureText(const std::exception &e);
QString failureText(std::exception_ptr e);
