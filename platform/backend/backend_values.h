#pragma once
#include <QDateTime>
#include <QMetaType>
#include <QVariant>

// Value types of the document database besides the plain QVariant ones (null, bool, integer,
// double, QString, QVariantList, QVariantMap).
namespace backend {

// The database's own time type: a point in time with millisecond precision, stored and compared
// as time (never as text). Written values of type QDateTime are stored as Timestamp too.
class Timestamp
{
public:
    Timestamp() = default;
    explicit Timestamp(qint64 msSinceEpoch) : m_ms(msSinceEpoch) {}
    static Timestamp fromDateTime(const QDateTime &dateTime) { return Timestamp(dateTime.toMSecsSinceEpoch()); }
    static Timestamp fromMSecsSinceEpoch(qint64 ms) { return Timestamp(ms); }
    // The scheduler's now (core::scheduler()).
    static Timestamp now();

    qint64 toMSecsSinceEpoch() const { return m_ms; }
    // Local time.
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(m_ms); }
    // "Timestamp(seconds=1736942400, milliseconds=0)"
    QString toString() const;

    friend bool operator==(const Timestamp &a, const Timestamp &b) { return a.m_ms == b.m_ms; }
    friend auto operator<=>(const Timestamp &a, const Timestamp &b) { return a.m_ms <=> b.m_ms; }

private:
    qint64 m_ms = 0;
};

// Markers resolved by the database when a write is applied:
//   data["createdAt"] = FieldValue::serverTimestamp();   // the server's time of the write
//   data["banReason"] = FieldValue::deleteField();       // removes the field (update, or set with merge)
class FieldValue
{
public:
    enum class Kind { ServerTimestamp, Delete };

    FieldValue() = default;
    static QVariant serverTimestamp();
    static QVariant deleteField();

    static bool isServerTimestamp(const QVariant &value);
    static bool isDelete(const QVariant &value);

    Kind kind() const { return m_kind; }
    friend bool operator==(const FieldValue &a, const FieldValue &b) { return a.m_kind == b.m_kind; }

private:
    explicit FieldValue(Kind kind) : m_kind(kind) {}
    Kind m_kind = Kind::ServerTimestamp;
};

// A value that is missing: absent (an invalid QVariant), the document null, or a null of a type.
inline bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr;
}

} // namespace backend

Q_DECLARE_METATYPE(backend::Timestamp)
Q_DECLARE_METATYPE(backend::FieldValue)
