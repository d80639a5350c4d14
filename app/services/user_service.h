#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

#include "core/singleton.h"

// A string-keyed map of JSON-compatible values that keeps its keys in the order they were first
// set, and writes and reads JSON text in that order. The sign-in services store their records as
// JSON text in the preferences, and those texts keep the records' own key orders.
class OrderedRecord
{
public:
    using Entry = std::pair<QString, QVariant>;

    OrderedRecord() = default;
    OrderedRecord(std::initializer_list<Entry> entries);
    // A map's entries in its (sorted) key order. Database times in it become ISO-8601 text in local
    // time, so a record made from a document can always be written as JSON.
    static OrderedRecord fromVariantMap(const QVariantMap &map);

    // Throws a Failure when the text is not JSON or not an object.
    static OrderedRecord fromJsonText(const QString &text);
    // Compact JSON, keys in record order. Throws a Failure for a value without a JSON form.
    QString toJsonText() const;
    QVariantMap toVariantMap() const;

    bool contains(const QString &key) const;
    // The value under key; an invalid QVariant when absent (a stored null is a null QVariant).
    QVariant value(const QString &key) const;
    // Sets a value; a new key goes to the end, an existing one keeps its place.
    void insert(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }

    bool operator==(const OrderedRecord &other) const { return m_entries == other.m_entries; }

private:
    std::vector<Entry> m_entries;
};
Q_DECLARE_METATYPE(OrderedRecord)

using UserProfileRecord = OrderedRecord;

// ISO-8601 text of a time in local time without a zone, to the millisecond
// ("2025-01-15T12:00:00.000"): the form every locally stamped time of the records takes.
QString isoLocalText(const QDateTime &time);
// Parses ISO-8601 date or date-time text ("2000-05-10", "2000-05-10T08:30:00.000",
// "2000-05-10 08:30", with an optional "Z" or offset). Throws a Failure when it is not such a text.
QDateTime parseIsoDateTime(const QString &text);

// The signed-in person's profile as this installation knows it: the user record and the stored
// profile image, both kept across restarts. It talks to no server. Readers get the live record:
// a value put into it is part of the record at once and is stored by the next save.
class UserService : public QObject, public core::Singleton<UserService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit UserService(core::SingletonKey);

    // The current record, or nullptr.
    const std::shared_ptr<UserProfileRecord> &userData() const { return m_userData; }
    // The full path of the stored profile image copy, or nothing.
    const std::optional<QString> &profileImage() const { return m_profileImage; }

    // Restores the record and the image from the stores.
    QCoro::Task<> initialize();
    // Keeps the given record as the current one (no copy) and stores it; never fails.
    QCoro::Task<> saveUserData(std::shared_ptr<UserProfileRecord> record);
    QCoro::Task<> saveUserData(UserProfileRecord record);
    // Merges entries into the current record and stores it; nothing without a record.
    QCoro::Task<> updateUserData(UserProfileRecord entries);
    // Forgets the record and the stored image; never fails.
    QCoro::Task<> clearUserData();
    QCoro::Task<> clearProfileImage();
    // Copies the picked image into the documents folder as the new profile image.
    // Throws "Profil fotoğrafı kaydedilemedi".
    QCoro::Task<> saveProfileImage(QString pickedFilePath);
    // The profile's sign-out: the record and the image go, nothing else.
    QCoro::Task<> logout();

    Q_INVOKABLE bool isLoggedIn() const;
    Q_INVOKABLE QString fullName() const;
    Q_INVOKABLE QString initials() const;
    Q_INVOKABLE int age() const;
    Q_INVOKABLE QString membershipDuration() const;

private:
    void loadUserData();
    void loadProfileImage();
    QString textOf(const QString &key) const;

    std::shared_ptr<UserProfileRecord> m_userData;
    std::optional<QString> m_profileImage;
};
