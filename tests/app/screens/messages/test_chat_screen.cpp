/*
 * Drives the chat screen in two layers: first its state object alone, through direct calls, then
 * the QML page, through clicks and key presses. A fresh ChatFixture gives each test its backend,
 * its log and a manual clock. Store writes finish in real time and are waited for with pump, while
 * delivery and the partner's reply come when the test advances the clock. A test of the send road
 * therefore acts, waits for the save, and then moves the clock. The navigator, overlay host, theme
 * and call service are process-wide instances that the tests share.
 */
#include <QPointer>
#include <QQuickItem>
#include <QTextDocument>
#include <QtTest>

#include "backend/backend_values.h"
#include "chat_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/shown_text.h"
#include "core/theme.h"
#include "ui/emoji_text.h"
#include "ui/whole_text_pieces.h"
#include "services/webrtc_service.h"
#include "store_write_lock.h"

using test_support::awaitTask;

namespace {

// The keys come in the record's own order, not sorted. Comparing them with a list therefore pins
// the order in which the fields were put in, not only which ones are there.
QStringList keysOf(const ChatMessagePtr &message)
{
    return message->fields().keys();
}
// In these tests an own message goes from "sending" to "sent" or "failed", and from "sent" on to
// "delivered". Loaded messages and the partner's replies start as "delivered".
QString statusOf(const ChatMessagePtr &message)
{
    return message->text("status");
}

// Gathers the bars on display first and the ones still waiting after them, so a test can count
// notices without caring whether an earlier bar is still up. The last entry is the newest notice.
QStringList snackTexts()
{
    QStringList texts;
    for (const core::SnackBar &bar : core::OverlayHost::instance().shownSnackBars())
        texts << bar.text;
    for (const core::SnackBar &bar : core::OverlayHost::instance().queuedSnackBars())
        texts << bar.text;
    return texts;
}

// The text a bubble shows as a person reads it: a text with emoji is shown as markup that puts
// them in the colour font.
QString shownText(QQuickItem *bubble)
{
    // A missing bubble and a bubble without a text item both give an empty string, so a caller
    // that polls simply tries again instead of crashing.
    QQuickItem *text = bubble ? bubble->findChild<QQuickItem *>("bubbleText") : nullptr;
    if (!text)
        return {};
    if (text->property("textFormat").toInt() != Qt::RichText)
        return text->property("text").toString();
    // Letting a text document parse the markup undoes both the font tags and the escaped
    // characters, which leaves the text that can be compared with the message's own.
    QTextDocument document;
    document.setHtml(text->property("text").toString());
    return document.toPlainText();
}

// Waits until the bubble of message is shown with the message's text.
bool waitForBubble(QmlViewFixture &ui, const ChatMessagePtr &message)
{
    return QTest::qWaitFor(
        [&] {
            // The bubble is looked up again on each poll rather than once before the wait, because
            // the list may not have made it yet when the wait starts.
            QQuickItem *bubble = ui.find("bubble_" + message->text("id"));
            return ui.isShown(bubble) && shownText(bubble) == message->text("text");
        },
        3000);
}

// A named part of a message's bubble once the list has made it (the list may be between two
// layouts when asked); null when it never comes.
QQuickItem *bubblePart(QmlViewFixture &ui, const ChatMessagePtr &message, const char *part)
{
    // Set inside the polled condition, so it holds the item from the last try. The bubble and its
    // part are both searched for again each time, as either may come late.
    QQuickItem *found = nullptr;
    const bool made = QTest::qWaitFor(
        [&] {
            QQuickItem *bubble = ui.find("bubble_" + message->text("id"));
            found = bubble ? bubble->findChild<QQuickItem *>(part) : nullptr;
            return found != nullptr;
        },
        3000);
    return made ? found : nullptr;
}

// The name holds letters outside ASCII on purpose: it goes into the chat's document path, the
// stored receiver and the log lines, so each of those has to carry it unharmed.
const QString partner = QStringLiteral("Kullanıcı");
// The two parties stand in code-unit order after "chat_". The capital K (0x4B) sorts before the
// small u (0x75), so the contact's name comes first here.
const QString chatOfUid9 = QStringLiteral("chat_Kullanıcı_uid9");

} // namespace

// The chat's state on the real backend stand-in and the manual clock: storing, loading, the send
// road, the input bar, attachments and calls; then the view in an offscreen window.
class TestChatScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<ChatFixture> f;

    // A chat state without a view (the navigator has no view either: pushes are entries only).
    std::unique_ptr<ChatScreenState> makeChat(const QString &name = partner, bool start = true)
    {
        // The name is set before start(), since the load that start() sets off reads the chat
        // whose id is made from the uid and this name. With start false nothing is loaded, which
        // suits tests of the input bar and lets a test send before the first query.
        auto chat = std::make_unique<ChatScreenState>();
        chat->setContactName(name);
        chat->setContactAvatar(QStringLiteral("K"));
        chat->setIsOnline(true);
        if (start)
            chat->start();
        return chat;
    }
    // Every wait here is for something that comes (a store's write, a call's set-up): bounded only
    // against a hang.
    bool pump(const std::function<bool()> &done) { return f->app->pumpUntil(done, test_support::hangGuardMs); }
    // Counts log lines equal to this text. A send and a reply each write one, so a full exchange
    // gives 2, and a chat closed before the reply gives 1.
    int soundsPlayed() const { return int(f->log.lines().count(QStringLiteral("Message sound played"))); }

    void addStored(const QString &chatId, QVariantMap document)
    {
        // Writes through the backend's console instead of the chat, so a document can lack fields
        // that a send always writes, such as senderId. The write is awaited: the message is in the
        // store before the test opens the chat.
        awaitTask(f->app->backend->console().collection("chats/" + chatId + "/messages").add(document));
    }

    // Signs in and opens a chat that holds one message longer than a bubble shows whole.
    ChatScreenState *openWithOneLongMessage()
    {
        // The text grows by seven characters a round until it is more than 100 past the bubble's
        // limit, so the bubble is sure to cut it. It has no senderId and is read as the partner's.
        // The result is null when the message never loads, so callers check it before use.
        f->signIn();
        QString whole;
        while (whole.size() <= core::maxBubbleLength + 100)
            whole += QStringLiteral("kelime ");
        addStored(chatOfUid9, {{"text", whole}, {"createdAt", QDateTime::currentDateTime()}});
        ChatScreenState *chat = f->open();
        return pump([&] { return chat->messageRecords().size() == 1; }) ? chat : nullptr;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's stored messages, log or clock.
    void init() { f = std::make_unique<ChatFixture>(); }
    // Without this the next init would build its new fixture before the assignment destroyed the
    // old one, and the two would overlap for a moment.
    void cleanup() { f.reset(); }

    // ---- ids

    void chatIds_data()
    {
        // The expected ids follow one rule: escape each party, put the two in code-unit order, and
        // join them after "chat_". Both sides of a chat must arrive at the same id whichever of
        // them asks, or they would read different collections.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("chatId");
        QTest::newRow("upper case first") << "uid9"
                                          << "Kullanıcı"
                                          << "chat_Kullanıcı_uid9";
        QTest::newRow("either order") << "Kullanıcı"
                                      << "uid9"
                                      << "chat_Kullanıcı_uid9";
        // The capital A (0x41) sorts before the small u, so the contact comes first even though
        // the made-up sender id was passed first.
        QTest::newRow("no uid") << "user_1736942400000"
                                << "Ali"
                                << "chat_Ali_user_1736942400000";
        // A slash would split the document path into more segments, so it is stored as %2F.
        QTest::newRow("slash escaped") << "uid9"
                                       << "a/b"
                                       << "chat_a%2Fb_uid9";
        QTest::newRow("percent escaped") << "uid9"
                                         << "50% indirim"
                                         << "chat_50%25 indirim_uid9";
        // The percent sign is escaped too, so a name that already holds %2F cannot share an id
        // with a name that holds a slash. Here the typed %2F turns into %252F, while the real
        // slashes turn into %2F.
        QTest::newRow("escape of the escape") << "uid9"
                                              << "x%2Fy/../z"
                                              << "chat_uid9_x%252Fy%2F..%2Fz";
        // Ç is U+00C7, above every ASCII letter, so zeynep comes first. A sort by the rules of a
        // language would put Ç near C and give another id, possibly a different one on another
        // machine.
        QTest::newRow("code-unit order") << "zeynep"
                                         << "Çağla"
                                         << "chat_zeynep_Çağla";
    }
    void chatIds()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, chatId);
        QCOMPARE(ChatScreenState::_generateChatId(first, second), chatId);
    }

    void callTargetIsStable()
    {
        // The id has to depend on the name alone: two requests for the same contact must agree,
        // and two different names must differ.
        const QString id = ChatScreenState::callTargetId(partner);
        QVERIFY(id.startsWith("user_"));
        QCOMPARE(ChatScreenState::callTargetId(partner), id);
        QVERIFY(ChatScreenState::callTargetId("Ali") != id);
    }

    // ---- sending

    void sendRoadStoresExactlyTheDocument()
    {
        f->signIn();
        auto chat = makeChat();
        // Waiting for the empty load first keeps it out of the way: whatever the list holds after
        // the send was put there by the send.
        QVERIFY(pump([&] { return f->log.contains("✅ Loaded 0 messages from Firebase"); }));
        chat->setInputText("  Merhaba  ");
        QVERIFY(chat->hasText());
        StoreWriteLock lock(f->app->backend->databaseFile()); // the message is stored only once looked at
        QVERIFY(lock.isHeld());
        chat->submit("  Merhaba  ");

        // The message is in the list as soon as submit returns, while the store is still locked.
        // The screen shows it without waiting for the save.
        QCOMPARE(chat->messageRecords().size(), 1);
        const ChatMessagePtr sent = chat->messageRecords().first();
        QCOMPARE(statusOf(sent), QStringLiteral("sending"));
        // Only the basic fields are there: keys for media, sound and position are left out
        // altogether for a plain text, not added with empty values.
        QCOMPARE(keysOf(sent),
                 QStringList({"id", "text", "isMe", "senderId", "receiverId", "time", "isRead", "type", "status",
                              "timestamp"}));
        // The id is the manual clock's time in milliseconds. Two sends without a step of the clock
        // between them would therefore share one id.
        QCOMPARE(sent->text("id"), QString::number(f->app->clock.nowMs()));
        QCOMPARE(sent->text("text"), QStringLiteral("Merhaba"));
        QCOMPARE(sent->text("senderId"), QStringLiteral("uid9"));
        QCOMPARE(sent->text("receiverId"), partner);
        QCOMPARE(sent->text("time"), ChatScreenState::timeText(f->app->clock.now()));
        QCOMPARE(sent->text("timestamp"), isoLocalText(f->app->clock.now()));
        QCOMPARE(chat->messageText(), QString()); // the input is cleared
        QVERIFY(!chat->hasText());

        lock.release();
        QVERIFY(pump([&] { return statusOf(sent) == QLatin1String("sent"); }));
        QVERIFY(f->log.contains("✅ Message saved to Firebase: " + chatOfUid9));
        // The partner starts to type once the message is saved. The clock has not moved yet, so no
        // timer has fired at this point.
        QVERIFY(chat->isTyping());
        // Steps of 999 and 1 pin the delivery to exactly 1000 ms after the save: at 999 the mark
        // must still be "sent", one millisecond later it must be "delivered".
        f->app->clock.advance(999);
        QCOMPARE(statusOf(sent), QStringLiteral("sent"));
        f->app->clock.advance(1);
        QCOMPARE(statusOf(sent), QStringLiteral("delivered"));

        // What the store holds is less than what the list holds. The id, isMe, time, status and
        // timestamp of the record are the screen's own and are not written.
        const QList<backend::DocumentSnapshot> stored = f->stored(chatOfUid9);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(sent->documentId, stored.first().id());
        const QVariantMap document = stored.first().data();
        // The expected keys are in alphabetical order because the document comes back as a
        // QVariantMap, which sorts its keys, unlike the record checked above.
        QCOMPARE(QStringList(document.keys()),
                 QStringList({"createdAt", "isRead", "receiverId", "senderId", "text", "type"}));
        QCOMPARE(document.value("text").toString(), QStringLiteral("Merhaba"));
        QCOMPARE(document.value("senderId").toString(), QStringLiteral("uid9"));
        QCOMPARE(document.value("receiverId").toString(), partner);
        QCOMPARE(document.value("type").toString(), QStringLiteral("text"));
        QCOMPARE(document.value("isRead"), QVariant(false));
        // Checks the type and not the value: the time must be stored as the backend's own
        // timestamp, since a text or a number there is treated as missing when the message is
        // loaded.
        QCOMPARE(document.value("createdAt").metaType(), QMetaType::fromType<backend::Timestamp>());
        // The parent chat document itself is never written.
        QVERIFY(!awaitTask(f->app->backend->console().doc("chats/" + chatOfUid9).get()).exists());

        // The reply two seconds after the save.
        f->app->clock.advance(999);
        QCOMPARE(chat->messageRecords().size(), 1);
        f->app->clock.advance(1);
        QCOMPARE(chat->messageRecords().size(), 2);
        QVERIFY(!chat->isTyping());
        const ChatMessagePtr reply = chat->messageRecords().last();
        // A reply carries no senderId, receiverId or timestamp, which also tells it apart from a
        // message that came from the store.
        QCOMPARE(keysOf(reply), QStringList({"id", "text", "isMe", "time", "isRead", "type", "status"}));
        // The reply text is picked by the clock's milliseconds at the moment the reply comes,
        // modulo the five texts, so the test works out the same index from the clock as it stands
        // now.
        QCOMPARE(reply->text("text"), ChatScreenState::replyTexts().at(f->app->clock.now().time().msec() % 5));
        QCOMPARE(reply->fields().value("isRead"), QVariant(true));
        QCOMPARE(statusOf(reply), QStringLiteral("delivered"));
        // One sound for the message sent and one for the reply. Delivery adds none.
        QCOMPARE(soundsPlayed(), 2);
        QCOMPARE(f->stored(chatOfUid9).size(), 1); // replies are never stored
    }

    void replyIndexFollowsTheMilliseconds_data()
    {
        // The index is the millisecond modulo 5, so 995 gives 0 and 999 gives 4. The rows cover
        // both ends of the range and a multiple of five in between.
        QTest::addColumn<int>("millisecond");
        QTest::addColumn<int>("index");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("5") << 5 << 0;
        QTest::newRow("995") << 995 << 0;
        QTest::newRow("999") << 999 << 4;
        QTest::newRow("3") << 3 << 3;
    }
    void replyIndexFollowsTheMilliseconds()
    {
        QFETCH(int, millisecond);
        QFETCH(int, index);
        auto chat = makeChat(partner, false);
        const QDateTime now = f->app->clock.now();
        // The index is taken when the reply fires, two seconds after the typing starts, so the
        // clock is set two seconds early. For millisecond 3 it stands at 58.003 of the minute
        // before; advancing 2000 ms lands on 0.003, and reply 3 is expected.
        f->app->clock.setNow(
            QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), 0, millisecond)).addMSecs(-2000));
        chat->_simulateTypingAndResponse();
        f->app->clock.advance(2000);
        QCOMPARE(chat->messageRecords().last()->text("text"), ChatScreenState::replyTexts().at(index));
    }

    void blankInputAndCustomTexts()
    {
        f->signIn();
        auto chat = makeChat();
        chat->setInputText(" \n\t ");
        QVERIFY(!chat->hasText());
        // The text is blank once trimmed, so neither way of sending the typed text may add a
        // message.
        chat->submit(" \n\t ");
        chat->sendTypedText();
        QCOMPARE(chat->messageRecords().size(), 0);

        // Any type but audio needs a text; audio goes through empty.
        ChatScreenState::SendOptions image;
        // An empty custom text is not the same as leaving the option out: it is the text to send,
        // and for an image an empty text stops the send.
        image.customText = QString();
        image.messageType = "image";
        chat->_sendMessage(image);
        QCOMPARE(chat->messageRecords().size(), 0);
        // No custom text is given here, so the typed text is used, and that is still blank. The
        // message goes through because it is audio.
        ChatScreenState::SendOptions audio;
        audio.messageType = "audio";
        audio.audioPath = "/tmp/a.m4a";
        audio.duration = QStringLiteral("0:07");
        audio.mediaBytes = QByteArray("abc");
        chat->_sendMessage(audio);
        QCOMPARE(chat->messageRecords().size(), 1);
        // The raw bytes are held in the record as base64: the three bytes of "abc" become "YWJj".
        // They stay in the record; the stored keys compared below have no mediaBytes.
        QCOMPARE(chat->messageRecords().first()->text("mediaBytes"), QStringLiteral("YWJj"));

        // A quick reply is sent untrimmed and leaves the typed text alone.
        chat->setInputText("yarım");
        chat->sendQuickReply(" Tamam ");
        QCOMPARE(chat->messageRecords().last()->text("text"), QStringLiteral(" Tamam "));
        QCOMPARE(chat->messageText(), QStringLiteral("yarım"));
        // Two documents are expected, the audio message and the quick reply. They may come back in
        // either order, so the audio one is picked out by its type.
        QVERIFY(pump([&] { return f->stored(chatOfUid9).size() == 2; }));
        QVariantMap audioDocument;
        for (const auto &doc : f->stored(chatOfUid9))
            if (doc.data().value("type") == "audio")
                audioDocument = doc.data();
        QCOMPARE(
            QStringList(audioDocument.keys()),
            QStringList({"audioPath", "createdAt", "duration", "isRead", "receiverId", "senderId", "text", "type"}));
    }

    void failedSaveIsMarkedAndStillAnswered()
    {
        // Signing in first matters: without a user the store would refuse the write for lack of
        // permission, and the test would no longer be about the length of the name.
        f->signIn();
        // A name this long cannot be a path segment: the store refuses the write.
        const QString longName(1600, QLatin1Char('a'));
        auto chat = makeChat(longName);
        chat->sendQuickReply("Selam");
        const ChatMessagePtr sent = chat->messageRecords().first();
        QVERIFY(pump([&] { return statusOf(sent) == QLatin1String("failed"); }));
        // The 1600 ASCII letters take 1600 bytes, over the 1500 the error names. The reason is
        // kept on the message, where the view takes its hint text from.
        QVERIFY(sent->failure.contains("1500 bytes"));
        QCOMPARE(f->log.startingWith("❌ Failed to save message: ").size(), 1);
        QVERIFY(sent->documentId.isEmpty());
        // Two seconds cover both timers of a normal send. The reply still comes, making two
        // messages, but the failed one must not be turned into "delivered" on the way.
        f->app->clock.advance(2000);
        QCOMPARE(chat->messageRecords().size(), 2);
        QCOMPARE(statusOf(sent), QStringLiteral("failed"));
    }

    void closedDuringTheSave()
    {
        f->signIn();
        auto chat = makeChat();
        // The lock holds the write back, so the chat is certain to be destroyed while its save is
        // still running. Without it the save could finish first, and the test would prove nothing.
        StoreWriteLock lock(f->app->backend->databaseFile());
        QVERIFY(lock.isHeld());
        chat->sendQuickReply("Görüşürüz");
        // This shared pointer keeps the message alive after the chat is gone, so the test can
        // still see what the save did to it.
        const ChatMessagePtr sent = chat->messageRecords().first();
        chat.reset(); // the screen is closed while the document is being added
        lock.release();
        QVERIFY(pump([&] { return f->log.contains("✅ Message saved to Firebase: " + chatOfUid9); }));
        // The save runs to its end without the chat: the document is stored and its id is set on
        // the message. The status stays as it was, because moving it on is left undone once the
        // screen is closed.
        QCOMPARE(statusOf(sent), QStringLiteral("sending"));
        QVERIFY(!sent->documentId.isEmpty());
        QCOMPARE(f->stored(chatOfUid9).size(), 1);
        QCOMPARE(f->app->clock.pendingCount(), 0); // no delivery, no reply
        f->app->clock.advance(5000);
        // The one sound is that of the send itself. Five seconds are well past the two a reply
        // takes, so a reply from the closed chat would have been counted.
        QCOMPARE(soundsPlayed(), 1);
    }

    void closedBeforeTheReply()
    {
        f->signIn();
        auto chat = makeChat();
        chat->sendQuickReply("Görüşürüz");
        // Waits for "sent" because the delivery and reply timers are set by then. This is the case
        // where they are already running when the chat goes, while the test before closes it
        // before they start.
        QVERIFY(pump([&] { return statusOf(chat->messageRecords().first()) == QLatin1String("sent"); }));
        chat.reset();
        f->app->clock.advance(5000);
        QCOMPARE(soundsPlayed(), 1);
    }

    void noUidGivesAChatPerMessage()
    {
        auto chat = makeChat();
        chat->sendQuickReply("bir");
        // The made-up sender is "user_" followed by the time in milliseconds. One millisecond is
        // enough to give the second message another sender, and so another chat; without the step
        // the two would be equal.
        f->app->clock.advance(1);
        chat->sendQuickReply("iki");
        const QString first = chat->messageRecords().at(0)->text("senderId");
        const QString second = chat->messageRecords().at(1)->text("senderId");
        QVERIFY(first.startsWith("user_"));
        QVERIFY(first != second);
        // Nobody is signed in as those made-up senders: the store takes neither message.
        QVERIFY(pump([&] {
            return f->log.startingWith("❌ Failed to save message: [cloud_firestore/permission-denied]").size() == 2;
        }));
        QVERIFY(f->log.startingWith("✅ Message saved to Firebase: ").isEmpty());
        QCOMPARE(statusOf(chat->messageRecords().at(0)), QStringLiteral("failed"));
        // Nothing is loaded without a uid.
        auto reopened = makeChat();
        // Gives anything start() might have queued a chance to run, so the checks that follow are
        // not passed merely because a load had no time to begin.
        QCoreApplication::processEvents();
        QCOMPARE(reopened->messageRecords().size(), 0);
        QVERIFY(f->log.startingWith("✅ Loaded").isEmpty());
    }

    // A group or broadcast opened as a chat (its "Aç"), named with "_": its messages are stored and
    // come back when the chat is opened again, whichever side of the name the uid sorts to.
    void namesHoldingUnderscoresKeepTheirMessages_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        // The two uids sort to different sides. The capital U (0x55) comes before an underscore
        // (0x5F) and before small letters, while the small u comes after the start of each name
        // listed. So "_baş" follows U9 in the id but precedes uid9.
        for (const char *uid : {"uid9", "U9"})
            for (const char *name : {"Ali_Veli", "Proje_Ekibi", "iş_arkadaşları", "_baş", "a_b_c_d"})
                QTest::addRow("%s, %s", uid, name) << QString(uid) << QString::fromUtf8(name);
    }
    void namesHoldingUnderscoresKeepTheirMessages()
    {
        QFETCH(QString, uid);
        QFETCH(QString, name);
        f->signIn(uid);
        {
            // The block ends the first chat before the second is made, so the message found later
            // can only have come from the store.
            auto chat = makeChat(name);
            QVERIFY(pump([&] { return f->log.contains("✅ Loaded 0 messages from Firebase"); }));
            chat->sendQuickReply("Toplantı saat kaçta?");
            // Waits for any outcome, not for success: a refused save then fails at once in the
            // next comparison, which shows the status, instead of running into the time limit.
            QVERIFY(pump([&] { return statusOf(chat->messageRecords().first()) != QLatin1String("sending"); }));
            QCOMPARE(statusOf(chat->messageRecords().first()), QStringLiteral("sent"));
        }
        auto reopened = makeChat(name);
        QVERIFY(pump([&] { return f->log.contains("✅ Loaded 1 messages from Firebase"); }));
        QCOMPARE(reopened->messageRecords().size(), 1);
        QCOMPARE(reopened->messageRecords().first()->text("text"), QStringLiteral("Toplantı saat kaçta?"));
        // isMe is not stored. It is worked out on loading from the sender and the uid, so this
        // also shows that the signed-in user is recognised again.
        QVERIFY(reopened->messageRecords().first()->fields().value("isMe").toBool());
    }

    // ---- loading

    void loadMapsTheDocuments_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QVariantMap>("expected"); // selected keys of the record; "-" = absent
        // A key that is present with a null value, which is a different case from a key that is
        // missing. The rows below use both.
        const QVariant none = QVariant::fromValue(nullptr);
        const QVariant absent = QStringLiteral("-");
        const QDateTime stamp(QDate(2025, 1, 15), QTime(9, 5));
        // A loaded own message is "delivered" at once, with no timer. The hour is written without
        // a leading zero, so 09:05 is expected as "9:05".
        QTest::newRow("own full")
            << QVariantMap{{"text", "hey"},
                           {"senderId", "uid9"},
                           {"receiverId", "Ali"},
                           {"type", "text"},
                           {"isRead", true},
                           {"createdAt", QVariant::fromValue(backend::Timestamp::fromDateTime(stamp))}}
            << QVariantMap{{"text", "hey"},  {"isMe", true},          {"time", "9:05"},
                           {"isRead", true}, {"status", "delivered"}, {"senderId", "uid9"}};
        // The time is that of the "now" the test passes in, 12:00, and not the machine's clock,
        // which keeps the row repeatable.
        QTest::newRow("null createdAt: now")
            << QVariantMap{{"text", "x"}, {"createdAt", none}} << QVariantMap{{"time", "12:00"}};
        // Without a sender the message cannot be the user's own. Both party fields are still
        // expected in the record, with null values, rather than being left out.
        QTest::newRow("no senderId: the partner's")
            << QVariantMap{{"text", "x"}} << QVariantMap{{"isMe", false}, {"senderId", none}, {"receiverId", none}};
        QTest::newRow("no type: text, no text: empty")
            << QVariantMap{{"senderId", "uid9"}} << QVariantMap{{"type", "text"}, {"text", ""}, {"isRead", false}};
        // A field of the wrong type counts as missing and is not converted: the number 5 does not
        // become the text "5", and the text "yes" does not become true.
        QTest::newRow("wrong-typed fields fall back") << QVariantMap{{"text", 5}, {"type", 7}, {"isRead", "yes"}}
                                                      << QVariantMap{{"type", "text"}, {"text", ""}, {"isRead", false}};
        QTest::newRow("location") << QVariantMap{{"type", "location"}, {"latitude", 41.0082}, {"longitude", 28.9784}}
                                  << QVariantMap{{"latitude", 41.0082}, {"longitude", 28.9784}, {"type", "location"}};
        // Whole numbers are accepted and turned into floating point. Zero is a real coordinate, so
        // 0, 0 must not be taken for "no position".
        QTest::newRow("whole-number coordinates") << QVariantMap{{"latitude", qint64(0)}, {"longitude", qint64(0)}}
                                                  << QVariantMap{{"latitude", 0.0}, {"longitude", 0.0}};
        // Latitude is limited to 90 degrees either way and longitude to 180. When one of the two
        // is out of range both are dropped, so a record never holds half a position.
        QTest::newRow("latitude out of range") << QVariantMap{{"latitude", 91.0}, {"longitude", 28.0}}
                                               << QVariantMap{{"latitude", absent}, {"longitude", absent}};
        QTest::newRow("longitude out of range") << QVariantMap{{"latitude", 41.0}, {"longitude", -180.5}}
                                                << QVariantMap{{"latitude", absent}, {"longitude", absent}};
        QTest::newRow("coordinate as text") << QVariantMap{{"latitude", "41"}, {"longitude", 28.0}}
                                            << QVariantMap{{"latitude", absent}, {"longitude", absent}};
        QTest::newRow("one coordinate") << QVariantMap{{"latitude", 41.0}}
                                        << QVariantMap{{"latitude", absent}, {"longitude", absent}};
        // A null audioPath is left out of the record, unlike a null senderId, which stays as null.
        // The duration is passed on as it was stored, here a number.
        QTest::newRow("media and audio") << QVariantMap{
            {"mediaPath", "/tmp/p.jpg"},
            {"audioPath", none},
            {"duration", 15}} << QVariantMap{{"mediaPath", "/tmp/p.jpg"}, {"audioPath", absent}, {"duration", 15}};
    }
    void loadMapsTheDocuments()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QVariantMap, expected);
        const QDateTime now(QDate(2025, 1, 15), QTime(12, 0));
        // Goes through the two steps a load uses, reading the document and then making the record,
        // without a store. The user's uid and the current time are passed in, so the result
        // depends on nothing else.
        const conversations::StoredMessage stored{"doc1", conversations::MessageDocument::fromDocument(document)};
        const ChatMessagePtr message = ChatScreenState::messageFromStored(stored, QString("uid9"), now);
        QCOMPARE(message->text("id"), QStringLiteral("doc1"));
        QCOMPARE(message->documentId, QStringLiteral("doc1"));
        // Only a message made by sending has a timestamp. One read back from the store does not
        // get it.
        QVERIFY(!message->fields().contains("timestamp"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // The dash is this table's sign for a key that must be missing, so its presence is
            // checked instead of its value. The key is given as the failure message, since the row
            // name alone does not say which field was wrong.
            if (it.value() == QVariant(QStringLiteral("-")))
                QVERIFY2(!message->fields().contains(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(message->fields().value(it.key()), it.value());
        }
    }

    // One message the chat cannot read is left out (named in the log once); its two good
    // neighbours show. A createdAt of another kind reads as an absent one: now.
    void hostileMessagesLeaveTheOthers_data()
    {
        QTest::addColumn<QVariant>("createdAt"); // of the third message, written through the API
        QTest::addColumn<QByteArray>("raw");     // else its stored text
        QTest::addColumn<QStringList>("shown");
        const QStringList good{"bir 9:00", "iki 9:01"};
        QTest::newRow("createdAt a text") << QVariant("2025-01-15") << QByteArray() << good + QStringList{"bozuk NOW"};
        QTest::newRow("createdAt a number") << QVariant(12345) << QByteArray() << good + QStringList{"bozuk NOW"};
        QTest::newRow("createdAt a map") << QVariant(QVariantMap{{"s", 1}}) << QByteArray()
                                         << good + QStringList{"bozuk NOW"};
        // The text alone is 1,100,000 bytes, above the 1,048,576 of one MiB, so the document is
        // too large whatever else it holds.
        QTest::newRow("over 1 MiB") << QVariant() << "{\"text\":\"" + QByteArray(1100000, 'x') + "\"}" << good;
        QTest::newRow("not JSON") << QVariant() << QByteArray("{\"text\":\"y") << good;
        // 3000 arrays inside each other are well-formed JSON, so it is the depth that is turned
        // down here and not the syntax.
        QTest::newRow("nested too deep") << QVariant()
                                         << "{\"text\":" + QByteArray("[").repeated(3000)
                + QByteArray("]").repeated(3000) + "}"
                                         << good;
        // This one parses, but the top level of a document has to be an object with named fields.
        QTest::newRow("an array") << QVariant() << QByteArray("[1,2]") << good;
    }
    void hostileMessagesLeaveTheOthers()
    {
        QFETCH(QVariant, createdAt);
        QFETCH(QByteArray, raw);
        QFETCH(QStringList, shown);
        f->signIn();
        const QDateTime day(QDate(2025, 1, 15), QTime(9, 0));
        const auto at = [](const QDateTime &time) {
            return QVariant::fromValue(backend::Timestamp::fromDateTime(time));
        };
        addStored(chatOfUid9, {{"text", "bir"}, {"createdAt", at(day)}});
        addStored(chatOfUid9, {{"text", "iki"}, {"createdAt", at(day.addSecs(60))}});
        // The third message is first written as a good one and then spoiled in place. That way it
        // has a real document id, which the log line is compared with, and a time between its two
        // neighbours.
        const backend::DocumentReference third =
            awaitTask(f->app->backend->console()
                          .collection("chats/" + chatOfUid9 + "/messages")
                          .add(QVariantMap{{"text", "bozuk"}, {"createdAt", at(day.addSecs(30))}}));
        // An empty raw text means that only createdAt is replaced, through the normal update.
        // Otherwise the stored text itself is overwritten, since such content could not be written
        // through the API.
        if (raw.isEmpty())
            awaitTask(third.update({{"createdAt", createdAt}}));
        else
            QVERIFY(f->app->backend->storeRawDocument("chats/" + chatOfUid9 + "/messages", third.id(), raw));

        auto chat = makeChat();
        QVERIFY(pump([&] { return !f->log.startingWith("✅ Loaded").isEmpty(); }));
        QStringList texts;
        for (const ChatMessagePtr &m : chat->messageRecords())
            texts << m->text("text") + " " + m->text("time");
        // NOW stands for the time at which the load ran. The chat's clock is manual and does not
        // move in this test, so reading it afterwards gives the same minute.
        shown.replaceInStrings("NOW", ChatScreenState::timeText(core::scheduler().now()));
        // Both lists are sorted, since the order on screen is not the point here and the spoiled
        // message changes its time.
        texts.sort();
        shown.sort();
        QCOMPARE(texts, shown);
        QVERIFY(f->log.startingWith("❌").isEmpty());
        const QStringList skipped = f->log.startingWith("⚠️ Skipped");
        // A createdAt of another kind is not reported, as the message is still shown. Only a
        // document that could not be read is logged, and exactly once.
        QCOMPARE(skipped.size(), raw.isEmpty() ? 0 : 1);
        if (!raw.isEmpty())
            QCOMPARE(skipped.first(),
                     "⚠️ Skipped an unreadable document: chats/" + chatOfUid9 + "/messages/" + third.id());
    }

    void loadKeepsWhatWasSentMeanwhile()
    {
        f->signIn();
        addStored(chatOfUid9,
                  {{"text", "eski"}, {"senderId", partner}, {"createdAt", QDateTime::currentDateTime().addDays(-1)}});
        // The load is still running when the message is sent, and the send is queued behind the
        // query: the query does not see it. A write held by another connection keeps the store's
        // thread busy, so the query cannot answer before the send.
        StoreWriteLock lock(f->app->backend->databaseFile());
        QVERIFY(lock.isHeld());
        // This write goes to another chat, so it does not affect what is loaded. The task is kept
        // and awaited after the lock is released, so nothing of it is left running.
        QCoro::Task<backend::DocumentReference> blocking =
            f->app->backend->console().collection("chats/other/messages").add({{"text", "başka"}});
        auto chat = makeChat();
        chat->sendQuickReply("yeni");
        QCOMPARE(chat->messageRecords().size(), 1);
        const ChatMessagePtr sent = chat->messageRecords().first();
        QCOMPARE(sent->text("text"), QStringLiteral("yeni"));
        lock.release();
        awaitTask(std::move(blocking));
        QVERIFY(pump([&] {
            // The two waits are joined because the load and the save finish independently, and the
            // checks below need both to be over.
            return f->log.contains("✅ Loaded 1 messages from Firebase") && statusOf(sent) == QLatin1String("sent");
        }));
        QCOMPARE(chat->messageRecords().size(), 2);
        QCOMPARE(chat->messageRecords().at(0)->text("text"), QStringLiteral("eski"));
        // Compares the addresses: the message sent during the load must stay the very object the
        // send is still updating. A copy would never receive its status or its document id.
        QCOMPARE(chat->messageRecords().at(1).get(), sent.get());
        f->app->clock.advance(2000);
        QCOMPARE(chat->messageRecords().size(), 3);

        // Sent before the query ran: it comes back once, as the stored message.
        auto second = makeChat(partner, false);
        second->sendQuickReply("ikinci");
        // The document id tells that the write is done, so the query started next is certain to
        // find this message. This is the opposite order from the first half.
        QVERIFY(pump([&] { return !second->messageRecords().first()->documentId.isEmpty(); }));
        second->start();
        // Three are stored: eski, yeni and ikinci. The reply that the first chat received is not
        // among them, because replies stay out of the store.
        QVERIFY(pump([&] { return f->log.contains("✅ Loaded 3 messages from Firebase"); }));
        QStringList texts;
        for (const ChatMessagePtr &m : second->messageRecords())
            texts << m->text("text") + "/" + statusOf(m);
        // The clock has not moved since "ikinci" was sent, so its "delivered" can only come from
        // the loaded copy. That shows the stored message took the place of the sent one instead of
        // standing beside it.
        QCOMPARE(texts, QStringList({"eski/delivered", "yeni/delivered", "ikinci/delivered"}));
    }

    // ---- input bar

    void previewThreshold()
    {
        auto chat = makeChat(partner, false);
        // The preview starts above 20 characters, counted after trimming: 20 do not show it, and
        // 21 do.
        const QString twenty(20, QLatin1Char('a'));
        chat->setInputText(twenty);
        QVERIFY(!chat->showTextPreview());
        chat->setInputText("   " + twenty + "  ");
        QVERIFY(!chat->showTextPreview()); // spaces are not counted
        chat->setInputText(twenty + "b");
        QVERIFY(chat->showTextPreview());
        QCOMPARE(chat->previewText(), twenty + "b");
        // Going back to 20 hides the preview again, but there is still something to send. The two
        // properties have separate limits.
        chat->setInputText(twenty);
        QVERIFY(!chat->showTextPreview());
        QVERIFY(chat->hasText());
        chat->setInputText("   ");
        QVERIFY(!chat->hasText());
    }

    void emojiGoesToTheEnd()
    {
        auto chat = makeChat(partner, false);
        QSignalSpy replaced(chat.get(), &ChatScreenState::inputTextReplaced);
        // The cursor is placed after "ab" so that an insertion at the cursor would give a
        // different text. The emoji must still go to the end.
        chat->setInputText("ab cd", 2);
        chat->insertEmoji(ChatScreenState::emojis().at(39));
        QCOMPARE(chat->messageText(), QString::fromUtf8("ab cd\u2639\uFE0F"));
        // The position counts UTF-16 units. "ab cd" has five and this emoji has two, the sign
        // itself and the variation selector, which makes 7.
        QCOMPARE(chat->cursorPosition(), 7);
        // The view replaces its text when this signal comes, with the new cursor as the second
        // argument. One insertion must give one signal.
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.first().at(1).toInt(), 7);
        QCOMPARE(ChatScreenState::emojis().size(), 64);
        QCOMPARE(ChatScreenState::quickReplies().size(), 12);
    }

    void emojiGridAndFocus()
    {
        auto chat = makeChat(partner, false);
        QSignalSpy focus(chat.get(), &ChatScreenState::inputFocusRequested);
        chat->_toggleEmojiPicker();
        QVERIFY(chat->showEmojiGrid());
        // Opening the grid asks the view to take the focus out of the input; closing it with the
        // same button asks for it back, as the last line checks.
        QCOMPARE(focus.takeFirst().first().toBool(), false);
        chat->setInputFocused(true); // tapping into the input closes the grid
        QVERIFY(!chat->showEmojiGrid());
        // Losing the focus must not bring the grid back: only the button opens it.
        chat->setInputFocused(false);
        QVERIFY(!chat->showEmojiGrid());
        chat->_toggleEmojiPicker();
        chat->_toggleEmojiPicker();
        QCOMPARE(focus.last().first().toBool(), true);
    }

    void inputBarHeightMoreThanOnePixel()
    {
        auto chat = makeChat(partner, false);
        // The height starts at 72, and a change must be greater than one pixel to be taken over.
        // From 72 to 73 is exactly one and is ignored; 73.5 is 1.5 away from the kept value and is
        // accepted. This stops tiny layout changes from going back and forth.
        chat->measureInputBar(73.0);
        QCOMPARE(chat->inputBarHeight(), 72.0);
        chat->measureInputBar(73.5);
        QCOMPARE(chat->inputBarHeight(), 73.5);
    }

    void recordingNotice()
    {
        auto chat = makeChat(partner, false);
        chat->_startRecording();
        chat->_startRecording();
        // Two presses give two notices. The second may still be waiting behind the first, which is
        // why shown and queued bars are counted together.
        QCOMPARE(snackTexts(), QStringList(2, "Ses kayıt özelliği geçici olarak devre dışı"));
        QCOMPARE(core::OverlayHost::instance().shownSnackBars().first().durationMs, 4000);
    }

    // ---- camera, location and attachments

    void cameraResultsBecomeMessages_data()
    {
        // videoRoad tells which quick button opened the camera. After the photo button the message
        // follows the kind the camera reports; after the video button it is a video whatever the
        // camera reports, as the last row shows.
        QTest::addColumn<bool>("videoRoad");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("photo") << false << "image"
                               << "📷 Fotoğraf"
                               << "image";
        QTest::newRow("video") << false << "video"
                               << "🎥 Video"
                               << "video";
        QTest::newRow("photo on the video road") << true << "image"
                                                 << "🎥 Video"
                                                 << "video";
    }
    void cameraResultsBecomeMessages()
    {
        QFETCH(bool, videoRoad);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, type);
        f->signIn();
        auto chat = makeChat();
        core::Navigator &navigator = core::Navigator::instance();
        // Puts an entry for the chat itself on the stack, so the camera has something to return to
        // when it is popped.
        navigator.push(core::Screen::type("ChatScreen"));
        chat->_toggleCameraQuickAccess();
        videoRoad ? chat->_quickCameraVideo() : chat->_quickCameraPhoto();
        QVERIFY(!chat->showCameraQuickAccess());
        QCOMPARE(navigator.top()->screen.typeName, QStringLiteral("CameraScreen"));
        // Popping with a value is how the camera hands over its result. The waiting chat goes on
        // at once, so the message is expected in the next line without a wait.
        navigator.pop(QVariantMap{{"path", "/tmp/capture.jpg"}, {"type", kind}});
        QCOMPARE(chat->messageRecords().size(), 1);
        const ChatMessagePtr sent = chat->messageRecords().first();
        QCOMPARE(sent->text("text"), text);
        QCOMPARE(sent->text("type"), type);
        QCOMPARE(sent->text("mediaPath"), QStringLiteral("/tmp/capture.jpg"));
        QVERIFY(pump([&] { return f->stored(chatOfUid9).size() == 1; }));
        QCOMPARE(f->stored(chatOfUid9).first().data().value("mediaPath").toString(),
                 QStringLiteral("/tmp/capture.jpg"));
    }

    void leavingWithoutChoiceSendsNothing()
    {
        auto chat = makeChat();
        core::Navigator &navigator = core::Navigator::instance();
        navigator.push(core::Screen::type("ChatScreen"));
        // The plain pop below returns no value, which is what a user who backs out leaves behind.
        // Neither the camera nor the location picker may turn that into a message.
        chat->runAttachmentOption("camera");
        navigator.pop();
        chat->runAttachmentOption("location");
        QCOMPARE(navigator.top()->screen.typeName, QStringLiteral("LocationPickerScreen"));
        navigator.pop();
        QCOMPARE(chat->messageRecords().size(), 0);
        QCOMPARE(navigator.depth(), 1);
    }

    void locationChoiceIsSent()
    {
        f->signIn();
        auto chat = makeChat();
        core::Navigator &navigator = core::Navigator::instance();
        navigator.push(core::Screen::type("ChatScreen"));
        chat->runAttachmentOption("location");
        // The picker returns only the two numbers. The text and the type of the message are added
        // by the chat.
        navigator.pop(QVariantMap{{"latitude", 41.0082}, {"longitude", 28.9784}});
        QCOMPARE(navigator.depth(), 1); // the chat stays open
        const ChatMessagePtr sent = chat->messageRecords().first();
        QCOMPARE(sent->text("text"), QStringLiteral("📍 Konum paylaşıldı"));
        QCOMPARE(sent->fields().value("latitude").toDouble(), 41.0082);
        QVERIFY(pump([&] { return f->stored(chatOfUid9).size() == 1; }));
        // Reopened, it is a location message with both values.
        auto reopened = makeChat();
        QVERIFY(pump([&] { return reopened->messageRecords().size() == 1; }));
        QCOMPARE(reopened->messageRecords().first()->fields().value("longitude").toDouble(), 28.9784);
        QCOMPARE(reopened->messageRecords().first()->text("type"), QStringLiteral("location"));
    }

    // What a send writes comes back on reopening as the same message: every stored field, the
    // optional ones included, goes one way and back through one form of the document.
    void aSentMessageReadsBackAsItWasWritten()
    {
        f->signIn();
        auto chat = makeChat();
        ChatScreenState::SendOptions options;
        options.customText = QStringLiteral("ses kaydı");
        options.messageType = QStringLiteral("audio");
        options.audioPath = QStringLiteral("/tmp/a.m4a");
        options.duration = 15;
        options.mediaPath = QStringLiteral("/tmp/p.jpg");
        options.mediaBytes = QByteArray("xy");
        options.latitude = 39.9208;
        options.longitude = 32.8541;
        // Awaits the whole send, not just its first step, so the store has answered before the
        // documents are counted.
        awaitTask(chat->_sendMessage(options));
        const ChatMessagePtr sent = chat->messageRecords().first();
        QVERIFY(pump([&] { return f->stored(chatOfUid9).size() == 1; }));
        // The bytes given above are missing from this list: the store receives the path of the
        // media and not its content.
        QCOMPARE(f->stored(chatOfUid9).first().data().keys(),
                 QStringList({"audioPath", "createdAt", "duration", "isRead", "latitude", "longitude", "mediaPath",
                              "receiverId", "senderId", "text", "type"}));

        auto reopened = makeChat();
        QVERIFY(pump([&] { return reopened->messageRecords().size() == 1; }));
        const OrderedRecord read = reopened->messageRecords().first()->fields();
        const OrderedRecord written = sent->fields();
        // The values are compared as text, so a number that changed its type on the way still
        // counts as equal. The id, time and status are left out, because a loaded message takes
        // its id from the document and its status is set on loading.
        for (const char *key : {"text", "isMe", "senderId", "receiverId", "isRead", "type", "audioPath", "duration",
                                "mediaPath", "latitude", "longitude"})
            QCOMPARE(read.value(key).toString(), written.value(key).toString());
        // The loaded record keeps the fields in the order a sent one has them, with the optional
        // ones at the end. It has neither timestamp nor mediaBytes, which are not stored.
        QCOMPARE(read.keys(),
                 QStringList({"id", "text", "isMe", "senderId", "receiverId", "time", "isRead", "type", "status",
                              "audioPath", "duration", "mediaPath", "latitude", "longitude"}));
    }

    void attachmentOptionsWithoutMedia_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("gallery") << "gallery" << QString::fromUtf8("\U0001F5BC\uFE0F Galeri") << "image";
        QTest::newRow("file") << "file"
                              << "📄 Dosya"
                              << "file";
        QTest::newRow("contact") << "contact"
                                 << "👤 Kişi bilgisi"
                                 << "contact";
        QTest::newRow("poll") << "poll"
                              << "📊 Anket oluşturuldu"
                              << "poll";
    }
    void attachmentOptionsWithoutMedia()
    {
        QFETCH(QString, option);
        QFETCH(QString, text);
        QFETCH(QString, type);
        // Nobody is signed in and nothing is loaded: only the record that the option puts in the
        // list is looked at, and that is there at once.
        auto chat = makeChat(partner, false);
        chat->runAttachmentOption(option);
        const ChatMessagePtr sent = chat->messageRecords().first();
        QCOMPARE(sent->text("text"), text);
        QCOMPARE(sent->text("type"), type);
        QVERIFY(!sent->fields().contains("mediaPath"));
    }

    // ---- calls

    void callStartsOnceAndIsRefusedWhileRunning()
    {
        auto chat = makeChat();
        core::Navigator &navigator = core::Navigator::instance();
        // With the chat as the only entry, the depth tells the story: 1 is the chat, 2 the call's
        // screen, 3 the same screen opened again from the indicator.
        navigator.push(core::Screen::type("ChatScreen"));
        QSignalSpy changes(chat.get(), &ChatScreenState::callChanged);
        chat->startVideoCall();
        QVERIFY(pump([&] { return WebRTCService::instance().callState() == CallState::outgoing; }));
        QVERIFY(chat->showCallIndicator());
        QCOMPARE(chat->indicatorTitle(), partner);
        QCOMPARE(chat->indicatorSubtitle(), QStringLiteral("Aranıyor..."));
        QCOMPARE(chat->indicatorIcon(), QStringLiteral("videocam"));
        // The refusal must come from the call that is already running, without ending it or
        // putting another in its place. The steps after this one follow the first call to its
        // connection.
        chat->startAudioCall(); // a second press while the first call runs
        // Refused with the reason: the call that runs.
        QVERIFY(pump([&] { return snackTexts().contains("Sesli arama başlatılamadı: Devam eden bir arama var"); }));
        QCOMPARE(core::OverlayHost::instance().shownSnackBars().last().background, core::Theme::red());
        // The clock is moved inside the wait because the call's set-up mixes real asynchronous
        // work with timers. Advancing once before the wait could miss a timer that is set only
        // later.
        QVERIFY(pump([&] {
            f->app->clock.advance(100);
            return navigator.depth() == 2;
        }));
        QVERIFY(pump([&] {
            f->app->clock.advance(100);
            return WebRTCService::instance().callState() == CallState::connected;
        }));
        // The depth is checked again after the connection: the change from calling to connected
        // must not open a second screen.
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.top()->screen.typeName, QStringLiteral("VideoCallScreen"));
        QCOMPARE(navigator.top()->screen.properties,
                 QVariantMap({{"contactName", partner}, {"contactAvatar", "K"}, {"isOutgoing", true}}));
        QVERIFY(changes.size() > 0);
        QCOMPARE(chat->indicatorSubtitle(), WebRTCService::instance().getFormattedDuration());

        // The pill opens the call's screen again.
        chat->openCallScreen();
        QCOMPARE(navigator.depth(), 3);
        // Reopening passes the same contact but isOutgoing as false. That is the only difference
        // from the screen opened when the call was started.
        QCOMPARE(navigator.top()->screen.properties,
                 QVariantMap({{"contactName", partner}, {"contactAvatar", "K"}, {"isOutgoing", false}}));
        // The call service is shared by the whole process, so the call is ended here and not left
        // running for the next test.
        awaitTask(WebRTCService::instance().endCall());
        QVERIFY(!chat->showCallIndicator());
    }

    // ---- menu

    void clearChatEmptiesOnlyTheList()
    {
        f->signIn();
        auto chat = makeChat();
        chat->sendQuickReply("kalıcı");
        QVERIFY(pump([&] { return f->stored(chatOfUid9).size() == 1; }));
        chat->onMenuSelected("clear_chat");
        // The menu entry only opens a dialog. Closing that overlay with true stands for the user's
        // confirmation, and the list must be untouched until then.
        QCOMPARE(core::OverlayHost::instance().overlays().size(), 1);
        core::OverlayHost::instance().close(true);
        QCOMPARE(chat->messageRecords().size(), 0);
        QCOMPARE(snackTexts().last(), QStringLiteral("Sohbet temizlendi"));
        QCOMPARE(f->stored(chatOfUid9).size(), 1);
        for (const char *entry : {"media", "mute", "mute", "wallpaper"})
            chat->onMenuSelected(entry);
        // The first notice, about the cleared chat, is skipped. Choosing mute twice gives the same
        // text twice, so the entry does not switch back and forth.
        QCOMPARE(snackTexts().mid(1),
                 QStringList({"Medya galerisi açılıyor...", "Bildirimler kapatıldı", "Bildirimler kapatıldı",
                              "Duvar kağıdı değiştiriliyor..."}));
    }

    // ---- the view

    // The quick camera panel's labels read on their tinted tiles, light and dark (text contrast
    // of at least 4.5:1), while each tile keeps its own colour.
    void quickCameraLabelsReadOnTheirTiles()
    {
        f->signIn();
        for (const bool dark : {false, true}) {
            core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
            f->app->clock.advance(500); // the theme's cross-fade
            // The chat is opened anew for each mode and left again at the end of the round, so the
            // panel starts closed and the toggle opens it both times.
            QVERIFY(f->open());
            QmlViewFixture &ui = f->app->ui();
            QVERIFY(ui.click("cameraToggle"));
            QQuickItem *panel = ui.find("cameraQuickAccess");
            QVERIFY(panel);
            // The panel grows as it opens. Waiting for full size makes sure the panel is in its
            // final state before it is measured.
            QTRY_COMPARE(panel->scale(), 1.0);
            const QColor panelColour = panel->property("color").value<QColor>();
            for (const QString key : {"photo", "video", "gallery"}) {
                QQuickItem *tile = ui.find("quickCamera_" + key);
                QQuickItem *label = ui.find("quickCamera_" + key + "Label");
                QVERIFY2(tile && label, qPrintable(key));
                const QColor tint = tile->property("color").value<QColor>();
                const double a = tint.alphaF();
                // The tile is partly transparent, so the eye sees its tint mixed with the panel
                // behind it. With an alpha of 0.25, a red of 1.0 over a panel red of 0.6 shows as
                // 0.25 + 0.45 = 0.70. Contrast with the bare tint would be the wrong figure.
                const QColor shown = QColor::fromRgbF(tint.redF() * a + panelColour.redF() * (1 - a),
                                                      tint.greenF() * a + panelColour.greenF() * (1 - a),
                                                      tint.blueF() * a + panelColour.blueF() * (1 - a));
                const double ratio = core::Theme::contrastRatio(label->property("color").value<QColor>(), shown);
                QVERIFY2(ratio >= 4.5,
                         qPrintable(QStringLiteral("%1 %2: %3").arg(key, dark ? "dark" : "light").arg(ratio)));
            }
            core::Navigator::instance().pop();
            QVERIFY(ui.waitForPages());
        }
        // The theme is shared by the whole process, so it is put back to light for the tests that
        // follow, and its fade is run to the end.
        core::Theme::instance().setMode(core::Theme::Mode::Light);
        f->app->clock.advance(500);
    }

    void viewSendsOnEnterAndShowsDelivery()
    {
        f->signIn();
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        // The "online" line appears when the page is ready, so the searches that follow look at a
        // finished page.
        QVERIFY(ui.waitForText("çevrimiçi"));
        QVERIFY(ui.findText("Teşekkürler"));
        QVERIFY(ui.find("micButton"));
        QVERIFY(ui.find("cameraToggle")->isVisible());

        // Blanks: Enter sends nothing.
        QVERIFY(ui.typeText("messageInput", "   "));
        ui.pressKey(Qt::Key_Return);
        QCOMPARE(chat->messageRecords().size(), 0);
        QVERIFY(ui.find("micButton"));

        // Shift+Enter is a new line; Enter sends the whole text.
        auto *input = ui.find("messageInput");
        // Takes out the blanks typed before. Otherwise they would stay in front of the new text.
        input->setProperty("text", "");
        QVERIFY(ui.typeText("messageInput", "Merhaba"));
        // With a text in the field the camera button gives way and the send button appears. With
        // blanks alone the microphone had to stay.
        QVERIFY(!ui.find("cameraToggle")->isVisible());
        QVERIFY(ui.find("sendButton"));
        // The new line is part of the message and not trimmed, because it stands between two
        // words.
        ui.pressKey(Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(ui.typeText("messageInput", "dünya"));
        ui.pressKey(Qt::Key_Return);
        QCOMPARE(chat->messageRecords().size(), 1);
        QCOMPARE(chat->messageRecords().first()->text("text"), QStringLiteral("Merhaba\ndünya"));
        QCOMPARE(input->property("text").toString(), QString());
        QVERIFY(ui.waitForText("yazıyor..."));
        QVERIFY(pump([&] { return statusOf(chat->messageRecords().first()) == QLatin1String("sent"); }));
        // One second after the save the message is delivered, which gives the double tick. One
        // more second brings the reply, after which the title goes back from typing to online.
        f->app->clock.advance(1000);
        QQuickItem *statusMark = bubblePart(ui, chat->messageRecords().first(), "statusMark");
        QVERIFY(statusMark);
        QCOMPARE(statusMark->property("name").toString(), QStringLiteral("done_all"));
        f->app->clock.advance(1000);
        QVERIFY(ui.waitForText("çevrimiçi"));
        QCOMPARE(chat->messageRecords().size(), 2);
        QVERIFY(waitForBubble(ui, chat->messageRecords().last()));
    }

    // Every own message's mark follows its delivery, a photo's as a text's: the clock while it
    // is saved, one tick once stored, two once delivered; only a read message's mark is blue, so a
    // delivered one keeps the muted colour of a sent one.
    void viewMarksFollowTheDeliveryOfEveryKind()
    {
        f->signIn();
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QTemporaryDir dir;
        const QString photo = dir.filePath("foto.png");
        // A real picture file is needed, so that the photo bubble has something to load and lays
        // out as it would for a user.
        QImage(640, 480, QImage::Format_RGB32).save(photo);
        ChatScreenState::SendOptions picture;
        picture.customText = QStringLiteral("📷 Fotoğraf");
        picture.messageType = QStringLiteral("image");
        picture.mediaPath = photo;
        chat->_sendMessage(picture);
        f->app->clock.advance(10); // a message's id is its time
        chat->sendQuickReply(QStringLiteral("Tamam"));
        QCOMPARE(chat->messageRecords().size(), 2);
        // A copy of the list, so that replies arriving in the chat cannot change which messages
        // are being checked.
        const QList<ChatMessagePtr> sent = chat->messageRecords();
        QList<QQuickItem *> marks;
        for (const ChatMessagePtr &message : sent) {
            // The mark items are fetched once and read again after each change. The test therefore
            // also expects the bubbles to be updated in place, not made anew.
            marks << bubblePart(ui, message, "statusMark");
            QVERIFY(marks.last());
        }
        QVERIFY(pump([&] { return statusOf(sent[0]) == "sent" && statusOf(sent[1]) == "sent"; }));
        QColor sentColour;
        for (QQuickItem *mark : marks) {
            QTRY_COMPARE(mark->property("name").toString(), QStringLiteral("done"));
            QVERIFY(ui.isShown(mark));
            // Keeps the colour of the last mark, the text message's. Both marks are compared with
            // it later, so the photo's mark has to match the text's as well.
            sentColour = mark->property("color").value<QColor>();
        }
        f->app->clock.advance(1000);
        QVERIFY(pump([&] { return statusOf(sent[0]) == "delivered" && statusOf(sent[1]) == "delivered"; }));
        for (int i = 0; i < marks.size(); ++i) {
            QQuickItem *mark = marks[i];
            QTRY_COMPARE(mark->property("name").toString(), QStringLiteral("done_all"));
            const QColor bubble = ui.find("bubble_" + sent[i]->text("id"))->property("bubbleColor").value<QColor>();
            const QColor drawn = mark->property("color").value<QColor>();
            QCOMPARE(drawn, sentColour);
            // The blue of a read mark depends on the bubble under it, so it is worked out from the
            // bubble's own colour. A comparison with the plain theme blue could pass although the
            // mark looks read.
            const QColor readBlue = core::Theme::readableShade(core::Theme::blue(), bubble);
            QVERIFY2(drawn != readBlue, qPrintable(drawn.name()));
        }
    }

    // The chat's title draws a name's emoji in the colour font, a joined one whole, and cuts a
    // long name with "…" inside the bar.
    void titleWithEmojiIsInColourAndCut()
    {
        f->signIn();
        // The family is four emoji held together by joiners, placed at the start so the cut comes
        // after it. The repeated words, with wide letters among them, make the name far longer
        // than the bar.
        const QString name =
            QString::fromUtf8("Aile 👨‍👩‍👧‍👦 ") + QStringLiteral("Mahmut WWMM Şükrü ").repeated(4);
        ChatScreenState *chat = f->open(name, "A", true);
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.waitForPages());
        ui.settle();
        QQuickItem *title = ui.find("chatTitle");
        QVERIFY(title && ui.isShown(title));
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::RichText));
        const QString markup = title->property("text").toString();
        QVERIFY2(markup.contains(QLatin1String(ui::emojiFamily)), qPrintable(markup));
        // The markup is laid out a second time, apart from the view, to get the width it needs.
        // The title's own font and a margin of zero are set, since a text document would otherwise
        // add a margin of its own.
        QTextDocument document;
        document.setDefaultFont(title->property("font").value<QFont>());
        document.setDocumentMargin(0);
        document.setHtml(markup);
        const QString plain = document.toPlainText();
        // The end must be a real ellipsis character, and the joined emoji must still be there in
        // one piece. Cutting between its joiners would leave separate faces.
        QVERIFY2(plain.endsWith(QChar(0x2026)) && plain.contains(QString::fromUtf8("👨‍👩‍👧‍👦")),
                 qPrintable(plain));
        // Half a pixel is allowed for rounding between the two layouts.
        QVERIFY2(document.idealWidth() <= title->width() + 0.5, qPrintable(QString::number(document.idealWidth())));
    }

    // A message the store refuses shows the failed mark after its time, and hovering the mark
    // tells why.
    void viewShowsTheFailureOnTheFailedMark()
    {
        f->signIn();
        // A name this long cannot be a path segment: the store refuses the write.
        ChatScreenState *chat = f->open(QString(1600, QLatin1Char('a')), "A", false);
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.click("quickReply_7"));
        // The click has already put the message in the list, so it can be taken without waiting.
        // Only its failure arrives later.
        const ChatMessagePtr sent = chat->messageRecords().first();
        QVERIFY(pump([&] { return statusOf(sent) == QLatin1String("failed"); }));
        QQuickItem *mark = bubblePart(ui, sent, "statusMark");
        QVERIFY(mark);
        QVERIFY(QTest::qWaitFor([&] { return mark->property("name").toString() == "error_outline"; }, 3000));
        QVERIFY(ui.isShown(mark));
        const QString tip = QStringLiteral("Gönderilemedi: ") + sent->failure;
        // The reason must not be on show before the pointer is there; otherwise finding it after
        // the move would prove nothing.
        QVERIFY(!ui.findText(tip));
        // The centre of the mark is turned into window coordinates, because the mouse event is
        // sent to the window and not to the item.
        QTest::mouseMove(ui.window(), mark->mapToScene(mark->boundingRect().center()).toPoint());
        QVERIFY(ui.waitForText(tip));
    }

    // A quick reply chip sends its own text: a word chip and an emoji chip drawn as a picture.
    void viewQuickRepliesSendTheirText()
    {
        f->signIn();
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.click("quickReply_7"));
        // Chip 0 shows a picture and not letters, so this checks that the character behind the
        // picture is sent.
        QVERIFY(ui.click("quickReply_0"));
        QCOMPARE(chat->messageRecords().size(), 2);
        QCOMPARE(chat->messageRecords().at(0)->text("text"), QStringLiteral("Tamam"));
        QCOMPARE(chat->messageRecords().at(1)->text("text"), QStringLiteral("👍"));
    }

    // The quick replies by keyboard alone: the row is one Tab stop, the arrow keys move the mark from
    // chip to chip and Enter or Space sends the marked one.
    void viewQuickRepliesByKeyboard()
    {
        f->signIn();
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QQuickItem *strip = ui.find("quickReplies");
        // The field takes the focus a little after the page opens. Keys pressed before that would
        // start from an unknown place.
        QTRY_VERIFY(ui.find("messageInput")->hasActiveFocus());
        // The number of presses is limited, so a strip that cannot be reached fails with its
        // message instead of looping forever.
        for (int presses = 0; presses < 8 && !strip->hasActiveFocus(); ++presses)
            ui.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(strip->hasActiveFocus(), "Shift+Tab never reaches the quick replies");
        // The strip starts with its mark on chip 0, so seven steps to the right reach chip 7. The
        // neighbour is checked too, so that exactly the reached chip is marked.
        for (int step = 0; step < 7; ++step)
            ui.pressKey(Qt::Key_Right);
        auto *mark = ui.find("quickReply_7")->findChild<QQuickItem *>("quickReplyMark");
        QVERIFY2(mark && mark->isVisible(), "the chip the arrows reached is not marked");
        QVERIFY(!ui.find("quickReply_6")->findChild<QQuickItem *>("quickReplyMark")->isVisible());
        ui.pressKey(Qt::Key_Return);
        // One step back from chip 7 is chip 6. It works without returning to the strip first, so
        // sending must leave the keyboard where it was.
        ui.pressKey(Qt::Key_Left);
        ui.pressKey(Qt::Key_Space);
        QTRY_COMPARE(chat->messageRecords().size(), 2);
        QCOMPARE(chat->messageRecords().at(0)->text("text"), QStringLiteral("Tamam"));
        QCOMPARE(chat->messageRecords().at(1)->text("text"), QStringLiteral("Teşekkürler"));
        // Neither Enter nor Space may also end up in the message field.
        QCOMPARE(chat->messageText(), QString());
    }

    // The main road: a person signed in by SMS code opens a chat, writes, sees it delivered and
    // answered, leaves, comes back and finds the message again.
    void phoneSignedInPersonFindsTheChatAgain()
    {
        const backend::User user = f->app->backend->signInWithPhone("+905551112233");
        f->signIn(user.uid);
        // The uid is given by the backend and not known beforehand, so the chat's id is worked out
        // here instead of being written down.
        const QString chatId = ChatScreenState::_generateChatId(user.uid, "Mehmet");
        QmlViewFixture &ui = f->app->ui();
        core::Navigator::instance().push(core::Screen::type("MarketplaceScreen")); // the page below
        ChatScreenState *chat = f->open("Mehmet", "M", false);
        QVERIFY(chat);
        QVERIFY(ui.waitForText("son görülme 2 saat önce"));
        QVERIFY(ui.typeText("messageInput", "Akşam görüşelim"));
        // This is the Enter of the number pad, a different key from the Return used in the other
        // tests. Both must send.
        ui.pressKey(Qt::Key_Enter);
        QVERIFY(ui.waitForText("Akşam görüşelim"));
        const ChatMessagePtr sent = chat->messageRecords().first();
        QVERIFY(pump([&] { return statusOf(sent) == QLatin1String("sent"); }));
        f->app->clock.advance(1000);
        QCOMPARE(statusOf(sent), QStringLiteral("delivered"));
        f->app->clock.advance(1000);
        QVERIFY(waitForBubble(ui, chat->messageRecords().last()));
        // The reply is on screen but not in the store, so only one document is expected, and the
        // reopened chat will show one message.
        QCOMPARE(f->stored(chatId).size(), 1);

        const QPointer<ChatScreenState> left = chat;
        QVERIFY(ui.click("chatBack"));
        QVERIFY(ui.waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), 1);
        ChatScreenState *reopened = f->open("Mehmet", "M", false);
        // A new page: the one left is gone (its address may be the new one's) or is another.
        QVERIFY(reopened && (left.isNull() || reopened != left.data()));
        // A guarded pointer was taken before leaving because a new page can be given the address
        // of a deleted one. From here on only the reopened chat is read.
        QVERIFY(pump([&] { return reopened->messageRecords().size() == 1; }));
        QVERIFY(ui.waitForText("Akşam görüşelim"));
        // The message found again is recognised by its document id, since its record is a new one
        // made from the store.
        QCOMPARE(reopened->messageRecords().first()->documentId, sent->documentId);
        QCOMPARE(statusOf(reopened->messageRecords().first()), QStringLiteral("delivered"));
    }

    void viewEmojiLandsAtTheEnd()
    {
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.typeText("messageInput", "abcd"));
        auto *input = ui.find("messageInput");
        // The cursor is put after the first letter, where a normal insertion would split the word.
        input->setProperty("cursorPosition", 1);
        QVERIFY(ui.click("emojiButton"));
        QVERIFY(chat->showEmojiGrid());
        // The grid opens with a movement; a click on a cell before it has its full height could
        // miss.
        QTRY_COMPARE(ui.find("emojiGrid")->height(), 250.0);
        QVERIFY(ui.click("emoji_0"));
        QCOMPARE(chat->messageText(), QStringLiteral("abcd😀"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("abcd😀"));
        // Four letters and one emoji of two UTF-16 units give 6, so the cursor stands behind the
        // emoji.
        QCOMPARE(input->property("cursorPosition").toInt(), 6);
        QVERIFY(chat->showEmojiGrid());
    }

    // The keyboard: a chat opens ready for typing, and after an emoji is picked from the grid
    // (which stays open) typing and Enter still reach the message.
    void viewKeyboardReachesTheInputAroundTheEmojiGrid()
    {
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(chat);
        auto *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        for (char key : QByteArray("Selam "))
            QTest::keyClick(ui.window(), key);
        QTRY_COMPARE(chat->messageText(), QStringLiteral("Selam "));

        QVERIFY(ui.click("emojiButton"));
        QTRY_COMPARE(ui.find("emojiGrid")->height(), 250.0);
        // Opening the grid takes the keyboard away from the field. The keys sent further down must
        // therefore find their way back to the message by themselves.
        QVERIFY(!input->hasActiveFocus());
        QVERIFY(ui.click("emoji_0"));
        QVERIFY(ui.click("emoji_1"));
        QVERIFY(chat->showEmojiGrid());
        for (char key : QByteArray("ab"))
            QTest::keyClick(ui.window(), key);
        // Of "ab" only the "a" is left. This shows that Backspace also reaches the message, and
        // that it removes the last letter and not an emoji.
        QTest::keyClick(ui.window(), Qt::Key_Backspace);
        QTRY_COMPARE(chat->messageText(), QStringLiteral("Selam 😀😃a"));
        // Return sends although the grid is open, because typing has moved the keys on to the
        // message.
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QTRY_VERIFY(!chat->messageRecords().isEmpty());
        QCOMPARE(chat->messageRecords().last()->text("text"), QStringLiteral("Selam 😀😃a"));
        QTRY_COMPARE(input->property("text").toString(), QString());
    }

    // An emoji is chosen by keyboard alone: the arrow keys move a mark over the grid, Enter and
    // Space put the marked emoji at the end of the message; a letter typed then goes on into the
    // message, and the Space after it is a space again.
    void viewEmojiGridByKeyboardAlone()
    {
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(chat);
        auto *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        ui.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(ui.find("emojiButton")->hasActiveFocus());
        QTest::keyClick(ui.window(), Qt::Key_Space);
        QTRY_COMPARE(ui.find("emojiGrid")->height(), 250.0);
        QQuickItem *mark = ui.find("emojiMark");
        // The mark may not exist yet, which is as good as hidden here. It is meant for keyboard
        // use and must not appear just because the grid opened.
        QVERIFY2(!mark || !mark->isVisible(), "a mark shows before any arrow key was pressed");

        // The first arrow marks the first emoji; then two to the right and one down: row 2, column 3.
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
            QTest::keyClick(ui.window(), key);
        QTest::keyClick(ui.window(), Qt::Key_Return);
        // The grid has eight emoji to a row, so row 2, column 3 is index 8 + 2 = 10. If the number
        // of columns changes, this index changes too.
        QTRY_COMPARE(chat->messageText(), ChatScreenState::emojis().at(10));
        QVERIFY(mark);
        QTRY_VERIFY(mark->isVisible());
        QQuickItem *cell = ui.find("emoji_10");
        // The mark and the cell are compared in scene coordinates, because they need not share a
        // parent. The centre is enough, whatever frame the mark draws around the cell.
        const QRectF cellRect = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
        const QPointF markCentre = mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2));
        QVERIFY2(cellRect.contains(markCentre), "the mark is not on the emoji the arrows reached");
        QTest::keyClick(ui.window(), Qt::Key_Left);
        QTest::keyClick(ui.window(), Qt::Key_Space);
        // One step left of 10 is 9. Emoji are added in the order chosen, so the second one stands
        // after the first.
        QTRY_COMPARE(chat->messageText(), ChatScreenState::emojis().at(10) + ChatScreenState::emojis().at(9));
        // Return has chosen an emoji here and must not also have sent the message, and the choice
        // must leave the grid open.
        QVERIFY(chat->messageRecords().isEmpty());
        QVERIFY(chat->showEmojiGrid());

        // The letter ends the choosing. From here Space is text again, and the mark is hidden so
        // that it does not promise otherwise.
        QTest::keyClick(ui.window(), 'a');
        QTest::keyClick(ui.window(), Qt::Key_Space);
        QTRY_COMPARE(chat->messageText(),
                     ChatScreenState::emojis().at(10) + ChatScreenState::emojis().at(9) + QStringLiteral("a "));
        QVERIFY2(!mark->isVisible(), "the mark stays while the keys go to the message");
    }

    // After a button of the input bar the keys typed next go on into the message: Space adds a
    // space and does not press the button again.
    void viewKeysAfterAButtonReachTheMessage_data()
    {
        // typedFirst is needed for the send button, which is there only when the field holds a
        // text. The microphone and the camera button need an empty field.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typedFirst");
        QTest::newRow("send") << "sendButton"
                              << "Merhaba";
        QTest::newRow("microphone") << "micButton"
                                    << "";
        QTest::newRow("quick camera") << "cameraToggle"
                                      << "";
        QTest::newRow("attachment, a file chosen") << "attachButton"
                                                   << "";
    }
    void viewKeysAfterAButtonReachTheMessage()
    {
        QFETCH(QString, button);
        QFETCH(QString, typedFirst);
        f->signIn();
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(chat);
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        for (const QChar c : typedFirst)
            QTest::keyClick(ui.window(), c.toLatin1());
        QTRY_COMPARE(chat->messageText(), typedFirst);
        // The count is taken before the click, so the check at the end sees only what the click
        // and the typing after it added.
        const int notices = int(snackTexts().size());

        QVERIFY(ui.click(button));
        // The attachment button opens a sheet, so one of its entries has to be chosen before the
        // keyboard can go back to the field.
        if (button == "attachButton") {
            QVERIFY(ui.click("attach_file"));
            QTRY_VERIFY(!chat->messageRecords().isEmpty());
        }
        QTRY_VERIFY(input->hasActiveFocus());
        // The space in the middle is the real test: a button that still had the keyboard would
        // take it as a press.
        for (const char key : QByteArray("ab c"))
            QTest::keyClick(ui.window(), key);
        QTRY_COMPARE(chat->messageText(), QStringLiteral("ab c"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("ab c"));
        // The microphone's notice came once, for the click.
        QCOMPARE(int(snackTexts().size()), notices + (button == "micButton" ? 1 : 0));
    }

    // Tab and Shift+Tab move the keyboard off and back onto the message field and type nothing:
    // the message sent is what was typed.
    void viewTabLeavesTheMessageField()
    {
        f->signIn();
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        // Typed without clicking into the field first, so the letters show where the keyboard
        // really is. The same holds for the "y" after coming back.
        ui.typeAtCursor("x");
        ui.pressKey(Qt::Key_Tab);
        QVERIFY2(!input->hasActiveFocus(), "Tab kept the keyboard in the message field");
        ui.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(input->hasActiveFocus());
        ui.typeAtCursor("y");
        // A tab character between the two letters would show here, although it could hardly be
        // seen on screen.
        QCOMPARE(chat->messageText(), QStringLiteral("xy"));
        ui.pressKey(Qt::Key_Return);
        QTRY_VERIFY(!chat->messageRecords().isEmpty());
        QCOMPARE(chat->messageRecords().last()->text("text"), QStringLiteral("xy"));
    }

    // Escape with the emoji grid open closes the grid and nothing more; the next one, in the field
    // that holds the draft, keeps the chat open and the draft as typed.
    void viewEscapeClosesOnlyTheEmojiGrid()
    {
        QmlViewFixture &ui = f->app->ui();
        // A page under the chat is needed: without one the chat would stay even if Escape were
        // taken as "go back", and the check of the depth would mean nothing.
        QVERIFY(ui.loadPage(core::Screen::type("MarketplaceScreen")));
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        const int depth = core::Navigator::instance().depth();
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        ui.typeAtCursor("f1f2f3");
        QVERIFY(ui.click("emojiButton"));
        QTRY_VERIFY(chat->showEmojiGrid());

        // The first Escape must be used up by the grid. If it went on to the page as well, the
        // depth would drop by one.
        ui.pressKey(Qt::Key_Escape);
        QVERIFY(ui.waitForPages());
        QVERIFY(!chat->showEmojiGrid());
        QCOMPARE(core::Navigator::instance().depth(), depth);
        QTRY_VERIFY(input->hasActiveFocus());
        // Now the field itself has the keyboard. With a draft in it, the key must neither leave
        // the chat nor clear the text.
        ui.pressKey(Qt::Key_Escape);
        QVERIFY(ui.waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), depth);
        QCOMPARE(chat->messageText(), QStringLiteral("f1f2f3"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("f1f2f3"));
    }

    // A message being written is not thrown away by a back key pressed on a button beside it: the
    // keyboard goes back to the field with the draft as typed, and the chat stays. With the field
    // empty the same key leaves the chat.
    void viewBackKeysKeepTheDraft_data()
    {
        // The key and its modifiers are passed as plain numbers and turned back into Qt's types
        // where the key is pressed.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void viewBackKeysKeepTheDraft()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.loadPage(core::Screen::type("MarketplaceScreen")));
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        const int depth = core::Navigator::instance().depth();
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        ui.typeAtCursor("Yarın İzmir'e gidiyorum");
        // Moves the keyboard to the button beside the field, since the case being tested is a back
        // key pressed outside the field.
        ui.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(ui.find("emojiButton")->hasActiveFocus());

        ui.pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(ui.waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), depth);
        QTRY_VERIFY(input->hasActiveFocus());
        QCOMPARE(input->property("text").toString(), QStringLiteral("Yarın İzmir'e gidiyorum"));

        // With the draft gone nothing needs protecting, so the same key on the same button must
        // now leave the chat, one level down.
        input->setProperty("text", QString());
        ui.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(ui.find("emojiButton")->hasActiveFocus());
        ui.pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(ui.waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), depth - 1);
    }

    // The whole-text view holds the keyboard while open: letters and Enter reach neither the
    // field nor the send road behind it; Escape closes it and gives the keyboard back to the field.
    void viewWholeTextHoldsTheKeyboard()
    {
        ChatScreenState *chat = openWithOneLongMessage();
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        // A short draft is left in the field, so that letters slipping past the open view would
        // show up next to it.
        ui.typeAtCursor("ab");
        QQuickItem *link = bubblePart(ui, chat->messageRecords().at(0), "wholeTextLink");
        QVERIFY(link);
        QVERIFY(QTest::qWaitFor([&] { return ui.isShown(link); }));
        QVERIFY(ui.click(link));
        QObject *view = ui.findObject("wholeTextView");
        QTRY_VERIFY(view->property("opened").toBool());

        // These keys are sent while the view is open. The letters must not join the draft, and
        // Return must not send it.
        ui.typeAtCursor("cd");
        ui.pressKey(Qt::Key_Return);
        QCOMPARE(chat->messageText(), QStringLiteral("ab"));
        QCOMPARE(chat->messageRecords().size(), 1);
        ui.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!view->property("visible").toBool());
        QTRY_VERIFY(input->hasActiveFocus());
        // One more letter, without a click, shows that the keyboard came back and that the cursor
        // still stands at the end of the draft.
        ui.typeAtCursor("e");
        QCOMPARE(chat->messageText(), QStringLiteral("abe"));
    }

    // The whole text of a long message opens by keyboard alone: Shift+Tab from the message field
    // reaches the bubble's "Tamamını göster", which shows its focus mark, and Space opens the view.
    void viewWholeTextOpensByKeyboard()
    {
        ChatScreenState *chat = openWithOneLongMessage();
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        QQuickItem *link = bubblePart(ui, chat->messageRecords().at(0), "wholeTextLink");
        QVERIFY(link);
        QVERIFY(QTest::qWaitFor([&] { return ui.isShown(link); }));
        // Shift+Tab goes back over whatever lies between the field and the bubble. The limit only
        // keeps a broken tab order from looping forever.
        for (int presses = 0; presses < 12 && !link->hasActiveFocus(); ++presses)
            ui.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(link->hasActiveFocus(), "Shift+Tab never reaches the link to the whole text");
        auto *mark = link->findChild<QQuickItem *>("focusMark");
        QVERIFY2(mark && mark->isVisible(), "the link Tab reached shows no focus mark");

        ui.pressKey(Qt::Key_Space);
        QObject *view = ui.findObject("wholeTextView");
        QVERIFY(view);
        QTRY_VERIFY(view->property("opened").toBool());
        // Space opened the view and must not have been typed into the message as well.
        QCOMPARE(chat->messageText(), QString());
    }

    // After the chat's menu closes (Escape, or a choice that opens a dialog which then closes), the
    // keys typed go to the message field again.
    void viewKeyboardComesBackAfterTheMenu_data()
    {
        QTest::addColumn<QString>("choice"); // empty: closed by Escape
        QTest::newRow("Escape") << "";
        QTest::newRow("Kişi bilgisi") << "menu_view_contact";
        QTest::newRow("Mesajlarda Ara") << "menu_search";
    }
    void viewKeyboardComesBackAfterTheMenu()
    {
        QFETCH(QString, choice);
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        QVERIFY(ui.click("chatMenuButton"));
        QObject *menu = ui.findObject("chatMenu");
        QTRY_VERIFY(menu && menu->property("opened").toBool());
        if (choice.isEmpty()) {
            ui.pressKey(Qt::Key_Escape);
        } else {
            QVERIFY(ui.click(choice));
            // The order matters: the dialog must be there and the menu gone before Escape is
            // pressed, or the key could close the menu and leave the dialog standing.
            QTRY_VERIFY(!core::OverlayHost::instance().overlays().isEmpty());
            QTRY_VERIFY(!menu->property("visible").toBool());
            ui.pressKey(Qt::Key_Escape);
            QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
        }
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_VERIFY(input->hasActiveFocus());
        ui.typeAtCursor("abc");
        QCOMPARE(chat->messageText(), QStringLiteral("abc"));
    }

    void viewShowsOutsideTextsPlainly()
    {
        // The name, the avatar text and the message all hold tags. They must be seen as typed, so
        // the waits look for the tags themselves and not for text without them.
        ChatScreenState *chat = f->open("<i>Ad</i>", "<u>A</u>");
        QVERIFY(chat);
        QVERIFY(f->app->ui().waitForText("<i>Ad</i>"));
        QVERIFY(f->app->ui().findText("<u>A</u>"));
        chat->sendQuickReply("<b>kalın</b>");
        QVERIFY(f->app->ui().waitForText("<b>kalın</b>"));
    }

    // ---- outside texts in the view

    // A message of a million characters: the bubble lays out only its start; "Tamamını göster"
    // opens the whole text, in pieces laid out as they scroll into view.
    void viewBoundsALongMessage()
    {
        f->signIn();
        QString whole;
        for (int i = 0; i < 100000; ++i)
            whole += QStringLiteral("kelime%1 ").arg(i % 10);
        whole.truncate(1000000);
        // The short message is dated a minute earlier, which fixes the order: the short one is at
        // index 0, the long one at index 1.
        addStored(chatOfUid9, {{"text", "kısa"}, {"createdAt", QDateTime::currentDateTime().addSecs(-60)}});
        addStored(chatOfUid9, {{"text", whole}, {"createdAt", QDateTime::currentDateTime()}});
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(pump([&] { return chat->messageRecords().size() == 2; }));
        QVERIFY(ui.waitForText("kısa"));
        QQuickItem *longBubble = ui.find("bubble_" + chat->messageRecords().at(1)->text("id"));
        QVERIFY(longBubble);
        QQuickItem *shown = longBubble->findChild<QQuickItem *>("bubbleText");
        QVERIFY(shown);
        // The bubble holds the first maxBubbleLength characters and an ellipsis. The text has no
        // emoji, so it is shown without markup and can be compared directly.
        QCOMPARE(shown->property("text").toString(), whole.left(core::maxBubbleLength) + QStringLiteral("…"));
        QCOMPARE(chat->messageRecords().at(0)->text("text"), QStringLiteral("kısa")); // the record keeps it all
        QCOMPARE(chat->messageRecords().at(1)->text("text"), whole);
        QVERIFY(bubblePart(ui, chat->messageRecords().at(0), "bubbleText"));
        QVERIFY(
            !ui.find("bubble_" + chat->messageRecords().at(0)->text("id"))->findChild<QQuickItem *>("wholeTextLink"));

        QQuickItem *link = longBubble->findChild<QQuickItem *>("wholeTextLink");
        QVERIFY(link && link->isVisible());
        QCOMPARE(link->property("text").toString(), QStringLiteral("Tamamını göster"));
        QVERIFY(QTest::qWaitFor([&] { return ui.isShown(link); }));
        QVERIFY(ui.click(link));
        QObject *view = ui.findObject("wholeTextView");
        QVERIFY(view);
        QTRY_VERIFY(view->property("opened").toBool());
        QCOMPARE(view->property("text").toString(), whole);
        // Only the first pieces are laid out; the rest wait for the view to scroll to them.
        auto *pieces = ui.find("wholeTextPieces");
        QTRY_VERIFY(pieces->property("count").toInt() > 0);
        // A long text makes far more than ten pieces. A small count, with more still to fetch,
        // shows that they are made on demand.
        QVERIFY(pieces->property("count").toInt() < 10);
        auto *model = ui.find<ui::WholeTextPieces>("wholeTextModel");
        QVERIFY(model && model->canFetchMore({}));
        // The pieces are split for a given width, so the model must know the width the list really
        // has.
        QCOMPARE(model->width(), pieces->width());
        QVERIFY(ui.waitForText(model->data(model->index(0), ui::WholeTextPieces::PieceRole).toString()));
        QVERIFY(ui.click("wholeTextClose"));
        QTRY_VERIFY(!view->property("visible").toBool());
    }

    // A long stored text is kept as its UTF-8 and only its start is converted for the bubble: what
    // the bubble shows, its markup and its "cut" mark are those of the whole text, also where the
    // bubble's cut falls inside an emoji sequence or a right-to-left word; the whole-text view
    // gets the whole text.
    void longStoredTextShowsAsTheWholeText()
    {
        f->signIn();
        const auto longText = [](const QString &around) {
            // The filling ends three units before the bubble's limit, so the cut falls inside the
            // text that follows. In the family emoji that is after the first person (two units)
            // and the joiner (one); in the Hebrew word it is after the third of four letters.
            QString text(core::maxBubbleLength - 3, u'a');
            text += around;
            // The limit for keeping a text as UTF-8 is in bytes, not characters, so the length is
            // measured after conversion. The filler has letters of two bytes, so the two counts
            // differ.
            while (text.toUtf8().size() <= backend::longTextBytes)
                text += QStringLiteral("uzun metin ğüş ");
            return text;
        };
        const QStringList texts = {
            longText(QStringLiteral("👨‍👩‍👧 son")),        // a joined emoji across the cut
            longText(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD x")), // right-to-left letters at it
            QString(core::maxBubbleLength + 1, u'b'),                  // just over a bubble, still short
        };
        // One second between the messages gives them a fixed order, so that row i holds text i.
        for (int i = 0; i < texts.size(); ++i)
            addStored(chatOfUid9, {{"text", texts[i]}, {"createdAt", QDateTime::currentDateTime().addSecs(i)}});
        ChatScreenState *chat = f->open();
        QVERIFY(pump([&] { return chat->messageRecords().size() == 3; }));
        ChatMessageModel *model = chat->messages();
        for (int row = 0; row < texts.size(); ++row) {
            const QString &whole = texts[row];
            const QVariant held = chat->messageRecords().at(row)->fields().value("text");
            // Checks how the text is held: the first two are long enough to stay in UTF-8, while
            // the third is over the bubble's limit but held as an ordinary string. All three must
            // behave alike below.
            QCOMPARE(held.metaType() == QMetaType::fromType<backend::Utf8Text>(), row < 2);
            const QModelIndex index = model->index(row);
            // The expected values are worked out from the whole text by the shared functions, so
            // cutting a text of which only the start was converted must give the same result.
            QCOMPARE(model->data(index, ChatMessageModel::TextRole).toString(), core::bubbleText(whole));
            QCOMPARE(model->data(index, ChatMessageModel::MarkupRole).toString(),
                     ui::emojiMarkup(core::bubbleText(whole)));
            QVERIFY(model->data(index, ChatMessageModel::TextCutRole).toBool());
            QCOMPARE(model->wholeText(row), whole);
            QCOMPARE(chat->messageRecords().at(row)->text("text"), whole);
        }
    }

    // A stored right-to-left override reads as stored; 200 combining marks stay inside the bubble.
    void viewIsolatesAndClipsOutsideTexts()
    {
        f->signIn();
        // The marks pile up on a single letter and would reach far above their line if nothing
        // clipped them. The message is the newest, so there is a bubble above it to spill into.
        const QString marks = QStringLiteral("a") + QString(200, QChar(0x0301));
        addStored(chatOfUid9, {{"text", "üstteki mesaj"}, {"createdAt", QDateTime::currentDateTime().addSecs(-120)}});
        addStored(
            chatOfUid9,
            {{"text", QString::fromUtf8("\u202Egnp.exe")}, {"createdAt", QDateTime::currentDateTime().addSecs(-60)}});
        addStored(chatOfUid9, {{"text", marks}, {"createdAt", QDateTime::currentDateTime()}});
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(pump([&] { return chat->messageRecords().size() == 3; }));
        QVERIFY(ui.waitForText("gnp.exe"));

        QQuickItem *marked = ui.find("bubble_" + chat->messageRecords().at(2)->text("id"));
        QVERIFY(marked);
        QQuickItem *box = marked->findChild<QQuickItem *>("bubbleBox");
        QTRY_VERIFY(ui.isShown(box));
        ui.settle();
        const QImage frame = ui.grab();
        // The picture is in device pixels and the items are in logical units, so each coordinate
        // is multiplied by this ratio before a pixel is read.
        const qreal ratio = frame.devicePixelRatio();
        const QRectF boxRect = box->mapRectToScene(box->boundingRect());
        // The band between the bubble above and this one shows only the list's background.
        QQuickItem *above = bubblePart(ui, chat->messageRecords().at(1), "bubbleBox");
        QVERIFY(above);
        const QRectF aboveRect = above->mapRectToScene(above->boundingRect());
        QVERIFY(aboveRect.bottom() + 2 < boxRect.top());
        // The sample is taken two units from the left edge, at the height of the band. It gives
        // the background to compare with, instead of a fixed colour that would break with the
        // theme.
        const QColor background = frame.pixelColor(QPoint(int(2 * ratio), int((aboveRect.bottom() + 1) * ratio)));
        int foreign = 0;
        // Goes over the band point by point across the width of the lower bubble, starting just
        // below the upper one. A single pixel of another colour counts as something drawn outside.
        for (int y = int(std::ceil(aboveRect.bottom() + 1)); y < int(boxRect.top()); ++y)
            for (int x = int(boxRect.left()); x < int(boxRect.right()); ++x)
                foreign += frame.pixelColor(QPoint(int(x * ratio), int(y * ratio))) != background;
        QCOMPARE(foreign, 0);
        // Nor is anything of it drawn over the bubble above.
        QQuickItem *aboveText = bubblePart(ui, chat->messageRecords().at(1), "bubbleText");
        QVERIFY(aboveText);
        // The expected text is the plain letters, with no U+202E in front.
        QCOMPARE(aboveText->property("text").toString(), QString::fromUtf8("gnp.exe"));
    }

    // Emoji are drawn in colour in the input and in the bubble, not as the text font's outlines.
    void viewShowsEmojiInColour()
    {
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.waitForText("çevrimiçi"));
        QVERIFY(ui.typeText("messageInput", "Selam "));
        chat->insertEmoji(QString::fromUtf8("😀"));
        QQuickItem *input = ui.find("messageInput");
        QTRY_COMPARE(input->property("text").toString(), QString::fromUtf8("Selam 😀"));
        const auto yellowIn = [&](QQuickItem *item) {
            ui.settle();
            const QImage frame = ui.grab();
            const qreal ratio = frame.devicePixelRatio();
            const QRect area = item->mapRectToScene(item->boundingRect()).toAlignedRect();
            int yellow = 0;
            for (int y = area.top(); y < area.bottom(); ++y)
                for (int x = area.left(); x < area.right(); ++x) {
                    const QColor c = frame.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
                    // Looks for the yellow of a face: strong red and green, little blue. Black
                    // fails on red and white fails on blue, so an emoji drawn as an outline in the
                    // text's colour is not counted. More than 20 such points are asked for, so a
                    // few stray ones do not pass.
                    yellow += c.red() > 200 && c.green() > 150 && c.blue() < 90;
                }
            return yellow;
        };
        QVERIFY2(yellowIn(input) > 20, "the emoji in the input is not in colour");

        // Sends through the same road as the button, so the emoji is looked at again in the
        // bubble, where it is drawn from markup and not by the input.
        chat->sendTypedText();
        const ChatMessagePtr sent = chat->messageRecords().first();
        QVERIFY(waitForBubble(ui, sent));
        QQuickItem *text = bubblePart(ui, sent, "bubbleText");
        QVERIFY(text);
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::RichText));
        QVERIFY2(yellowIn(text) > 20, "the emoji in the bubble is not in colour");
    }

    // The attachment sheet keeps a margin under its card, also in a small window, and its rows
    // are no taller than their icon and label.
    void viewAttachmentSheetHasItsMargins_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1100 x 860") << QSize(1100, 860);
        QTest::newRow("360 x 480") << QSize(360, 480);
    }
    void viewAttachmentSheetHasItsMargins()
    {
        QFETCH(QSize, size);
        QmlViewFixture &ui = f->app->ui();
        // The window is resized before the page is opened, so the page is laid out for this size
        // from the start.
        ui.window()->resize(size);
        QVERIFY(f->open());
        QVERIFY(ui.waitForText("çevrimiçi"));
        QVERIFY(ui.click("attachButton"));
        QQuickItem *card = nullptr;
        // The card is searched for again on each try, since it may not exist until the sheet is
        // opened.
        QTRY_VERIFY((card = ui.find("attachmentCard")) && ui.isShown(card));
        // Once the sheet has slid in, the card ends at least 16 px above the window's edge.
        QTRY_VERIFY2(card->mapRectToScene(card->boundingRect()).bottom() <= size.height() - 16,
                     qPrintable(QString::number(card->mapRectToScene(card->boundingRect()).bottom())));
        // The distance between two entries that stand one above the other is the height of a row
        // with its spacing. Measuring it this way needs no knowledge of the grid's inner items.
        const qreal rowStep =
            ui.find("attach_location")->mapToScene(QPointF()).y() - ui.find("attach_camera")->mapToScene(QPointF()).y();
        QVERIFY2(rowStep <= 110, qPrintable(QString::number(rowStep)));
    }

    // During a call the chat's indicator has a band of its own: no app-bar button and no
    // message lies under it.
    void viewCallIndicatorCoversNothing()
    {
        f->signIn();
        addStored(chatOfUid9, {{"text", "ilk mesaj"}, {"createdAt", QDateTime::currentDateTime()}});
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.waitForText("ilk mesaj"));
        chat->startAudioCall();
        QVERIFY(pump([&] { return chat->showCallIndicator(); }));
        QVERIFY(pump([&] {
            // As the call is set up, its screen opens by itself once enough time has passed on the
            // manual clock.
            f->app->clock.advance(100);
            return core::Navigator::instance().depth() == 2;
        }));
        core::Navigator::instance().pop(); // back from the call's screen to the chat
        QVERIFY(ui.waitForPages());
        QQuickItem *indicator = ui.find("chatCallIndicator");
        QTRY_VERIFY(ui.isShown(indicator));
        ui.settle();
        const QRectF pill = indicator->mapRectToScene(indicator->boundingRect());
        // The names of the covered items are collected instead of stopping at the first, so a
        // failure lists everything that lies under the indicator.
        QStringList covered;
        for (const char *name : {"videoCallButton", "audioCallButton", "chatMenuButton", "quickReplies"}) {
            QQuickItem *item = ui.find(name);
            if (item->mapRectToScene(item->boundingRect()).intersects(pill))
                covered << name;
        }
        QQuickItem *first = bubblePart(ui, chat->messageRecords().first(), "bubbleBox");
        QVERIFY(first);
        if (first->mapRectToScene(first->boundingRect()).intersects(pill))
            covered << "the first message";
        QCOMPARE(covered, QStringList());
        // Ending the call must also take the indicator away, and it keeps the shared call service
        // from carrying a running call into the next test.
        awaitTask(WebRTCService::instance().endCall());
        QTRY_VERIFY(!indicator->isVisible());
    }

    // A click beside the open menu only closes it: the quick reply it lands on is not sent. Once
    // the menu is gone the same click sends it.
    void viewClickBesideTheMenuOnlyClosesIt()
    {
        f->signIn();
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(ui.click("chatMenuButton"));
        QObject *menu = ui.findObject("chatMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        // This click lands on a chip that is plainly visible beside the menu. It must be used up
        // by closing the menu, so no message is expected.
        QVERIFY(ui.click("quickReply_0"));
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(chat->messageRecords().size(), 0);
        // The same click again, now with no menu in the way. It proves that the chip could be hit
        // and that the first click was held back.
        QVERIFY(ui.click("quickReply_0"));
        QCOMPARE(chat->messageRecords().size(), 1);
    }

    // The menu opens inside the window, wide or narrow; a notice sits above the input bar.
    void viewMenuAndNoticesStayClear_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1100 x 860") << QSize(1100, 860);
        QTest::newRow("360 x 480") << QSize(360, 480);
    }
    void viewMenuAndNoticesStayClear()
    {
        QFETCH(QSize, size);
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(size);
        QVERIFY(f->open());
        QVERIFY(ui.waitForText("çevrimiçi"));
        QVERIFY(ui.click("chatMenuButton"));
        QQuickItem *media = nullptr;
        QTRY_VERIFY((media = ui.find("menu_media")) && ui.isShown(media));
        ui.settle();
        const QRectF item = media->mapRectToScene(media->boundingRect());
        // Both sides are checked, as a menu in a narrow window could stick out on either one.
        QVERIFY2(item.left() >= 0 && item.right() <= size.width(), qPrintable(QString::number(item.right())));
        // Muting is chosen only because it shows a notice. The notice is then measured against the
        // top of the input bar, with half a pixel for rounding.
        QVERIFY(ui.click("menu_mute"));
        QQuickItem *bar = ui.find("snackBar");
        QTRY_VERIFY(bar->isVisible());
        ui.settle();
        QQuickItem *input = ui.find("inputBar");
        const QRectF notice = bar->mapRectToScene(bar->boundingRect());
        QVERIFY2(notice.bottom() <= input->mapToScene(QPointF()).y() + 0.5,
                 qPrintable(QString::number(notice.bottom())));
    }

    // The list's scroll bar runs in a strip of its own: no bubble, the user's own at the right
    // edge included, lies under it.
    void scrollBarIsBesideTheBubbles()
    {
        f->signIn();
        // Thirty messages are more than the window can show, so there is something to scroll. Odd
        // numbers are the user's own and sit on the right, where the scroll bar is; even ones are
        // the other side's.
        for (int i = 0; i < 30; ++i)
            addStored(chatOfUid9,
                      {{"text", QStringLiteral("mesaj %1").arg(i)},
                       {"senderId", i % 2 ? "uid9" : "other"},
                       {"createdAt", QDateTime::currentDateTime().addSecs(i - 100)}});
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(pump([&] { return chat->messageRecords().size() == 30; }));
        QQuickItem *bar = ui.find("messageScrollBar");
        QVERIFY(bar);
        // A size below 1 means that only part of the list is in view. Until then there is no
        // scrolling, and the strip could not be judged.
        QTRY_VERIFY(bar->property("size").toReal() < 1);
        ui.settle();
        const QRectF strip = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QVERIFY(strip.width() > 0);
        int seen = 0;
        for (const ChatMessagePtr &message : chat->messageRecords()) {
            QQuickItem *bubble = ui.find("bubble_" + message->text("id"));
            // The list makes only the bubbles near the visible part, so a missing or hidden one is
            // passed over and not treated as a failure.
            if (!bubble || !ui.isShown(bubble))
                continue;
            QQuickItem *box = bubble->findChild<QQuickItem *>("bubbleBox");
            QVERIFY(box);
            const QRectF shown = box->mapRectToScene(box->boundingRect());
            QVERIFY2(shown.right() <= strip.left(),
                     qPrintable(QStringLiteral("%1 ends at %2, the bar starts at %3")
                                    .arg(message->text("text"))
                                    .arg(shown.right())
                                    .arg(strip.left())));
            ++seen;
        }
        // Makes sure the loop really measured something: if every bubble had been passed over, the
        // test would succeed without a single check.
        QVERIFY(seen >= 4);
    }

    // A photo just sent is wholly in view once the list has scrolled, also when its row takes its
    // height after the scroll began.
    void viewShowsAJustSentPhotoWhole()
    {
        f->signIn();
        // A dozen earlier messages fill the list, so the new photo lands below the visible part
        // and has to be scrolled to.
        for (int i = 0; i < 12; ++i)
            addStored(chatOfUid9,
                      {{"text", QStringLiteral("mesaj %1").arg(i)},
                       {"createdAt", QDateTime::currentDateTime().addSecs(i - 100)}});
        ChatScreenState *chat = f->open();
        QmlViewFixture &ui = f->app->ui();
        QVERIFY(pump([&] { return chat->messageRecords().size() == 12; }));
        QTemporaryDir dir;
        const QString photo = dir.filePath("foto.png");
        QImage(640, 480, QImage::Format_RGB32).save(photo);
        ChatScreenState::SendOptions options;
        options.customText = QStringLiteral("📷 Fotoğraf");
        options.messageType = QStringLiteral("image");
        options.mediaPath = photo;
        chat->_sendMessage(options);
        chat->_scrollToBottom();
        const QString id = chat->messageRecords().last()->text("id");
        QQuickItem *list = ui.find("messageList");
        QQuickItem *input = ui.find("inputBar");
        // The box is fetched once and measured again and again below, so the check follows the row
        // as it grows and the list as it moves.
        QQuickItem *box = bubblePart(ui, chat->messageRecords().last(), "bubbleBox");
        QVERIFY(box);
        // The lambda is called anew on each try, so both rectangles are current. The lower limit
        // is the top of the input bar and not the end of the list, because what counts is that
        // nothing covers the photo.
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                const QRectF shown = box->mapRectToScene(box->boundingRect());
                const QRectF area = list->mapRectToScene(list->boundingRect());
                return shown.top() >= area.top() && shown.bottom() <= input->mapToScene(QPointF()).y();
            }(),
            "the photo is not wholly above the input bar", 5000);
    }
};

// Makes the main function, with the application object that the windows and the event loop need,
// and runs the private slots as tests. The moc output is included after it because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestChatScreen)
#include "test_chat_screen.moc"
