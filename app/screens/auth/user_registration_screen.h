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
    Q_PROPERTY(int bioMaxLength READ bioLimit CONSTANT)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY fieldsChanged)
    Q_PROPERTY(QString profession READ profession WRITE setProfession NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedCountry READ selectedCountry WRITE setSelectedCountry NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedGender READ selectedGender WRITE setSelectedGender NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedEducation READ selectedEducation WRITE setSelectedEducation NOTIFY fieldsChanged)
    Q_PROPERTY(QString selectedRelationshipStatus READ selectedRelationshipStatus WRITE setSelectedRelationshipStatus
                   NOTIFY fieldsChanged)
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

    Q_PROPERTY(QStringList countries MEMBER m_countries CONSTANT)
    Q_PROPERTY(QStringList genders MEMBER m_genders CONSTANT)
    Q_PROPERTY(QStringList educationLevels MEMBER m_educationLevels CONSTANT)
    Q_PROPERTY(QStringList relationshipStatuses MEMBER m_relationshipStatuses CONSTANT)
    Q_PROPERTY(QStringList interestOptions MEMBER m_interestOptions CONSTANT)
    Q_PROPERTY(QStringList languageOptions MEMBER m_languageOptions CONSTANT)

public:
    static constexpr int lastPage = 4;
    static constexpr int bioMaxLength = 150;
    static constexpr qint64 savingWaitMs = 2000;
    // The birth-date picker, in days before today.
    static constexpr int initialBirthDateDays = 25 * 365;
    static constexpr int earliestBirthDateDays = 100 * 365;
    static constexpr int latestBirthDateDays = 13 * 365;

    explicit UserRegistrationScreenState(QObject *parent = nullptr);

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return lastPage + 1; }
    double progress() const { return (m_currentPage + 1) / double(pageCount()); }
    bool isLastPage() const { return m_currentPage == lastPage; }
    bool isSaving() const { return m_isSaving; }
    QUrl profileImageUrl() const;

    QString firstName() const { return m_firstNameController; }
    void setFirstName(const QString &text) { setText(m_firstNameController, text); }
    QString lastName() const { return m_lastNameController; }
    void setLastName(const QString &text) { setText(m_lastNameController, text); }
    QString username() const { return m_usernameController; }
    void setUsername(const QString &text) { setText(m_usernameController, text); }
    QString bio() const { return m_bioController; }
    int bioLimit() const { return bioMaxLength; }
    // At most 150 characters: longer text is cut there.
    void setBio(const QString &text) { setText(m_bioController, text.left(bioMaxLength)); }
    QString city() const { return m_cityController; }
    void setCity(const QString &text) { setText(m_cityController, text); }
    QString profession() const { return m_professionController; }
    void setProfession(const QString &text) { setText(m_professionController, text); }

    // Choices: an entry of the option list, or an empty text for none.
    QString selectedCountry() const { return m_selectedCountry.value_or(QString()); }
    void setSelectedCountry(const QString &value) { setChoice(m_selectedCountry, value, m_countries); }
    QString selectedGender() const { return m_selectedGender.value_or(QString()); }
    void setSelectedGender(const QString &value) { setChoice(m_selectedGender, value, m_genders); }
    QString selectedEducation() const { return m_selectedEducation.value_or(QString()); }
    void setSelectedEducation(const QString &value) { setChoice(m_selectedEducation, value, m_educationLevels); }
    QString selectedRelationshipStatus() const { return m_selectedRelationshipStatus.value_or(QString()); }
    void setSelectedRelationshipStatus(const QString &value)
    {
        setChoice(m_selectedRelationshipStatus, value, m_relationshipStatuses);
    }

    const std::optional<QDate> &birthDate() const { return m_birthDate; }
    void setBirthDate(const QDate &date);
    // d/M/yyyy, or empty while none is chosen.
    QString birthDateText() const;
    // The picker's days: shown first, earliest and latest selectable (from the scheduler's today).
    QDate initialPickerDate() const;
    QDate firstPickerDate() const;
    QDate lastPickerDate() const;

    QStringList selectedInterests() const { return m_selectedInterests; }
    QStringList selectedLanguages() const { return m_selectedLanguages; }
    Q_INVOKABLE void toggleInterest(const QString &interest);
    Q_INVOKABLE void toggleLanguage(const QString &language);

    bool isPublicProfile() const { return m_isPublicProfile; }
    void setIsPublicProfile(bool on) { setSwitch(m_isPublicProfile, on); }
    bool allowFriendRequests() const { return m_allowFriendRequests; }
    void setAllowFriendRequests(bool on) { setSwitch(m_allowFriendRequests, on); }
    bool showOnlineStatus() const { return m_showOnlineStatus; }
    void setShowOnlineStatus(bool on) { setSwitch(m_showOnlineStatus, on); }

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

    int m_currentPage = 0;
    bool m_isSaving = false;
    std::optional<QString> m_profileImage;
    QString m_firstNameController;
    QString m_lastNameController;
    QString m_usernameController;
    QString m_bioController;
    QString m_cityController;
    QString m_professionController;
    std::optional<QString> m_selectedCountry;
    std::optional<QString> m_selectedGender;
    std::optional<QDate> m_birthDate;
    std::optional<QString> m_selectedEducation;
    std::optional<QString> m_selectedRelationshipStatus;
    QStringList m_selectedInterests;
    QStringList m_selectedLanguages;
    bool m_isPublicProfile = true;
    bool m_allowFriendRequests = true;
    bool m_showOnlineStatus = true;
    QVariant m_arguments;

    std::optional<QString> m_firstNameError;
    std::optional<QString> m_lastNameError;
    std::optional<QString> m_usernameError;
    std::optional<QString> m_countryError;

    const QStringList m_countries;
    const QStringList m_genders;
    const QStringList m_educationLevels;
    const QStringList m_relationshipStatuses;
    const QStringList m_interestOptions;
    const QStringList m_languageOptions;
};
