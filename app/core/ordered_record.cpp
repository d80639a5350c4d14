#include "core/ordered_record.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <limits>
#include <nlohmann/json.hpp>

#include "backend/backend_values.h"
#include "foundation/failure.h"

using json = nlohmann::ordered_json;

namespace {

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

// Not shared with the backend's reader of stored documents: that one reads typed JSON (tagged
// times and non-finite doubles) into sorted maps and keeps every integer as qint64, as the store
// compares them; a record keeps its key order and gives integers as int where they fit, the form
// the views bind to. Both turn integers beyond qint64 into doubles and both refuse deep nesting
// before converting.
QVariant fromJson(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return QVariant::fromValue(nullptr);
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
        // Integers are int when they fit, else qint64; beyond qint64 a double (as the backend's
        // reader does), never a wrapped negative number.
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return double(value.get<quint64>());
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
    // Records are shallow: a deeper text (a hostile QR payload, a damaged preference) is refused
    // before the recursive conversion could run out of stack.
    constexpr int maxNesting = 32;
    int depth = 0;
    const json::parser_callback_t watchDepth = [&depth](int level, json::parse_event_t event, json &) {
        if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)
            depth = std::max(depth, level + 1);
        if (depth > maxNesting)
            throw Failure(QStringLiteral("Invalid JSON: nested more than %1 levels deep").arg(maxNesting),
                          QStringLiteral("unsupported-json"));
        return true;
    };
    json decoded;
    try {
        decoded = json::parse(text.toStdString(), watchDepth);
    } catch (const json::parse_error &error) {
        throw Failure(QStringLiteral("Invalid JSON at character %1").arg(error.byte));
    } catch (const json::exception &) {
        // A number beyond any double (1001 digits) and the like: bad input, like any other.
        throw Failure(QStringLiteral("Invalid JSON: a value is out of range"), QStringLiteral("unsupported-json"));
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
    static const QRegularExpression iso(
        QStringLiteral("^([+-]?\\d{4,6})-(\\d\\d)-(\\d\\d)"                           // date
                       "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?" // time
                       "\\s*(Z|z|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));                     // zone
    const auto match = iso.match(text);
    const QDate date = match.hasMatch()
        ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
        : QDate();
    const QString fraction = match.captured(7).left(3).leftJustified(3, u'0');
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), fraction.toInt());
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
