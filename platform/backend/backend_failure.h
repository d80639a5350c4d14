#pragma once
#include "foundation/failure.h"

// A refusal or error of the backend, with the hosted service's error code ("permission-denied",
// "not-found", "invalid-argument", "invalid-verification-code", ...). Its text reads as the hosted
// client's own errors do: "[cloud_firestore/not-found] Some requested document was not found."
namespace backend {

class BackendFailure : public Failure
{
public:
    BackendFailure(QString code, QString message, QString plugin = QStringLiteral("cloud_firestore"));

    const QString &plugin() const { return m_plugin; }
    // "[<plugin>/<code>] <message>"
    QString toString() const override;

    // The database's standard refusals.
    static BackendFailure permissionDenied();
    static BackendFailure notFound();
    static BackendFailure invalidArgument(const QString &message);

private:
    QString m_plugin;
};

// A failure of the authentication service: "[firebase_auth/<code>] <message>".
class AuthFailure : public BackendFailure
{
public:
    AuthFailure(QString code, QString message);
};

} // namespace backend
