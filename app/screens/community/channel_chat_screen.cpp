/*
 * Holds a channel's chat in memory and drives its view by signals. A sent text is trimmed,
 * appended to the message list and copied to the record model, after which the view is asked to
 * scroll. The emoji panel runs as a coroutine whose checked answer goes back to the view as a
 * signal.
 */
#include "channel_chat_screen.h"

#include <QPointer>

#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

const QStringList ChannelChatScreenState::emojis = {
    QStringLiteral("😀"), QStringLiteral("😂"), QStringLiteral("😍"),    QStringLiteral("🤔"),   QStringLiteral("😢"),
    QStringLiteral("😡"), QStringLiteral("👍"), QStringLiteral("👎"),    QStringLiteral("❤️"), QStringLiteral("🔥"),
    QStringLiteral("✨"), QStringLiteral("🎉"), QStringLiteral("💯"),    QStringLiteral("🚀"),      QStringLiteral("👏"),
    QStringLiteral("🙌"), QStringLiteral("💪"), QStringLiteral("🤝"), QStringLiteral("🙏"),      QStringLiteral("👀"),
    QStringLiteral("🎵"), QStringLiteral("🎮"), QStringLiteral("💻"),    QStringLiteral("📱"),      QStringLiteral("🌟"),
    QStringLiteral("⭐"), QStringLiteral("🌈"), QStringLiteral("🌙"),    QStringLiteral("☀️"), QStringLiteral("⚡"),
    QStringLiteral("💎"), QStringLiteral("🎯")};

namespace {
core::Screen emojiSheet()
{
    return core::Screen::type(QStringLiteral("EmojiSheet"),
                              {{QStringLiteral("emojis"), ChannelChatScreenState::emojis}});
}
} // namespace

ChannelChatScreenState::ChannelChatScreenState(QObject *parent)
    : QObject(parent), m_messageList(new RecordListModel({}, QStringLiteral("id"), this))
{
}

void ChannelChatScreenState::setChannelName(const QString &name)
{
    // Setting the same name again emits nothing; the signal would also make the view read
    // inputHint again.
    if (name == m_channelName)
        return;
    m_channelName = name;
    emit channelNameChanged();
}

QString ChannelChatScreenState::timeText(const QDateTime &timestamp)
{
    // Milliseconds are the clock's finest unit here, so no microseconds follow.
    return timestamp.toString(QStringLiteral("HH:mm:ss.zzz"));
}

bool ChannelChatScreenState::_sendMessage(const QString &text)
{
    // A text of blanks alone returns false, so the view keeps its field as it is.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // One reading of the clock supplies the id, the timestamp and the shown time, so the three
    // agree.
    const QDateTime now = core::scheduler().now();
    m_messages.append(QVariantMap{{QStringLiteral("id"), QString::number(now.toMSecsSinceEpoch())},
                                  {QStringLiteral("text"), trimmed},
                                  {QStringLiteral("userId"), QStringLiteral("user1")},
                                  {QStringLiteral("userName"), QStringLiteral("Ahmet Yılmaz")},
                                  {QStringLiteral("userAvatar"), QStringLiteral("A")},
                                  {QStringLiteral("timestamp"), now},
                                  {QStringLiteral("time"), timeText(now)},
                                  {QStringLiteral("type"), QStringLiteral("text")}});
    m_messageList->setRecords(m_messages);
    // The wait lets the view add the new row before it is told to scroll to it.
    core::scheduler().singleShot(scrollDelayMs, this, [this] { emit scrollToEndRequested(); });
    return true;
}

void ChannelChatScreenState::showAttachNotice()
{
    core::SnackBar bar;
    bar.text = QStringLiteral("Dosya yükleme özelliği geliştiriliyor...");
    bar.durationMs = 4000;
    core::OverlayHost::instance().showSnackBar(std::move(bar));
}

void ChannelChatScreenState::_showEmojiPicker()
{
    // The returned task is dropped and the coroutine runs on by itself, so pickEmoji has to catch
    // its own failures.
    pickEmoji();
}

QCoro::Task<> ChannelChatScreenState::pickEmoji()
{
    // The chat may be closed while the panel is open; this pointer is then null and the answer is
    // dropped.
    QPointer<ChannelChatScreenState> self(this);
    try {
        core::SheetOptions options;
        const QVariant emoji = co_await core::OverlayHost::instance().showBottomSheet(emojiSheet(), options);
        // An answer that is not a string, or is not in the offered list, is ignored.
        if (self && emoji.typeId() == QMetaType::QString && emojis.contains(emoji.toString()))
            emit self->emojiChosen(emoji.toString());
    } catch (...) {
        core::log(QStringLiteral("❌ Emoji paneli açılamadı: ") + failureText(std::current_exception()));
    }
}
