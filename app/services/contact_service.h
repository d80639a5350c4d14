#pragma once
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/ordered_record.h"
#include "core/singleton.h"

// A person to start a conversation with: a device contact, a built-in sample or another user of
// the system. The service's lists own the records; the lists it hands out hold the same objects.
using ContactRecord = std::shared_ptr<OrderedRecord>;
using ContactList = QList<ContactRecord>;
Q_DECLARE_METATYPE(ContactRecord)

// The people the new chat sheet offers: the device's contacts with a phone number (or eight
// samples when they cannot be read) and the other users from the `users` collection, joined,
// searched and invited. Lists live in memory and are rebuilt by every load.
class ContactService : public QObject, public core::Singleton<ContactService>
{
    Q_OBJECT

public:
    static constexpr int appUserLimit = 50;

    explicit ContactService(core::SingletonKey);

    // Reloads the app users, then the device contacts; never fails.
    QCoro::Task<> initialize();
    // Asks for the device contacts; true when granted, false when refused or not answerable.
    QCoro::Task<bool> requestPermission();
    QCoro::Task<> loadContacts();
    QCoro::Task<> loadAppUsers();

    ContactList getCombinedContacts() const;
    ContactList searchContacts(const QString &query) const;
    // Stores one invitation for the contact. False when there is no user record: then nothing is
    // stored. A failing write is logged and passed on.
    QCoro::Task<bool> sendInvitation(ContactRecord contact);

    static QString _formatPhoneNumber(const QString &phone);
    static QString _getInitials(const QString &name);
    bool _checkIfHasApp(const QString &phone) const;
    static QString _generateLastSeen();
    static ContactList _generateMockContacts();
    static QString invitationText();

    const ContactList &deviceContacts() const { return m_deviceContacts; }
    const ContactList &appUsers() const { return m_appUsers; }
    bool isLoadingContacts() const { return m_isLoadingContacts; }

private:
    ContactList m_deviceContacts;
    ContactList m_appUsers;
    QSet<QString> m_skippedDocuments; // named in the log once each
    bool m_isLoadingContacts = false;
};
