#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/firestore.h"
#include "backend/shared_rules.h"

// The one-to-one conversations in the store: a conversation's id from its two people, the path of
// its messages, the stored message document both ways (MessageDocument), its saving and the
// reading of the conversation. The chat screen binds to the records this gives; nothing else in
// the application knows the documents' shape.
namespace conversations {
Q_NAMESPACE
QML_NAMED_ELEMENT(Conversations)

// Where a message shown in a chat is on its way; the view compares these values.
enum class DeliveryStatus { Sending, Sent, Delivered, Failed, Read };
Q_ENUM_NS(DeliveryStatus)

// "sending", "sent", "delivered", "failed", "read"
QString deliveryStatusName(DeliveryStatus status);

// One document of chats/<chat id>/messages, as it is written and as it is read back. A stored
// value is outside input: what a field cannot hold reads as its absence.
struct MessageDocument
{
    QVariant text = QString();       // the message text; a long stored one as backend::Utf8Text
    QVariant senderId;               // text; null when a stored document has none
    QVariant receiverId;             // text; null when a stored document has none
    QString type = QStringLiteral("text");
    bool isRead = false;
    std::optional<QDateTime> createdAt; // read back only (written as the server's time); none when absent or of another kind
    QVariant audioPath;              // invalid: not given
    QVariant duration;               // invalid: not given
    std::optional<QString> mediaPath;
    // Written as given; read back only as two numbers, both or neither.
    std::optional<double> latitude;
    std::optional<double> longitude;

    // The stored document: text, senderId, receiverId, type, isRead false, createdAt (the
    // server's time), then the media fields that were given.
    QVariantMap toDocument() const;
    static MessageDocument fromDocument(const QVariantMap &document);
};

// A conversation's id from its two people: the store's rules make it the same way.
using backend::rules::chatIdOf;
// "chats/<chat id>/messages"
QString messagesPath(const QString &chatId);
// Stores the message in its conversation: the new document's id.
QCoro::Task<QString> save(QString chatId, MessageDocument message);
// The conversation's first 50 stored messages, oldest first (unreadable ones left out); a long
// text comes as backend::Utf8Text, for a bubble that shows only its start.
QCoro::Task<backend::QuerySnapshot> load(QString chatId);

} // namespace conversations
