/*
 * Copies a profile record into the form's fields and leaves the larger steps to the page. Removing
 * a language or interest changes the form alone, while adding them, choosing a date or photo and
 * saving pass this form to the page through m_owner. Once the page is gone, those calls do
 * nothing. The choices that the dialog offers are fixed lists kept here.
 */
#include "edit_profile_form.h"

#include "foundation/failure.h"
#include "foundation/log.h"
#include "screens/profile/profile_record_values.h"
#include "screens/profile/profile_screen.h"
#include "services/user_service.h"

using profile_values::textList;
using profile_values::textOf;

EditProfileForm::EditProfileForm(ProfileScreenState *owner, const UserProfileRecord &record)
    : ProfileDialogForm(owner), m_initials(UserService::instance().initials())
{
    firstName = textOf(record.value(QStringLiteral("firstName")));
    lastName = textOf(record.value(QStringLiteral("lastName")));
    bio = textOf(record.value(QStringLiteral("bio")));
    email = textOf(record.value(QStringLiteral("email")));
    education = textOf(record.value(QStringLiteral("education")));
    profession = textOf(record.value(QStringLiteral("profession")));
    country = textOf(record.value(QStringLiteral("country")));
    city = textOf(record.value(QStringLiteral("city")));
    // A null value becomes "Belirtilmemiş", which is also among genderOptions, so the form starts
    // on a choice that the dialog offers. The relationship status below works the same way.
    const QVariant genderValue = record.value(QStringLiteral("gender"));
    gender = !backend::isNull(genderValue) ? genderValue.toString() : QStringLiteral("Belirtilmemiş");
    const QVariant relationship = record.value(QStringLiteral("relationshipStatus"));
    relationshipStatus = !backend::isNull(relationship) ? relationship.toString() : QStringLiteral("Belirtilmemiş");
    const QString birth = textOf(record.value(QStringLiteral("birthDate")));
    // An empty text means no date; skipping it keeps a missing birthday from being logged as a
    // parse error.
    if (!birth.isEmpty()) {
        // An unreadable date must not stop the dialog from opening: the exception ends here,
        // birthDate stays empty and the remaining fields are still filled.
        try {
            birthDate = parseIsoDateTime(birth).date();
        } catch (const std::exception &e) {
            core::log("Error parsing birth date in edit dialog: " + failureText(e));
        }
    }
    languages = textList(record.value(QStringLiteral("languages")));
    interests = textList(record.value(QStringLiteral("interests")));
}

QString EditProfileForm::birthDateText() const
{
    return birthDate ? QStringLiteral("%1/%2/%3").arg(birthDate->day()).arg(birthDate->month()).arg(birthDate->year())
                     : QString();
}

QUrl EditProfileForm::photoUrl() const
{
    // A photo chosen in this dialog goes before the stored one; with neither, the QUrl is empty.
    if (newPhoto)
        return QUrl::fromLocalFile(*newPhoto);
    const std::optional<QString> &stored = UserService::instance().profileImage();
    return stored ? QUrl::fromLocalFile(*stored) : QUrl();
}

QStringList EditProfileForm::genderOptions()
{
    return {QStringLiteral("Erkek"), QStringLiteral("Kadın"), QStringLiteral("Belirtmek istemiyorum"),
            QStringLiteral("Belirtilmemiş")};
}

QStringList EditProfileForm::relationshipOptions()
{
    return {QStringLiteral("Bekar"),
            QStringLiteral("Evli"),
            QStringLiteral("İlişkide"),
            QStringLiteral("Karışık"),
            QStringLiteral("Belirtmek istemiyorum"),
            QStringLiteral("Belirtilmemiş")};
}

QStringList EditProfileForm::languageOptions()
{
    return {QStringLiteral("Türkçe"),    QStringLiteral("İngilizce"),  QStringLiteral("Almanca"),
            QStringLiteral("Fransızca"), QStringLiteral("İspanyolca"), QStringLiteral("İtalyanca"),
            QStringLiteral("Rusça"),     QStringLiteral("Arapça")};
}

QStringList EditProfileForm::interestOptions()
{
    return {QStringLiteral("Spor"),      QStringLiteral("Müzik"),   QStringLiteral("Sinema"),
            QStringLiteral("Kitap"),     QStringLiteral("Seyahat"), QStringLiteral("Yemek"),
            QStringLiteral("Teknoloji"), QStringLiteral("Sanat"),   QStringLiteral("Fotoğrafçılık"),
            QStringLiteral("Oyun")};
}

void EditProfileForm::removeLanguage(const QString &item)
{
    QStringList copy = languages;
    // removeOne leaves the list as it is when item is absent. The signal below is emitted either
    // way, since assigning a member in C++ does not notify QML by itself.
    copy.removeOne(item);
    languages = copy;
    emit changed();
}

void EditProfileForm::removeInterest(const QString &item)
{
    QStringList copy = interests;
    copy.removeOne(item);
    interests = copy;
    emit changed();
}

void EditProfileForm::addLanguages()
{
    // The flag tells the shared chip dialog which list it edits: true for languages, false for
    // interests.
    if (m_owner)
        m_owner->_showChipSelectionDialog(this, true);
}

void EditProfileForm::addInterests()
{
    if (m_owner)
        m_owner->_showChipSelectionDialog(this, false);
}

void EditProfileForm::selectBirthDate()
{
    if (m_owner)
        m_owner->_selectBirthDate(this);
}

void EditProfileForm::pickPhoto()
{
    if (m_owner)
        m_owner->_showImagePickerDialog(this);
}

void EditProfileForm::save()
{
    if (m_owner)
        m_owner->_saveProfileChanges(this);
}
