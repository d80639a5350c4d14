/*
 * Converts chat messages to and from stored documents and leaves the database calls, with their
 * logging and rethrown failures, to FirebaseFirestoreService. Both coroutines take the collection
 * path from messagesPath, so load reads the collection that save writes for the same chat id.
 */
#include "services/conversation_service.h"

#include "services/firebase_firestore_service.h"

namespace conversations {

QString deliveryStatusName(DeliveryStatus status)
{
    // With no default case, a compiler can warn when a new status is not handled here. The empty
    // text after the switch covers a value outside the enumeration.
    switch (status) {
    case DeliveryStatus::Sending:
        return QStringLiteral("sending");
    case DeliveryStatus::Sent:
        return QStringLiteral("sent");
    case DeliveryStatus::Delivered:
        return QStringLiteral("delivered");
    case DeliveryStatus::Failed:
        return QStringLiteral("failed");
    case DeliveryStatus::Read:
        return QStringLiteral("read");
    }
    return {};
}

QCoro::Task<QString> save(QString chatId, MessageDocument message)
{
    QCoro::Task<backend::DocumentReference> adding =
        FirebaseFirestoreService::instance().addDocument(messagesPath(chatId), message.toDocument());
    const backend::DocumentReference added = co_await adding;
    co_return added.id();
}

QCoro::Task<QList<StoredMessage>> load(QString chatId)
{
    QCoro::Task<backend::QuerySnapshot> querying =
        FirebaseFirestoreService::instance().queryCollectionWithOrder(messagesPath(chatId), true);
    const backend::QuerySnapshot snapshot = co_await querying;
    QList<StoredMessage> messages;
    messages.reserve(snapshot.size());
    for (const backend::DocumentSnapshot &document : snapshot.docs())
        messages.append({document.id(), MessageDocument::fromDocument(document.data())});
    co_return messages;
}

} // namespace conversations
