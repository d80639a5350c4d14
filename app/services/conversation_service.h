#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/firestore.h"
#include "backend/shared_rules.h"

// The one-to-one conversations in the store: a conversation's id from its two people, the path of
// its messages, the stored form of a message, its saving and the reading of the conversation.
// The chat screen keeps the list it shows and binds to what this gives; nothing else knows the
// documents' shape.
namespace conversations {

// What a sent message carries; the list record and the stored document are both made from it.
struct OutgoingMessage
{
    QString text;
    QString senderId;
    QString receiverId;
    QString type;
    std::optional<QString> audioPath;
    QVariant duration; // invalid: not given
    std::optional<QString> mediaPath;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// A conversation's id from its two people: the store's rules make it the same way.
using backend::rules::chatIdOf;
// "chats/<chat id>/messages"
QString messagesPath(const QString &chatId);
// The stored document: text, senderId, receiverId, type, isRead false, createdAt (the server's
// time), then the media fields that were given.
QVariantMap documentOf(const OutgoingMessage &message);
// Stores the message in its conversation: the new document's id.
QCoro::Task<QString> save(QString chatId, OutgoingMessage message);
// The conversation's first 50 stored messages, oldest first (unreadable ones left out); a long
// text comes as backend::Utf8Text, for a bubble that shows only its start.
QCoro::Task<backend::QuerySnapshot> load(QString chatId);

} // namespace conversations
