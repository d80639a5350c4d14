#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/listener_registration.h"
#include "core/ordered_record.h"

class UserService;
class ProfileScreenState;
namespace core {
class OverlayEntry;
}

// What the profile page's dialog forms share: the page that does their work and the dialog that
// shows them, which cancel closes (the working values go with it).
class ProfileDialogForm : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    QPointer<core::OverlayEntry> entry; // the dialog showing this form
    Q_INVOKABLE void cancel();
    // Shows the form's submit as running or not: its own busy flag, then a change notice.
    virtual void setBusy(bool busy) = 0;

protected:
    explicit ProfileDialogForm(ProfileScreenState *owner);
    QPointer<ProfileScreenState> m_owner;
};

// The working values of the edit-profile dialog, read from the record when the dialog opens and
// discarded when it closes. EditProfileDialog.qml binds to it; the profile state does the work.
class EditProfileForm : public ProfileDialogForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile page")
    Q_PROPERTY(QString firstName MEMBER firstName NOTIFY changed)
    Q_PROPERTY(QString lastName MEMBER lastName NOTIFY changed)
    Q_PROPERTY(QString bio MEMBER bio NOTIFY changed)
    Q_PROPERTY(QString email MEMBER email NOTIFY changed)
    Q_PROPERTY(QString education MEMBER education NOTIFY changed)
    Q_PROPERTY(QString profession MEMBER profession NOTIFY changed)
    Q_PROPERTY(QString country MEMBER country NOTIFY changed)
    Q_PROPERTY(QString city MEMBER city NOTIFY changed)
    Q_PROPERTY(QString gender MEMBER gender NOTIFY changed)
    Q_PROPERTY(QString relationshipStatus MEMBER relationshipStatus NOTIFY changed)
    Q_PROPERTY(QStringList languages MEMBER languages NOTIFY changed)
    Q_PROPERTY(QStringList interests MEMBER interests NOTIFY changed)
    Q_PROPERTY(QString birthDateText READ birthDateText NOTIFY changed)
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY changed)
    Q_PROPERTY(QString initials READ initials CONSTANT)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(QStringList genderOptions READ genderOptions CONSTANT)
    Q_PROPERTY(QStringList relationshipOptions READ relationshipOptions CONSTANT)
    Q_PROPERTY(QStringList languageOptions READ languageOptions CONSTANT)
    Q_PROPERTY(QStringList interestOptions READ interestOptions CONSTANT)

public:
    EditProfileForm(ProfileScreenState *owner, const UserProfileRecord &record);

    QString firstName, lastName, bio, email, education, profession, country, city;
    QString gender, relationshipStatus;
    QStringList languages, interests;
    std::optional<QDate> birthDate;
    std::optional<QString> newPhoto; // the cropped file, until saved
    bool saving = false;

    // "5/3/1999", empty when there is no birth date.
    QString birthDateText() const;
    QUrl photoUrl() const;
    QString initials() const { return m_initials; }
    bool isSaving() const { return saving; }
    static QStringList genderOptions();
    static QStringList relationshipOptions();
    static QStringList languageOptions();
    static QStringList interestOptions();

    // The list editors: a copy without the first occurrence of item.
    Q_INVOKABLE void removeLanguage(const QString &item);
    Q_INVOKABLE void removeInterest(const QString &item);
    Q_INVOKABLE void addLanguages();
    Q_INVOKABLE void addInterests();
    Q_INVOKABLE void selectBirthDate();
    Q_INVOKABLE void pickPhoto();
    Q_INVOKABLE void save();
    void notify() { emit changed(); }
    void setBusy(bool busy) override
    {
        saving = busy;
        notify();
    }

signals:
    void changed();

private:
    QString m_initials;
};

// The add-money dialog's texts and its submitting flag, new for every opening.
class AddMoneyForm : public ProfileDialogForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile page")
    Q_PROPERTY(QString amount MEMBER amount NOTIFY changed)
    Q_PROPERTY(QString description MEMBER description NOTIFY changed)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(QString descriptionHint MEMBER descriptionHint CONSTANT)
    Q_PROPERTY(QString payeeName READ payeeName CONSTANT)
    Q_PROPERTY(QString payeeBank READ payeeBank CONSTANT)
    Q_PROPERTY(QString payeeIban READ payeeIban CONSTANT)

public:
    explicit AddMoneyForm(ProfileScreenState *owner);

    QString amount, description, descriptionHint;
    bool submitting = false;

    bool isSubmitting() const { return submitting; }
    static QString payeeName();
    static QString payeeBank();
    static QString payeeIban();
    Q_INVOKABLE void submit();
    void notify() { emit changed(); }
    void setBusy(bool busy) override
    {
        submitting = busy;
        notify();
    }

signals:
    void changed();
};

// The Profile tab: the user record's header, statistics and personal information, the wallet
// card with its payment request, the settings, the privacy switches, support and account actions,
// the edit-profile dialog and sign-out. ProfileScreen.qml makes it when the tab is shown; it is
// gone when another tab is chosen, with all its unsaved settings.
class ProfileScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fullName READ fullName NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QUrl profileImageUrl READ profileImageUrl NOTIFY changed)
    Q_PROPERTY(QString usernameLine READ usernameLine NOTIFY changed)
    Q_PROPERTY(QString bio READ bio NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString membershipDuration READ membershipDuration NOTIFY changed)
    Q_PROPERTY(QVariantList personalRows READ personalRows NOTIFY changed)
    Q_PROPERTY(QStringList interests READ interests NOTIFY changed)
    Q_PROPERTY(bool isPublicProfile READ isPublicProfile NOTIFY changed)
    Q_PROPERTY(bool allowFriendRequests READ allowFriendRequests NOTIFY changed)
    Q_PROPERTY(bool showOnlineStatus READ showOnlineStatus NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    Q_PROPERTY(bool notificationsEnabled MEMBER m_notificationsEnabled NOTIFY changed)
    Q_PROPERTY(bool soundEnabled MEMBER m_soundEnabled NOTIFY changed)
    Q_PROPERTY(bool vibrationEnabled MEMBER m_vibrationEnabled NOTIFY changed)
    Q_PROPERTY(bool darkModeEnabled MEMBER m_darkModeEnabled NOTIFY changed)
    Q_PROPERTY(QString selectedLanguage READ selectedLanguage NOTIFY changed)
    Q_PROPERTY(QString walletBalanceText READ walletBalanceText CONSTANT)
    Q_PROPERTY(QString lockedBalanceText READ lockedBalanceText CONSTANT)

public:
    explicit ProfileScreenState(QObject *parent = nullptr);
    ~ProfileScreenState() override;

    // The record, or the default map when there is none (a fresh one on every read).
    UserProfileRecord _userData() const;

    QString fullName() const;
    QString initials() const;
    QUrl profileImageUrl() const;
    QString usernameLine() const;
    QString bio() const;
    // [{icon, text}] in the order age, place, profession, relationship.
    QVariantList chips() const;
    QString membershipDuration() const;
    // [{title, icon, value, placeholder}] for Telefon, E-posta, Eğitim, Diller.
    QVariantList personalRows() const;
    QStringList interests() const;
    bool isPublicProfile() const { return privacySwitch(QStringLiteral("isPublicProfile")); }
    bool allowFriendRequests() const { return privacySwitch(QStringLiteral("allowFriendRequests")); }
    bool showOnlineStatus() const { return privacySwitch(QStringLiteral("showOnlineStatus")); }
    bool isAdmin() const { return m_isAdmin; }
    QString selectedLanguage() const { return m_selectedLanguage; }
    QString walletBalanceText() const;
    QString lockedBalanceText() const;

    // ---- the view's actions
    Q_INVOKABLE void setPrivacySwitch(const QString &key, bool value);
    Q_INVOKABLE void showMoreOptionsMenu() { _showMoreOptionsMenu(); }
    Q_INVOKABLE void showLanguageDialog() { _showLanguageDialog(); }
    // One of the informational dialogs, by its title.
    Q_INVOKABLE void showInfoDialog(const QString &title) { _showInfoDialog(title); }
    // A placeholder page, by its title ("Yardım Merkezi", "Engellenen Kullanıcılar", "İşlem Geçmişi").
    Q_INVOKABLE void showPlaceholderPage(const QString &title);
    Q_INVOKABLE void showConnectedDevices();
    Q_INVOKABLE void openAdminPanel();
    Q_INVOKABLE void showAboutDialog();
    Q_INVOKABLE void showLogoutDialog() { _showLogoutDialog(); }
    Q_INVOKABLE void showEditProfileDialog() { _showEditProfileDialog(); }
    Q_INVOKABLE void showAddMoneyDialog() { _showAddMoneyDialog(); }
    Q_INVOKABLE void showMoneyTransferDialog();

    // ---- the steps, awaitable by tests; none throws except _submitPaymentRequest
    QCoro::Task<> _checkAdminStatus();
    void _setAdmin(bool admin);
    QCoro::Task<> _showMoreOptionsMenu();
    QCoro::Task<> _showLanguageDialog();
    QCoro::Task<> _showInfoDialog(QString title);
    QCoro::Task<> _showLogoutDialog();
    QCoro::Task<> _showEditProfileDialog();
    QCoro::Task<> _saveProfileChanges(QPointer<EditProfileForm> form);
    QCoro::Task<> _selectBirthDate(QPointer<EditProfileForm> form);
    QCoro::Task<> _showImagePickerDialog(QPointer<EditProfileForm> form);
    QCoro::Task<> _showChipSelectionDialog(QPointer<EditProfileForm> form, bool languages);
    QCoro::Task<> _showAddMoneyDialog();
    QCoro::Task<> _requestApproval(QPointer<AddMoneyForm> form);
    // Completes on success; throws the nested plain failure otherwise.
    QCoro::Task<> _submitPaymentRequest(QString amountText, QString descriptionText);

    static bool _isValidEmail(const QString &text);
    // The platform's floating-point parse: blanks around, sign, decimal point, exponent; also
    // "Infinity" and "NaN". Nothing when the text is not a number.
    static std::optional<double> parseAmount(const QString &text);
    // Answers the administrator check in place of AdminService (tests); empty: AdminService.
    static void setAdminCheckForTesting(std::function<QCoro::Task<bool>()> check);

signals:
    void changed();

private:
    bool privacySwitch(const QString &key) const;
    QString recordText(const QString &key) const;
    void _showErrorSnackbar(const QString &text);
    // How a dialog form's submit ends, for every form alike: the form is busy while work runs;
    // then, the page still shown, it no longer is, the page is told its record may have changed
    // (recordMayChange), and a failure is an error snack bar after failurePrefix, else only this
    // form's dialog closes and showSuccess runs.
    QCoro::Task<> finishSubmit(QPointer<ProfileDialogForm> form, std::function<QCoro::Task<>()> work,
                               QString failurePrefix, std::function<void()> showSuccess, bool recordMayChange);
    void _showSuccessSnackbar();
    void showSnackBar(const QString &text, const QColor &background);

    UserService &m_userService;
    bool m_isAdmin = false;
    backend::ListenerRegistration m_adminWatch;
    double m_walletBalance = 1250.75;
    double m_lockedBalance = 450.25;
    bool m_notificationsEnabled = true;
    bool m_soundEnabled = true;
    bool m_vibrationEnabled = true;
    bool m_darkModeEnabled = false;
    QString m_selectedLanguage = QStringLiteral("Türkçe");
};
