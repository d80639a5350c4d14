#include "services/conversation_service.h"

#include "backend/backend_values.h"
#include "services/firebase_firestore_service.h"

namespace conversations {

QString messagesPath(const QString &chatId)
{
    return QStringLiteral("chats/") + chatId + QStringLiteral("/messages");
}

QVariantMap documentOf(const OutgoingMessage &message)
{
    QVariantMap document;
    document.insert(QStringLiteral("text"), message.text);
    document.insert(QStringLiteral("senderId"), message.senderId);
    document.insert(QStringLiteral("receiverId"), message.receiverId);
    document.insert(QStringLiteral("type"), message.type);
    document.insert(QStringLiteral("isRead"), false);
    document.insert(QStringLiteral("createdAt"), backend::FieldValue::serverTimestamp());
    if (message.audioPath)
        document.insert(QStringLiteral("audioPath"), *message.audioPath);
    if (message.duration.isValid())
        document.insert(QStringLiteral("duration"), message.duration);
    if (message.mediaPath)
        document.insert(QStringLiteral("mediaPath"), *message.mediaPath);
    if (message.latitude)
        document.insert(QStringLiteral("latitude"), *message.latitude);
    if (message.longitude)
        document.insert(QStringLiteral("longitude"), *message.longitude);
    return document;
}

QCoro::Task<QString> save(QString chatId, OutgoingMessage message)
{
    QCoro::Task<backend::DocumentReference> adding =
        FirebaseFirestoreService::instance().addDocument(messagesPath(chatId), documentOf(message));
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
