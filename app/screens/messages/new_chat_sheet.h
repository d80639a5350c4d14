#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "services/contact_service.h"
#include "core/property_notifier.h"

// The new chat sheet's state: the people the contact service offers, loaded once per opening and
// filtered by the search text. Every action closes the sheet with what the messages screen is to
// do next ({"action": "chat" | "invite" | "group" | "broadcast" | "addByPhone", ...}).
class NewChatSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Rows: name, avatar, hasApp, isOnline, lastSeen with the sheet's fallbacks.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    explicit NewChatSheetState(QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool loading() const { return m_loading; }
    // ContactService.searchContacts(query) while the query is not empty, else the loaded list.
    ContactList shownContacts() const;
    QVariantList rows() const;

    // The sheet was first shown.
    Q_INVOKABLE void load();
    QCoro::Task<> _load();
    Q_INVOKABLE void rowTapped(int index);
    // What tapping a row answers: a chat for someone who uses the system, nothing otherwise.
    QVariantMap rowResult(int index) const;
    Q_INVOKABLE void invite(int index);
    Q_INVOKABLE void newGroup();
    Q_INVOKABLE void newBroadcast();
    Q_INVOKABLE void addByPhone();

signals:
    void queryChanged();
    void loadingChanged();
    void rowsChanged();

private:
    void closeWith(const QVariantMap &result);
    QString m_query;
    ContactList m_contacts;
    bool m_loading = false;
    PropertyNotifier m_notifier{this};
};
