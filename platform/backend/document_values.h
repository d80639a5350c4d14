#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "backend/backend_values.h"

// The document database's values: checking what a caller writes, applying writes with their
// markers, the typed JSON in which documents are stored, and the index keys by which queries
// compare and order values.
namespace backend::detail {

// How markers may appear in the data of a write.
enum class WriteKind { Set, Merge, Update };

// Checks data and brings it to canonical form: integers as qint64, QDateTime as Timestamp, string
// lists and JSON values as lists and maps, every null as a null QVariant. Markers stay. Throws
// BackendFailure ("invalid-argument") naming the field for an unsupported or malformed value.
QVariantMap normalizeWrite(const QVariantMap &data, WriteKind kind);
// A single value (a query's comparison value); markers are refused.
QVariant normalizeValue(const QVariant &value, const QString &fieldPath);

// The document after a set (replace or deep merge) or an update of field paths, with every
// server-time marker resolved to serverTime and every delete marker applied.
QVariantMap applySet(const std::optional<QVariantMap> &before, const QVariantMap &data, bool merge,
                     const Timestamp &serverTime);
QVariantMap applyUpdate(const QVariantMap &before, const QVariantMap &fields, const Timestamp &serverTime);

// A document as the hosted database counts it, not as this store writes it. Its size in bytes: the
// name (each segment of its path in UTF-8 and one more byte, and 16), each field name and text in
// UTF-8 and one more, a number or a timestamp 8, a boolean or null 1, a map or an array what it
// holds, and 32 more. Its index entries: each field of each map, each element of each array.
struct DocumentMeasure
{
    qint64 bytes = 0;
    qint64 indexEntries = 0;
};
DocumentMeasure measureDocument(const QStringList &segments, const QVariantMap &document);

// The hosted database's bounds of the document at segments as a write leaves it: at most 20
// levels of maps and arrays, field paths of at most 1500 bytes, 1 MiB and 40,000 index entries
// (measureDocument). Throws BackendFailure ("invalid-argument") naming the bound.
void checkDocumentLimits(const QStringList &segments, const QVariantMap &document);

// Typed JSON: integers and doubles keep their kind, timestamps are {"__timestamp__": ms}.
QByteArray encodeDocument(const QVariantMap &document);
// With longTextsAsUtf8, texts of more than longTextBytes are read as Utf8Text.
QVariantMap decodeDocument(const QByteArray &json, bool longTextsAsUtf8 = false);

// Order-preserving keys: comparing two keys bytewise compares the values as the hosted database
// does (by kind first: null, boolean, number, timestamp, text, list, map; numbers by value whatever
// their kind; texts by their UTF-8 bytes). Equal values have equal keys.
QByteArray indexKey(const QVariant &normalized);
// The first byte shared by every key of the value's kind, and the one after the last of them.
QByteArray kindLowerBound(const QVariant &normalized);
QByteArray kindUpperBound(const QVariant &normalized);
QByteArray nullKey();

// Every field path of the document with its key: each top-level field and, inside maps, each
// nested field ("userData.uid"), maps themselves included (keyed by a digest of their entries).
void forEachIndexEntry(const QVariantMap &document,
                       const std::function<void(const QString &fieldPath, const QByteArray &key)> &visit);

// The value at a field path, none when absent.
std::optional<QVariant> valueAt(const QVariantMap &document, const QStringList &path);

} // namespace backend::detail
