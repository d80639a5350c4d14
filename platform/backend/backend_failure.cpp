/*
 * Builds the backend's errors and their bracketed text.
 */
#include "backend_failure.h"

namespace backend {

BackendFailure::BackendFailure(QString code, QString message, QString plugin)
    : Failure(std::move(message), std::move(code)), m_plugin(std::move(plugin))
{
    // Set in the body because toString() needs m_plugin, which is initialised after the base.
    // During construction the call reaches this class's version, not a subclass's.
    m_what = toString().toUtf8();
}

QString BackendFailure::toString() const
{
    // One arg() call fills all three places at once, so a "%1" inside the message stays as it is.
    return QStringLiteral("[%1/%2] %3").arg(m_plugin, m_code, m_message);
}

BackendFailure BackendFailure::permissionDenied()
{
    return BackendFailure(QStringLiteral("permission-denied"),
                          QStringLiteral("The caller does not have permission to execute the specified operation."));
}

BackendFailure BackendFailure::notFound()
{
    return BackendFailure(QStringLiteral("not-found"), QStringLiteral("Some requested document was not found."));
}

BackendFailure BackendFailure::invalidArgument(const QString &message)
{
    return BackendFailure(QStringLiteral("invalid-argument"), message);
}

AuthFailure::AuthFailure(QString code, QString message)
    : BackendFailure(std::move(code), std::move(message), QStringLiteral("firebase_auth"))
{
}

} // namespace backend
