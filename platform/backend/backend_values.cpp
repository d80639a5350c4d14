#include "backend_values.h"

#include "foundation/scheduler.h"

namespace backend {

Timestamp Timestamp::now()
{
    return Timestamp(core::scheduler().nowMs());
}

QString Timestamp::toString() const
{
    const qint64 seconds = m_ms >= 0 ? m_ms / 1000 : -((-m_ms + 999) / 1000);
    return QStringLiteral("Timestamp(seconds=%1, milliseconds=%2)").arg(seconds).arg(m_ms - seconds * 1000);
}

QVariant FieldValue::serverTimestamp()
{
    return QVariant::fromValue(FieldValue(Kind::ServerTimestamp));
}
QVariant FieldValue::deleteField()
{
    return QVariant::fromValue(FieldValue(Kind::Delete));
}

bool FieldValue::isServerTimestamp(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FieldValue>()
        && value.value<FieldValue>().kind() == Kind::ServerTimestamp;
}

bool FieldValue::isDelete(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FieldValue>() && value.value<FieldValue>().kind() == Kind::Delete;
}

Utf8Text::Utf8Text(QByteArray utf8) : m_utf8(std::move(utf8))
{
    // QVariant::toString() of a Utf8Text gives its text, as for a QString.
    [[maybe_unused]] static const bool converts = QMetaType::registerConverter<Utf8Text, QString>(&Utf8Text::toString);
}

namespace {

bool isContinuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

} // namespace

QString Utf8Text::head(qsizetype units) const
{
    // A UTF-16 code unit takes at most three UTF-8 bytes; the cut is moved back to the start of a
    // character so that none is split.
    qsizetype bytes = std::min(m_utf8.size(), units * 3 + 3);
    while (bytes < m_utf8.size() && bytes > 0 && isContinuation(m_utf8.at(bytes)))
        --bytes;
    return QString::fromUtf8(m_utf8.constData(), bytes).left(units);
}

bool Utf8Text::longerThan(qsizetype units) const
{
    if (m_utf8.size() <= units) // never fewer bytes than code units
        return false;
    qsizetype counted = 0;
    for (const char byte : m_utf8) {
        if (isContinuation(byte))
            continue;
        counted += uchar(byte) >= 0xF0 ? 2 : 1; // a four-byte character is a surrogate pair
        if (counted > units)
            return true;
    }
    return false;
}

std::optional<QString> textValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    if (value.metaType() == QMetaType::fromType<Utf8Text>())
        return value.value<Utf8Text>().toString();
    return std::nullopt;
}

std::optional<double> numberValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace backend
