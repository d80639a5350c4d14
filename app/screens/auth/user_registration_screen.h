#pragma once
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "services/user_service.h"

class QQuickItem;

// The five-page registration wizard: basic information, personal information, location and
// education, interests, privacy settings. "Tamamla" checks the required fields of every page,
// waits two seconds, stores the whole user record and opens the main shell. It writes nothing to
// the hosted database and signs nobody in.
class UserRegistrationScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY currentPageChanged)
    Q_PROPERTY(bool isLastPage READ isLastPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY savingChanged)
    Q_PROPERTY(QUrl profileImageUrl READ profileImageUrl NOTIFY fieldsChanged)

    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY fieldsChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY fieldsChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY fieldsChanged)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY fieldsChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY fieldsChanged)
    Q_PROPERTY(QString profession READ profession WRITE setProfession NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedCountry READ selectedCountry WRITE setSelectedCountry NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedGender READ selectedGender WRITE setSelectedGender NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedEducation READ selectedEducation WRITE setSelectedEducation NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedRelationshipStatus READ selectedRelationshipStatus WRITE setSelectedRelationshipStatus NOTIFY fieldsChanged)
    Q_PROPERTY(QString birthDateText READ birthDateText NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList selectedInterests READ selectedInterests NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList selectedLanguages READ selectedLanguages NOTIFY fieldsChanged)
    Q_PROPERTY(bool isPublicProfile READ isPublicProfile WRITE setIsPublicProfile NOTIFY fieldsChanged)
    Q_PROPERTY(bool allowFriendRequests READ allowFriendRequests WRITE setAllowFriendRequests NOTIFY fieldsChanged)
    Q_PROPERTY(bool showOnlineStatus READ showOnlineStatus WRITE setShowOnlineStatus NOTIFY fieldsChanged)

    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY validationChanged)
    Q_PROPERTY(QString lastNameError READ lastNameError NOTIFY validationChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY validationChanged)
    Q_PROPERTY(QString countryError READ countryError NOTIFY validationChanged)

    Q_PROPERTY(QStringList countries MEMBER _countries CONSTANT)
    Q_PROPERTY(QStringList genders MEMBER _genders CONSTANT)
    Q_PROPERTY(QStringList educationLevels MEMBER _educationLevels CONSTANT)
    Q_PROPERTY(QStringList relationshipStatuses MEMBER _relationshipStatuses CONSTANT)
    Q_PROPERTY(QStringList interestOptions MEMBER _interestOptions CONSTANT)
    Q_PROPERTY(QStringList languageOptions MEMBER _languageOptions CONSTANT)

public:
    static constexpr int lastPage = 4;
    static constexpr int bioMaxLength = 150;
    static constexpr qint64 savingWaitMs = 2000;
    // The birth-date picker, in days before today.
    static constexpr int initialBirthDateDays = 25 * 365;
    static constexpr int earliestBirthDateDays = 100 * 365;
    static constexpr int latestBirthDateDays = 13 * 365;

    explicit UserRegistrationScreenState(QObject *parent = nullptr);

    int currentPage() const { return _currentPage; }
    int pageCount() const { return lastPage + 1; }
    double progress() const { return (_currentPage + 1) / double(pageCount()); }
    bool isLastPage() const { return _currentPage == lastPage; }
    bool isSaving() const { return _isSaving; }
    QUrl profileImageUrl() const;

    QString firstName() const { return _firstNameController; }
    void setFirstName(const QString &text) { setText(_firstNameController, text); }
    QString lastName() const { return _lastNameController; }
    void setLastName(const QString &text) { setText(_lastNameController, text); }
    QString username() const { return _usernameController; }
    void setUsername(const QString &text) { setText(_usernameController, text); }
    QString bio() const { return _bioController; }
    // At most 150 characters: longer text is cut there.
    void setBio(const QString &text) { setText(_bioController, text.left(bioMaxLength)); }
    QString city() const { return _cityController; }
    void setCity(const QString &text) { setText(_cityController, text); }
    QString profession() const { return _professionController; }
    void setProfession(const QString &text) { setText(_professionController, text); }

    // Choices: an entry of the option list, or an empty text for none.
    QString selectedCountry() const { return _selectedCountry.value_or(QString()); }
    void setSelectedCountry(const QString &value) { setChoice(_selectedCountry, value, _countries); }
    QString selectedGender() const { return _selectedGender.value_or(QString()); }
    void setSelectedGender(const QString &value) { setChoice(_selectedGender, value, _genders); }
    QString selectedEducation() const { return _selectedEducation.value_or(QString()); }
    void setSelectedEducation(const QString &value) { setChoice(_selectedEducation, value, _educationLevels); }
    QString selectedRelationshipStatus() const { return _selectedRelationshipStatus.value_or(QString()); }
    void setSelectedRelationshipStatus(const QString &value)
    {
        setChoice(_selectedRelationshipStatus, value, _relationshipStatuses);
    }

    const std::optional<QDate> &birthDate() const { return _birthDate; }
    void setBirthDate(const QDate &date);
    // d/M/yyyy, or empty while none is chosen.
    QString birthDateText() const;
    // The picker's days: shown first, earliest and latest selectable (from the scheduler's today).
    QDate initialPickerDate() const;
    QDate firstPickerDate() const;
    QDate lastPickerDate() const;

    QStringList selectedInterests() const { return _selectedInterests; }
    QStringList selectedLanguages() const { return _selectedLanguages; }
    Q_INVOKABLE void toggleInterest(const QString &interest);
    Q_INVOKABLE void toggleLanguage(const QString &language);

    bool isPublicProfile() const { return _isPublicProfile; }
    void setIsPublicProfile(bool on) { setSwitch(_isPublicProfile, on); }
    bool allowFriendRequests() const { return _allowFriendRequests; }
    void setAllowFriendRequests(bool on) { setSwitch(_allowFriendRequests, on); }
    bool showOnlineStatus() const { return _showOnlineStatus; }
    void setShowOnlineStatus(bool on) { setSwitch(_showOnlineStatus, on); }

    QString firstNameError() const { return m_firstNameError.value_or(QString()); }
    QString lastNameError() const { return m_lastNameError.value_or(QString()); }
    QString usernameError() const { return m_usernameError.value_or(QString()); }
    QString countryError() const { return m_countryError.value_or(QString()); }

    // Paging: the view animates to the requested page and reports every page it shows.
    Q_INVOKABLE void _nextPage();
    Q_INVOKABLE void _previousPage();
    Q_INVOKABLE void pageShown(int index);
    // The main button: "İleri" on pages 0-3, "Tamamla" on the last.
    Q_INVOKABLE void mainAction();
    Q_INVOKABLE void openBirthDatePicker();

    // The route arguments of the page showing screenItem, read from the navigator (the route
    // "/register" carries an optional map); then the prefill runs.
    Q_INVOKABLE void applyRouteArguments(QQuickItem *screenItem);
    // Names and avatar from an argument map: a field that holds text is never overwritten.
    void prefill(const QVariant &arguments);

    // Checks the required fields of all pages; the messages show under the failing fields.
    bool validateAll();
    QCoro::Task<> _completeRegistration();
    QCoro::Task<> _saveRegistration(); // started by the saving wait's timer
    QCoro::Task<> _pickBirthDate();
    // The 19-key record the completion stores.
    UserProfileRecord buildRecord() const;

signals:
    void currentPageChanged();
    void savingChanged();
    void fieldsChanged();
    void validationChanged();
    // The view moves to page index over 300 ms.
    void animateToPage(int index);

private:
    void setText(QString &field, const QString &text);
    void setChoice(std::optional<QString> &field, const QString &value, const QStringList &options);
    void setSwitch(bool &field, bool on);
    QDate daysBeforeToday(int days) const;
    static void toggle(QStringList &selection, const QString &entry);

    int _currentPage = 0;
    bool _isSaving = false;
    std::optional<QString> _profileImage;
    QString _firstNameController;
    QString _lastNameController;
    QString _usernameController;
    QString _bioController;
    QString _cityController;
    QString _professionController;
    std::optional<QString> _selectedCountry;
    std::optional<QString> _selectedGender;
    std::optional<QDate> _birthDate;
    std::optional<QString> _selectedEducation;
    std::optional<QString> _selectedRelationshipStatus;
    QStringList _selectedInterests;
    QStringList _selectedLanguages;
    bool _isPublicProfile = true;
    bool _allowFriendRequests = true;
    bool _showOnlineStatus = true;
    QVariant m_arguments;

    std::optional<QString> m_firstNameError;
    std::optional<QString> m_lastNameError;
    std::optional<QString> m_usernameError;
    std::optional<QString> m_countryError;

    const QStringList _countries;
    const QStringList _genders;
    const QStringList _educationLevels;
    const QStringList _relationshipStatuses;
    const QStringList _interestOptions;
    const QStringList _languageOptions;
};
