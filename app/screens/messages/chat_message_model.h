#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "core/ordered_record.h"
#include "services/conversation_service.h"

// One chat message as the chat holds it. Several holders share one record (the list, the send that
// is waiting for its save, the delivery delay), so a status change reaches the bubble.
struct ChatMessage
{
    QString id;
    // What the stored document holds (for a simulated reply: its text, isRead and type only).
    conversations::MessageDocument message;
    // A simulated reply names neither sender nor receiver.
    bool hasParties = true;
    bool isMe = false;
    QString time; // "9:05"
    conversations::DeliveryStatus status = conversations::DeliveryStatus::Sending;
    std::optional<QString> timestamp;  // a sent message's local time of creation, ISO-8601
    std::optional<QString> mediaBytes; // a sent message's bytes, as Base64
    // The stored document's id: set for loaded messages and once a send was saved; empty before.
    QString documentId;
    // Why the save failed, for a "failed" message.
    QString failure;

    // The record as a string-keyed map, keys in the order they are set (id, text, isMe, ...).
    OrderedRecord fields() const;
    QString text(const char *key) const { return fields().value(QString::fromLatin1(key)).toString(); }
};
using ChatMessagePtr = std::shared_ptr<ChatMessage>;

// The chat's messages in display order, oldest first, for the message list.
class ChatMessageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        IsMeRole,
        TimeRole,
        TypeRole,
        StatusRole,
        FailureRole,
        MediaSourceRole,
        HasMediaRole,
        DurationRole,
        HasLocationRole,
        LatitudeRole,
        LongitudeRole,
        TextCutRole,
        MarkupRole,
        KindRole,
    };
    // Which delegate shows a message: a text, a text longer than its bubble shows, a photo or a
    // video, a voice message, a file, a location with its point (without one it shows as text).
    enum class Kind { Text, LongText, Media, Audio, File, Location };
    Q_ENUM(Kind)

    using QAbstractListModel::QAbstractListModel;

    static Kind kindOf(const conversations::MessageDocument &message);
    // The kind's name in the list's "kind" role, the one the view's delegates choose by: "text",
    // "longText", "media", "audio", "file", "location".
    static QString kindName(Kind kind);

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_messages.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_messages.size()); }
    // The whole text of the message in row, for the whole-text view (a bubble shows only its start).
    Q_INVOKABLE QString wholeText(int row) const;
    const QList<ChatMessagePtr> &messages() const { return m_messages; }
    void append(ChatMessagePtr message);
    void reset(QList<ChatMessagePtr> messages);
    // The record changed: its row (found by identity, ids may repeat) is drawn again.
    void changed(const ChatMessage *message);

signals:
    void countChanged();

private:
    QList<ChatMessagePtr> m_messages;
};
