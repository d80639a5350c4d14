/*
 * Holds the registration form's data and turns it into the stored user record. The view writes
 * through setters that accept listed choices and dates in range, and moves between pages on
 * animateToPage, reporting back through pageShown. The main action steps forward until the last
 * page, where validateAll must pass; then a short timer runs, the record is built and saved, and
 * the main route replaces this screen. Route arguments can fill empty names and the picture
 * beforehand, and they also supply the phone number for the record.
 */
#include "user_registration_screen.h"

#include <QPointer>
#include <QQuickItem>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

namespace {

// Dates travel to the picker dialog and back as text, so both directions must use this one format.
const char *const dateFormat = "yyyy-MM-dd";

// Keeps "not chosen" apart from an empty text: the entry is still written to the record, with a
// null value.
QVariant textOrNull(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

core::Screen datePicker(const QDate &initial, const QDate &first, const QDate &last)
{
    return core::Screen::file(QStringLiteral("ui/DatePickerDialog.qml"),
                              {{QStringLiteral("initialDate"), initial.toString(QLatin1String(dateFormat))},
                               {QStringLiteral("firstDate"), first.toString(QLatin1String(dateFormat))},
                               {QStringLiteral("lastDate"), last.toString(QLatin1String(dateFormat))}});
}

// An image handed in through the route arguments: a local path or file address.
std::optional<QString> localImagePath(const QVariant &value)
{
    const QUrl url = value.metaType() == QMetaType::fromType<QUrl>() ? value.toUrl() : QUrl(value.toString());
    const QString path = url.isLocalFile() ? url.toLocalFile() : value.toString();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

// These texts are more than labels: a chosen interest or language is compared with its list by
// exact spelling and then goes into the record as it stands. Changing a spelling here therefore
// changes what is accepted and what is stored.
UserRegistrationScreenState::UserRegistrationScreenState(QObject *parent)
    : QObject(parent),
      m_countries{
          QStringLiteral("Türkiye"),   QStringLiteral("Almanya"),    QStringLiteral("Amerika Birleşik Devletleri"),
          QStringLiteral("İngiltere"), QStringLiteral("Fransa"),     QStringLiteral("İtalya"),
          QStringLiteral("Hollanda"),  QStringLiteral("Belçika"),    QStringLiteral("Avusturya"),
          QStringLiteral("İsviçre"),   QStringLiteral("Kanada"),     QStringLiteral("Avustralya"),
          QStringLiteral("Japonya"),   QStringLiteral("Güney Kore"), QStringLiteral("Singapur")},
      m_genders{QStringLiteral("Erkek"), QStringLiteral("Kadın"), QStringLiteral("Diğer"),
                QStringLiteral("Belirtmek İstemiyorum")},
      m_educationLevels{QStringLiteral("İlkokul"),   QStringLiteral("Ortaokul"), QStringLiteral("Lise"),
                        QStringLiteral("Ön Lisans"), QStringLiteral("Lisans"),   QStringLiteral("Yüksek Lisans"),
                        QStringLiteral("Doktora")},
      m_relationshipStatuses{QStringLiteral("Bekar"), QStringLiteral("İlişkide"),
                             QStringLiteral("Evli"),  QStringLiteral("Boşanmış"),
                             QStringLiteral("Dul"),   QStringLiteral("Belirtmek İstemiyorum")},
      m_interestOptions{QStringLiteral("Teknoloji"), QStringLiteral("Spor"),         QStringLiteral("Müzik"),
                        QStringLiteral("Sinema"),    QStringLiteral("Kitap"),        QStringLiteral("Seyahat"),
                        QStringLiteral("Yemek"),     QStringLiteral("Sanat"),        QStringLiteral("Fotoğrafçılık"),
                        QStringLiteral("Oyun"),      QStringLiteral("Dans"),         QStringLiteral("Fitness"),
                        QStringLiteral("Doğa"),      QStringLiteral("Bilim"),        QStringLiteral("Tarih"),
                        QStringLiteral("Moda"),      QStringLiteral("Girişimcilik"), QStringLiteral("Eğitim"),
                        QStringLiteral("Sağlık"),    QStringLiteral("Hayvanlar")},
      m_languageOptions{QStringLiteral("Türkçe"),    QStringLiteral("İngilizce"),  QStringLiteral("Almanca"),
                        QStringLiteral("Fransızca"), QStringLiteral("İspanyolca"), QStringLiteral("İtalyanca"),
                        QStringLiteral("Rusça"),     QStringLiteral("Arapça"),     QStringLiteral("Çince"),
                        QStringLiteral("Japonca"),   QStringLiteral("Korece"),     QStringLiteral("Portekizce")}
{
}

QUrl UserRegistrationScreenState::profileImageUrl() const
{
    return m_profileImage ? QUrl::fromLocalFile(*m_profileImage) : QUrl();
}

// Shared by the text setters. Setting an equal text emits nothing, which keeps a two-way binding
// with an input field from going round in circles.
void UserRegistrationScreenState::setText(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    emit fieldsChanged();
}

void UserRegistrationScreenState::setChoice(std::optional<QString> &field, const QString &value,
                                            const QStringList &options)
{
    // A value outside the options clears the choice instead of being stored, so the field holds
    // either nothing or a listed entry.
    std::optional<QString> choice = options.contains(value) ? std::optional<QString>(value) : std::nullopt;
    if (field == choice)
        return;
    field = std::move(choice);
    emit fieldsChanged();
}

void UserRegistrationScreenState::setSwitch(bool &field, bool on)
{
    if (field == on)
        return;
    field = on;
    emit fieldsChanged();
}

void UserRegistrationScreenState::setBirthDate(const QDate &date)
{
    // Both limits are themselves allowed. A date outside them is dropped without a signal, and the
    // earlier choice stays.
    if (!date.isValid() || date < firstPickerDate() || date > lastPickerDate())
        return;
    m_birthDate = date;
    emit fieldsChanged();
}

QString UserRegistrationScreenState::birthDateText() const
{
    // Day and month have no leading zeros: 5 March 1990 reads "5/3/1990".
    return m_birthDate ? m_birthDate->toString(QStringLiteral("d/M/yyyy")) : QString();
}

// Whole days of 24 hours back from now, as the local calendar then shows them.
QDate UserRegistrationScreenState::daysBeforeToday(int days) const
{
    // The conversion to 64 bits must come before the multiplication: 25 days are already
    // 2,160,000,000 ms, more than a 32-bit int holds.
    return QDateTime::fromMSecsSinceEpoch(core::scheduler().nowMs() - qint64(days) * 24 * 3600 * 1000).date();
}

QDate UserRegistrationScreenState::initialPickerDate() const
{
    return daysBeforeToday(initialBirthDateDays);
}

QDate UserRegistrationScreenState::firstPickerDate() const
{
    return daysBeforeToday(earliestBirthDateDays);
}

QDate UserRegistrationScreenState::lastPickerDate() const
{
    return daysBeforeToday(latestBirthDateDays);
}

void UserRegistrationScreenState::toggle(QStringList &selection, const QString &entry)
{
    // removeOne reports whether the entry was there, so one call both tests and removes. The list
    // keeps the order of picking, and an entry taken out and chosen again moves to the end.
    if (!selection.removeOne(entry))
        selection.append(entry);
}

void UserRegistrationScreenState::toggleInterest(const QString &interest)
{
    // An unknown entry is ignored, so the selection holds listed interests only.
    if (!m_interestOptions.contains(interest))
        return;
    toggle(m_selectedInterests, interest);
    emit fieldsChanged();
}

void UserRegistrationScreenState::toggleLanguage(const QString &language)
{
    if (!m_languageOptions.contains(language))
        return;
    toggle(m_selectedLanguages, language);
    emit fieldsChanged();
}

// Only asks the view to move. m_currentPage changes later, when the view reports the new page
// through pageShown, so the two cannot disagree about a move that did not happen.
void UserRegistrationScreenState::_nextPage()
{
    if (m_currentPage < lastPage)
        emit animateToPage(m_currentPage + 1);
}

void UserRegistrationScreenState::_previousPage()
{
    if (m_currentPage > 0)
        emit animateToPage(m_currentPage - 1);
}

void UserRegistrationScreenState::pageShown(int index)
{
    // A report of the current page or of an index outside the form changes nothing and emits
    // nothing.
    if (index < 0 || index > lastPage || index == m_currentPage)
        return;
    m_currentPage = index;
    emit currentPageChanged();
}

void UserRegistrationScreenState::mainAction()
{
    // Presses during the saving wait are dropped; otherwise each would start another save.
    if (m_isSaving)
        return;
    if (isLastPage())
        _completeRegistration();
    else
        _nextPage();
}

void UserRegistrationScreenState::openBirthDatePicker()
{
    _pickBirthDate();
}

QCoro::Task<> UserRegistrationScreenState::_pickBirthDate()
{
    QPointer<UserRegistrationScreenState> self(this);
    const QVariant chosen = co_await core::OverlayHost::instance().showDialog(
        datePicker(initialPickerDate(), firstPickerDate(), lastPickerDate()));
    // A dialog closed without a choice leaves the birth date as it was.
    if (!self || chosen.isNull() || !chosen.isValid())
        co_return;
    // Text that does not match the format gives an invalid date, which setBirthDate refuses.
    setBirthDate(QDate::fromString(chosen.toString(), QLatin1String(dateFormat)));
}

// Finds this screen's own page by comparing items, not by taking the top one, as another page may
// lie above it. If no page matches, the arguments already held are applied again.
void UserRegistrationScreenState::applyRouteArguments(QQuickItem *screenItem)
{
    for (const core::Navigator::Page &page : core::Navigator::instance().pages()) {
        if (page.item && page.item == screenItem) {
            prefill(page.arguments);
            return;
        }
    }
    prefill(m_arguments);
}

void UserRegistrationScreenState::prefill(const QVariant &arguments)
{
    // Kept even when nothing can be filled in from it, because buildRecord later reads the phone
    // number from here.
    m_arguments = arguments;
    if (arguments.metaType() != QMetaType::fromType<QVariantMap>())
        return;
    const QVariantMap map = arguments.toMap();
    bool changed = false;
    auto fillIfEmpty = [&](QString &field, const QString &key) {
        const QVariant value = map.value(key);
        // What is already in a field wins over the arguments, and a value that is not a string is
        // skipped, not converted.
        if (field.isEmpty() && value.metaType() == QMetaType::fromType<QString>()) {
            field = value.toString();
            changed = true;
        }
    };
    fillIfEmpty(m_firstNameController, QStringLiteral("firstName"));
    fillIfEmpty(m_lastNameController, QStringLiteral("lastName"));
    if (!m_profileImage && map.contains(QStringLiteral("profileImage"))) {
        m_profileImage = localImagePath(map.value(QStringLiteral("profileImage")));
        // An entry with an empty path leaves the picture unset and does not count as a change.
        changed = changed || m_profileImage.has_value();
    }
    if (changed)
        emit fieldsChanged();
}

// Checks all required fields before deciding, so every failing one gets its message at once, and a
// field that now passes loses its old one. Only then is the page chosen.
bool UserRegistrationScreenState::validateAll()
{
    // Names and user names count as typed: a single space fills a field.
    m_firstNameError =
        m_firstNameController.isEmpty() ? std::optional<QString>(QStringLiteral("Ad gerekli")) : std::nullopt;
    m_lastNameError =
        m_lastNameController.isEmpty() ? std::optional<QString>(QStringLiteral("Soyad gerekli")) : std::nullopt;
    // The empty case comes first to get its own message. The length is counted in UTF-16 units:
    // "ab" fails and "abc" passes.
    if (m_usernameController.isEmpty())
        m_usernameError = QStringLiteral("Kullanıcı adı gerekli");
    else if (m_usernameController.size() < 3)
        m_usernameError = QStringLiteral("Kullanıcı adı en az 3 karakter olmalı");
    else
        m_usernameError.reset();
    m_countryError = m_selectedCountry ? std::nullopt : std::optional<QString>(QStringLiteral("Ülke seçimi gerekli"));
    emit validationChanged();

    // Show the first page that holds a failing field.
    if (m_firstNameError || m_lastNameError || m_usernameError) {
        // The name fields are on page 0. No move is requested when that page is already shown.
        if (m_currentPage != 0)
            emit animateToPage(0);
        return false;
    }
    // Reached only when the name fields pass, so with failures on both pages the user is led to
    // page 0 first and to the country on page 1 at the next try.
    if (m_countryError) {
        if (m_currentPage != 1)
            emit animateToPage(1);
        return false;
    }
    return true;
}

// Writes all entries, including those left open: free texts as empty strings, single choices and
// the birth date as null, selections as empty lists.
UserProfileRecord UserRegistrationScreenState::buildRecord() const
{
    // Stays empty when the screen was opened without a map of arguments or the map has no such
    // entry.
    QString phoneNumber;
    if (m_arguments.metaType() == QMetaType::fromType<QVariantMap>())
        phoneNumber = m_arguments.toMap().value(QStringLiteral("phoneNumber")).toString();

    UserProfileRecord record;
    record.insert(QStringLiteral("firstName"), m_firstNameController);
    record.insert(QStringLiteral("lastName"), m_lastNameController);
    record.insert(QStringLiteral("username"), m_usernameController);
    record.insert(QStringLiteral("bio"), m_bioController);
    record.insert(QStringLiteral("phoneNumber"), phoneNumber);
    record.insert(QStringLiteral("email"), QString());
    record.insert(QStringLiteral("country"), textOrNull(m_selectedCountry));
    record.insert(QStringLiteral("city"), m_cityController);
    // The record stores a point in time, so the chosen day is written as its local midnight.
    record.insert(QStringLiteral("birthDate"),
                  m_birthDate ? QVariant(isoLocalText(QDateTime(*m_birthDate, QTime(0, 0))))
                              : QVariant::fromValue(nullptr));
    record.insert(QStringLiteral("gender"), textOrNull(m_selectedGender));
    record.insert(QStringLiteral("education"), textOrNull(m_selectedEducation));
    record.insert(QStringLiteral("profession"), m_professionController);
    record.insert(QStringLiteral("relationshipStatus"), textOrNull(m_selectedRelationshipStatus));
    record.insert(QStringLiteral("languages"), m_selectedLanguages);
    record.insert(QStringLiteral("interests"), m_selectedInterests);
    // Taken when the record is built, after the saving wait, and from the scheduler's clock, the
    // same one that sets the limits of the date picker.
    record.insert(QStringLiteral("joinDate"), isoLocalText(core::scheduler().now()));
    record.insert(QStringLiteral("isPublicProfile"), m_isPublicProfile);
    record.insert(QStringLiteral("allowFriendRequests"), m_allowFriendRequests);
    record.insert(QStringLiteral("showOnlineStatus"), m_showOnlineStatus);
    return record;
}

QCoro::Task<> UserRegistrationScreenState::_completeRegistration()
{
    if (!validateAll())
        co_return;
    // Set before the timer starts, since this flag is what makes mainAction ignore further
    // presses.
    m_isSaving = true;
    emit savingChanged();
    // A timer bound to this screen rather than a suspended wait: a screen closed meanwhile saves
    // nothing and leaves no waiting coroutine behind.
    core::scheduler().singleShot(savingWaitMs, this, [this] { _saveRegistration(); });
}

QCoro::Task<> UserRegistrationScreenState::_saveRegistration()
{
    QPointer<UserRegistrationScreenState> self(this);
    try {
        // The record is built here, not when the button was pressed, so it holds the fields as
        // they are at the end of the wait.
        co_await UserService::instance().saveUserData(buildRecord());
        // If the screen was destroyed during the save, the navigation is skipped, so it cannot
        // replace whichever page is then on top.
        if (self)
            core::Navigator::instance().pushReplacementNamed(QStringLiteral("/main"));
    } catch (const std::exception &e) {
        // saveUserData reports nothing; only a failing navigation lands here.
        core::log(QStringLiteral("❌ Registration failed: ") + failureText(e));
    } catch (...) {
        core::log(QStringLiteral("❌ Registration failed"));
    }
}
