/*
 * Turns the values a caller writes into the few kinds the store holds, applies them to a document,
 * and converts documents to and from stored JSON text and byte-comparable index keys. A write goes
 * through normalizeWrite, then applySet or applyUpdate, and the finished document can then be
 * checked by checkDocumentLimits, encoded and indexed. The order matters: normalisation checks
 * server-time and delete markers but leaves them in place, the apply step resolves them, and
 * encoding refuses one that is still there. Reading goes through decodeDocument, which tries a
 * fast parser first and a complete one second, and both must yield the same values. Apart from one
 * parser kept per thread there is no shared state, and refusals are thrown as BackendFailure.
 */
#include "document_values.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "backend/backend_failure.h"
#include "backend/document_path.h"

namespace backend::detail {
namespace {

using nlohmann::json;

// Counted with the document itself as 0 and its fields as 1: in {"a":{"b":1}} the number sits at
// depth 2. A value at depth 20 is accepted and one at 21 refused, even a null.
constexpr int maxDepth = 20;
// Brackets of a stored document at the deepest a write allows: the document's own object, one per
// nested level and a tagged value's object ({"__timestamp__": ms}) at the bottom.
constexpr int maxStoredNesting = maxDepth + 2;
constexpr qsizetype maxDocumentBytes = 1024 * 1024;
// The stored JSON of a document within the bounds: each byte the hosted database counts takes at
// most six bytes of JSON (a control character is written \u0001, `false,` holds a boolean's one
// byte), and an empty map or array, counted as nothing, at most three for each of its 40,000 index
// entries. Longer stored text comes from no write.
constexpr qsizetype maxStoredTextBytes = 8 * maxDocumentBytes;
// toJson writes these names and both decoders look for them, so stored files depend on the exact
// spelling: with another name, documents already written would come back holding plain one-entry
// maps instead of times and special numbers.
const char *const timestampTag = "__timestamp__";
const char *const doubleTag = "__double__";

// Kinds in the hosted database's order; the gaps leave room for kinds this store does not hold.
enum Rank : char {
    // The first byte of an index key, so these numbers decide how values of different kinds sort,
    // and they are part of the stored keys. They must stay above the array terminator 0x00 and
    // below the top of a signed char, as kindUpperBound adds one.
    RankNull = 0x05,
    RankBool = 0x0A,
    RankNumber = 0x14,
    RankTimestamp = 0x1E,
    RankString = 0x28,
    RankArray = 0x50,
    RankMap = 0x5A,
};
// Ends an array's key. It is below each rank, so a shorter array sorts before a longer one that
// starts alike: after the key of 1, [1] continues with 0x00 while [1, 2] continues with 0x14.
constexpr char terminator = 0x00;
// The first half of a SHA-256 digest. With its rank byte a map's key has a fixed 17 bytes, so it
// needs no end mark when it stands inside an array's key.
constexpr qsizetype mapDigestBytes = 16;
// The hosted database's bounds of one document beside its size and depth.
constexpr qsizetype maxFieldPathBytes = 1500;
constexpr qsizetype maxIndexEntries = 40000;

[[noreturn]] void fail(const QString &message)
{
    throw BackendFailure::invalidArgument(message);
}

QString at(const QString &fieldPath)
{
    return fieldPath.isEmpty() ? QString() : QStringLiteral(" (found in field %1)").arg(fieldPath);
}

QString childPath(const QString &parent, const QString &child)
{
    return parent.isEmpty() ? child : parent + QLatin1Char('.') + child;
}

// Says which markers may stand at the value being normalised. For the entries of a map,
// normalizeMap replaces deleteField by deleteNested, so a delete can be allowed for a field as a
// whole and still be refused inside that field's map.
struct MarkerRules
{
    bool serverTimestamp = true;
    bool deleteField = false;
    bool deleteNested = false; // a delete marker inside a nested map (set with merge)
};

QVariant normalize(const QVariant &value, const QString &fieldPath, int depth, MarkerRules rules, bool inArray);

// Checks the names of one map and normalises its values one level deeper. The rules given are
// those of the map itself, its entries get the derived ones; for a merge all three are true, so
// deletes stay allowed at each map level below.
QVariantMap normalizeMap(const QVariantMap &map, const QString &fieldPath, int depth, MarkerRules rules)
{
    QVariantMap result;
    MarkerRules nested = rules;
    nested.deleteField = rules.deleteNested;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The name is checked before its value, and the message gives the path of the surrounding
        // map, since the bad name cannot be part of a valid path.
        if (QString problem = fieldNameError(it.key()); !problem.isEmpty())
            fail(QStringLiteral("Invalid data: %1%2").arg(problem, at(fieldPath)));
        result.insert(it.key(), normalize(it.value(), childPath(fieldPath, it.key()), depth + 1, nested, false));
    }
    return result;
}

QVariantList normalizeList(const QVariantList &list, const QString &fieldPath, int depth)
{
    QVariantList result;
    result.reserve(list.size());
    for (const QVariant &element : list) {
        if (element.metaType().id() == QMetaType::QVariantList || element.metaType().id() == QMetaType::QStringList)
            fail(QStringLiteral("Invalid data: nested arrays are not supported%1").arg(at(fieldPath)));
        // Elements get rules that refuse both markers, and maps inside the array inherit them, so
        // resolve need not look into lists. inArray is true for the element itself but false again
        // within a map, which changes the wording of the refusal, not the outcome. Messages name
        // the array's field, without a position.
        result << normalize(element, fieldPath, depth + 1, MarkerRules{false, false, false}, true);
    }
    return result;
}

// A marker is kept where its kind may stand: the server's time at a field, a delete at a field
// of an update or a merge; neither inside an array.
QVariant normalizeMarker(const QVariant &value, const QString &fieldPath, MarkerRules rules, bool inArray)
{
    const FieldValue marker = value.value<FieldValue>();
    const bool allowed = marker.kind() == FieldValue::Kind::ServerTimestamp ? rules.serverTimestamp && !inArray
                                                                            : rules.deleteField && !inArray;
    if (!allowed) {
        const char *name =
            marker.kind() == FieldValue::Kind::ServerTimestamp ? "FieldValue.serverTimestamp()" : "FieldValue.delete()";
        fail(inArray ? QStringLiteral("Invalid data: %1 cannot be used inside an array%2")
                           .arg(QLatin1String(name), at(fieldPath))
                 : marker.kind() == FieldValue::Kind::Delete
                 ? QStringLiteral("Invalid data: FieldValue.delete() can only be used with update() and set() "
                                  "with merge: true, at the top level of a field%1")
                       .arg(at(fieldPath))
                 : QStringLiteral("Invalid data: %1 is not allowed here%2").arg(QLatin1String(name), at(fieldPath)));
    }
    // The marker stays in the normalised data as it is, because the write's time and the
    // document's earlier content are not known here; resolve, mergeInto and applyUpdate act on it
    // later.
    return value;
}

// Every integer kind is stored as a 64-bit signed integer; an unsigned one beyond it is refused.
std::optional<QVariant> normalizeInteger(const QVariant &value, const QString &fieldPath)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QVariant::fromValue(value.toLongLong());
    // These kinds can hold 64 bits, so a value above 9223372036854775807 would turn negative in
    // the conversion. The smaller unsigned kinds above fit without a check.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            fail(QStringLiteral("Invalid data: integer %1 is out of range%2")
                     .arg(value.toULongLong())
                     .arg(at(fieldPath)));
        return QVariant::fromValue(value.toLongLong());
    default:
        // Not an integer: normalize goes on to try the other kinds.
        return std::nullopt;
    }
}

// A JSON value as the plain value it holds (a map, a list, a text, a number, ...).
QVariant plainOfJson(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QJsonValue:
        return value.toJsonValue().toVariant();
    case QMetaType::QJsonObject:
        return value.toJsonObject().toVariantMap();
    case QMetaType::QJsonArray:
        return value.toJsonArray().toVariantList();
    default:
        // Reached for a QJsonDocument, as normalize calls this for the four JSON types alone.
        return value.toJsonDocument().toVariant();
    }
}

[[noreturn]] void unsupported(const QVariant &value, const QString &fieldPath)
{
    fail(QStringLiteral("Invalid data: unsupported field value of type %1%2")
             .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "unknown"), at(fieldPath)));
}

// Reduces a value to null, bool, qint64, double, QString, Timestamp, list or map, or to a
// permitted marker, and throws for other types. toJson, appendKey and measureValue rely on this
// small set. It recurses through normalizeMap and normalizeList, which add one to depth at each
// level.
QVariant normalize(const QVariant &value, const QString &fieldPath, int depth, MarkerRules rules, bool inArray)
{
    if (depth > maxDepth)
        fail(QStringLiteral("Invalid data: values are nested more than %1 levels deep%2")
                 .arg(maxDepth)
                 .arg(at(fieldPath)));
    if (isNull(value))
        return QVariant::fromValue(nullptr);

    const int type = value.metaType().id();
    // The ids of these two types are assigned at run time, so they cannot be case labels in the
    // switch below and are compared first.
    if (type == qMetaTypeId<FieldValue>())
        return normalizeMarker(value, fieldPath, rules, inArray);
    if (type == qMetaTypeId<Timestamp>())
        return value;
    if (std::optional<QVariant> integer = normalizeInteger(value, fieldPath))
        return *integer;

    switch (type) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QChar:
        return QString(value.toChar());
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        if (!time.isValid())
            fail(QStringLiteral("Invalid data: an invalid date-time%1").arg(at(fieldPath)));
        // Date-times are held as Timestamp from here on, so the encoder and the index know a
        // single kind of time.
        return QVariant::fromValue(Timestamp::fromDateTime(time));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return normalizeList(value.toList(), fieldPath, depth);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return normalizeMap(value.toMap(), fieldPath, depth, rules);
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
        // The unwrapped value is normalised again at the same depth, so a JSON wrapper does not
        // count as a level, and its contents meet the same name, marker and depth checks.
        return normalize(plainOfJson(value), fieldPath, depth, rules, inArray);
    default:
        unsupported(value, fieldPath);
    }
}

// Server-time markers become the write's time; delete markers were handled by the caller.
QVariant resolve(const QVariant &value, const Timestamp &serverTime)
{
    if (FieldValue::isServerTimestamp(value))
        return QVariant::fromValue(serverTime);
    // Lists are returned unchanged, since normalisation lets no marker into them; maps are rebuilt
    // entry by entry.
    if (value.metaType().id() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end();) {
            if (FieldValue::isDelete(it.value())) {
                // Erasing already moves to the next entry, so the iterator is advanced in the
                // other branch alone.
                it = map.erase(it);
            } else {
                *it = resolve(*it, serverTime);
                ++it;
            }
        }
        return map;
    }
    return value;
}

// Merges data into target map by map: {"a":{"x":1,"y":2}} with {"a":{"y":3}} becomes
// {"a":{"x":1,"y":3}}. Lists and plain values replace what was there, and deleting an absent field
// does nothing.
QVariantMap mergeInto(QVariantMap target, const QVariantMap &data, const Timestamp &serverTime)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (FieldValue::isDelete(it.value())) {
            target.remove(it.key());
        } else if (it.value().metaType().id() == QMetaType::QVariantMap) {
            const QVariant existing = target.value(it.key());
            // A field that is missing or holds something other than a map starts from an empty
            // one, so {"a":5} merged with {"a":{"y":3}} gives {"a":{"y":3}}. An empty map in the
            // data therefore leaves an existing map as it was.
            QVariantMap base = existing.metaType().id() == QMetaType::QVariantMap ? existing.toMap() : QVariantMap();
            target.insert(it.key(), mergeInto(base, it.value().toMap(), serverTime));
        } else {
            target.insert(it.key(), resolve(it.value(), serverTime));
        }
    }
    return target;
}

// Sets the value at path[index...], making the maps on the way: setting a.b to 1 in {"a":5}
// replaces the 5 and gives {"a":{"b":1}}. The path must have at least one segment.
void setAt(QVariantMap &map, const QStringList &path, int index, const QVariant &value)
{
    const QString &key = path[index];
    if (index == path.size() - 1) {
        map.insert(key, value);
        return;
    }
    QVariant child = map.value(key);
    QVariantMap childMap = child.metaType().id() == QMetaType::QVariantMap ? child.toMap() : QVariantMap();
    setAt(childMap, path, index + 1, value);
    // childMap is a copy taken out of the variant, so the change reaches the document only by
    // putting it back.
    map.insert(key, childMap);
}

// Removes the field at the path. Unlike setAt it creates nothing: a missing or non-map step ends
// the walk with the document unchanged. A map that loses its last field stays as an empty map.
void removeAt(QVariantMap &map, const QStringList &path, int index)
{
    const QString &key = path[index];
    if (index == path.size() - 1) {
        map.remove(key);
        return;
    }
    auto it = map.find(key);
    if (it == map.end() || it->metaType().id() != QMetaType::QVariantMap)
        return;
    QVariantMap childMap = it->toMap();
    removeAt(childMap, path, index + 1);
    *it = childMap;
}

// Expects a normalised value with its markers resolved. A FieldValue or a Utf8Text falls to the
// default and throws, so a document decoded with long texts as UTF-8 cannot be encoded again as it
// is.
json toJson(const QVariant &value)
{
    if (isNull(value))
        return nullptr;
    const int type = value.metaType().id();
    if (type == qMetaTypeId<Timestamp>())
        return json{{timestampTag, value.value<Timestamp>().toMSecsSinceEpoch()}};
    switch (type) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON has no NaN or infinity, and the library would write them as null, so they are
        // stored as tagged text. Ordinary doubles keep their kind by themselves: 1.0 is written
        // with its fraction and does not come back as an integer.
        if (std::isnan(number))
            return json{{doubleTag, "NaN"}};
        if (std::isinf(number))
            return json{{doubleTag, number > 0 ? "Infinity" : "-Infinity"}};
        return number;
    }
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QVariantList: {
        json list = json::array();
        for (const QVariant &element : value.toList())
            list.push_back(toJson(element));
        return list;
    }
    case QMetaType::QVariantMap: {
        json object = json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    default:
        fail(QStringLiteral("Invalid data: unsupported field value of type %1")
                 .arg(QString::fromLatin1(value.metaType().name())));
    }
}

QVariant fromJson(const json &value, bool longTextsAsUtf8)
{
    switch (value.type()) {
    case json::value_t::null:
        return QVariant::fromValue(nullptr);
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
        return QVariant::fromValue(value.get<qint64>());
    // The parser reports integers without a minus sign as unsigned, so an ordinary 5 arrives here
    // and must become a qint64. From 9223372036854775808 up the value becomes a double, as in
    // fromElement.
    case json::value_t::number_unsigned: {
        const auto number = value.get<quint64>();
        return number <= quint64(std::numeric_limits<qint64>::max()) ? QVariant::fromValue(qint64(number))
                                                                     : QVariant(double(number));
    }
    case json::value_t::number_float:
        return value.get<double>();
    case json::value_t::string: {
        const std::string &text = value.get_ref<const std::string &>();
        // The length compared is that of the UTF-8 bytes, not of characters, and a text of exactly
        // longTextBytes still becomes a QString.
        if (longTextsAsUtf8 && qsizetype(text.size()) > longTextBytes)
            return QVariant::fromValue(Utf8Text(QByteArray(text.data(), qsizetype(text.size()))));
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case json::value_t::array: {
        QVariantList list;
        for (const json &element : value)
            list << fromJson(element, longTextsAsUtf8);
        return list;
    }
    case json::value_t::object: {
        // A tag counts when it is the map's single entry and its value has the expected kind;
        // otherwise the object is read as an ordinary map.
        if (value.size() == 1 && value.contains(timestampTag) && value[timestampTag].is_number_integer())
            return QVariant::fromValue(Timestamp(value[timestampTag].get<qint64>()));
        if (value.size() == 1 && value.contains(doubleTag) && value[doubleTag].is_string()) {
            const std::string text = value[doubleTag].get<std::string>();
            if (text == "NaN")
                return std::numeric_limits<double>::quiet_NaN();
            return text == "Infinity" ? std::numeric_limits<double>::infinity()
                                      : -std::numeric_limits<double>::infinity();
        }
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), fromJson(it.value(), longTextsAsUtf8));
        return map;
    }
    default:
        return QVariant::fromValue(nullptr);
    }
}

// Gives one failure for all reasons a text is refused, so callers cannot tell damage from excess
// size or nesting. It returns the failure; the caller throws it.
BackendFailure unreadableDocument()
{
    return BackendFailure(QStringLiteral("data-loss"), QStringLiteral("A stored document could not be read."));
}

// The fast reading of stored text: a parser that validates the whole text (UTF-8 included) at
// several gigabytes a second, where a document holding a long message would otherwise take tens
// of milliseconds. Its values are the complete parser's (fromJson): the same number kinds, the
// same tagged values, the last of two equal keys.
struct TooDeep
{
};

QString textOf(std::string_view text)
{
    // The view points into the parser's own buffers, which the next parse on this thread reuses,
    // so the text has to be copied here.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// How strings are read: all as QString, or long ones as Utf8Text.
struct TextShape
{
    bool longTextsAsUtf8 = false;
};

QVariant fromElement(simdjson::dom::element value, int depth, TextShape shape);

QVariant fromObject(simdjson::dom::object object, int depth, TextShape shape)
{
    QVariantMap map;
    std::optional<simdjson::dom::element> timestamp, tagged;
    for (const simdjson::dom::key_value_pair field : object) {
        if (field.key == timestampTag)
            timestamp = field.value;
        else if (field.key == doubleTag)
            tagged = field.value;
        map.insert(textOf(field.key), fromElement(field.value, depth + 1, shape));
    }
    // The map's size counts distinct names, so with a tag seen and a size of 1 the tag is the sole
    // name, even when repeated: {"__timestamp__":1,"__timestamp__":2} is the time 2, because later
    // fields overwrite both the map entry and the remembered value.
    if (map.size() == 1 && timestamp && (timestamp->is_int64() || timestamp->is_uint64()))
        return QVariant::fromValue(Timestamp(timestamp->is_int64() ? timestamp->get_int64().value_unsafe()
                                                                   : qint64(timestamp->get_uint64().value_unsafe())));
    if (map.size() == 1 && tagged && tagged->is_string()) {
        const std::string_view name = tagged->get_string().value_unsafe();
        if (name == "NaN")
            return std::numeric_limits<double>::quiet_NaN();
        return name == "Infinity" ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
    return map;
}

QVariant fromElement(simdjson::dom::element value, int depth, TextShape shape)
{
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::NULL_VALUE:
        return QVariant::fromValue(nullptr);
    case Type::BOOL:
        return value.get_bool().value_unsafe();
    case Type::INT64:
        return QVariant::fromValue(qint64(value.get_int64().value_unsafe()));
    case Type::UINT64: // only above the largest qint64
        return double(value.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return value.get_double().value_unsafe();
    case Type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        if (shape.longTextsAsUtf8 && qsizetype(text.size()) > longTextBytes)
            return QVariant::fromValue(Utf8Text(QByteArray(text.data(), qsizetype(text.size()))));
        return textOf(text);
    }
    case Type::ARRAY: {
        // The root object has depth 1, so the 22nd open bracket is accepted and the 23rd refused,
        // the same bound nestingOf applies before the complete parser. Values without brackets are
        // not checked. The exception leaves the whole recursion at once.
        if (depth > maxStoredNesting)
            throw TooDeep{};
        const simdjson::dom::array array = value.get_array().value_unsafe();
        QVariantList list;
        list.reserve(qsizetype(array.size()));
        for (const simdjson::dom::element element : array)
            list << fromElement(element, depth + 1, shape);
        return list;
    }
    case Type::OBJECT:
        if (depth > maxStoredNesting)
            throw TooDeep{};
        {
            const simdjson::dom::object object = value.get_object().value_unsafe();
            return fromObject(object, depth, shape);
        }
    }
    return QVariant::fromValue(nullptr);
}

// The document, or none where the fast parser refuses the text. Nesting beyond what a write
// allows is unreadable whichever parser reads it.
std::optional<QVariantMap> decodeFast(const QByteArray &text, TextShape shape)
{
    // One parser per thread keeps its buffers from one document to the next.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    // A root that is not an object counts as refused too; decodeDocument then asks the complete
    // parser, which rejects it by its own check.
    if (parser.parse(text.constData(), size_t(text.size())).get(root) != simdjson::SUCCESS || !root.is_object())
        return std::nullopt;
    try {
        return fromElement(root, 1, shape).toMap();
    } catch (const TooDeep &) {
        // Thrown rather than answered as none, because none would send the text on to the second
        // parser, which has the same depth limit.
        throw unreadableDocument();
    }
}

// The deepest bracket nesting of JSON text, strings skipped; without recursion.
int nestingOf(const QByteArray &text)
{
    // For {"a":["[{"]} the answer is 2, as the brackets in the string are skipped. The text need
    // not be valid: surplus closing brackets can take depth below zero, but the parser discards
    // such text afterwards.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

void appendBigEndian(QByteArray &out, quint64 bits)
{
    // The most significant byte goes first, so comparing the keys as unsigned bytes gives the same
    // order as comparing the numbers.
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((bits >> shift) & 0xFF));
}

// Writes a text so that byte order follows its UTF-8 and its end can be told from its content. A
// zero byte becomes 00 FF and the end is 00 01: "a" is 61 00 01, "a" with a zero byte after it is
// 61 00 FF 00 01, and "ab" is 61 62 00 01, which sort in that order.
void appendText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    for (char byte : utf8) {
        out.append(byte);
        if (byte == 0)
            out.append(char(0xFF));
    }
    out.append(char(0x00));
    out.append(char(0x01));
}

// Appends a key whose byte order is the order of the values: a rank byte for the kind, then the
// content. The forms are self-delimiting, so keys can follow one another inside arrays and map
// digests. Changing a form makes keys already stored disagree with new ones. A kind not listed
// gets the key of null.
void appendKey(QByteArray &out, const QVariant &value)
{
    if (isNull(value)) {
        out.append(RankNull);
        return;
    }
    const int type = value.metaType().id();
    if (type == qMetaTypeId<Timestamp>()) {
        out.append(RankTimestamp);
        // Flipping the sign bit puts times before the epoch first: -1 ms starts with 7F, 0 with
        // 80.
        appendBigEndian(out, quint64(value.value<Timestamp>().toMSecsSinceEpoch()) ^ (quint64(1) << 63));
        return;
    }
    switch (type) {
    case QMetaType::Bool:
        out.append(RankBool);
        out.append(char(value.toBool() ? 1 : 0));
        return;
    case QMetaType::LongLong:
    case QMetaType::Double: {
        out.append(RankNumber);
        // Integers and doubles share one form, so 1 and 1.0 have equal keys. Beyond 2^53 integers
        // that round to the same double share a key as well, such as 9007199254740992 and
        // 9007199254740993.
        double number = value.toDouble();
        if (std::isnan(number)) { // NaN comes before every other number
            out.append(char(0x00));
            return;
        }
        out.append(char(0x01));
        if (number == 0)
            number = 0; // -0.0 equals 0.0
        quint64 bits = std::bit_cast<quint64>(number);
        // Negative numbers have their bits inverted, as a larger magnitude must sort lower; others
        // just get the sign bit set. So -2.0 starts 3F FF, -1.0 starts 40 0F, zero 80 00 and 1.0
        // starts BF F0.
        bits = (bits & (quint64(1) << 63)) ? ~bits : bits ^ (quint64(1) << 63);
        appendBigEndian(out, bits);
        return;
    }
    case QMetaType::QString:
        out.append(RankString);
        appendText(out, value.toString());
        return;
    case QMetaType::QVariantList:
        out.append(RankArray);
        for (const QVariant &element : value.toList())
            appendKey(out, element);
        out.append(terminator);
        return;
    case QMetaType::QVariantMap: {
        // Each entry has an index row of its own: the map's key is a digest of its entries, so a
        // value deep in maps is held once, not again in every map around it. Equal maps have equal
        // keys; maps order among themselves by the digest.
        QByteArray entries;
        const QVariantMap map = value.toMap();
        // QVariantMap iterates by name, so the digest does not depend on the order in which the
        // entries were inserted.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            appendText(entries, it.key());
            appendKey(entries, it.value());
        }
        out.append(RankMap);
        out.append(QCryptographicHash::hash(entries, QCryptographicHash::Sha256).left(mapDigestBytes));
        return;
    }
    default:
        out.append(RankNull);
    }
}

char rankOf(const QVariant &value)
{
    return indexKey(value).at(0);
}

void visitEntries(const QVariantMap &map, QStringList &prefix,
                  const std::function<void(const QString &, const QByteArray &)> &visit)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        prefix << it.key();
        visit(fieldPathKey(prefix), indexKey(it.value()));
        if (it.value().metaType().id() == QMetaType::QVariantMap)
            visitEntries(it.value().toMap(), prefix, visit);
        prefix.removeLast();
    }
}

// The UTF-8 length of text, without converting it (an unpaired surrogate is written as U+FFFD).
qint64 utf8Bytes(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            // The pair is one code point of four bytes, so its second half must not be counted
            // again.
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// A text, a field name or a document name's segment: its UTF-8 bytes and one more.
qint64 textBytes(QStringView text)
{
    return utf8Bytes(text) + 1;
}

// Adds a value's size and index entries to measure. {"a":"hi"} adds 2 bytes for the name, 3 for
// the text and one entry. Array elements count as entries here though visitEntries reports the
// list once: {"a":[1,2]} counts 3. Long texts held as UTF-8 count like any other text, so both
// decoded shapes measure the same.
void measureValue(const QVariant &value, DocumentMeasure &measure)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            measure.bytes += textBytes(it.key());
            ++measure.indexEntries;
            measureValue(it.value(), measure);
        }
    } else if (type == QMetaType::QVariantList) {
        for (const QVariant &element : value.toList()) {
            ++measure.indexEntries;
            measureValue(element, measure);
        }
    } else if (type == QMetaType::QString) {
        measure.bytes += textBytes(value.toString());
    } else if (type == qMetaTypeId<Utf8Text>()) {
        measure.bytes += value.value<Utf8Text>().utf8().size() + 1;
    } else if (type == QMetaType::LongLong || type == QMetaType::Double || type == qMetaTypeId<Timestamp>()) {
        measure.bytes += 8;
    } else {
        measure.bytes += 1; // a boolean, null
    }
}

// The names from the document down to the value being checked, shared through the recursion. Array
// elements add no name, so they are reported under the array's field.
struct LimitWalk
{
    QStringList prefix;
};

void checkLimits(const QVariant &value, int depth, LimitWalk &walk);

void checkMapLimits(const QVariantMap &map, int depth, LimitWalk &walk)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        walk.prefix << it.key();
        const QString path = fieldPathKey(walk.prefix);
        // The bound is on the whole joined path in UTF-8 bytes, not on a single name; the message
        // quotes its first 80 characters alone.
        if (path.toUtf8().size() > maxFieldPathBytes)
            fail(QStringLiteral("Invalid data: a field path must not be longer than %1 bytes%2")
                     .arg(maxFieldPathBytes)
                     .arg(at(path.left(80))));
        checkLimits(it.value(), depth + 1, walk);
        walk.prefix.removeLast();
    }
}

void checkLimits(const QVariant &value, int depth, LimitWalk &walk)
{
    // normalize has a depth check too, but an update's values start there at depth 1 wherever they
    // land: a value written at a.b.c sits at depth 3. This check sees the finished document.
    if (depth > maxDepth)
        fail(QStringLiteral("Invalid data: values are nested more than %1 levels deep%2")
                 .arg(maxDepth)
                 .arg(at(fieldPathKey(walk.prefix).left(80))));
    if (value.metaType().id() == QMetaType::QVariantMap) {
        checkMapLimits(value.toMap(), depth, walk);
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant &element : value.toList())
            checkLimits(element, depth + 1, walk);
    }
}

// A decoded document, or unreadable when it is larger than any write makes (its name, not known
// here, would only add to it).
QVariantMap withinBounds(QVariantMap document)
{
    if (measureDocument({}, document).bytes > maxDocumentBytes)
        throw unreadableDocument();
    return document;
}

} // namespace

// Works out size and index entries without judging them. For the segments users and ann and the
// document {"n":1} that is 48 fixed bytes, 6 + 4 for the name and 2 + 8 for the field: 68 bytes
// and one entry.
DocumentMeasure measureDocument(const QStringList &segments, const QVariantMap &document)
{
    // The hosted database adds 16 bytes to a document's name and 32 to the document.
    DocumentMeasure measure;
    measure.bytes = 16 + 32;
    for (const QString &segment : segments)
        measure.bytes += textBytes(segment);
    measureValue(document, measure);
    return measure;
}

void checkDocumentLimits(const QStringList &segments, const QVariantMap &document)
{
    LimitWalk walk;
    // Runs before measuring, because measureValue recurses without a depth limit of its own.
    checkMapLimits(document, 0, walk);
    const DocumentMeasure measure = measureDocument(segments, document);
    if (measure.bytes > maxDocumentBytes)
        fail(QStringLiteral("Invalid data: a document must not be larger than 1 MiB (it is %1 bytes)")
                 .arg(measure.bytes));
    if (measure.indexEntries > maxIndexEntries)
        fail(QStringLiteral("Invalid data: a document must not have more than %1 index entries (it has %2)")
                 .arg(maxIndexEntries)
                 .arg(measure.indexEntries));
}

// Chooses where markers may stand. A set takes the server's time but no delete, a merge takes
// deletes at nested fields too, and an update takes a delete for a whole named field but not
// within a map given as its value.
QVariantMap normalizeWrite(const QVariantMap &data, WriteKind kind)
{
    switch (kind) {
    case WriteKind::Set:
        return normalizeMap(data, {}, 0, MarkerRules{true, false, false});
    case WriteKind::Merge:
        return normalizeMap(data, {}, 0, MarkerRules{true, true, true});
    case WriteKind::Update: {
        if (data.isEmpty())
            fail(QStringLiteral("Invalid data: an update needs at least one field"));
        QVariantMap result;
        for (auto it = data.cbegin(); it != data.cend(); ++it) {
            const ParsedPath path = parseFieldPath(it.key());
            if (!path.ok())
                fail(QStringLiteral("Invalid data: %1").arg(path.error));
            // The key stays the dotted path as written, and applyUpdate parses it again; it may
            // rely on the path being valid because it was checked here.
            result.insert(it.key(), normalize(it.value(), it.key(), 1, MarkerRules{true, true, false}, false));
        }
        return result;
    }
    }
    return {};
}

// Normalises a value on its own, refusing both markers at any level, so the result can go straight
// to indexKey.
QVariant normalizeValue(const QVariant &value, const QString &fieldPath)
{
    return normalize(value, fieldPath, 0, MarkerRules{false, false, false}, false);
}

QVariantMap applySet(const std::optional<QVariantMap> &before, const QVariantMap &data, bool merge,
                     const Timestamp &serverTime)
{
    // Without merge the earlier document is ignored, and fields missing from data are gone.
    if (!merge)
        return resolve(data, serverTime).toMap();
    return mergeInto(before.value_or(QVariantMap()), data, serverTime);
}

// Applies fields whose keys are paths. Updating {"a":{"x":1,"y":2}} with "a.y" = 3 keeps x, while
// "a" = {"y":3} replaces the whole map, unlike a merge. Other fields stay.
QVariantMap applyUpdate(const QVariantMap &before, const QVariantMap &fields, const Timestamp &serverTime)
{
    QVariantMap result = before;
    // Fields take effect in key order on the same result, so "a" is set before "a.b", which then
    // changes the new a.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QStringList path = parseFieldPath(it.key()).segments;
        if (FieldValue::isDelete(it.value()))
            removeAt(result, path, 0);
        else
            setAt(result, path, 0, resolve(it.value(), serverTime));
    }
    return result;
}

QByteArray encodeDocument(const QVariantMap &document)
{
    return QByteArray::fromStdString(toJson(document).dump());
}

// Reads stored text or throws the data-loss failure. The length is checked before parsing, nesting
// during or before it, and the document's measured size afterwards. With longTextsAsUtf8 long
// strings come back as Utf8Text, a shape for reading rather than for encoding or indexing.
QVariantMap decodeDocument(const QByteArray &text, bool longTextsAsUtf8)
{
    // A stored document no write could have made (too large, nested too deep, not JSON) is as
    // unreadable as a corrupt one.
    if (text.size() > maxStoredTextBytes)
        throw unreadableDocument();
    if (std::optional<QVariantMap> fast = decodeFast(text, TextShape{longTextsAsUtf8}))
        return withinBounds(*std::move(fast));
    // Text the fast parser refuses may still be JSON that the store has always read (a byte order
    // mark, an integer beyond 64 bits): the complete parser decides. Depth is measured before
    // parsing, so its recursive conversion never meets more than the limit.
    if (nestingOf(text) > maxStoredNesting)
        throw unreadableDocument();
    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // line tests.
    const json parsed = json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw unreadableDocument();
    return withinBounds(fromJson(parsed, longTextsAsUtf8).toMap());
}

QByteArray indexKey(const QVariant &normalized)
{
    QByteArray key;
    appendKey(key, normalized);
    return key;
}

QByteArray kindLowerBound(const QVariant &normalized)
{
    // For a number the bounds are 14 and 15, and its keys, which start with 14, lie between them.
    // The lower bound has to be inclusive: the key of null is the single byte 05, equal to its own
    // bound.
    return QByteArray(1, rankOf(normalized));
}
QByteArray kindUpperBound(const QVariant &normalized)
{
    return QByteArray(1, char(rankOf(normalized) + 1));
}
QByteArray nullKey()
{
    // The same byte appendKey writes for null; the two must stay equal for null entries to be
    // found.
    return QByteArray(1, RankNull);
}

// Calls visit with the path key and index key of the document's fields and those in nested maps,
// before returning. An empty document gives no call.
void forEachIndexEntry(const QVariantMap &document,
                       const std::function<void(const QString &, const QByteArray &)> &visit)
{
    QStringList prefix;
    visitEntries(document, prefix, visit);
}

// Follows a path through nested maps, not into lists. None means the field does not exist, which
// differs from a field that exists and holds null.
std::optional<QVariant> valueAt(const QVariantMap &document, const QStringList &path)
{
    QVariantMap current = document;
    for (int i = 0; i < path.size(); ++i) {
        auto it = current.constFind(path[i]);
        if (it == current.cend())
            return std::nullopt;
        if (i == path.size() - 1)
            return *it;
        if (it->metaType().id() != QMetaType::QVariantMap)
            return std::nullopt;
        current = it->toMap();
    }
    // Reached for an empty path, which names no field.
    return std::nullopt;
}

} // namespace backend::detail
