/*
 * Translates a chat message between its in-memory form and the field map the document store holds.
 * Writing copies the given values, leaves out optional media fields that were not set and lets the
 * database fill in the time. Reading rejects no document: text, type, read flag, time, media path
 * and coordinates are checked for their kind and fall back to a default or to absence, while the
 * sender, receiver, audio path and duration pass through whatever their kind.
 */
#include "chat_message_document.h"

#include "backend/backend_values.h"

namespace backend::chat_messages {
namespace {

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}
bool isLongText(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Utf8Text>();
}

// A stored value as every field but the text keeps it: a long text as a whole QString.
QVariant plainValue(const QVariant &value)
{
    return isLongText(value) ? QVariant(value.value<Utf8Text>().toString()) : value;
}

QVariant valueOrNull(const QVariant &value)
{
    // An absent field and a typed null both become the document null, so a message read back holds
    // a valid QVariant for its sender and receiver.
    return isNull(value) ? QVariant::fromValue(nullptr) : value;
}

} // namespace

QString messagesPath(const QString &chatId)
{
    return QStringLiteral("chats/") + chatId + QStringLiteral("/messages");
}

QVariantMap MessageDocument::toDocument() const
{
    QVariantMap document;
    document.insert(keyText, text);
    document.insert(keySenderId, senderId);
    document.insert(keyReceiverId, receiverId);
    document.insert(keyType, type);
    // A write marks the message unread whatever isRead holds. Writing back a message that
    // fromDocument() read would therefore reset its flag, and its time with it.
    document.insert(keyIsRead, false);
    document.insert(keyCreatedAt, FieldValue::serverTimestamp());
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
    // A number, a map or an absent field reads as an empty text, so text holds a QString or a
    // Utf8Text and nothing else.
    message.text = isText(storedText) || isLongText(storedText) ? storedText : QVariant(QString());
    message.senderId = valueOrNull(plainValue(document.value(keySenderId)));
    message.receiverId = valueOrNull(plainValue(document.value(keyReceiverId)));
    const QVariant storedType = plainValue(document.value(keyType));
    // Without a text here the default type stays. A word that is none of the known types is kept
    // as stored.
    if (isText(storedType))
        message.type = storedType.toString();
    const QVariant isRead = document.value(keyIsRead);
    // The kind is checked first because toBool() alone would also turn a stored 1 or "true" into a
    // read message.
    message.isRead = isRead.typeId() == QMetaType::Bool && isRead.toBool();
    // A createdAt of another kind says no more than an absent one.
    const QVariant createdAt = plainValue(document.value(keyCreatedAt));
    if (createdAt.metaType() == QMetaType::fromType<Timestamp>())
        message.createdAt = createdAt.value<Timestamp>().toDateTime();
    if (const QVariant audioPath = plainValue(document.value(keyAudioPath)); !isNull(audioPath))
        message.audioPath = audioPath;
    if (const QVariant duration = plainValue(document.value(keyDuration)); !isNull(duration))
        message.duration = duration;
    if (const QVariant mediaPath = plainValue(document.value(keyMediaPath)); isText(mediaPath))
        message.mediaPath = mediaPath.toString();
    const std::optional<double> latitude = numberValue(document.value(keyLatitude));
    const std::optional<double> longitude = numberValue(document.value(keyLongitude));
    // With latitude 52.5 and a longitude stored as the text "13.4", numberValue() gives none for
    // the second, and both stay unset.
    if (latitude && longitude) {
        message.latitude = latitude;
        message.longitude = longitude;
    }
    return message;
}

std::optional<QString> storedTextForm(const QVariantMap &document)
{
    const auto stored = document.constFind(keyText);
    if (stored == document.cend())
        return std::nullopt;
    // Unlike fromDocument(), this converts other kinds: a stored 42 gives "42" here and an empty
    // text there.
    return stored->toString();
}

} // namespace backend::chat_messages
