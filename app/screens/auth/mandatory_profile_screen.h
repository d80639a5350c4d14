#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "images/image_picker.h"
#include "services/user_service.h"

// The page after the SMS-code sign-in for a person without a stored `users` document: first name,
// last name, user name and an optional square photo. Completing it writes a new user record
// (through UserService, which owns the rules), starts the session manager again and opens the
// main shell.
class MandatoryProfileScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY phoneNumberChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY textChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY textChanged)
    Q_PROPERTY(QString username READ username NOTIFY textChanged)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY validationChanged)
    Q_PROPERTY(QString lastNameError READ lastNameError NOTIFY validationChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY validationChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isCheckingUsername READ isCheckingUsername NOTIFY stateChanged)
    Q_PROPERTY(bool hasProfileImage READ hasProfileImage NOTIFY stateChanged)
    Q_PROPERTY(QUrl profileImageUrl READ profileImageUrl NOTIFY stateChanged)

public:
    static constexpr qint64 snackBarMs = 4000;

    explicit MandatoryProfileScreenState(QObject *parent = nullptr);

    QString phoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(const QString &phoneNumber);
    QString firstName() const { return m_firstNameController; }
    void setFirstName(const QString &text);
    QString lastName() const { return m_lastNameController; }
    void setLastName(const QString &text);
    QString username() const { return m_usernameController; }
    QString firstNameError() const { return m_firstNameError.value_or(QString()); }
    QString lastNameError() const { return m_lastNameError.value_or(QString()); }
    QString usernameError() const { return m_usernameError.value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    bool isCheckingUsername() const { return m_isCheckingUsername; }
    bool hasProfileImage() const { return m_profileImage.has_value(); }
    const std::optional<QString> &profileImage() const { return m_profileImage; }
    QUrl profileImageUrl() const;

    // The user-name field while typing: keeps the formatted form and answers it.
    Q_INVOKABLE QString editUsername(const QString &text);
    // The field's rule: what is typed as it is kept (the field keeps its caret where it was typed).
    Q_INVOKABLE static QString formatUsername(const QString &text);
    // "Profili Tamamla", "Fotoğrafsız Devam Et", the photo circle.
    Q_INVOKABLE void completeProfile();
    Q_INVOKABLE void continueWithoutPhoto();
    Q_INVOKABLE void pickImage();

    // Validates the three fields together; the messages show under the fields.
    bool validateForm();
    QCoro::Task<bool> _isUsernameAvailable(QString username);
    QCoro::Task<> _completeProfile();
    QCoro::Task<> _continueWithoutPhoto();
    QCoro::Task<> _pickImage();
    QCoro::Task<> _getImage(platform::ImageSource source);
    void removeProfileImage();

    // The fields as the profile completion takes them.
    MandatoryProfile profile() const;

signals:
    void phoneNumberChanged();
    void textChanged();
    void validationChanged();
    void stateChanged();

private:
    void setLoading(bool loading);
    void setCheckingUsername(bool checking);
    void showErrorSnackBar(const QString &text);

    QString m_phoneNumber;
    QString m_firstNameController;
    QString m_lastNameController;
    QString m_usernameController;
    std::optional<QString> m_firstNameError;
    std::optional<QString> m_lastNameError;
    std::optional<QString> m_usernameError;
    bool m_isLoading = false;
    bool m_isCheckingUsername = false;
    std::optional<QString> m_profileImage;
};
