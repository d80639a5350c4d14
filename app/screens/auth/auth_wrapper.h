#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The first-screen decision of route "/": the main shell for a signed-in person, else the login
// screen. The check starts when the state is made (the view shows the splash until it ends) and
// runs once; a new decision needs a new AuthWrapper.
class AuthWrapperState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)

public:
    explicit AuthWrapperState(QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool isAuthenticated() const { return m_isAuthenticated; }

    // A pop request the shell's page refused.
    Q_INVOKABLE void onPopRefused();

signals:
    void changed();

private:
    QCoro::Task<> _checkAuthStatus();
    // The outcome without auto-login: a user record and a local session.
    static bool combinedAuthStatus();
    void decide(bool authenticated);

    bool m_isLoading = true;
    bool m_isAuthenticated = false;
};
