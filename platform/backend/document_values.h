#pragma once
#include <QByteArray>
#include <QString>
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

// The hosted database's bounds of a document as a write leaves it: at most 20 levels of maps and
// arrays, field paths of at most 1500 bytes, at most 40,000 indexed fields. Throws
// BackendFailure ("invalid-argument"). Its size (1 MiB) is checked as it is encoded.
void checkDocumentLimits(const QVariantMap &document);

// Typed JSON: integers and doubles keep their kind, timestamps are {"__timestamp__": ms}.
// encodeDocument throws "invalid-argument" for a document over 1 MiB.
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
