/*
 * Gives QML an editable copy of a profile. The text, choice and list fields are member properties
 * that QML writes directly, and every property that can change shares the one changed signal, so a
 * single emit refreshes them all. The invokable methods either edit a list here or pass the form
 * to the page; code that then writes the fields from C++ must call notify afterwards.
 */
#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "core/ordered_record.h"
#include "screens/profile/profile_dialog_form.h"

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
    // The owner is also the QObject parent, so the form is destroyed with the page at the latest.
    EditProfileForm(ProfileScreenState *owner, const UserProfileRecord &record);

    QString firstName, lastName, bio, email, education, profession, country, city;
    QString gender, relationshipStatus;
    QStringList languages, interests;
    // Empty when the record has no birth date or one that cannot be parsed.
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
    // Lets code outside the form announce fields it has assigned directly, which emits nothing by
    // itself.
    void notify() { emit changed(); }
    void setBusy(bool busy) override
    {
        // The flag is set before the notice, because QML reads isSaving again when changed
        // arrives.
        saving = busy;
        notify();
    }

signals:
    void changed();

private:
    // Taken once at construction, as the property is CONSTANT: editing the name in the form leaves
    // the initials as they were.
    QString m_initials;
};
