/*
 * Keeps the signed-in person's profile in memory and in the preferences, checks the fields of a
 * new account and derives display values such as name, initials and age. The record sits in a
 * shared pointer and is written as JSON text under one key; the profile image is a file in the
 * documents folder whose path sits under a second key. What an earlier run stored is visible to
 * the getters only after initialize(). Errors of the preferences are logged here, while a failed
 * image copy throws to the caller.
 */
#include "user_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "foundation/failure.h"
#include "desktop/folders.h"
#include "foundation/log.h"
#include "preferences/preferences.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "backend/auth.h"
#include "backend/backend_app.h"
#include "backend/backend_values.h"
#include "core/turkish_text.h"
#include "services/phone_auth_service.h"

using json = nlohmann::ordered_json;

namespace {

const QString userDataKey = QStringLiteral("user_data");
const QString profileImagePathKey = QStringLiteral("profile_image_path");
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

// Looked up anew at each use. Each caller does so inside its try block, which then also covers a
// lookup that throws.
platform::Preferences &preferences()
{
    return platform::require<platform::Preferences>();
}

// Only copies this service made itself may be deleted: a file named "profile_<digits>.jpg" right
// inside the documents folder. Any other stored path is forgotten but left alone.
bool isOwnImageCopy(const QString &path)
{
    // Anchored on the whole name: "$" alone would also match before a final newline.
    static const QRegularExpression ownName(
        QRegularExpression::anchoredPattern(QStringLiteral("profile_[0-9]+\\.jpg")));
    const QFileInfo file(path);
    // So "profile_17.jpg" passes, while "my_profile_17.jpg" and "profile_17.jpeg" do not.
    if (!ownName.match(file.fileName()).hasMatch())
        return false;
    // canonicalPath() resolves links and "..", so two spellings of one folder compare equal. It is
    // empty for a folder that does not exist; without the emptiness check two missing folders
    // would count as the same one.
    const QString folder = QDir(platform::folders::documentsFolder()).canonicalPath();
    return !folder.isEmpty() && file.absoluteDir().canonicalPath() == folder;
}

// A missing value prints as the word null.
QString nullOr(const QVariant &value)
{
    return !backend::isNull(value) ? value.toString() : QStringLiteral("null");
}

} // namespace

// ---- UserService ----

UserService::UserService(core::SingletonKey) {}

QCoro::Task<> UserService::initialize()
{
    // Nothing here waits, so both loads are done by the time the call returns, even when the task
    // is not awaited.
    loadUserData();
    loadProfileImage();
    co_return;
}

void UserService::loadUserData()
{
    try {
        // The assignment comes last, so text that fails to parse leaves m_userData as it was.
        if (auto text = preferences().getString(userDataKey))
            m_userData = std::make_shared<UserProfileRecord>(UserProfileRecord::fromJsonText(*text));
    } catch (const std::exception &e) {
        core::log("Error loading user data: " + failureText(e));
    }
}

void UserService::loadProfileImage()
{
    try {
        // A path whose file has gone is not taken over, so profileImage() stays empty.
        if (auto path = preferences().getString(profileImagePathKey); path && QFileInfo::exists(*path))
            m_profileImage = *path;
    } catch (const std::exception &e) {
        core::log("Error loading profile image: " + failureText(e));
    }
}

QCoro::Task<> UserService::saveUserData(std::shared_ptr<UserProfileRecord> record)
{
    // The record becomes current before it is stored and stays current when storing fails;
    // updateUserData() instead rolls back.
    m_userData = std::move(record);
    storeUserData();
    emit userDataChanged();
    co_return;
}

bool UserService::storeUserData()
{
    try {
        // Both failures are thrown to the catch below, so a missing record and a refused write are
        // logged in the same way and end in false.
        if (!m_userData)
            throw Failure(QStringLiteral("No user record to save"));
        if (!preferences().setString(userDataKey, m_userData->toJsonText()))
            throw Failure(QStringLiteral("The preferences did not store the record"));
        return true;
    } catch (const std::exception &e) {
        core::log("Error saving user data: " + failureText(e));
        return false;
    }
}

QCoro::Task<> UserService::saveUserData(UserProfileRecord record)
{
    return saveUserData(std::make_shared<UserProfileRecord>(std::move(record)));
}

QCoro::Task<bool> UserService::updateUserData(UserProfileRecord entries)
{
    if (!m_userData)
        co_return false;
    // The pointer keeps this record alive and addressed for the rest of the call, whatever
    // m_userData points to later; the copy in before holds the entries to go back to.
    const std::shared_ptr<UserProfileRecord> record = m_userData;
    const UserProfileRecord before = *record;
    // Keys that are not among the entries keep their values: an update of "bio" alone leaves
    // "firstName" as it is.
    for (const auto &[key, value] : entries.entries())
        record->insert(key, value);
    if (storeUserData()) {
        emit userDataChanged();
        co_return true;
    }
    // Same object, old entries: holders of the live record see what is stored.
    *record = before;
    co_return false;
}

QCoro::Task<> UserService::clearUserData()
{
    // Only this service's hold on the record ends; whoever still shares the pointer keeps the
    // object. Listeners are told before the preferences are touched, so they see the sign-out even
    // when the removal fails.
    m_userData.reset();
    emit userDataChanged();
    try {
        preferences().remove(userDataKey);
    } catch (const std::exception &e) {
        core::log("Error clearing user data: " + failureText(e));
        co_return;
    }
    co_await clearProfileImage();
}

QCoro::Task<> UserService::clearProfileImage()
{
    try {
        // The file goes before its path is forgotten: a failed deletion then leaves the member and
        // the stored key in place, and a later call can try again. A file that is missing or is
        // not an own copy only loses its path.
        if (m_profileImage) {
            if (QFileInfo::exists(*m_profileImage) && isOwnImageCopy(*m_profileImage)
                && !QFile::remove(*m_profileImage))
                throw Failure(QStringLiteral("Cannot delete file: %1").arg(*m_profileImage));
            m_profileImage.reset();
        }
        // Also runs when no image was loaded, so a stored path whose file had vanished is removed
        // as well.
        preferences().remove(profileImagePathKey);
    } catch (const std::exception &e) {
        core::log("Error clearing profile image: " + failureText(e));
    }
    co_return;
}

QCoro::Task<> UserService::saveProfileImage(QString pickedFilePath)
{
    try {
        const QString folder = platform::folders::documentsFolder();
        // The digits are the scheduler's clock in milliseconds, which gives the name the form
        // isOwnImageCopy() accepts for deletion.
        const QString name = QStringLiteral("profile_%1.jpg").arg(core::scheduler().nowMs());
        const QString path = folder + u'/' + name;
        // A copy made in the same millisecond replaces the earlier one, as a file copy does.
        if (QFileInfo::exists(path))
            QFile::remove(path);
        // QFile::copy() does not overwrite an existing target, hence the removal above. The member
        // and the key change only after the copy succeeded, so a failed copy keeps the previous
        // image.
        if (!QFile::copy(pickedFilePath, path))
            throw Failure(QStringLiteral("Cannot copy file to path '%1'").arg(path));
        m_profileImage = path;
        preferences().setString(profileImagePathKey, path);
    } catch (const std::exception &e) {
        core::log("Error saving profile image: " + failureText(e));
        // The detail stays in the log; the caller gets this one message whatever the cause was.
        throw Failure(QStringLiteral("Profil fotoğrafı kaydedilemedi"));
    }
    co_return;
}

// ---- the mandatory profile ------------------------------------------------------------------

const QStringList UserService::reservedUsernames = {
    QStringLiteral("admin"),   QStringLiteral("root"), QStringLiteral("system"), QStringLiteral("tolvix"),
    QStringLiteral("support"), QStringLiteral("help"), QStringLiteral("null"),   QStringLiteral("undefined"),
    QStringLiteral("test"),    QStringLiteral("demo"), QStringLiteral("user"),   QStringLiteral("guest"),
};

namespace {

// Compares with ASCII ranges where QChar::isLetter() would also accept letters such as "ş" or "ı".
bool isUsernameCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('_');
}

std::optional<QString> validateName(const QString &text, const QString &missing, const QString &tooShort)
{
    // Length is measured after trimming: three spaces count as missing, and " A " has size 1 and
    // is too short.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return missing;
    if (trimmed.size() < 2)
        return tooShort;
    return std::nullopt;
}

// The uid of the signed-in person, when the backend has one.
std::optional<QString> signedInUid()
{
    // Asked first, so that Auth is not touched before the backend is up. That case and nobody
    // being signed in both give nothing.
    if (!backend::BackendApp::isInitialized())
        return std::nullopt;
    const std::optional<backend::User> user = backend::Auth::instance().currentUser();
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

// The photo as this installation keeps it: a copy in the application's documents folder, under
// a name no earlier copy has.
QString storeProfileImageCopy(const QString &path)
{
    const QDir folder(platform::folders::documentsFolder());
    qint64 stamp = core::scheduler().nowMs();
    QString target = folder.filePath(QStringLiteral("profile_%1.jpg").arg(stamp));
    // Counts up to the first free name: with stamp 100 and both profile_100.jpg and
    // profile_101.jpg present, the copy becomes profile_102.jpg. Unlike saveProfileImage(), no
    // earlier copy is replaced.
    while (QFileInfo::exists(target))
        target = folder.filePath(QStringLiteral("profile_%1.jpg").arg(++stamp));
    if (!QFile::copy(path, target))
        throw Failure(QStringLiteral("Profil fotoğrafı kopyalanamadı"));
    return target;
}

} // namespace

QString UserService::formatUsername(const QString &text)
{
    // Characters outside the allowed set are dropped without a substitute: "@Ayşe_01" loses the
    // "@" and the "ş" and ends as "aye_01".
    const QString withoutAt = text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
    QString kept;
    for (QChar c : withoutAt)
        if (isUsernameCharacter(c))
            kept += c;
    return kept.toLower();
}

std::optional<QString> UserService::validateFirstName(const QString &text)
{
    return validateName(text, QStringLiteral("Ad gerekli"), QStringLiteral("Ad en az 2 karakter olmalı"));
}

std::optional<QString> UserService::validateLastName(const QString &text)
{
    return validateName(text, QStringLiteral("Soyad gerekli"), QStringLiteral("Soyad en az 2 karakter olmalı"));
}

std::optional<QString> UserService::validateUsername(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Kullanıcı adı gerekli");
    // The remaining rules look at the formatted name, the form that mandatoryProfileRecord()
    // stores. "@a!b" becomes "ab" and is too short, although four characters were typed. Lengths 3
    // and 20 are both allowed.
    const QString formatted = formatUsername(text);
    if (formatted.size() < 3)
        return QStringLiteral("Kullanıcı adı en az 3 karakter olmalı");
    if (formatted.size() > 20)
        return QStringLiteral("Kullanıcı adı en fazla 20 karakter olabilir");
    // Only the ends matter: ".ali" and "ali." are refused, "a.li" passes.
    if (formatted.startsWith(QLatin1Char('.')) || formatted.endsWith(QLatin1Char('.')))
        return QStringLiteral("Kullanıcı adı nokta ile başlayamaz veya bitemez");
    return std::nullopt;
}

QCoro::Task<bool> UserService::isUsernameAvailable(QString username)
{
    // Too short a name is answered at once, without the wait.
    if (username.size() < 3)
        co_return false;
    co_await core::sleep(usernameCheckMs);
    // The list is in lower case, so "Admin" is found as "admin". Only whole names match: "admin2"
    // is available.
    co_return !reservedUsernames.contains(username.toLower());
}

UserProfileRecord UserService::mandatoryProfileRecord(const MandatoryProfile &profile,
                                                      const std::optional<QString> &storedImagePath)
{
    UserProfileRecord record;
    // The chat stores and finds messages under this uid: a record without it would start a new
    // sender at every message.
    if (const std::optional<QString> uid = signedInUid())
        record.insert(QStringLiteral("uid"), *uid);
    record.insert(QStringLiteral("firstName"), profile.firstName.trimmed());
    record.insert(QStringLiteral("lastName"), profile.lastName.trimmed());
    record.insert(QStringLiteral("username"), formatUsername(profile.username.trimmed()));
    record.insert(QStringLiteral("phoneNumber"), profile.phoneNumber);
    // The key is written without a photo too, holding null.
    record.insert(QStringLiteral("profileImage"),
                  storedImagePath ? QVariant(*storedImagePath) : QVariant::fromValue(nullptr));
    // Written as ISO text, which membershipDuration() later parses back.
    record.insert(QStringLiteral("joinDate"), isoLocalText(core::scheduler().now()));
    record.insert(QStringLiteral("isProfileComplete"), true);
    record.insert(QStringLiteral("bio"), QString());
    record.insert(QStringLiteral("isPublicProfile"), true);
    record.insert(QStringLiteral("allowFriendRequests"), true);
    record.insert(QStringLiteral("showOnlineStatus"), true);
    return record;
}

QCoro::Task<> UserService::completeMandatoryProfile(MandatoryProfile profile)
{
    // The photo is copied first: when that throws, no record has been built or saved and the
    // current one stays.
    const std::optional<QString> storedImage =
        profile.profileImage ? std::optional<QString>(storeProfileImageCopy(*profile.profileImage)) : std::nullopt;
    UserProfileRecord record = mandatoryProfileRecord(profile, storedImage);
    co_await saveUserData(std::move(record));
}

QCoro::Task<> UserService::logout()
{
    co_await clearUserData();
}

// ---- getters ----

QString UserService::textOf(const QString &key) const
{
    // No record and a null value both end as empty text, so callers need to test only for
    // emptiness.
    const QVariant value = m_userData ? m_userData->value(key) : QVariant();
    return !backend::isNull(value) ? value.toString().trimmed() : QString();
}

bool UserService::isLoggedIn() const
{
    // Having a record is the whole answer. The basic info worked out below goes into the log and
    // does not change the result.
    const bool hasRecord = m_userData != nullptr;
    core::log(QStringLiteral("👤 UserService.isLoggedIn check:"));
    core::log(QStringLiteral("   - Has user data: ") + (hasRecord ? QLatin1String("true") : QLatin1String("false")));
    if (hasRecord) {
        core::log("   - User ID: " + nullOr(m_userData->value(QStringLiteral("uid"))));
        const QVariant phone = m_userData->value(QStringLiteral("phoneNumber"));
        core::log(
            "   - Phone: "
            + (phone.typeId() == QMetaType::QString ? PhoneAuthService::maskedPhone(phone.toString()) : nullOr(phone)));
        const bool basicInfo = !backend::isNull(m_userData->value(QStringLiteral("firstName")))
            && !backend::isNull(m_userData->value(QStringLiteral("lastName")))
            && !backend::isNull(m_userData->value(QStringLiteral("phoneNumber")));
        core::log(QStringLiteral("   - Has basic info: ")
                  + (basicInfo ? QLatin1String("true") : QLatin1String("false")));
    }
    return hasRecord;
}

QString UserService::fullName() const
{
    if (!m_userData)
        return QStringLiteral("Kullanıcı");
    // The outer trim removes the joining space when one part is missing: an empty first name with
    // "Kaya" gives " Kaya", then "Kaya".
    const QString name = (textOf(QStringLiteral("firstName")) + u' ' + textOf(QStringLiteral("lastName"))).trimmed();
    return name.isEmpty() ? QStringLiteral("Kullanıcı") : name;
}

QString UserService::initials() const
{
    if (!m_userData)
        return QStringLiteral("K");
    // "ali" and "kaya" give "AK". With only one of the names there is one letter, and with neither
    // the fallback is "K", the first letter of the name fullName() falls back to.
    const QString letters = core::firstCharacter(textOf(QStringLiteral("firstName"))).toUpper()
        + core::firstCharacter(textOf(QStringLiteral("lastName"))).toUpper();
    return letters.isEmpty() ? QStringLiteral("K") : letters;
}

int UserService::age() const
{
    if (!m_userData || backend::isNull(m_userData->value(QStringLiteral("birthDate"))))
        return 0;
    try {
        const QDate birth = parseIsoDateTime(m_userData->value(QStringLiteral("birthDate")).toString()).date();
        const QDate today = core::scheduler().now().date();
        int years = today.year() - birth.year();
        // The year difference counts a birthday that may still lie ahead. Born on 15 June 2000, on
        // 14 June 2024 the difference is 24, and 14 < 15 takes it to 23; a day later it stays 24.
        if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
            --years;
        // A birth date in the future would give a negative age and counts as 0.
        return qMax(years, 0);
    } catch (const std::exception &e) {
        core::log("Error parsing birth date: " + failureText(e));
        return 0;
    }
}

QString UserService::membershipDuration() const
{
    if (!m_userData || backend::isNull(m_userData->value(QStringLiteral("joinDate"))))
        return QStringLiteral("Yeni üye");
    try {
        const QDateTime joined = parseIsoDateTime(m_userData->value(QStringLiteral("joinDate")).toString());
        // Elapsed time in whole days, not calendar days: after 23 hours the division gives 0,
        // which reads as joined today. A join date in the future falls into the same case.
        const qint64 days = joined.msecsTo(core::scheduler().now()) / dayMs;
        if (days < 1)
            return QStringLiteral("Bugün katıldı");
        if (days < 30)
            return QStringLiteral("%1 gün").arg(days);
        // Tested before the months, since the last return takes everything left. 400 days give 400
        // / 365 = 1 year; 364 days give 364 / 30 = 12 months.
        if (days >= 365)
            return QStringLiteral("%1 yıl").arg(days / 365);
        return QStringLiteral("%1 ay").arg(days / 30);
    } catch (const std::exception &e) {
        core::log("Error parsing join date: " + failureText(e));
        return QStringLiteral("Yeni üye");
    }
}
