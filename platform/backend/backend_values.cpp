#include "backend_values.h"

#include "foundation/scheduler.h"

namespace backend {

Timestamp Timestamp::now() { return Timestamp(core::scheduler().nowMs()); }

QString Timestamp::toString() const
{
    const qint64 seconds = m_ms >= 0 ? m_ms / 1000 : -((-m_ms + 999) / 1000);
    return QStringLiteral("Timestamp(seconds=%1, milliseconds=%2)").arg(seconds).arg(m_ms - seconds * 1000);
}

QVariant FieldValue::serverTimestamp() { return QVariant::fromValue(FieldValue(Kind::ServerTimestamp)); }
QVariant FieldValue::deleteField() { return QVariant::fromValue(FieldValue(Kind::Delete)); }

bool FieldValue::isServerTimestamp(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FieldValue>() && value.value<FieldValue>().kind() == Kind::ServerTimestamp;
}

bool FieldValue::isDelete(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<FieldValue>() && value.value<FieldValue>().kind() == Kind::Delete;
}

} // namespace backend
