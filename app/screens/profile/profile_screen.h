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

#include "core/ordered_record.h"
#include "screens/profile/add_money_form.h"
#include "screens/profile/edit_profile_form.h"

class AdminStatus;
class UserService;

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

signals:
    void changed();

private:
    // AdminService, or the administrator check a test registered in the platform registry.
    static AdminStatus &adminStatus();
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
    double m_walletBalance = 1250.75;
    double m_lockedBalance = 450.25;
    bool m_notificationsEnabled = true;
    bool m_soundEnabled = true;
    bool m_vibrationEnabled = true;
    bool m_darkModeEnabled = false;
    QString m_selectedLanguage = QStringLiteral("Türkçe");
};
