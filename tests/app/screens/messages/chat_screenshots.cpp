/*
 * Renders the chat screen with prepared messages and saves PNG pictures for a person to look at.
 * The arguments give the output path, the theme, an optional scene name and an optional window
 * size. Each scene signs in through ChatFixture, fills the backend or sends a message, opens the
 * chat and waits for the expected records before it grabs the window. Two clocks matter: timers on
 * the scheduler move when the manual clock is advanced, while the waiting loops let wall-clock
 * time pass for the window itself.
 */
#include <QGuiApplication>

#include "chat_fixture.h"
#include "core/navigator.h"
#include "core/theme.h"
#include "foundation/registry.h"
#include "http_fixture_server.h"
#include "screens/messages/chat_media.h"

// Draws a chat with every kind of bubble, the preview and the emoji grid, in a real window.
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // The path and the theme are required, so argv[1] and argv[2] can be read below; without them
    // the exit code is 2.
    if (argc < 3)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Only the exact word dark picks the dark theme; any other word gives the light one.
    const bool dark = qstrcmp(argv[2], "dark") == 0;
    // argc is tested first because argv[3] may be missing. A scene name that matches none of the
    // four flags leaves them all false and draws the default scene with the audio call.
    const bool panels = argc > 3 && qstrcmp(argv[3], "panels") == 0;
    const bool road = argc > 3 && qstrcmp(argv[3], "road") == 0;
    // Outside texts at their worst (a long text, a turned direction, stacked marks, emoji), the
    // call indicator and a notice: chat_screenshots <out.png> light|dark outside [width height]
    const bool outside = argc > 3 && qstrcmp(argv[3], "outside") == 0;
    // Every kind of message a person meets (short, long, emoji alone and inside a text, Turkish,
    // photo, video, voice, file, location), at the end and read back up:
    // chat_screenshots <out.png> light|dark gallery [width height] (also writes <out>-up.png)
    const bool gallery = argc > 3 && qstrcmp(argv[3], "gallery") == 0;
    // Width and height count only as a pair: with a width alone argc is 5, and the default 1100 by
    // 860 stays. Only the gallery and outside scenes resize the window to it.
    const QSize size = argc > 5 ? QSize(std::atoi(argv[4]), std::atoi(argv[5])) : QSize(1100, 860);
    // Declared outside the inner block, so the server outlives the fixture and the chat that is
    // drawn in it.
    HttpFixtureServer maps;
    // Both addresses point at the local server, so map requests made through these settings stay
    // on this machine.
    platform::provideInstance(std::make_shared<chat_media::MapSettings>(
        chat_media::MapSettings{maps.baseUrl(), QStringLiteral("k"), maps.baseUrl()}));
    {
        // The inner block ends the fixture before the map settings are withdrawn at the bottom.
        ChatFixture f;
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        if (road) {
            // Signed in by SMS code, a chat opened over the page below, a message sent, delivered
            // and answered; then left and opened again.
            const backend::User user = f.app->backend->signInWithPhone(QStringLiteral("+905551112233"));
            // The uid is already the current one, so signIn skips its own sign-in, keeps the phone
            // session and only stores the profile record.
            f.signIn(user.uid);
            // Gives the chat a page below it, which chatBack needs to return to.
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("MarketplaceScreen")));
            ChatScreenState *chat = f.open(QStringLiteral("Mehmet"), QStringLiteral("M"), false);
            f.app->ui().typeText(QStringLiteral("messageInput"), QStringLiteral("Akşam görüşelim"));
            f.app->ui().pressKey(Qt::Key_Return);
            // The chat starts empty, so the message just sent is the first record. first() needs a
            // non-empty list, so the record must be there, whatever its status, when this
            // condition is evaluated.
            f.app->pumpUntil([&] { return chat->messageRecords().first()->text("status") == QLatin1String("sent"); });
            // Two steps instead of one let work that is started after the first second come due in
            // the next.
            f.app->clock.advance(1000);
            f.app->clock.advance(1000);
            f.app->ui().settle();
            // In this scene the path serves as a prefix: chat becomes chat-1.png and chat-2.png.
            f.app->ui().grab().save(out + QStringLiteral("-1.png"));
            f.app->ui().click(QStringLiteral("chatBack"));
            f.app->ui().waitForPages();
            ChatScreenState *again = f.open(QStringLiteral("Mehmet"), QStringLiteral("M"), false);
            // The reopened chat has a new state object that must load its history again; one
            // record is expected, the message sent before leaving.
            f.app->pumpUntil([&] { return again->messageRecords().size() == 1; });
            QElapsedTimer waited;
            waited.start();
            // Waits 800 ms of real time while events are still handled; a plain sleep would stop
            // the window from drawing.
            while (waited.elapsed() < 800)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            f.app->ui().grab().save(out + QStringLiteral("-2.png"));
            return 0;
        }
        if (gallery) {
            f.app->ui().window()->resize(size);
            f.signIn();
            // The path must match the chat that open() shows: the id is built from the signed-in
            // uid and the default contact name. If either changes on one side only, the messages
            // land in another chat and the count awaited below is not reached.
            auto stored = f.app->backend->console().collection(
                QStringLiteral("chats/")
                + ChatScreenState::_generateChatId(QStringLiteral("uid9"), QStringLiteral("Kullanıcı"))
                + QStringLiteral("/messages"));
            int minutes = 60;
            auto add = [&](QVariantMap doc) {
                // The postfix decrement spaces the messages a minute apart in call order: the
                // first is 60 minutes old, the second 59, the twelfth 49. Equal times would leave
                // their order open.
                doc.insert(QStringLiteral("createdAt"), QDateTime::currentDateTime().addSecs(-60 * minutes--));
                test_support::awaitTask(stored.add(doc));
            };
            // The sender decides the side of the bubble: uid9 is the signed-in person, the
            // contact's name is the other one.
            const auto text = [](const QString &t, const char *sender) {
                return QVariantMap{{"text", t}, {"senderId", sender}, {"type", "text"}};
            };
            add(text(QStringLiteral("Merhaba"), "Kullanıcı"));
            add(text(QStringLiteral("Selam, nasılsın?"), "uid9"));
            add(text(
                QStringLiteral("Çok iyiyim, teşekkürler! Yarın İstanbul'a gidiyorum; şehirde ağaçların, çiçeklerin "
                               "ve güzel sokakların arasında yürüyüş yapmayı düşünüyorum. Sen de gelir misin?"),
                "Kullanıcı"));
            add(text(QString::fromUtf8("👍"), "uid9"));
            add(text(QString::fromUtf8("Harika 😀 görüşürüz 🎉"), "Kullanıcı"));
            // The media messages carry only a type and a caption, no path to a file, so the
            // bubbles have no picture or sound of their own to load.
            add({{"text", QStringLiteral("🖼️ Galeri")}, {"senderId", "uid9"}, {"type", "image"}});
            add({{"text", QStringLiteral("🎥 Video")}, {"senderId", "Kullanıcı"}, {"type", "video"}});
            add({{"text", QStringLiteral("ses")}, {"senderId", "uid9"}, {"type", "audio"}});
            add({{"text", QStringLiteral("📄 Dosya")}, {"senderId", "Kullanıcı"}, {"type", "file"}});
            add({{"text", QStringLiteral("📍 Konum paylaşıldı")},
                 {"senderId", "uid9"},
                 {"type", "location"},
                 {"latitude", 41.0082},
                 {"longitude", 28.9784}});
            add(text(QStringLiteral("Şu an ağaçlı yoldayım, ışıkların önünde bekliyorum."), "Kullanıcı"));
            add(text(QString::fromUtf8("Tamam 😊 geliyorum"), "uid9"));
            ChatScreenState *chat = f.open();
            if (!chat)
                return 1;
            // Twelve is the number of add calls above; a message added there must be counted here
            // too.
            f.app->pumpUntil([&] { return chat->messageRecords().size() == 12; });
            // The theme fades in on the manual clock.
            f.app->clock.advance(1000);
            // Typed but not sent, so the picture also shows a draft with an emoji in the input
            // field.
            f.app->ui().typeText(QStringLiteral("messageInput"), QString::fromUtf8("Yolda 🚗"));
            const auto pause = [&](int ms) {
                QElapsedTimer waited;
                waited.start();
                while (waited.elapsed() < ms)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            };
            pause(1500);
            f.app->ui().grab().save(out);
            QQuickItem *list = f.app->ui().find(QStringLiteral("messageList"));
            // The top of a Flickable's content is originY, which need not be 0. With an originY of
            // -300 this scrolls to -308, leaving 8 pixels of space above the first message.
            list->setProperty("contentY", list->property("originY").toReal() - 8);
            pause(800);
            // replace() changes the string in place, so it works on a copy of the constant path.
            // The path must contain .png to give this picture its own name: chat.png becomes
            // chat-up.png.
            f.app->ui().grab().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-up.png")));
            return 0;
        }
        if (outside) {
            f.app->ui().window()->resize(size);
            f.signIn();
            // Same rule as in the gallery: the id has to be built from the uid and the contact
            // name that open() uses.
            auto stored = f.app->backend->console().collection(
                QStringLiteral("chats/")
                + ChatScreenState::_generateChatId(QStringLiteral("uid9"), QStringLiteral("Kullanıcı"))
                + QStringLiteral("/messages"));
            auto add = [&](const QString &text, const char *sender, int minutes) {
                test_support::awaitTask(
                    stored.add({{"text", text},
                                {"senderId", sender},
                                {"type", "text"},
                                {"createdAt", QDateTime::currentDateTime().addSecs(-60 * minutes)}}));
            };
            // U+202E turns the direction of what follows, so where it takes effect gnp.exe reads
            // as exe.png.
            add(QString::fromUtf8("\u202Egnp.exe"), "Kullanıcı", 50);
            // One letter carries 200 combining accents, which stack on a single character and can
            // reach far out of the line.
            add(QStringLiteral("a") + QString(200, QChar(0x0301)) + QStringLiteral(" işaretler"), "uid9", 40);
            // Eleven characters repeated 20000 times make a message of 220000 characters.
            add(QStringLiteral("uzun metin ").repeated(20000), "Kullanıcı", 30);
            // The flag is a pair of code points, four UTF-16 units in all, that must stay together
            // to be drawn as one sign.
            add(QString::fromUtf8("Renkli 😀 ve 😊, bayrak 🇹🇷"), "uid9", 20);
            ChatScreenState *chat = f.open();
            if (!chat)
                return 1;
            f.app->pumpUntil([&] { return chat->messageRecords().size() == 4; });
            f.app->ui().typeText(QStringLiteral("messageInput"), QStringLiteral("Girişte "));
            chat->insertEmoji(QString::fromUtf8("😀"));
            chat->insertEmoji(QString::fromUtf8("😊"));
            chat->startAudioCall();
            // The condition itself advances the clock by 100 ms at each check, because the call
            // page opens on scheduler time. Depth 2 means that it lies on top of the chat.
            f.app->pumpUntil([&] {
                f.app->clock.advance(100);
                return core::Navigator::instance().depth() == 2;
            });
            // Only the page is popped and no hang-up is requested, so the chat can show the
            // indicator of a running call.
            core::Navigator::instance().pop();
            f.app->ui().waitForPages();
            // Chosen by a direct call, so the menu is not open in the first picture; the click
            // further down opens it for the second.
            chat->onMenuSelected(QStringLiteral("mute"));
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 1500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            f.app->ui().grab().save(out);
            f.app->ui().click(QStringLiteral("chatMenuButton"));
            waited.restart();
            while (waited.elapsed() < 800)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            f.app->ui().grab().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-menu.png")));
            return 0;
        }
        f.signIn();
        const QString chatId = ChatScreenState::_generateChatId(QStringLiteral("uid9"), QStringLiteral("Kullanıcı"));
        auto messages =
            f.app->backend->console().collection(QStringLiteral("chats/") + chatId + QStringLiteral("/messages"));
        auto add = [&](QVariantMap doc, int minutes) {
            doc.insert(QStringLiteral("createdAt"), QDateTime::currentDateTime().addSecs(-60 * minutes));
            test_support::awaitTask(messages.add(doc));
        };
        // The tags are part of the message and have to appear as typed, not as bold text.
        add({{"text", "Merhaba! <b>kalın değil</b>"}, {"senderId", "Kullanıcı"}, {"type", "text"}}, 50);
        add({{"text", "📍 Konum paylaşıldı"},
             {"senderId", "uid9"},
             {"type", "location"},
             {"latitude", 41.0082},
             {"longitude", 28.9784}},
            40);
        add({{"text", "🖼️ Galeri"}, {"senderId", "Kullanıcı"}, {"type", "image"}}, 30);
        add({{"text", "🎥 Video"}, {"senderId", "uid9"}, {"type", "video"}}, 25);
        add({{"text", "ses"}, {"senderId", "Kullanıcı"}, {"type", "audio"}}, 20);
        add({{"text", "📄 Dosya"}, {"senderId", "uid9"}, {"type", "file"}}, 15);
        ChatScreenState *chat = f.open();
        if (!chat)
            return 1;
        f.app->pumpUntil([&] { return chat->messageRecords().size() == 6; });
        f.app->ui().typeText(QStringLiteral("messageInput"), QStringLiteral("Yarın saat üçte görüşelim mi?"));
        f.app->ui().pressKey(Qt::Key_Return);
        // Here the chat already holds six older messages, so the sent one is last, not first as in
        // the road scene.
        f.app->pumpUntil([&] { return chat->messageRecords().last()->text("status") == QLatin1String("sent"); });
        f.app->clock.advance(1000);
        f.app->clock.advance(1000);
        // Stays in the input field as a draft of 41 characters.
        f.app->ui().typeText(QStringLiteral("messageInput"),
                             QStringLiteral("Bu mesaj yirmi karakterden uzun bir metin"));
        // The emoji grid and the call are alternatives, so one run shows one of them.
        if (panels) {
            chat->_toggleEmojiPicker();
        } else {
            f.app->clock.advance(1000);
            chat->startAudioCall();
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        f.app->ui().grab().save(out);
    }
    // Withdrawn only after the fixture is gone, and before the server stops at the end of main.
    platform::provideInstance<chat_media::MapSettings>(nullptr);
    return 0;
}
