/*
 * Drives one chat screen: it keeps the input bar's state, loads stored messages, sends new ones
 * and opens the sheets, pages and calls of the chat. The contact name has to be set before
 * start(), because the load derives the chat id from it. Typed text, quick replies, attachments,
 * camera results and locations meet in _sendMessage(), which puts the record into the model first
 * and saves it afterwards. The waiting operations are coroutines, and those that use the screen
 * after a wait hold a QPointer and test it first, since the screen may be destroyed meanwhile.
 */
#include "chat_screen.h"

#include <QQmlEngine>
#include <cmath>

#include "backend/backend_values.h"
#include "backend/text_kind.h"
#include "screens/messages/chat_media.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "screens/home/call_indicator.h"
#include "services/call_readiness.h"
#include "services/capture_failure_reason.h"
#include "services/conversation_service.h"
#include "services/sound_service.h"
#include "services/user_service.h"
#include "foundation/unexpected_failure.h"

namespace chat_messages = backend::chat_messages;

namespace {

using backend::isText;
using conversations::DeliveryStatus;

// Converts one code point at a time, because a point above 0xFFFF takes two QChars: 0x1F600
// becomes a surrogate pair, while 0x2639 stays a single unit.
QString fromCodePoints(std::initializer_list<char32_t> points)
{
    QString text;
    for (char32_t point : points)
        text += QString::fromUcs4(&point, 1);
    return text;
}

} // namespace

// ---- construction

ChatScreenState::ChatScreenState(QObject *parent)
    : QObject(parent), m_webrtcService(&WebRTCService::instance()), m_messages(new ChatMessageModel(this))
{
}

ChatScreenState::~ChatScreenState() = default;

// QML calls this before it sets the object's properties, so the image providers are registered
// before a binding can ask them for a picture. An object that was not created by a QML engine has
// none, and nothing is registered.
void ChatScreenState::classBegin()
{
    if (QQmlEngine *engine = qmlEngine(this))
        chat_media::registerImageProviders(*engine);
}

void ChatScreenState::setContactName(const QString &name)
{
    if (m_contactName == name)
        return;
    m_contactName = name;
    emit constructionChanged();
}

void ChatScreenState::setContactAvatar(const QString &avatar)
{
    if (m_contactAvatar == avatar)
        return;
    m_contactAvatar = avatar;
    emit constructionChanged();
}

void ChatScreenState::setIsOnline(bool online)
{
    if (m_isOnline == online)
        return;
    m_isOnline = online;
    emit constructionChanged();
    // presenceText() reads m_isOnline as well as m_isTyping, so the presence line has to be
    // announced too.
    emit typingChanged();
}

QStringList ChatScreenState::quickReplies()
{
    // The heart is U+2764 followed by the variation selector U+FE0F, which asks for the colour
    // emoji instead of the plain text glyph.
    return {
        QStringLiteral("👍"),           QString::fromUtf8("\u2764\uFE0F"),
        QStringLiteral("😂"),           QStringLiteral("😮"),
        QStringLiteral("😢"),           QStringLiteral("🙏"),
        QStringLiteral("Teşekkürler"), QStringLiteral("Tamam"),
        QStringLiteral("Hayır"),       QStringLiteral("Evet"),
        QStringLiteral("Anladım"),     QStringLiteral("Sonra konuşalım"),
    };
}

QStringList ChatScreenState::emojis()
{
    // Built on the first call and kept for the life of the program; later calls return the same
    // list.
    static const QStringList list = [] {
        const char32_t points[] = {
            0x1F600, 0x1F603, 0x1F604, 0x1F601, 0x1F606, 0x1F605, 0x1F602, 0x1F923, 0x1F60A, 0x1F607, 0x1F642,
            0x1F643, 0x1F609, 0x1F60C, 0x1F60D, 0x1F970, 0x1F618, 0x1F617, 0x1F619, 0x1F61A, 0x1F60B, 0x1F61B,
            0x1F61D, 0x1F61C, 0x1F92A, 0x1F928, 0x1F9D0, 0x1F913, 0x1F60E, 0x1F978, 0x1F929, 0x1F973, 0x1F60F,
            0x1F612, 0x1F61E, 0x1F614, 0x1F61F, 0x1F615, 0x1F641, 0x2639,  0x1F623, 0x1F616, 0x1F62B, 0x1F629,
            0x1F97A, 0x1F622, 0x1F62D, 0x1F624, 0x1F620, 0x1F621, 0x1F92C, 0x1F92F, 0x1F633, 0x1F975, 0x1F976,
            0x1F631, 0x1F628, 0x1F630, 0x1F625, 0x1F613, 0x1F917, 0x1F914, 0x1F92D, 0x1F92B,
        };
        QStringList emoji;
        // U+2639 is shown as a text symbol by default and needs U+FE0F to appear as an emoji. The
        // other points are emoji by default and stand alone.
        for (char32_t point : points)
            emoji << (point == 0x2639 ? fromCodePoints({0x2639, 0xFE0F}) : fromCodePoints({point}));
        return emoji;
    }();
    return list;
}

// _simulateTypingAndResponse() picks from this list with an index from 0 to 4, so a change in the
// number of texts needs the same change to the divisor there.
QStringList ChatScreenState::replyTexts()
{
    return {
        QStringLiteral("Teşekkürler! Size yardımcı olmaya çalışacağım 😊"),
        QStringLiteral("Tabii ki! Başka bir şey var mı? 🤔"),
        QStringLiteral("Anladım, devam edelim 👍"),
        QStringLiteral("Harika! Başka sorunuz var mı? ✨"),
        QStringLiteral("Mükemmel! Size nasıl yardımcı olabilirim? 🎯"),
    };
}

QString ChatScreenState::presenceText() const
{
    // Typing wins over the online state, so the typing line shows even while m_isOnline is false.
    if (m_isTyping)
        return QStringLiteral("yazıyor...");
    return m_isOnline ? QStringLiteral("çevrimiçi") : QStringLiteral("son görülme 2 saat önce");
}

// ---- ids and records

QString ChatScreenState::_generateChatId(const QString &first, const QString &second)
{
    return conversations::chatIdOf(first, second);
}

QString ChatScreenState::senderId()
{
    if (UserService::hasInstance()) {
        if (const auto &user = UserService::instance().userData()) {
            const QVariant uid = user->value(QStringLiteral("uid"));
            if (isText(uid) && !uid.toString().isEmpty())
                return uid.toString();
        }
    }
    // Used when there is no user service, no user record or no uid that is a non-empty text. The
    // id then comes from the clock, so two calls in different milliseconds give different ids.
    return QStringLiteral("user_") + QString::number(core::scheduler().nowMs());
}

QString ChatScreenState::callTargetId(const QString &contactName)
{
    // FNV-1a over the name's UTF-8: the same name gives the same id on every run.
    quint32 hash = 2166136261u;
    // Hashing the UTF-8 bytes makes the id depend on the exact spelling of the name: another
    // letter case gives other bytes and so another id. An empty name leaves the start value
    // untouched and gives user_2166136261.
    const QByteArray utf8 = contactName.toUtf8();
    for (const char byte : utf8) {
        // The cast matters for letters outside ASCII: where char is signed, their bytes are
        // negative and would flip the upper bits of the hash. The multiplication is meant to wrap
        // modulo 2^32, which unsigned arithmetic guarantees.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return QStringLiteral("user_") + QString::number(hash);
}

QString ChatScreenState::timeText(const QDateTime &time)
{
    const QTime local = time.toLocalTime().time();
    // The hour is not padded and the minute takes two digits, so five past nine gives 9:05 and
    // midnight gives 0:00.
    return QStringLiteral("%1:%2").arg(local.hour()).arg(local.minute(), 2, 10, QLatin1Char('0'));
}

ChatMessagePtr ChatScreenState::messageFromStored(const conversations::StoredMessage &stored, const QVariant &uid,
                                                  const QDateTime &now)
{
    auto message = std::make_shared<ChatMessage>();
    message->id = stored.id;
    message->documentId = stored.id;
    conversations::MessageDocument &m = message->message;
    m = stored.message;
    // Both values must be texts before they are compared. Without these checks an absent sender
    // and an absent uid would both turn into empty strings, match, and show the message as the
    // user's own.
    message->isMe = isText(m.senderId) && isText(uid) && m.senderId.toString() == uid.toString();
    // A createdAt that is absent or of another kind: the message still shows, as of now.
    message->time = timeText(m.createdAt.value_or(now));
    // A message that was loaded has been saved already, so it skips the Sending and Sent steps
    // that a new one goes through.
    message->status = DeliveryStatus::Delivered;
    // Coordinates go into web addresses: only a real point on the globe is kept, else the message
    // has no point and shows as text.
    if (m.latitude && m.longitude && !chat_media::isValidPoint(*m.latitude, *m.longitude)) {
        // Both go together, as kindOf() asks for the pair. m refers to the record's own copy, so
        // the caller's stored message keeps its values.
        m.latitude.reset();
        m.longitude.reset();
    }
    return message;
}

// ---- lifecycle

void ChatScreenState::start()
{
    // A second run would connect the call signals twice and load the messages again.
    if (m_started)
        return;
    m_started = true;
    // The header's call buttons: what a call needs loads once the chat is shown, long before a press.
    calls::prepareForCalls();
    if (m_webrtcService) {
        // Both signals lead to the same slot, so the call indicator follows the running duration
        // as well as changes of state.
        connect(m_webrtcService, &WebRTCService::changed, this, &ChatScreenState::_onCallStateChanged);
        connect(m_webrtcService, &WebRTCService::callDurationChanged, this, &ChatScreenState::_onCallStateChanged);
    }
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and goes on
    // without it, and this one catches its exceptions itself.
    _loadMessagesFromFirebase();
}

QCoro::Task<> ChatScreenState::_loadMessagesFromFirebase()
{
    QPointer<ChatScreenState> self(this);
    try {
        if (!UserService::hasInstance())
            co_return;
        const std::shared_ptr<UserProfileRecord> user = UserService::instance().userData();
        const QVariant uid = user ? user->value(QStringLiteral("uid")) : QVariant();
        // Without a uid there is no chat id to load from. The list is left as it is, and messages
        // can still be sent with the fallback id of senderId().
        if (!isText(uid) || uid.toString().isEmpty())
            co_return;
        const QString chatId = _generateChatId(uid.toString(), m_contactName);
        QCoro::Task<QList<conversations::StoredMessage>> loading = conversations::load(chatId);
        const QList<conversations::StoredMessage> stored = co_await loading;
        // Read once for the whole batch, so messages without a usable createdAt get the same shown
        // time.
        const QDateTime now = core::scheduler().now();
        QList<ChatMessagePtr> loaded;
        QSet<QString> storedIds;
        for (const conversations::StoredMessage &message : stored) {
            loaded << messageFromStored(message, uid, now);
            storedIds.insert(message.id);
        }
        // Example: the query returns a and b, while the list holds x without a documentId and y
        // with the documentId b. The result is a, b, x: y is left out because b already stands for
        // it. Simulated replies have no documentId and stay in the same way.
        if (self) {
            // What was sent or replied while the query ran stays, after the stored messages; a
            // send that the query already read comes once, as the stored one.
            for (const ChatMessagePtr &local : m_messages->messages())
                if (local->documentId.isEmpty() || !storedIds.contains(local->documentId))
                    loaded << local;
            // Local records move over as the same shared objects, so a send still waiting for its
            // save can find its row in the new list by pointer.
            m_messages->reset(loaded);
        }
        core::log(QStringLiteral("✅ Loaded %1 messages from Firebase").arg(stored.size()));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Failed to load messages: ") + failureText(e));
    } catch (...) {
        core::log(QStringLiteral("❌ Failed to load messages: unknown failure"));
    }
}

// Builds the record, shows it as Sending, saves it and then sets Sent or Failed. The part before
// the first wait runs inside the caller's call, so the bubble is in the list when control returns.
// The options are taken by value because the coroutine outlives the caller's variable.
QCoro::Task<> ChatScreenState::_sendMessage(SendOptions options)
{
    QPointer<ChatScreenState> self(this);
    try {
        // The typed text is trimmed, while a customText is taken as it is. The text has to be read
        // here, before _clearInput() empties the member.
        const QString text = options.customText ? *options.customText : m_messageText.trimmed();
        const QString type = options.messageType.value_or(chat_messages::typeText);
        // An audio message may go out without text. For the other types an empty text ends the
        // send before a bubble appears, the input is cleared or a sound is played.
        if (text.isEmpty() && type != chat_messages::typeAudio)
            co_return;
        // Kept in a local because the fallback id changes with the clock: the chat id and the
        // stored senderId have to come from the same call.
        const QString sender = senderId();
        const QString receiver = m_contactName;
        const QString chatId = _generateChatId(sender, receiver);
        // One reading of the clock supplies the id, the shown time and the timestamp, so the three
        // agree.
        const QDateTime now = core::scheduler().now();

        auto message = std::make_shared<ChatMessage>();
        // Milliseconds are not unique: two records made within the same one share this id, so a
        // row has to be looked up by pointer instead.
        message->id = QString::number(now.toMSecsSinceEpoch());
        conversations::MessageDocument &m = message->message;
        m.text = text;
        m.senderId = sender;
        m.receiverId = receiver;
        m.type = type;
        if (options.audioPath)
            m.audioPath = *options.audioPath;
        m.duration = options.duration;
        m.mediaPath = options.mediaPath;
        m.latitude = options.latitude;
        m.longitude = options.longitude;
        message->isMe = true;
        message->time = timeText(now);
        message->status = DeliveryStatus::Sending;
        message->timestamp = isoLocalText(now);
        // The bytes stay on the chat's record. They are not part of the MessageDocument that is
        // handed to conversations::save().
        if (options.mediaBytes)
            message->mediaBytes = QString::fromLatin1(options.mediaBytes->toBase64());

        // Appended before the save, so the bubble is visible during the wait. The list and this
        // coroutine share the record, which is how the later status reaches the row.
        m_messages->append(message);
        // A quick reply, an attachment or a camera result brings its own text, and what the user
        // has half typed then stays in the input.
        if (!options.customText)
            _clearInput();
        _playMessageSound();

        // A failed save is caught here and not by the outer block, so that the steps after it, the
        // scroll and the simulated reply, still run.
        try {
            QCoro::Task<QString> saving = conversations::save(chatId, message->message);
            const QString savedId = co_await saving;
            // Kept on the record whatever happens to the screen: a later load knows it is stored.
            message->documentId = savedId;
            if (self) {
                _setStatus(message, DeliveryStatus::Sent);
                // Delivered is set by a timer one second after the save, not by word from the
                // receiver. The lambda holds a shared pointer, so the record still exists when the
                // timer fires even if the list was emptied meanwhile.
                core::scheduler().singleShot(1000, this,
                                             [this, message] { _setStatus(message, DeliveryStatus::Delivered); });
            }
            core::log(QStringLiteral("✅ Message saved to Firebase: ") + chatId);
        } catch (const std::exception &e) {
            core::log(QStringLiteral("❌ Failed to save message: ") + failureText(e));
            if (self) {
                // Set before the status, because _setStatus() tells the view to read the row again
                // and the reason has to be in place by then.
                message->failure = failureText(e);
                _setStatus(message, DeliveryStatus::Failed);
            }
        } catch (...) {
            core::logUnexpected(QStringLiteral("sending a message"));
        }
        // Reached after a successful and after a failed save. The wait may have outlasted the
        // screen, and both calls below use its members and signals.
        if (!self)
            co_return;
        _scrollToBottom();
        _simulateTypingAndResponse();
    } catch (...) {
        // Nothing may reach the event loop; the failing step has logged.
    }
}

void ChatScreenState::_simulateTypingAndResponse()
{
    _setTyping(true);
    core::scheduler().singleShot(2000, this, [this] {
        _setTyping(false);
        const QDateTime now = core::scheduler().now();
        // The millisecond part of the clock serves as a simple random source. It runs from 0 to
        // 999, so the remainder is 0 to 4: 437 gives 2, the third text of replyTexts().
        const int index = now.time().msec() % 5;
        auto reply = std::make_shared<ChatMessage>();
        reply->id = QString::number(now.toMSecsSinceEpoch());
        reply->message.text = replyTexts().at(index);
        reply->message.isRead = true;
        reply->hasParties = false;
        reply->time = timeText(now);
        reply->status = DeliveryStatus::Delivered;
        // The reply is put into the model and is not handed to conversations::save(). Its
        // documentId stays empty, which is what keeps it in the list if a load finishes later.
        m_messages->append(reply);
        _playMessageSound();
        _scrollToBottom();
    });
}

void ChatScreenState::_scrollToBottom()
{
    emit scrollToBottomRequested();
}

// The model cannot notice a write through a shared pointer, so a new status has to be followed by
// changed(). If the record has left the list meanwhile, just the record itself is updated.
void ChatScreenState::_setStatus(const ChatMessagePtr &message, DeliveryStatus status)
{
    message->status = status;
    m_messages->changed(message.get());
}

void ChatScreenState::_setTyping(bool typing)
{
    if (m_isTyping == typing)
        return;
    m_isTyping = typing;
    emit typingChanged();
}

void ChatScreenState::_playMessageSound()
{
    try {
        SoundService::instance().startMessageSound();
    } catch (const std::exception &e) {
        // An exception is logged and goes no further. In _sendMessage() the sound comes between
        // the append and the save, so an exception passed on from here would leave a message that
        // is shown but not stored.
        core::log(QStringLiteral("❌ Error playing message sound: ") + failureText(e));
    }
}

void ChatScreenState::_notice(const QString &text, bool red)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    // The snack bar's own background stays unless red is asked for.
    if (red)
        snackBar.background = core::Theme::red();
    snackBar.durationMs = 4000;
    core::OverlayHost::instance().showSnackBar(std::move(snackBar));
}

// ---- input bar

void ChatScreenState::setInputText(const QString &text, int cursorPosition)
{
    // A negative position means that the caller does not know the caret, and the end of the text
    // is assumed. This comes before the comparison below because the caret can move while the text
    // stays the same.
    m_cursorPosition = cursorPosition < 0 ? int(text.size()) : cursorPosition;
    if (m_messageText == text)
        return;
    m_messageText = text;
    _onTextChanged();
}

void ChatScreenState::_onTextChanged()
{
    // Both flags go by the trimmed text, so spaces alone count as no text and do not add to the
    // length that brings up the preview.
    const QString trimmed = m_messageText.trimmed();
    m_hasText = !trimmed.isEmpty();
    m_showTextPreview = trimmed.size() > previewThreshold;
    // When the preview is hidden, m_previewText keeps its last value, so it has a meaning only
    // while m_showTextPreview is true.
    if (m_showTextPreview)
        m_previewText = trimmed;
    emit inputChanged();
}

void ChatScreenState::_clearInput()
{
    m_messageText.clear();
    m_cursorPosition = 0;
    // The input field has to be told to replace its text. The members are cleared first, so if the
    // field answers with setInputText() and an empty text, the comparison there ends the round
    // trip.
    emit inputTextReplaced(QString(), 0);
    _onTextChanged();
}

void ChatScreenState::setInputFocused(bool focused)
{
    if (m_inputFocused == focused)
        return;
    m_inputFocused = focused;
    _onFocusChanged(focused);
}

void ChatScreenState::_onFocusChanged(bool focused)
{
    // Focus in the input closes the emoji grid. Losing focus leaves the grid as it is, which lets
    // it stay open while the input gives up the focus.
    if (focused && m_showEmojiGrid) {
        m_showEmojiGrid = false;
        emit panelsChanged();
    }
}

void ChatScreenState::submit(const QString &submittedText)
{
    if (submittedText.trimmed().isEmpty())
        return;
    // _sendMessage() reads m_messageText and not an argument, so the member has to match the
    // submitted text first.
    if (submittedText != m_messageText)
        setInputText(submittedText);
    _sendMessage();
}

void ChatScreenState::sendTypedText()
{
    // The send runs up to its first wait before it returns, so a text that could be sent has
    // already left the input when the focus is asked for.
    _sendMessage();
    _giveFocusBackToInput();
}

void ChatScreenState::_giveFocusBackToInput()
{
    // While the emoji grid is open it holds the keyboard for the input.
    emit inputFocusRequested(!m_showEmojiGrid);
}

void ChatScreenState::sendQuickReply(const QString &reply)
{
    SendOptions options;
    options.customText = reply;
    _sendMessage(options);
}

void ChatScreenState::insertEmoji(const QString &emoji)
{
    // Always at the end, whatever the caret or the selection.
    m_messageText += emoji;
    // The caret counts UTF-16 units, not visible signs: one 😀 put into an empty input moves it to
    // 2.
    m_cursorPosition = int(m_messageText.size());
    emit inputTextReplaced(m_messageText, m_cursorPosition);
    _onTextChanged();
}

void ChatScreenState::measureInputBar(double height)
{
    if (height <= 0)
        return;
    // Differences of up to 1 are ignored, so tiny layout shifts do not make the panels move again:
    // from 56, a height of 56.8 is passed over and 57.5 is taken. The comparison is with the last
    // accepted height, so small steps in one direction do count once they add up to more than 1.
    if (std::abs(height - m_inputBarHeight) > 1.0) {
        m_inputBarHeight = height;
        emit panelsChanged();
    }
}

void ChatScreenState::_toggleEmojiPicker()
{
    m_showEmojiGrid = !m_showEmojiGrid;
    emit panelsChanged();
    // Opening the grid sends false and closing it sends true. If the input then reports its focus,
    // _onFocusChanged() finds the grid already closed and does nothing more.
    emit inputFocusRequested(!m_showEmojiGrid);
}

void ChatScreenState::_toggleCameraQuickAccess()
{
    _showCameraPanel(!m_showCameraQuickAccess);
    _giveFocusBackToInput();
}

void ChatScreenState::_showCameraPanel(bool shown)
{
    if (m_showCameraQuickAccess == shown)
        return;
    m_showCameraQuickAccess = shown;
    emit panelsChanged();
}

void ChatScreenState::_quickCameraPhoto()
{
    // Returns at the coroutine's first wait, so the panel is closed while the camera page is open
    // and not after it.
    _openCamera();
    _showCameraPanel(false);
}

void ChatScreenState::_quickCameraVideo()
{
    _openCameraForVideo();
    _showCameraPanel(false);
}

void ChatScreenState::_quickCameraGallery()
{
    _showCameraPanel(false);
    runAttachmentOption(QStringLiteral("gallery"));
}

void ChatScreenState::_startRecording()
{
    _notice(QStringLiteral("Ses kayıt özelliği geçici olarak devre dışı"));
    _giveFocusBackToInput();
}

void ChatScreenState::_showAttachmentOptions()
{
    // Typing goes on in the input until the sheet takes the keyboard, and again once it is closed
    // (unless a page was opened from it).
    _giveFocusBackToInput();
    // The lambda captures nothing and takes the pointer as a parameter. A coroutine copies its
    // parameters into its own frame, while captures live in the lambda object, which is gone at
    // the end of this statement, before the sheet is closed.
    [](QPointer<ChatScreenState> self) -> QCoro::Task<> {
        try {
            core::SheetOptions options;
            options.transparentBackground = true;
            QCoro::Task<QVariant> showing = core::OverlayHost::instance().showBottomSheet(
                core::Screen::file(QStringLiteral("screens/messages/ChatAttachmentSheet.qml")), options);
            const QVariant choice = co_await showing;
            if (!self)
                co_return;
            // A result that is not a text counts as no choice: the focus goes back to the input
            // and no option is run.
            const QString option = isText(choice) ? choice.toString() : QString();
            // These two open a page of their own, and asking for the input's focus now would
            // compete with that page for the keyboard.
            if (option != QLatin1String("camera") && option != QLatin1String("location"))
                self->_giveFocusBackToInput();
            if (!option.isEmpty())
                self->runAttachmentOption(option);
        } catch (...) {
            core::logUnexpected(QStringLiteral("the attachment options"));
        }
    }(this);
}

void ChatScreenState::runAttachmentOption(const QString &option)
{
    // The label goes in as customText. That leaves the user's draft in the input and also passes
    // the check in _sendMessage() that stops an empty text.
    auto send = [this](const QString &text, const QString &type) {
        SendOptions options;
        options.customText = text;
        options.messageType = type;
        _sendMessage(options);
    };
    // An option that matches none of these names does nothing.
    if (option == QLatin1String("camera"))
        _openCamera();
    else if (option == QLatin1String("gallery"))
        send(QString::fromUtf8("\U0001F5BC\uFE0F Galeri"), chat_messages::typeImage);
    else if (option == QLatin1String("file"))
        send(QStringLiteral("📄 Dosya"), chat_messages::typeFile);
    else if (option == QLatin1String("location"))
        _openLocationPicker();
    else if (option == QLatin1String("contact"))
        send(QStringLiteral("👤 Kişi bilgisi"), chat_messages::typeContact);
    else if (option == QLatin1String("poll"))
        send(QStringLiteral("📊 Anket oluşturuldu"), chat_messages::typePoll);
}

QCoro::Task<> ChatScreenState::_openCamera()
{
    return _openCameraScreen(false);
}

QCoro::Task<> ChatScreenState::_openCameraForVideo()
{
    return _openCameraScreen(true);
}

// Both camera entries push the same screen. videoRoad decides the wording of the error and how the
// result is labelled, and it is not passed on to the camera page.
QCoro::Task<> ChatScreenState::_openCameraScreen(bool videoRoad)
{
    QPointer<ChatScreenState> self(this);
    try {
        // The optional carries the task out of the inner try block. A page that cannot be opened
        // gives the user a notice, while an exception during the wait further down is logged by
        // the outer handler.
        std::optional<QCoro::Task<QVariant>> pushed;
        try {
            pushed.emplace(core::Navigator::instance().push(core::Screen::type(QStringLiteral("CameraScreen"))));
        } catch (const std::exception &e) {
            // No wait has taken place yet, so the screen still exists and _notice() can be called
            // without testing self.
            _notice((videoRoad ? QStringLiteral("Video kamerası açılamadı: ") : QStringLiteral("Kamera açılamadı: "))
                    + failureText(e));
            co_return;
        }
        const QVariant result = co_await *pushed;
        // self is tested first because the chat may be gone by the time the camera page closes.
        // Any result other than a map means there is nothing to send.
        if (!self || result.typeId() != QMetaType::QVariantMap)
            co_return;
        const QVariantMap captured = result.toMap();
        const QVariant path = captured.value(QStringLiteral("path"));
        const QVariant kind = captured.value(QStringLiteral("type"));
        // The path must be a non-empty text and the type a text. The type is required on both
        // roads, although the video road does not use its value.
        if (!isText(path) || path.toString().isEmpty() || !isText(kind))
            co_return;
        SendOptions options;
        // On the video road the message counts as a video whatever type was reported. On the other
        // road the reported type decides, so a clip recorded after opening the camera for a photo
        // goes out as a video.
        if (videoRoad) {
            options.customText = QStringLiteral("🎥 Video");
            options.messageType = chat_messages::typeVideo;
        } else {
            options.customText =
                kind.toString() == chat_messages::typeImage ? QStringLiteral("📷 Fotoğraf") : QStringLiteral("🎥 Video");
            options.messageType = kind.toString();
        }
        options.mediaPath = path.toString();
        _sendMessage(options);
    } catch (...) {
        core::logUnexpected(QStringLiteral("the camera screen"));
    }
}

QCoro::Task<> ChatScreenState::_openLocationPicker()
{
    QPointer<ChatScreenState> self(this);
    try {
        std::optional<QCoro::Task<QVariant>> pushed;
        try {
            pushed.emplace(
                core::Navigator::instance().push(core::Screen::type(QStringLiteral("LocationPickerScreen"))));
        } catch (const std::exception &e) {
            _notice(QStringLiteral("Konum seçici açılamadı: ") + failureText(e));
            co_return;
        }
        const QVariant result = co_await *pushed;
        if (!self || result.typeId() != QMetaType::QVariantMap)
            co_return;
        const QVariantMap point = result.toMap();
        const std::optional<double> latitude = backend::numberValue(point.value(QStringLiteral("latitude")));
        const std::optional<double> longitude = backend::numberValue(point.value(QStringLiteral("longitude")));
        // Both halves of the point are needed. The test is for presence and not for value, so a
        // point on the equator, with latitude 0, passes.
        if (!latitude || !longitude)
            co_return;
        SendOptions options;
        options.customText = QStringLiteral("📍 Konum paylaşıldı");
        options.messageType = chat_messages::typeLocation;
        // The range is not tested here. mapCard() and openMapSearch() test the point themselves
        // before they build an address from it.
        options.latitude = *latitude;
        options.longitude = *longitude;
        _sendMessage(options);
    } catch (...) {
        core::logUnexpected(QStringLiteral("the location picker"));
    }
}

// ---- calls

QCoro::Task<> ChatScreenState::_startAudioCall()
{
    return _startCall(CallType::audio);
}

QCoro::Task<> ChatScreenState::_startVideoCall()
{
    return _startCall(CallType::video);
}

QCoro::Task<> ChatScreenState::_startCall(CallType callType)
{
    QPointer<ChatScreenState> self(this);
    // The service has a lifetime of its own, so it gets its own guarded pointer beside the one for
    // the screen.
    QPointer<WebRTCService> service = m_webrtcService;
    // Name and avatar are copied before the first wait. The call and its page then use the contact
    // as it was at the press, and the members are not read once the screen may be gone.
    const QString name = m_contactName;
    const QString avatar = m_contactAvatar;
    try {
        // Thrown and not returned, so that a lacking service ends in the same red notice as any
        // other error of the start.
        if (!service)
            throw Failure(QStringLiteral("Call engine unavailable"));
        QCoro::Task<void> initializing = service->initialize();
        co_await initializing;
        const QString target = callTargetId(name);
        // Tested a second time because the service may have been destroyed while initialize() was
        // awaited.
        if (!service)
            throw Failure(QStringLiteral("Call engine unavailable"));
        QCoro::Task<bool> starting = service->startCall(target, callType, avatar, name);
        const bool started = co_await starting;
        if (!self)
            co_return;
        if (started) {
            const QString screen =
                callType == CallType::video ? QStringLiteral("VideoCallScreen") : QStringLiteral("AudioCallScreen");
            QVariantMap properties;
            properties.insert(QStringLiteral("contactName"), name);
            properties.insert(QStringLiteral("contactAvatar"), avatar);
            properties.insert(QStringLiteral("isOutgoing"), true);
            // The push is not awaited: the chat takes no result from the call page and this
            // coroutine ends here.
            core::Navigator::instance().push(core::Screen::type(screen, properties));
        } else {
            const QString lead = callType == CallType::video ? QStringLiteral("Görüntülü arama başlatılamadı")
                                                             : QStringLiteral("Sesli arama başlatılamadı");
            // The service may have gone during the wait, in which case an empty reason is passed.
            // Here the service was asked and declined; exceptions are reported by the handler
            // below.
            _notice(withCaptureFailureReason(lead, service ? service->lastStartFailureReason() : QString()), true);
        }
    } catch (const std::exception &e) {
        // An exception can arrive after either wait, so the screen has to be tested again before
        // it shows a notice.
        if (self)
            _notice(QStringLiteral("Hata: ") + failureText(e), true);
    } catch (...) {
        core::logUnexpected(QStringLiteral("starting a call"));
    }
}

// The four indicator getters read the service anew at each call, so there is no stored copy to
// update and one signal covers them.
void ChatScreenState::_onCallStateChanged()
{
    emit callChanged();
}

namespace {
// Takes a fresh snapshot of the call for each getter, and describeCallIndicator() turns it into
// visibility, title, subtitle and icon together, so the four follow the same rules. Without a
// service the result is a default CallIndicator.
CallIndicator chatIndicator(const WebRTCService *service)
{
    if (!service)
        return {};
    CallIndicatorInput input;
    input.callState = service->callState();
    input.callType = service->callType();
    input.remoteUserName = service->remoteUserName();
    input.remoteUserAvatar = service->remoteUserAvatar();
    input.formattedDuration = service->getFormattedDuration();
    return describeCallIndicator(input, QStringLiteral("Arama"));
}
} // namespace

bool ChatScreenState::showCallIndicator() const
{
    return chatIndicator(m_webrtcService).visible;
}
QString ChatScreenState::indicatorTitle() const
{
    return chatIndicator(m_webrtcService).title;
}
QString ChatScreenState::indicatorSubtitle() const
{
    return chatIndicator(m_webrtcService).subtitle;
}
QString ChatScreenState::indicatorIcon() const
{
    return chatIndicator(m_webrtcService).icon;
}

void ChatScreenState::openCallScreen()
{
    if (!m_webrtcService)
        return;
    const CallScreenRequest request = callScreenFor(m_webrtcService->callType(), m_webrtcService->remoteUserName(),
                                                    m_webrtcService->remoteUserAvatar(), QStringLiteral("👤"));
    // A page that cannot be opened is logged without a notice. The catch also keeps the exception
    // from passing into the QML code that called this method.
    try {
        core::Navigator::instance().push(core::Screen::type(request.typeName, request.properties));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Cannot open the call screen: ") + failureText(e));
    }
}

// ---- chat menu

void ChatScreenState::onMenuSelected(const QString &value)
{
    // These strings have to match the values the menu sends. A value that is not listed does
    // nothing.
    if (value == QLatin1String("view_contact"))
        _showContactInfo();
    else if (value == QLatin1String("media"))
        _showMediaGallery();
    else if (value == QLatin1String("search"))
        _showSearchDialog();
    else if (value == QLatin1String("mute"))
        _toggleMute();
    else if (value == QLatin1String("wallpaper"))
        _changeWallpaper();
    else if (value == QLatin1String("clear_chat"))
        _clearChat();
}

QCoro::Task<> ChatScreenState::_showContactInfo()
{
    try {
        QVariantMap properties;
        // The values are copied into the map, so a change of m_isOnline while the dialog is open
        // does not reach it through these properties.
        properties.insert(QStringLiteral("contactName"), m_contactName);
        properties.insert(QStringLiteral("contactAvatar"), m_contactAvatar);
        properties.insert(QStringLiteral("isOnline"), m_isOnline);
        QCoro::Task<QVariant> showing = core::OverlayHost::instance().showDialog(
            core::Screen::file(QStringLiteral("screens/messages/ChatContactInfoDialog.qml"), properties));
        // Nothing after this wait uses a member, which is why no QPointer is kept here, unlike in
        // _clearChat().
        co_await showing;
    } catch (...) {
        core::logUnexpected(QStringLiteral("the contact info"));
    }
}

void ChatScreenState::_showMediaGallery()
{
    _notice(QStringLiteral("Medya galerisi açılıyor..."));
}

QCoro::Task<> ChatScreenState::_showSearchDialog()
{
    try {
        // Both actions only close it: nothing is searched.
        QCoro::Task<QVariant> showing = core::OverlayHost::instance().showDialog(
            core::Screen::file(QStringLiteral("screens/messages/ChatSearchDialog.qml")));
        co_await showing;
    } catch (...) {
        core::logUnexpected(QStringLiteral("the chat search"));
    }
}

void ChatScreenState::_toggleMute()
{
    _notice(QStringLiteral("Bildirimler kapatıldı"));
}

void ChatScreenState::_changeWallpaper()
{
    _notice(QStringLiteral("Duvar kağıdı değiştiriliyor..."));
}

QCoro::Task<> ChatScreenState::_clearChat()
{
    QPointer<ChatScreenState> self(this);
    try {
        core::Confirmation confirmation;
        confirmation.title = QStringLiteral("Sohbeti Temizle");
        confirmation.message = QStringLiteral("Tüm mesajları silmek istediğinizden emin misiniz?");
        confirmation.verb = QStringLiteral("Sil");
        confirmation.destructive = true;
        QCoro::Task<bool> asking = core::OverlayHost::instance().confirm(confirmation);
        const bool confirmed = co_await asking;
        // Refusing, or the screen closing while the question is open, leaves the list untouched.
        if (!self || !confirmed)
            co_return;
        // A send that is waiting for its save keeps its own pointer to its record, so it can
        // finish after the row has gone; changed() then finds no row to redraw.
        m_messages->reset({});
        _notice(QStringLiteral("Sohbet temizlendi"));
    } catch (...) {
        core::logUnexpected(QStringLiteral("clearing the chat"));
    }
}

// ---- location cards

QVariantMap ChatScreenState::mapCard(double latitude, double longitude) const
{
    // An empty map tells the caller that there is no card to show. Testing before the log line
    // keeps a bad point out of every address built below.
    if (!chat_media::isValidPoint(latitude, longitude))
        return {};
    // The form of the address without the key is logged, so the key does not end up in the log.
    // The picture itself comes from the source returned below.
    core::log(QStringLiteral("🗺️ Loading map: ") + chat_media::staticMapUrlWithoutKey(latitude, longitude));
    return {
        {QStringLiteral("source"), chat_media::staticMapImageSource(latitude, longitude)},
        {QStringLiteral("searchUrl"), chat_media::mapSearchUrl(latitude, longitude)},
    };
}

void ChatScreenState::openMapSearch(double latitude, double longitude)
{
    // Tested here too, because the coordinates come straight from the caller and nothing requires
    // mapCard() to have been called first.
    if (!chat_media::isValidPoint(latitude, longitude))
        return;
    const QUrl url(chat_media::mapSearchUrl(latitude, longitude));
    // The result says whether the address was accepted. On false the user would see nothing happen
    // at all, so the failure is shown as a notice as well as logged.
    if (chat_media::openExternalUrl(url))
        return;
    core::log(QStringLiteral("❌ Map search page not opened: no web browser accepted ") + url.toString());
    _notice(QStringLiteral("Harita açılamadı: bu bilgisayarda bağlantıyı açacak bir tarayıcı bulunamadı"), true);
}
