/*
 * Turns chat records into rows for a QML list and into an ordered key/value map. Rows hold shared
 * pointers, so code that keeps a pointer can alter a record in place and then has to call
 * changed() to get its row redrawn. data() works out what a bubble shows from the stored document
 * at each read: kind, shortened text, markup and media source. A text may be held as a plain
 * string or as backend::Utf8Text, and the helpers at the top hide that difference.
 */
#include "chat_message_model.h"

#include "backend/backend_values.h"
#include "core/shown_text.h"
#include "screens/messages/chat_media.h"
#include "ui/emoji_text.h"

namespace chat_messages = backend::chat_messages;

namespace {

const QString keyId = QStringLiteral("id");
const QString keyText = QStringLiteral("text");
const QString keyIsMe = QStringLiteral("isMe");
const QString keySenderId = QStringLiteral("senderId");
const QString keyReceiverId = QStringLiteral("receiverId");
const QString keyTime = QStringLiteral("time");
const QString keyIsRead = QStringLiteral("isRead");
const QString keyType = QStringLiteral("type");
const QString keyStatus = QStringLiteral("status");
const QString keyTimestamp = QStringLiteral("timestamp");
const QString keyAudioPath = QStringLiteral("audioPath");
const QString keyDuration = QStringLiteral("duration");
const QString keyMediaPath = QStringLiteral("mediaPath");
const QString keyMediaBytes = QStringLiteral("mediaBytes");
const QString keyLatitude = QStringLiteral("latitude");
const QString keyLongitude = QStringLiteral("longitude");

// Tests the stored type, not the length: a very long text held as a QString still gives false.
bool isLongText(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<backend::Utf8Text>();
}

// As much of a message's text as a bubble reads (cutText looks no further than its limit and
// the cluster slack): a long stored text is converted only that far.
constexpr qsizetype bubbleReach = core::maxBubbleLength + core::clusterSlack + 1;
QString bubbleSource(const QVariant &text)
{
    return isLongText(text) ? text.value<backend::Utf8Text>().head(bubbleReach) : text.toString();
}
// Measures the stored text and not the result of bubbleSource(), which may already be cut short.
// For a QString the comparison is strict, so a text of exactly core::maxBubbleLength is not
// longer.
bool isLongerThanBubble(const QVariant &text)
{
    return isLongText(text) ? text.value<backend::Utf8Text>().longerThan(core::maxBubbleLength)
                            : text.toString().size() > core::maxBubbleLength;
}

} // namespace

// ---- the record

OrderedRecord ChatMessage::fields() const
{
    OrderedRecord f;
    f.insert(keyId, id);
    f.insert(keyText, message.text);
    f.insert(keyIsMe, isMe);
    if (hasParties) {
        f.insert(keySenderId, message.senderId);
        f.insert(keyReceiverId, message.receiverId);
    }
    f.insert(keyTime, time);
    f.insert(keyIsRead, message.isRead);
    f.insert(keyType, message.type);
    f.insert(keyStatus, conversations::deliveryStatusName(status));
    // From here on a key is written just when its value is set. The optionals are tested for
    // presence, not content: a latitude of 0 is kept, and a mediaPath that holds an empty string
    // still gets its key.
    if (timestamp)
        f.insert(keyTimestamp, *timestamp);
    if (message.audioPath.isValid())
        f.insert(keyAudioPath, message.audioPath);
    if (message.duration.isValid())
        f.insert(keyDuration, message.duration);
    if (message.mediaPath)
        f.insert(keyMediaPath, *message.mediaPath);
    if (mediaBytes)
        f.insert(keyMediaBytes, *mediaBytes);
    if (message.latitude)
        f.insert(keyLatitude, *message.latitude);
    if (message.longitude)
        f.insert(keyLongitude, *message.longitude);
    return f;
}

// ---- model

ChatMessageModel::Kind ChatMessageModel::kindOf(const conversations::MessageDocument &m)
{
    if (m.type == chat_messages::typeImage || m.type == chat_messages::typeVideo)
        return Kind::Media;
    if (m.type == chat_messages::typeAudio)
        return Kind::Audio;
    if (m.type == chat_messages::typeFile)
        return Kind::File;
    if (m.type == chat_messages::typeLocation && m.latitude && m.longitude)
        return Kind::Location;
    // A location that lacks a coordinate ends up here, as do types without a kind of their own,
    // such as contact and poll, so their text stays visible.
    return isLongerThanBubble(m.text) ? Kind::LongText : Kind::Text;
}

QString ChatMessageModel::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::LongText:
        return QStringLiteral("longText");
    case Kind::Media:
        return QStringLiteral("media");
    case Kind::Audio:
        return QStringLiteral("audio");
    case Kind::File:
        return QStringLiteral("file");
    case Kind::Location:
        return QStringLiteral("location");
    }
    // Reached just for a number outside the enumerators, since each of them returns above.
    return QStringLiteral("text");
}

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_messages.size())
        return {};
    const ChatMessage &message = *m_messages.at(index.row());
    const conversations::MessageDocument &m = message.message;
    switch (role) {
    case IdRole:
        return message.id;
    case TextRole:
        return core::bubbleText(bubbleSource(m.text));
    case TextCutRole:
        return isLongerThanBubble(m.text);
    // The shown text with its emoji in the colour font; empty when it has none.
    case MarkupRole:
        return ui::emojiMarkup(core::bubbleText(bubbleSource(m.text)));
    case IsMeRole:
        return message.isMe;
    case TimeRole:
        return message.time;
    case TypeRole:
        return m.type;
    case StatusRole:
        // The view gets the enum's number, while fields() writes the status by name. Reordering
        // the enum changes the numbers a delegate compares with.
        return int(message.status);
    case FailureRole:
        return message.failure;
    case MediaSourceRole:
        return m.mediaPath && !m.mediaPath->isEmpty() ? chat_media::mediaImageSource(*m.mediaPath) : QString();
    case HasMediaRole:
        return m.mediaPath && !m.mediaPath->isEmpty();
    case DurationRole:
        return backend::isNull(m.duration) ? QString() : m.duration.toString();
    case HasLocationRole:
        return m.latitude && m.longitude;
    case LatitudeRole:
        // 0 is also a real coordinate, so a delegate has to consult hasLocation or kind before it
        // uses latitude or longitude.
        return m.latitude.value_or(0);
    case LongitudeRole:
        return m.longitude.value_or(0);
    case KindRole:
        return kindName(kindOf(m));
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const
{
    return {
        {IdRole, "messageId"},
        {TextRole, "text"},
        {IsMeRole, "isMe"},
        {TimeRole, "time"},
        {TypeRole, "type"},
        {StatusRole, "status"},
        {FailureRole, "failure"},
        {MediaSourceRole, "mediaSource"},
        {HasMediaRole, "hasMedia"},
        {DurationRole, "duration"},
        {HasLocationRole, "hasLocation"},
        {LatitudeRole, "latitude"},
        {LongitudeRole, "longitude"},
        {TextCutRole, "textCut"},
        {MarkupRole, "markup"},
        {KindRole, "kind"},
    };
}

QString ChatMessageModel::wholeText(int row) const
{
    if (row < 0 || row >= m_messages.size())
        return {};
    // Converts the text in full, unlike TextRole. A value in which backend::textValue() finds no
    // text gives an empty string.
    return backend::textValue(m_messages.at(row)->message.text).value_or(QString());
}

void ChatMessageModel::append(ChatMessagePtr message)
{
    // The new row's number is the size before the append: with 3 messages both bounds are 3. The
    // list may change only between the begin and end calls, or attached views lose track of their
    // rows.
    beginInsertRows({}, int(m_messages.size()), int(m_messages.size()));
    m_messages.append(std::move(message));
    endInsertRows();
    emit countChanged();
}

void ChatMessageModel::reset(QList<ChatMessagePtr> messages)
{
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
    emit countChanged();
}

void ChatMessageModel::changed(const ChatMessage *message)
{
    for (int row = 0; row < m_messages.size(); ++row) {
        if (m_messages.at(row).get() == message) {
            // Without a list of roles the signal means that any role may have changed. A record
            // that is no longer in the list matches no row and is passed over, as when the chat
            // was cleared while a send was waiting.
            emit dataChanged(index(row), index(row));
            return;
        }
    }
}
