#pragma once
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "backend/chat_message_document.h"
#include "backend/firestore.h"
#include "backend/shared_rules.h"

// The one-to-one conversations in the store: a conversation's id from its two people, the path of
// its messages, the saving and the reading of the conversation, through the stored message
// document (MessageDocument). The chat screen binds to the records this gives; nothing else in the
// application knows the documents' shape.
namespace conversations {
Q_NAMESPACE
QML_NAMED_ELEMENT(Conversations)

// Where a message shown in a chat is on its way; the view compares these values.
enum class DeliveryStatus { Sending, Sent, Delivered, Failed, Read };
Q_ENUM_NS(DeliveryStatus)

// "sending", "sent", "delivered", "failed", "read"
QString deliveryStatusName(DeliveryStatus status);

// One document of chats/<chat id>/messages, as it is written and as it is read back.
using backend::chat_messages::MessageDocument;

// A conversation's id from its two people: the store's rules make it the same way.
using backend::chat_messages::messagesPath;
using backend::rules::chatIdOf;
// Stores the message in its conversation: the new document's id.
QCoro::Task<QString> save(QString chatId, MessageDocument message);
// A message read back from a conversation: its document's id and what the document holds.
struct StoredMessage
{
    QString id;
    MessageDocument message;
};
// The conversation's first 50 stored messages, oldest first (unreadable ones left out); a long
// text comes as backend::Utf8Text, for a bubble that shows only its start.
QCoro::Task<QList<StoredMessage>> load(QString chatId);

} // namespace conversations
