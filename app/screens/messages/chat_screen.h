#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "screens/messages/chat_message_model.h"
#include "services/conversation_service.h"
#include "services/webrtc_service.h"

// The one-to-one chat: the stored messages of the chat, sending with delivery status and the
// partner's simulated reply, the input bar's panels, attachments, call start and the chat menu.
// Made by ChatScreen.qml; it lives and dies with the view.
class ChatScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString contactName READ contactName WRITE setContactName NOTIFY constructionChanged)
    Q_PROPERTY(QString contactAvatar READ contactAvatar WRITE setContactAvatar NOTIFY constructionChanged)
    Q_PROPERTY(bool isOnline READ isOnline WRITE setIsOnline NOTIFY constructionChanged)
    Q_PROPERTY(ChatMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(QStringList quickReplies READ quickReplies CONSTANT)
    Q_PROPERTY(QStringList emojis READ emojis CONSTANT)
    Q_PROPERTY(QString messageText READ messageText NOTIFY inputChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition NOTIFY inputChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY inputChanged)
    Q_PROPERTY(bool showTextPreview READ showTextPreview NOTIFY inputChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY inputChanged)
    Q_PROPERTY(bool showEmojiGrid READ showEmojiGrid NOTIFY panelsChanged)
    Q_PROPERTY(bool showCameraQuickAccess READ showCameraQuickAccess NOTIFY panelsChanged)
    Q_PROPERTY(double inputBarHeight READ inputBarHeight NOTIFY panelsChanged)
    Q_PROPERTY(bool isTyping READ isTyping NOTIFY typingChanged)
    Q_PROPERTY(QString presenceText READ presenceText NOTIFY typingChanged)
    // The floating call indicator, as of the last change of the call engine.
    Q_PROPERTY(bool showCallIndicator READ showCallIndicator NOTIFY callChanged)
    Q_PROPERTY(QString indicatorTitle READ indicatorTitle NOTIFY callChanged)
    Q_PROPERTY(QString indicatorSubtitle READ indicatorSubtitle NOTIFY callChanged)
    Q_PROPERTY(QString indicatorIcon READ indicatorIcon NOTIFY callChanged)

public:
    // More trimmed code units than this show the long-text preview.
    static constexpr int previewThreshold = 20;
    static constexpr double initialInputBarHeight = 72.0;

    // Everything a send may carry; the send button and Enter give none of it.
    struct SendOptions
    {
        std::optional<QString> customText;
        std::optional<QString> messageType;
        std::optional<QString> audioPath;
        QVariant duration; // invalid: not given
        std::optional<QString> mediaPath;
        std::optional<QByteArray> mediaBytes;
        std::optional<double> latitude;
        std::optional<double> longitude;
    };

    explicit ChatScreenState(QObject *parent = nullptr);
    ~ChatScreenState() override;

    void classBegin() override;
    // A chat made by its view starts once its properties are set.
    void componentComplete() override { start(); }

    QString contactName() const { return m_contactName; }
    void setContactName(const QString &name);
    QString contactAvatar() const { return m_contactAvatar; }
    void setContactAvatar(const QString &avatar);
    bool isOnline() const { return m_isOnline; }
    void setIsOnline(bool online);

    ChatMessageModel *messages() const { return m_messages; }
    const QList<ChatMessagePtr> &messageRecords() const { return m_messages->messages(); }
    static QStringList quickReplies();
    static QStringList emojis();
    static QStringList replyTexts();

    QString messageText() const { return m_messageText; }
    int cursorPosition() const { return m_cursorPosition; }
    bool hasText() const { return m_hasText; }
    bool showTextPreview() const { return m_showTextPreview; }
    QString previewText() const { return m_previewText; }
    bool showEmojiGrid() const { return m_showEmojiGrid; }
    bool showCameraQuickAccess() const { return m_showCameraQuickAccess; }
    double inputBarHeight() const { return m_inputBarHeight; }
    bool isTyping() const { return m_isTyping; }
    QString presenceText() const;

    bool showCallIndicator() const;
    QString indicatorTitle() const;
    QString indicatorSubtitle() const;
    QString indicatorIcon() const;

    // "chat_" and the two ids in code-unit order, joined with "_"; "%" and "/" in an id are
    // written "%25" and "%2F", so that an id is always one path segment.
    static QString _generateChatId(const QString &first, const QString &second);
    // The sender id: the user record's uid, else "user_" and the current milliseconds.
    static QString senderId();
    // "user_" and a stable hash of the name.
    static QString callTargetId(const QString &contactName);
    // A stored message as a chat message; one without a time of creation reads as of now.
    static ChatMessagePtr messageFromStored(const conversations::StoredMessage &stored, const QVariant &uid,
                                            const QDateTime &now);
    // "9:05"
    static QString timeText(const QDateTime &time);

    // ---- the screen was first shown: listen and load
    Q_INVOKABLE void start();
    QCoro::Task<> _loadMessagesFromFirebase();
    QCoro::Task<> _sendMessage(SendOptions options = {});
    void _simulateTypingAndResponse();
    Q_INVOKABLE void _scrollToBottom();

    // ---- input bar
    // The field's text changed (typing, pasting).
    Q_INVOKABLE void setInputText(const QString &text, int cursorPosition = -1);
    Q_INVOKABLE void setInputFocused(bool focused);
    // Enter: sends when the submitted text is not blank.
    Q_INVOKABLE void submit(const QString &submittedText);
    // The send button.
    Q_INVOKABLE void sendTypedText();
    Q_INVOKABLE void sendQuickReply(const QString &reply);
    Q_INVOKABLE void insertEmoji(const QString &emoji);
    Q_INVOKABLE void measureInputBar(double height);
    Q_INVOKABLE void _toggleEmojiPicker();
    Q_INVOKABLE void _toggleCameraQuickAccess();
    Q_INVOKABLE void _quickCameraPhoto();
    Q_INVOKABLE void _quickCameraVideo();
    Q_INVOKABLE void _quickCameraGallery();
    Q_INVOKABLE void _startRecording();
    Q_INVOKABLE void _showAttachmentOptions();
    // An option of the attachment sheet: "camera", "gallery", "file", "location", "contact", "poll".
    void runAttachmentOption(const QString &option);
    QCoro::Task<> _openCamera();
    QCoro::Task<> _openCameraForVideo();
    QCoro::Task<> _openLocationPicker();

    // ---- calls
    Q_INVOKABLE void startAudioCall() { _startAudioCall(); }
    Q_INVOKABLE void startVideoCall() { _startVideoCall(); }
    QCoro::Task<> _startAudioCall();
    QCoro::Task<> _startVideoCall();
    // The indicator's pill: the call's screen again.
    Q_INVOKABLE void openCallScreen();

    // ---- chat menu
    Q_INVOKABLE void onMenuSelected(const QString &value);
    QCoro::Task<> _showContactInfo();
    void _showMediaGallery();
    QCoro::Task<> _showSearchDialog();
    void _toggleMute();
    void _changeWallpaper();
    QCoro::Task<> _clearChat();

    // ---- location cards
    // {"source": the view's image address, "searchUrl"}; writes the "🗺️ Loading map: " line.
    Q_INVOKABLE QVariantMap mapCard(double latitude, double longitude) const;
    // Opens the map search page in the web browser; says so when no browser opened it.
    Q_INVOKABLE void openMapSearch(double latitude, double longitude);

signals:
    void constructionChanged();
    void inputChanged();
    void panelsChanged();
    void typingChanged();
    void callChanged();
    // The view moves its list to the end (300 ms, ease-out).
    void scrollToBottomRequested();
    // The state changed the input's text: the view shows it with the caret at cursorPosition.
    void inputTextReplaced(const QString &text, int cursorPosition);
    // The view gives the input the keyboard focus (true) or takes it away.
    void inputFocusRequested(bool focused);

private:
    QCoro::Task<> _openCameraScreen(bool videoRoad);
    QCoro::Task<> _startCall(CallType callType);
    void _onTextChanged();
    // After a button of the input bar: the keys typed next go to the message.
    void _giveFocusBackToInput();
    void _showCameraPanel(bool shown);
    void _onFocusChanged(bool focused);
    void _onCallStateChanged();
    void _clearInput();
    void _setStatus(const ChatMessagePtr &message, conversations::DeliveryStatus status);
    void _setTyping(bool typing);
    void _playMessageSound();
    void _notice(const QString &text, bool red = false);

    QString m_contactName;
    QString m_contactAvatar;
    bool m_isOnline = false;
    QString m_messageText;
    int m_cursorPosition = 0;
    bool m_inputFocused = false;
    double m_inputBarHeight = initialInputBarHeight;
    bool m_hasText = false;
    bool m_showEmojiGrid = false;
    bool m_showCameraQuickAccess = false;
    bool m_showTextPreview = false;
    QString m_previewText;
    bool m_isTyping = false;
    bool m_started = false;
    QPointer<WebRTCService> m_webrtcService;
    ChatMessageModel *m_messages;
};
