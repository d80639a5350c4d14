#include <QtTest>

#include "chat_fixture.h"

using test_support::awaitTask;

class TestChatScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<ChatFixture> f;

private slots:
    void init() { f = std::make_unique<ChatFixture>(); }
    void cleanup() { f.reset(); }

    void opensWithTitleAndPresence()
    {
        f->signIn();
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QVERIFY(f->app->ui().waitForText("Kullanıcı"));
        QVERIFY(f->app->ui().findText("çevrimiçi"));
    }
};

QTEST_MAIN(TestChatScreen)
#include "test_chat_screen.moc"
