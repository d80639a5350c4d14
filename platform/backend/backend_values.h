#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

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

// A long text as a read that asked for it delivers it (Query::longTextsAsUtf8): its UTF-8 bytes,
// turned into a QString only where the whole text is wanted. A reader that shows only the start of
// a text of a million characters takes that start without converting the rest.
// QVariant::toString() of one gives the whole text, as for a QString.
class Utf8Text
{
public:
    Utf8Text() = default;
    // utf8 is valid UTF-8 (the store hands out only validated text).
    explicit Utf8Text(QByteArray utf8);

    const QByteArray &utf8() const { return m_utf8; }
    QString toString() const { return QString::fromUtf8(m_utf8); }
    // toString().left(units), converting only the start.
    QString head(qsizetype units) const;
    // Whether toString().size() > units, looking only at the start.
    bool longerThan(qsizetype units) const;

    friend bool operator==(const Utf8Text &a, const Utf8Text &b) { return a.m_utf8 == b.m_utf8; }

private:
    QByteArray m_utf8;
};

// Texts of more than this many UTF-8 bytes are delivered as Utf8Text where a read asks for it.
constexpr qsizetype longTextBytes = 8192;

// A text value, QString or Utf8Text, as a whole QString; none for any other kind.
std::optional<QString> textValue(const QVariant &value);
// A number of any numeric kind as a double; none for any other kind (text, a bool, ...).
std::optional<double> numberValue(const QVariant &value);

// A value that is missing: absent (an invalid QVariant), the document null, or a null of a type.
inline bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr;
}

} // namespace backend

Q_DECLARE_METATYPE(backend::Timestamp)
Q_DECLARE_METATYPE(backend::FieldValue)
Q_DECLARE_METATYPE(backend::Utf8Text)
