#include "services/conversation_service.h"

#include "backend/backend_values.h"
#include "services/firebase_firestore_service.h"

namespace conversations {
namespace {

const QString keyText = QStringLiteral("text");
const QString keySenderId = QStringLiteral("senderId");
const QString keyReceiverId = QStringLiteral("receiverId");
const QString keyType = QStringLiteral("type");
const QString keyIsRead = QStringLiteral("isRead");
const QString keyCreatedAt = QStringLiteral("createdAt");
const QString keyAudioPath = QStringLiteral("audioPath");
const QString keyDuration = QStringLiteral("duration");
const QString keyMediaPath = QStringLiteral("mediaPath");
const QString keyLatitude = QStringLiteral("latitude");
const QString keyLongitude = QStringLiteral("longitude");

bool isText(const QVariant &value) { return value.typeId() == QMetaType::QString; }
bool isLongText(const QVariant &value) { return value.metaType() == QMetaType::fromType<backend::Utf8Text>(); }

// A stored value as every field but the text keeps it: a long text as a whole QString.
QVariant plainValue(const QVariant &value)
{
    return isLongText(value) ? QVariant(value.value<backend::Utf8Text>().toString()) : value;
}

QVariant valueOrNull(const QVariant &value)
{
    return backend::isNull(value) ? QVariant::fromValue(nullptr) : value;
}

} // namespace

QString deliveryStatusName(DeliveryStatus status)
{
    switch (status) {
    case DeliveryStatus::Sending: return QStringLiteral("sending");
    case DeliveryStatus::Sent: return QStringLiteral("sent");
    case DeliveryStatus::Delivered: return QStringLiteral("delivered");
    case DeliveryStatus::Failed: return QStringLiteral("failed");
    case DeliveryStatus::Read: return QStringLiteral("read");
    }
    return {};
}

QVariantMap MessageDocument::toDocument() const
{
    QVariantMap document;
    document.insert(keyText, text);
    document.insert(keySenderId, senderId);
    document.insert(keyReceiverId, receiverId);
    document.insert(keyType, type);
    document.insert(keyIsRead, false);
    document.insert(keyCreatedAt, backend::FieldValue::serverTimestamp());
    if (audioPath.isValid())
        document.insert(keyAudioPath, audioPath);
    if (duration.isValid())
        document.insert(keyDuration, duration);
    if (mediaPath)
        document.insert(keyMediaPath, *mediaPath);
    if (latitude)
        document.insert(keyLatitude, *latitude);
    if (longitude)
        document.insert(keyLongitude, *longitude);
    return document;
}

MessageDocument MessageDocument::fromDocument(const QVariantMap &document)
{
    MessageDocument message;
    // The text stays as the store gave it (a long one as its UTF-8, converted only for the whole-
    // text view); every other field as a plain value.
    const QVariant storedText = document.value(keyText);
    message.text = isText(storedText) || isLongText(storedText) ? storedText : QVariant(QString());
    message.senderId = valueOrNull(plainValue(document.value(keySenderId)));
    message.receiverId = valueOrNull(plainValue(document.value(keyReceiverId)));
    const QVariant storedType = plainValue(document.value(keyType));
    if (isText(storedType))
        message.type = storedType.toString();
    const QVariant isRead = document.value(keyIsRead);
    message.isRead = isRead.typeId() == QMetaType::Bool && isRead.toBool();
    // A createdAt of another kind says no more than an absent one.
    const QVariant createdAt = plainValue(document.value(keyCreatedAt));
    if (createdAt.metaType() == QMetaType::fromType<backend::Timestamp>())
        message.createdAt = createdAt.value<backend::Timestamp>().toDateTime();
    if (const QVariant audioPath = plainValue(document.value(keyAudioPath)); !backend::isNull(audioPath))
        message.audioPath = audioPath;
    if (const QVariant duration = plainValue(document.value(keyDuration)); !backend::isNull(duration))
        message.duration = duration;
    if (const QVariant mediaPath = plainValue(document.value(keyMediaPath)); isText(mediaPath))
        message.mediaPath = mediaPath.toString();
    const std::optional<double> latitude = backend::numberValue(document.value(keyLatitude));
    const std::optional<double> longitude = backend::numberValue(document.value(keyLongitude));
    if (latitude && longitude) {
        message.latitude = latitude;
        message.longitude = longitude;
    }
    return message;
}

QString messagesPath(const QString &chatId)
{
    return QStringLiteral("chats/") + chatId + QStringLiteral("/messages");
}

QCoro::Task<QString> save(QString chatId, MessageDocument message)
{
    QCoro::Task<backend::DocumentReference> adding =
        FirebaseFirestoreService::instance().addDocument(messagesPath(chatId), message.toDocument());
    const backend::DocumentReference added = co_await adding;
    co_return added.id();
}

QCoro::Task<backend::QuerySnapshot> load(QString chatId)
{
    QCoro::Task<backend::QuerySnapshot> querying = FirebaseFirestoreService::instance().queryCollectionWithOrder(messagesPath(chatId), true);
    backend::QuerySnapshot snapshot = co_await querying;
    co_return snapshot;
}

} // namespace conversations
