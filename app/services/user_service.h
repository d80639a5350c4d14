#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

#include "core/singleton.h"

#include "core/ordered_record.h"

// What the mandatory profile asks of a new account: the names as typed and an optional photo.
struct MandatoryProfile
{
    QString phoneNumber;
    QString firstName;
    QString lastName;
    QString username;
    std::optional<QString> profileImage; // the picked and cropped photo, not yet copied
};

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
    // Merges entries into the current record and stores it. True when stored; false when there is
    // no record or the store fails, and then the record keeps its previous entries (what is shown
    // is what was stored).
    QCoro::Task<bool> updateUserData(UserProfileRecord entries);
    // Forgets the record and the stored image; never fails.
    QCoro::Task<> clearUserData();
    QCoro::Task<> clearProfileImage();
    // Copies the picked image into the documents folder as the new profile image.
    // Throws "Profil fotoğrafı kaydedilemedi".
    QCoro::Task<> saveProfileImage(QString pickedFilePath);
    // The profile's sign-out: the record and the image go, nothing else.
    QCoro::Task<> logout();

    // ---- the mandatory profile of a new account --------------------------------------------
    static constexpr qint64 usernameCheckMs = 500;
    static const QStringList reservedUsernames;
    // Drop a leading "@", keep ASCII letters, digits, "." and "_", lower-case.
    static QString formatUsername(const QString &text);
    // The validators: the message of the first failing rule, or nothing.
    static std::optional<QString> validateFirstName(const QString &text);
    static std::optional<QString> validateLastName(const QString &text);
    static std::optional<QString> validateUsername(const QString &text);
    // The user-name check is local: a fixed list of reserved names after a fixed wait.
    QCoro::Task<bool> isUsernameAvailable(QString username);
    // The record a completed profile writes, keys in their stored order, with the signed-in uid.
    static UserProfileRecord mandatoryProfileRecord(const MandatoryProfile &profile,
                                                    const std::optional<QString> &storedImagePath);
    // Copies the photo (if any) into the documents folder and stores the profile's record as
    // the current one. Throws "Profil fotoğrafı kopyalanamadı" when the photo cannot be copied.
    QCoro::Task<> completeMandatoryProfile(MandatoryProfile profile);

    Q_INVOKABLE bool isLoggedIn() const;
    Q_INVOKABLE QString fullName() const;
    Q_INVOKABLE QString initials() const;
    Q_INVOKABLE int age() const;
    Q_INVOKABLE QString membershipDuration() const;

signals:
    // The current record was replaced, changed or forgotten.
    void userDataChanged();

private:
    void loadUserData();
    // Writes the current record; false (logged) when it cannot be stored.
    bool storeUserData();
    void loadProfileImage();
    QString textOf(const QString &key) const;

    std::shared_ptr<UserProfileRecord> m_userData;
    std::optional<QString> m_profileImage;
};
