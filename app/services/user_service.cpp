#include "user_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "failure.h"
#include "folders.h"
#include "log.h"
#include "preferences.h"
#include "registry.h"
#include "scheduler.h"
#include "backend_values.h"

using json = nlohmann::ordered_json;

namespace {

const QString userDataKey = QStringLiteral("user_data");
const QString profileImagePathKey = QStringLiteral("profile_image_path");
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

// ---- JSON <-> QVariant, keeping key order and the kind of numbers ----

json toJson(const QVariant &value);

json toJsonObject(const OrderedRecord &record)
{
    json object = json::object();
    for (const auto &[key, value] : record.entries())
        object[key.toStdString()] = toJson(value);
    return object;
}

json toJson(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        json array = json::array();
        for (const QVariant &item : value.toList())
            array.push_back(toJson(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return toJsonObject(OrderedRecord::fromVariantMap(value.toMap()));
    default:
        if (value.metaType() == QMetaType::fromType<OrderedRecord>())
            return toJsonObject(value.value<OrderedRecord>());
        throw Failure(QStringLiteral("Converting object to an encodable object failed: %1")
                          .arg(QString::fromLatin1(value.typeName())));
    }
}

QVariant fromJson(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return QVariant::fromValue(nullptr);
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
        const qint64 number = value.get<qint64>();
        if (number >= INT_MIN && number <= INT_MAX)
            return int(number);
        return number;
    }
    case json::value_t::number_float:
        return value.get<double>();
    case json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case json::value_t::array: {
        QVariantList list;
        for (const json &item : value)
            list << fromJson(item);
        return list;
    }
    case json::value_t::object: {
        QVariantMap map;
        for (const auto &[key, item] : value.items())
            map.insert(QString::fromStdString(key), fromJson(item));
        return map;
    }
    default:
        return {};
    }
}

// Database times have no JSON form: a record keeps them as local ISO-8601 text, the form the
// records' own times take.
QVariant withTimesAsText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<backend::Timestamp>())
        return isoLocalText(value.value<backend::Timestamp>().toDateTime());
    if (value.typeId() == QMetaType::QDateTime)
        return isoLocalText(value.toDateTime());
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant &item : list)
            item = withTimesAsText(item);
        return list;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = withTimesAsText(it.value());
        return map;
    }
    return value;
}

platform::Preferences &preferences()
{
    return platform::require<platform::Preferences>();
}

// Only copies this service made itself may be deleted: a file named "profile_<digits>.jpg" right
// inside the documents folder. Any other stored path is forgotten but left alone.
bool isOwnImageCopy(const QString &path)
{
    static const QRegularExpression ownName(QStringLiteral("^profile_[0-9]+\\.jpg$"));
    const QFileInfo file(path);
    if (!ownName.match(file.fileName()).hasMatch())
        return false;
    const QString folder = QDir(platform::folders::documentsFolder()).canonicalPath();
    return !folder.isEmpty() && file.absoluteDir().canonicalPath() == folder;
}

// The first code point of a text, so that an emoji stays whole.
QString firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    const bool pair = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate();
    return text.left(pair ? 2 : 1);
}

bool isSet(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

// A missing value prints as the word null.
QString nullOr(const QVariant &value)
{
    return isSet(value) ? value.toString() : QStringLiteral("null");
}

} // namespace

// ---- OrderedRecord ----

OrderedRecord::OrderedRecord(std::initializer_list<Entry> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

OrderedRecord OrderedRecord::fromVariantMap(const QVariantMap &map)
{
    OrderedRecord record;
    for (auto it = map.begin(); it != map.end(); ++it)
        record.m_entries.emplace_back(it.key(), withTimesAsText(it.value()));
    return record;
}

OrderedRecord OrderedRecord::fromJsonText(const QString &text)
{
    json decoded;
    try {
        decoded = json::parse(text.toStdString());
    } catch (const json::parse_error &error) {
        throw Failure(QStringLiteral("Invalid JSON at character %1").arg(error.byte));
    }
    if (!decoded.is_object())
        throw Failure(QStringLiteral("Expected a JSON object, got %1").arg(decoded.type_name()));
    OrderedRecord record;
    for (const auto &[key, item] : decoded.items())
        record.m_entries.emplace_back(QString::fromStdString(key), fromJson(item));
    return record;
}

QString OrderedRecord::toJsonText() const
{
    return QString::fromStdString(toJsonObject(*this).dump());
}

QVariantMap OrderedRecord::toVariantMap() const
{
    QVariantMap map;
    for (const auto &[key, value] : m_entries)
        map.insert(key, value);
    return map;
}

bool OrderedRecord::contains(const QString &key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
}

QVariant OrderedRecord::value(const QString &key) const
{
    for (const auto &[name, value] : m_entries)
        if (name == key)
            return value;
    return {};
}

void OrderedRecord::insert(const QString &key, const QVariant &value)
{
    for (auto &[name, held] : m_entries) {
        if (name == key) {
            held = value;
            return;
        }
    }
    m_entries.emplace_back(key, value);
}

void OrderedRecord::remove(const QString &key)
{
    std::erase_if(m_entries, [&](const Entry &e) { return e.first == key; });
}

QStringList OrderedRecord::keys() const
{
    QStringList names;
    for (const auto &entry : m_entries)
        names << entry.first;
    return names;
}

// ---- times ----

QString isoLocalText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime parseIsoDateTime(const QString &text)
{
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-(\\d\\d)-(\\d\\d)"                     // date
        "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?" // time
        "\\s*(Z|z|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));               // zone
    const auto match = iso.match(text);
    const QDate date = match.hasMatch()
        ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
        : QDate();
    const QString fraction = match.captured(7).left(3).leftJustified(3, u'0');
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
                     fraction.toInt());
    if (!date.isValid() || !time.isValid())
        throw Failure(QStringLiteral("Invalid date format: %1").arg(text));

    const QString zone = match.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    if (zone.compare(u"z", Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);
    const QString digits = QString(zone).remove(u':');
    const int offsetMinutes = digits.mid(1, 2).toInt() * 60 + digits.mid(3, 2).toInt();
    const int sign = zone.startsWith(u'-') ? -1 : 1;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * offsetMinutes * 60).toUTC();
}

// ---- UserService ----

UserService::UserService(core::SingletonKey) {}

QCoro::Task<> UserService::initialize()
{
    loadUserData();
    loadProfileImage();
    co_return;
}

void UserService::loadUserData()
{
    try {
        if (auto text = preferences().getString(userDataKey))
            m_userData = std::make_shared<UserProfileRecord>(UserProfileRecord::fromJsonText(*text));
    } catch (const std::exception &e) {
        core::log("Error loading user data: " + failureText(e));
    }
}

void UserService::loadProfileImage()
{
    try {
        if (auto path = preferences().getString(profileImagePathKey); path && QFileInfo::exists(*path))
            m_profileImage = *path;
    } catch (const std::exception &e) {
        core::log("Error loading profile image: " + failureText(e));
    }
}

QCoro::Task<> UserService::saveUserData(std::shared_ptr<UserProfileRecord> record)
{
    m_userData = std::move(record);
    try {
        if (!m_userData)
            throw Failure(QStringLiteral("No user record to save"));
        preferences().setString(userDataKey, m_userData->toJsonText());
    } catch (const std::exception &e) {
        core::log("Error saving user data: " + failureText(e));
    }
    co_return;
}

QCoro::Task<> UserService::saveUserData(UserProfileRecord record)
{
    return saveUserData(std::make_shared<UserProfileRecord>(std::move(record)));
}

QCoro::Task<> UserService::updateUserData(UserProfileRecord entries)
{
    if (!m_userData)
        co_return;
    for (const auto &[key, value] : entries.entries())
        m_userData->insert(key, value);
    co_await saveUserData(m_userData);
}

QCoro::Task<> UserService::clearUserData()
{
    m_userData.reset();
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
        if (m_profileImage) {
            if (QFileInfo::exists(*m_profileImage) && isOwnImageCopy(*m_profileImage)
                && !QFile::remove(*m_profileImage))
                throw Failure(QStringLiteral("Cannot delete file: %1").arg(*m_profileImage));
            m_profileImage.reset();
        }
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
        const QString name = QStringLiteral("profile_%1.jpg").arg(core::scheduler().nowMs());
        const QString path = folder + u'/' + name;
        // A copy made in the same millisecond replaces the earlier one, as a file copy does.
        if (QFileInfo::exists(path))
            QFile::remove(path);
        if (!QFile::copy(pickedFilePath, path))
            throw Failure(QStringLiteral("Cannot copy file to path '%1'").arg(path));
        m_profileImage = path;
        preferences().setString(profileImagePathKey, path);
    } catch (const std::exception &e) {
        core::log("Error saving profile image: " + failureText(e));
        throw Failure(QStringLiteral("Profil fotoğrafı kaydedilemedi"));
    }
    co_return;
}

QCoro::Task<> UserService::logout()
{
    co_await clearUserData();
}

// ---- getters ----

QString UserService::textOf(const QString &key) const
{
    const QVariant value = m_userData ? m_userData->value(key) : QVariant();
    return isSet(value) ? value.toString().trimmed() : QString();
}

bool UserService::isLoggedIn() const
{
    const bool hasRecord = m_userData != nullptr;
    core::log(QStringLiteral("👤 UserService.isLoggedIn check:"));
    core::log(QStringLiteral("   - Has user data: ") + (hasRecord ? QLatin1String("true") : QLatin1String("false")));
    if (hasRecord) {
        core::log("   - User ID: " + nullOr(m_userData->value(QStringLiteral("uid"))));
        core::log("   - Phone: " + nullOr(m_userData->value(QStringLiteral("phoneNumber"))));
        const bool basicInfo = isSet(m_userData->value(QStringLiteral("firstName")))
            && isSet(m_userData->value(QStringLiteral("lastName")))
            && isSet(m_userData->value(QStringLiteral("phoneNumber")));
        core::log(QStringLiteral("   - Has basic info: ") + (basicInfo ? QLatin1String("true") : QLatin1String("false")));
    }
    return hasRecord;
}

QString UserService::fullName() const
{
    if (!m_userData)
        return QStringLiteral("Kullanıcı");
    const QString name = (textOf(QStringLiteral("firstName")) + u' ' + textOf(QStringLiteral("lastName"))).trimmed();
    return name.isEmpty() ? QStringLiteral("Kullanıcı") : name;
}

QString UserService::initials() const
{
    if (!m_userData)
        return QStringLiteral("K");
    const QString letters = firstCharacter(textOf(QStringLiteral("firstName"))).toUpper()
        + firstCharacter(textOf(QStringLiteral("lastName"))).toUpper();
    return letters.isEmpty() ? QStringLiteral("K") : letters;
}

int UserService::age() const
{
    if (!m_userData || !isSet(m_userData->value(QStringLiteral("birthDate"))))
        return 0;
    try {
        const QDate birth = parseIsoDateTime(m_userData->value(QStringLiteral("birthDate")).toString()).date();
        const QDate today = core::scheduler().now().date();
        int years = today.year() - birth.year();
        if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
            --years;
        return qMax(years, 0);
    } catch (const std::exception &e) {
        core::log("Error parsing birth date: " + failureText(e));
        return 0;
    }
}

QString UserService::membershipDuration() const
{
    if (!m_userData || !isSet(m_userData->value(QStringLiteral("joinDate"))))
        return QStringLiteral("Yeni üye");
    try {
        const QDateTime joined = parseIsoDateTime(m_userData->value(QStringLiteral("joinDate")).toString());
        const qint64 days = joined.msecsTo(core::scheduler().now()) / dayMs;
        if (days < 1)
            return QStringLiteral("Bugün katıldı");
        if (days < 30)
            return QStringLiteral("%1 gün").arg(days);
        if (days >= 365)
            return QStringLiteral("%1 yıl").arg(days / 365);
        return QStringLiteral("%1 ay").arg(days / 30);
    } catch (const std::exception &e) {
        core::log("Error parsing join date: " + failureText(e));
        return QStringLiteral("Yeni üye");
    }
}
