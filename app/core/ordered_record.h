#pragma once
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

// A string-keyed map of JSON-compatible values that keeps its keys in the order they were first
// set, and writes and reads JSON text in that order. The sign-in services store their records as
// JSON text in the preferences, and those texts keep the records' own key orders.
class OrderedRecord
{
public:
    using Entry = std::pair<QString, QVariant>;

    OrderedRecord() = default;
    OrderedRecord(std::initializer_list<Entry> entries);
    // A map's entries in its (sorted) key order. Database times in it become ISO-8601 text in local
    // time, so a record made from a document can always be written as JSON.
    static OrderedRecord fromVariantMap(const QVariantMap &map);

    // Throws a Failure when the text is not JSON or not an object; one with the code
    // "unsupported-json" when it is JSON no record holds (nested over 32 levels, a number beyond
    // any double). Integers come back as int when they fit, else qint64, else double.
    static OrderedRecord fromJsonText(const QString &text);
    // Compact JSON, keys in record order. Throws a Failure for a value without a JSON form.
    QString toJsonText() const;
    QVariantMap toVariantMap() const;

    bool contains(const QString &key) const;
    // The value under key; an invalid QVariant when absent (a stored null is a null QVariant).
    QVariant value(const QString &key) const;
    // Sets a value; a new key goes to the end, an existing one keeps its place.
    void insert(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }

    bool operator==(const OrderedRecord &other) const { return m_entries == other.m_entries; }

private:
    std::vector<Entry> m_entries;
};
Q_DECLARE_METATYPE(OrderedRecord)

using UserProfileRecord = OrderedRecord;

// ISO-8601 text of a time in local time without a zone, to the millisecond
// ("2025-01-15T12:00:00.000"): the form every locally stamped time of the records takes.
QString isoLocalText(const QDateTime &time);
// Parses ISO-8601 date or date-time text ("2000-05-10", "2000-05-10T08:30:00.000",
// "2000-05-10 08:30", with an optional "Z" or offset). Throws a Failure when it is not such a text.
QDateTime parseIsoDateTime(const QString &text);
