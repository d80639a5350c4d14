/*
 * Builds the text of failures, from a Failure's own toString() down to a fixed phrase for types
 * outside std::exception.
 */
#include "failure.h"

Failure::Failure(QString message, QString code) : m_message(std::move(message)), m_code(std::move(code))
{
    // Kept as a member because what() hands out a pointer into it.
    m_what = ("Exception: " + m_message).toUtf8();
}

QString Failure::toString() const
{
    return "Exception: " + m_message;
}

QString failureText(const std::exception &e)
{
    if (auto failure = dynamic_cast<const Failure *>(&e))
        return failure->toString();
    return QString::fromUtf8(e.what());
}

QString failureText(std::exception_ptr e)
{
    // e must not be null: rethrowing a null exception_ptr is undefined.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &caught) {
        return failureText(caught);
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}
