#pragma once
#include <QtTest>
#include <memory>

#include "await_task.h"
#include "media/capture_sources.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "fake_audio_playback.h"
#include "log_capture.h"
#include "main.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"
#include "screens/messages/chat_screen.h"
#include "services/user_service.h"
#include "startup_fixture.h"

// A signed-in person on a private backend with fake sound and test-pattern capture, the manual
// clock, and the chat view offscreen.
struct ChatFixture
{
    ChatFixture()
    {
        media::setLoopbackOnly(true);
        platform::provideInstance<media::CaptureSources>(sources);
        platform::provideInstance<platform::AudioPlayback>(playback);
        app::prepareRootView();
    }
    ~ChatFixture() { app.reset(); }

    // The installation signs in as uid (unless it already is) and stores that person's record.
    void signIn(const QString &uid = QStringLiteral("uid9"))
    {
        const std::optional<backend::User> current = app->backend->auth().currentUser();
        if (!current || current->uid != uid)
            app->backend->signInAs(uid);
        UserProfileRecord record;
        record.insert(QStringLiteral("firstName"), QStringLiteral("Ayşe"));
        record.insert(QStringLiteral("uid"), uid);
        test_support::awaitTask(UserService::instance().saveUserData(std::move(record)));
    }

    // Opens the chat through the navigator, as the message list does.
    ChatScreenState *open(const QString &name = QStringLiteral("Kullanıcı"),
                          const QString &avatar = QStringLiteral("K"), bool online = true)
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type(QStringLiteral("ChatScreen"),
                                                                 {{QStringLiteral("contactName"), name},
                                                                  {QStringLiteral("contactAvatar"), avatar},
                                                                  {QStringLiteral("isOnline"), online}}));
        return page ? page->findChild<ChatScreenState *>() : nullptr;
    }

    // The stored messages of a chat, oldest first.
    QList<backend::DocumentSnapshot> stored(const QString &chatId)
    {
        return test_support::awaitTask(app->backend->console()
                                           .collection(QStringLiteral("chats/") + chatId + QStringLiteral("/messages"))
                                           .orderBy(QStringLiteral("createdAt"))
                                           .get())
            .docs();
    }

    std::shared_ptr<media::TestPatternCaptureSources> sources = std::make_shared<media::TestPatternCaptureSources>();
    std::shared_ptr<FakeAudioPlayback> playback = std::make_shared<FakeAudioPlayback>();
    std::unique_ptr<StartupFixture> app = std::make_unique<StartupFixture>();
    LogCapture log;
};
