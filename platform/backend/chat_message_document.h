#pragma once
#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// One document of chats/<chat id>/messages, its field names and its reading, owned here for every
// reader and writer: the application saves and shows messages through it, the store's rules check
// its sender and receiver by these names, the administration server lists it.
namespace backend::chat_messages {

// Every conversation's messages, as a collection pattern of the store.
inline constexpr QLatin1String everyConversation("chats/*/messages");
// "chats/<chat id>/messages"
QString messagesPath(const QString &chatId);

inline constexpr QLatin1String keyText("text");
inline constexpr QLatin1String keySenderId("senderId");
inline constexpr QLatin1String keyReceiverId("receiverId");
inline constexpr QLatin1String keyType("type");
inline constexpr QLatin1String keyIsRead("isRead");
inline constexpr QLatin1String keyCreatedAt("createdAt");
inline constexpr QLatin1String keyAudioPath("audioPath");
inline constexpr QLatin1String keyDuration("duration");
inline constexpr QLatin1String keyMediaPath("mediaPath");
inline constexpr QLatin1String keyLatitude("latitude");
inline constexpr QLatin1String keyLongitude("longitude");

// The kinds of message, the words of its type field.
inline constexpr QLatin1String typeText("text");
inline constexpr QLatin1String typeImage("image");
inline constexpr QLatin1String typeVideo("video");
inline constexpr QLatin1String typeAudio("audio");
inline constexpr QLatin1String typeFile("file");
inline constexpr QLatin1String typeLocation("location");
inline constexpr QLatin1String typeContact("contact");
inline constexpr QLatin1String typePoll("poll");

// A message document as it is written and as it is read back. A stored value is outside input:
// what a field cannot hold reads as its absence.
struct MessageDocument
{
    QVariant text = QString(); // the message text; a long stored one as backend::Utf8Text
    QVariant senderId;         // text; null when a stored document has none
    QVariant receiverId;       // text; null when a stored document has none
    QString type = typeText;
    bool isRead = false;
    std::optional<QDateTime>
        createdAt;      // read back only (written as the server's time); none when absent or of another kind
    QVariant audioPath; // invalid: not given
    QVariant duration;  // invalid: not given
    std::optional<QString> mediaPath;
    // Written as given; read back only as two numbers, both or neither.
    std::optional<double> latitude;
    std::optional<double> longitude;

    // The stored document: text, senderId, receiverId, type, isRead false, createdAt (the
    // server's time), then the media fields that were given.
    QVariantMap toDocument() const;
    static MessageDocument fromDocument(const QVariantMap &document);
};

// The stored text field as a moderator's list of messages shows it: whatever it holds in its text
// form (a long text whole), none when the document has no text field.
std::optional<QString> storedTextForm(const QVariantMap &document);

} // namespace backend::chat_messages
