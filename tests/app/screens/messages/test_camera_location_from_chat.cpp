/*
 * Runs the chat's attachment options for location and camera from start to finish, with
 * positioning and the camera replaced by test versions in the registry. Each test opens the chat,
 * starts the option, works the opened page by clicks, and then checks both the message record and
 * its bubble. The replacements are provided before the option is started, and results are awaited
 * because pages and messages arrive asynchronously.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "chat_fixture.h"
#include "fake_positioning.h"
#include "screenshots.h"
#include "screens/messages/camera_screen.h"
#include "camera/test_camera_capture.h"

// The chat hands off to the location picker and to the camera screen, and shows what comes back.
class CameraLocationFromChatTest : public QObject
{
    Q_OBJECT

    static ChatMessagePtr lastOfType(ChatScreenState *chat, const QString &type)
    {
        // Searches from the newest record back. While there is none it returns null, which lets
        // QTRY_VERIFY use it as the condition to wait for.
        for (auto it = chat->messageRecords().rbegin(); it != chat->messageRecords().rend(); ++it)
            if ((*it)->text("type") == type)
                return *it;
        return nullptr;
    }

private slots:
    // The navigator and other singletons outlive a test, so their state is dropped before the next
    // one.
    void cleanup() { core::resetSingletons(); }

    void aNearbyPlaceBecomesALocationBubble()
    {
        ChatFixture f;
        f.signIn();
        auto positioning = std::make_shared<FakePositioning>();
        // With the service off the picker has to use its own starting point. The fake's longitude
        // is 32.8, so the 32.8663 expected below cannot come from it.
        positioning->serviceEnabled = false;
        platform::provideInstance<platform::Positioning>(positioning);
        ChatScreenState *chat = f.open(QStringLiteral("Mehmet"), QStringLiteral("M"));
        QVERIFY(chat);
        // Remembered to prove later that the picker page has closed and left nothing on the stack.
        const int depth = core::Navigator::instance().depth();

        chat->runAttachmentOption(QStringLiteral("location"));
        QmlViewFixture &ui = f.app->ui();
        QVERIFY(ui.waitForPages());
        QVERIFY(ui.waitForText(QStringLiteral("39.9255, 32.8663")));
        QVERIFY(ui.click(QStringLiteral("nearbyPlace0")));
        // Waiting for the new coordinates makes sure the choice has been taken up before it is
        // sent.
        QVERIFY(ui.waitForText(QStringLiteral("39.9208, 32.8541")));
        QVERIFY(ui.click(QStringLiteral("sendLocationButton")));

        QTRY_VERIFY(lastOfType(chat, QStringLiteral("location")));
        const ChatMessagePtr sent = lastOfType(chat, QStringLiteral("location"));
        QCOMPARE(sent->text("text"), QStringLiteral("📍 Konum paylaşıldı"));
        QCOMPARE(sent->fields().value("latitude").toDouble(), 39.9208);
        QCOMPARE(sent->fields().value("longitude").toDouble(), 32.8541);
        // Back in the chat, which shows the bubble.
        QVERIFY(ui.waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), depth);
        QTRY_VERIFY(ui.isShown(ui.find(QStringLiteral("locationCard"))));
        saveScreenshot(ui, QStringLiteral("chat-location-bubble"));
    }

    void aPhotoOfTheTestCameraShowsAsAPicture()
    {
        ChatFixture f;
        f.signIn();
        QTemporaryDir folder;
        // The camera writes its pictures into the temporary folder, which is removed when the test
        // ends.
        platform::provideInstance<platform::CameraCapture>(
            std::make_shared<platform::TestCameraCapture>(platform::TestCameraOptions(), folder.path()));
        ChatScreenState *chat = f.open(QStringLiteral("Mehmet"), QStringLiteral("M"));
        QVERIFY(chat);

        chat->runAttachmentOption(QStringLiteral("camera"));
        QmlViewFixture &ui = f.app->ui();
        QVERIFY(ui.waitForPages());
        auto *camera = ui.find<CameraScreenState>(QStringLiteral("cameraState"));
        QVERIFY(camera);
        // The camera starts asynchronously, so the shutter is pressed only once the live view is
        // there.
        QTRY_COMPARE(camera->view(), QStringLiteral("camera"));
        QVERIFY(ui.click(QStringLiteral("shutterArea")));
        QTRY_COMPARE(camera->view(), QStringLiteral("preview"));
        // Read before sending, because the camera page closes then and its state object may go
        // with it.
        const QString path = camera->capturedMediaPath();
        QVERIFY(ui.click(QStringLiteral("sendButton")));

        QTRY_VERIFY(lastOfType(chat, QStringLiteral("image")));
        const ChatMessagePtr sent = lastOfType(chat, QStringLiteral("image"));
        QCOMPARE(sent->text("text"), QStringLiteral("📷 Fotoğraf"));
        // The message refers to the captured file itself, under the same path.
        QCOMPARE(sent->text("mediaPath"), path);
        QVERIFY(ui.waitForPages());
        // The bubble shows the picture itself, not its placeholder.
        QTRY_VERIFY(ui.find(QStringLiteral("mediaBox")) && ui.isShown(ui.find(QStringLiteral("mediaBox"))));
        QTRY_VERIFY(!ui.isShown(ui.find(QStringLiteral("mediaPlaceholder"))));
        saveScreenshot(ui, QStringLiteral("chat-photo-bubble"));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(CameraLocationFromChatTest)
#include "test_camera_location_from_chat.moc"
