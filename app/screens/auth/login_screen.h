#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The desktop's login screen: a short redirect page that replaces itself with the QR login
// screen right after its first frame, once per login screen. It replaces only the page it is
// shown on: while another page is above it, the redirect waits until that page is gone; a login
// screen taken out of the window (its page or loader moved on) never redirects.
class LoginScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasRedirected READ hasRedirected NOTIFY hasRedirectedChanged)

public:
    explicit LoginScreenState(QObject *parent = nullptr) : QObject(parent) {}

    bool hasRedirected() const { return m_hasRedirected; }

    // The view was built: schedule the redirect for the end of the frame that shows it.
    Q_INVOKABLE void onBuilt(QQuickItem *view);

signals:
    void hasRedirectedChanged();

private:
    void redirect();
    bool isOnTopPage() const;

    bool m_hasRedirected = false;
    QPointer<QQuickItem> m_view;
    QMetaObject::Connection m_waitForTop;
};
