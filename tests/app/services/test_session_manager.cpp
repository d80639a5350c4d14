#include <QtTest>

#include "foundation/masked.h"

#include "await_task.h"
#include "core/navigator.h"
#include "log_capture.h"
#include "foundation/scheduler.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "backend_test_fixture.h"
#include "store_write_lock.h"

using test_support::awaitTask;

namespace {

constexpr qint64 startMs = 1736942400123;
constexpr qint64 hourMs = 60LL * 60 * 1000;
constexpr qint64 dayMs = 24 * hourMs;
const QString phone = QStringLiteral("+905551112233");
// "linux_" (this platform) + the milliseconds + "_" + their digits reversed.
const QString expectedDeviceId = QStringLiteral("linux_1736942400123_3210042496371");

SessionManager &sessions()
{
    return SessionManager::instance();
}
UserService &users()
{
    return UserService::instance();
}

} // namespace

class SessionManagerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    LogCapture *m_log = nullptr;

    platform::IniPreferences &prefs() { return m_backend->preferences(); }

    backend::DocumentSnapshot sessionDocument(const QString &uid)
    {
        return awaitTask(m_backend->console().doc("user_sessions/" + uid + "_" + expectedDeviceId).get());
    }

    int count(const QString &line) const { return int(m_log->lines().count(line)); }

    // Initialises the manager and lets it handle the first authentication event.
    void start()
    {
        awaitTask(sessions().initialize());
        QTRY_VERIFY(count("🚪 Session cleared") + m_log->startingWith("✅ Session created").size()
                        + m_log->startingWith("❌ Failed to create session").size()
                    > 0);
    }

    // Signs in through the code road and waits until the session is recorded.
    QString signIn()
    {
        const int before = int(m_log->startingWith("✅ Session created for user: ").size());
        const QString uid = m_backend->signInWithPhone(phone).uid;
        [&] { QTRY_COMPARE(int(m_log->startingWith("✅ Session created for user: ").size()), before + 1); }();
        return uid;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>(QDateTime::fromMSecsSinceEpoch(startMs));
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_log = &m_fixture->log;
    }

    void cleanup() { m_fixture.reset(); }

    void firstStartWithoutData()
    {
        start();
        QCOMPARE(m_log->lines().mid(0, 2),
                 (QStringList{"📱 Session data loaded: false", "🔐 SessionManager initialized"}));
        QVERIFY(!sessions().isLoggedIn());
        QVERIFY(!sessions().currentUserId());
        QVERIFY(!prefs().containsKey("device_id")); // made only when a session document is touched
    }

    void signInRecordsSessionAndDocument()
    {
        start();
        const QString uid = signIn();
        QCOMPARE(sessions().currentUserId().value(), uid);
        QVERIFY(sessions().isLoggedIn());
        QCOMPARE(prefs().getString("device_id").value(), expectedDeviceId);
        QCOMPARE(prefs().getString("last_login").value(), isoLocalText(m_clock->now()));

        const LocalSessionRecord stored = LocalSessionRecord::fromJsonText(prefs().getString("user_session").value());
        QCOMPARE(stored.keys(),
                 (QStringList{"uid", "email", "phoneNumber", "displayName", "photoURL", "emailVerified", "creationTime",
                              "lastSignInTime", "sessionId", "createdAt", "platform", "isWeb"}));
        QCOMPARE(stored.value("uid").toString(), uid);
        QCOMPARE(stored.value("phoneNumber").toString(), phone);
        QVERIFY(stored.value("email").isNull());
        QCOMPARE(stored.value("emailVerified"), QVariant(false));
        QVERIFY(
            QRegularExpression("^1736942400123_[0-9]{1,3}$").match(stored.value("sessionId").toString()).hasMatch());
        QCOMPARE(stored.value("createdAt").toString(), isoLocalText(m_clock->now()));
        QCOMPARE(stored.value("platform").toString(), QStringLiteral("Linux"));
        QCOMPARE(stored.value("isWeb"), QVariant(false));

        const QVariantMap document = sessionDocument(uid).data();
        for (const QString &key : stored.keys())
            QCOMPARE(document.value(key).toString(), stored.value(key).toString());
        QCOMPARE(document.value("deviceId").toString(), expectedDeviceId);
        QCOMPARE(document.value("isActive"), QVariant(true));
        QCOMPARE(document.value("lastActivity").value<backend::Timestamp>().toMSecsSinceEpoch(), startMs);
        QVERIFY(m_log->contains("☁️ Session saved to Firestore"));
    }

    void shouldAutoLogin_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<qint64>("sessionAge");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("lastLine");

        QTest::newRow("switch off") << "switch off" << 0LL << false << "❌ Auto-login disabled by user";
        QTest::newRow("no session") << "signed out" << 0LL << false << "❌ No current session found";
        QTest::newRow("no auth user") << "stored session only" << 0LL << false << "❌ Firebase user is null";
        QTest::newRow("fresh") << "signed in" << 0LL << true << "✅ All auto-login conditions met";
        QTest::newRow("30 days 23 hours")
            << "signed in" << 30 * dayMs + 23 * hourMs << true << "✅ All auto-login conditions met";
        QTest::newRow("31 days") << "signed in" << 31 * dayMs << false << "👋 User logged out";
        QTest::newRow("unreadable start") << "unreadable createdAt" << 0LL << false
                                          << "❌ Error parsing session date: Exception: Invalid date format: gestern";
    }

    void shouldAutoLogin()
    {
        QFETCH(QString, setup);
        QFETCH(qint64, sessionAge);
        QFETCH(bool, answer);
        QFETCH(QString, lastLine);

        QString uid;
        if (setup == "switch off")
            prefs().setBool("auto_login_enabled", false);
        if (setup == "stored session only") {
            prefs().setString("user_session", R"({"uid":"u1","createdAt":"2025-01-15T12:00:00.000"})");
            // Asked before the first authentication event arrives (it comes on the next turn).
            awaitTask(sessions().initialize());
        } else {
            start();
        }
        if (setup != "signed out" && setup != "stored session only")
            uid = signIn();
        if (setup == "unreadable createdAt") {
            prefs().setString("user_session", R"({"uid":")" + uid + R"(","createdAt":"gestern"})");
            awaitTask(sessions().initialize()); // reloads; the renewed session comes a turn later
        }
        m_clock->advance(sessionAge);

        m_log->clear();
        QCOMPARE(awaitTask(sessions().shouldAutoLogin()), answer);
        QCOMPARE(m_log->lines().first(), QStringLiteral("🔍 Checking auto-login conditions..."));
        QCOMPARE(m_log->lines().last(), lastLine);

        if (sessionAge == 31 * dayMs) {
            QVERIFY(m_log->contains("📅 Session age: 31 days"));
            QVERIFY(m_log->contains("❌ Session too old (31 days), logging out"));
            QVERIFY(!m_backend->auth().currentUser());
            QVERIFY(!sessions().currentSession());
            QCOMPARE(sessionDocument(uid).get("isActive"), QVariant(false));
        } else if (sessionAge > 0) {
            QVERIFY(m_log->contains("📅 Session age: 30 days"));
        }
        if (setup == "unreadable createdAt")
            QVERIFY(sessions().currentSession()); // kept, not signed out
    }

    void signOutAndInReusesTheSessionDocument()
    {
        start();
        const QString uid = signIn();
        awaitTask(users().saveUserData({{"uid", uid}}));
        const QString firstSessionId = sessions().currentSession()->value("sessionId").toString();

        m_clock->advance(hourMs);
        awaitTask(sessions().logout());
        QVERIFY(m_log->contains("👋 User logged out"));
        QVERIFY(!m_backend->auth().currentUser());
        QVERIFY(!sessions().currentSession());
        QVERIFY(!users().userData());
        QVERIFY(!prefs().containsKey("user_session") && !prefs().containsKey("last_login"));
        const backend::DocumentSnapshot loggedOut = sessionDocument(uid);
        QCOMPARE(loggedOut.get("isActive"), QVariant(false));
        QCOMPARE(loggedOut.get("loggedOutAt").value<backend::Timestamp>().toMSecsSinceEpoch(), startMs + hourMs);

        m_clock->advance(hourMs);
        QCOMPARE(signIn(), uid);
        const backend::DocumentSnapshot again = sessionDocument(uid);
        QCOMPARE(again.get("isActive"), QVariant(true));
        QVERIFY(again.contains("loggedOutAt"));
        QVERIFY(again.get("sessionId").toString() != firstSessionId);
        QCOMPARE(prefs().getString("device_id").value(), expectedDeviceId);
    }

    // The QR road stores a record and then initialises: the first event has no user and no
    // session to end, and the record stays.
    void eventWithoutUserKeepsTheQrLoginRecord()
    {
        awaitTask(users().saveUserData({{"uid", "u1"}, {"loginMethod", "qr_auth"}}));
        start();
        QVERIFY(m_log->contains("🚪 Session cleared"));
        QVERIFY(users().userData());
        QCOMPARE(LocalSessionRecord::fromJsonText(prefs().getString("user_data").value()).value("uid").toString(),
                 QStringLiteral("u1"));
    }

    // Ending a session always clears it here, even when the session document cannot be updated.
    void failedRemoteUpdateStillClearsLocally()
    {
        start();
        const QString uid = signIn();
        awaitTask(users().saveUserData({{"uid", uid}}));
        awaitTask(m_backend->console().doc("user_sessions/" + uid + "_" + expectedDeviceId).remove());

        awaitTask(sessions().logout());
        QCOMPARE(m_log->startingWith("❌ Failed to clear session: ").size(), 1);
        QVERIFY(!sessions().currentSession());
        QVERIFY(!prefs().containsKey("user_session") && !prefs().containsKey("last_login"));
        QVERIFY(!users().userData());
        QVERIFY(!prefs().containsKey("user_data"));
        QVERIFY(m_log->contains("🚪 Session cleared"));
    }

    void repeatedInitializeKeepsOneSubscription()
    {
        start();
        const QString uid = signIn();
        // Each further initialize handles the current state once more, as a new subscription
        // would (the sign-in roads use completeSignIn, which does not).
        awaitTask(sessions().initialize());
        awaitTask(sessions().initialize());
        QTRY_COMPARE(m_log->startingWith("✅ Session created for user: ").size(), 3);
        QCOMPARE(m_log->lines().count("📱 Session data loaded: true"), 2);

        m_log->clear();
        awaitTask(m_backend->auth().signOut());
        QTRY_COMPARE(count("🚪 Session cleared"), 1);
        // Signed out already (not through logout()), the installation writes no session document.
        QCOMPARE(sessionDocument(uid).get("isActive"), QVariant(true));
        QVERIFY(m_log->startingWith("❌ Failed to clear session: ").isEmpty());
        // One sign-out, one clearing: the next sign-in is heard, and no second clearing before it.
        signIn();
        QTRY_COMPARE(m_log->startingWith("✅ Session created for user: ").size(), 1);
        QCOMPARE(count("🚪 Session cleared"), 1);
    }

    // A sign-in road that ends after start-up: the subscription has heard the sign-in, and the
    // road's completion begins no second session (no new id, no second session write).
    void completingASignInHearsItOnce()
    {
        start();
        const QString uid = signIn();
        const QVariant sessionId = sessions().currentSession()->value("sessionId");
        m_log->clear();
        awaitTask(sessions().completeSignIn());
        awaitTask(sessions().completeSignIn());
        QCoreApplication::processEvents(); // a handling queued for the next turn would start now
        QCOMPARE(sessions().currentSession()->value("sessionId"), sessionId);
        QCOMPARE(count("💾 Session data saved"), 0);
        QVERIFY(sessions().isLoggedIn());
        QCOMPARE(sessionDocument(uid).get("sessionId"), sessionId);
    }

    // Signed out from another device while it was not running, this installation starts with its
    // stored session and nobody signed in, and the person signs in again by code at once. The
    // first event (nobody) is handled after the sign-in was sent, so its end of the old session is
    // written and answered after the sign-in's event: it must not undo the new session, nor the
    // user record saved after signing in.
    void anOlderSignedOutEventDoesNotUndoANewSignIn()
    {
        start();
        const QString uid = signIn();
        awaitTask(users().saveUserData({{"uid", uid}, {"firstName", "Elif"}}));
        const QString oldSessionId = sessions().currentSession()->value("sessionId").toString();

        // Not running: the other device ends this session and its sign-in is revoked.
        core::resetSingletons();
        awaitTask(m_backend->console()
                      .doc("user_sessions/" + uid + "_" + expectedDeviceId)
                      .update({{"isActive", false}, {"loggedOutAt", backend::FieldValue::serverTimestamp()}}));
        awaitTask(m_backend->auth().signOut());
        m_clock->advance(hourMs);

        QString verificationId;
        backend::PhoneVerificationCallbacks callbacks;
        callbacks.codeSent = [&](const QString &id, std::optional<int>) { verificationId = id; };
        awaitTask(m_backend->auth().verifyPhoneNumber(phone, callbacks, -1));
        QVERIFY(!verificationId.isEmpty());
        const auto credential =
            backend::PhoneAuthProvider::credential(verificationId, TempBackend::latestSmsCode(phone));

        m_log->clear();
        awaitTask(users().initialize());
        awaitTask(sessions().initialize()); // its first event comes on the next turn
        QCoro::Task<backend::UserCredential> signingIn = m_backend->auth().signInWithCredential(credential);
        QCOMPARE(awaitTask(std::move(signingIn)).user.uid, uid);
        awaitTask(users().saveUserData({{"uid", uid}, {"firstName", "Elif"}, {"lastName", "Demir"}}));

        QTRY_VERIFY(m_log->contains("✅ Session created for user: " + core::masked(uid))
                    || !m_backend->auth().currentUser());
        QVERIFY2(!m_log->contains("🚪 Signed out from another device"), qPrintable(m_log->lines().join('\n')));
        QVERIFY(m_backend->auth().currentUser());
        QVERIFY(sessions().isLoggedIn());
        QVERIFY(sessions().currentSession()->value("sessionId").toString() != oldSessionId);
        QCOMPARE(users().userData()->value("lastName").toString(), QStringLiteral("Demir"));
        QCOMPARE(LocalSessionRecord::fromJsonText(prefs().getString("user_session").value()).value("sessionId"),
                 sessions().currentSession()->value("sessionId"));
        QTRY_VERIFY2(sessionDocument(uid).get("isActive") == QVariant(true), qPrintable(m_log->lines().join('\n')));
    }

    // The same start, with the old session ended before the new sign-in: the code road then
    // initialises once more. The session this process began is not one restored from storage, so
    // its document's "inactive" (the end of the one before, written in the same
    // millisecond) does not sign it out.
    void aSessionBegunHereIsNotTakenForARestoredOne()
    {
        start();
        const QString uid = signIn();
        awaitTask(users().saveUserData({{"uid", uid}, {"firstName", "Elif"}}));
        core::resetSingletons();
        // Ended while signed in, as logout() writes it; then signed out.
        awaitTask(m_backend->console()
                      .doc("user_sessions/" + uid + "_" + expectedDeviceId)
                      .update({{"isActive", false}, {"loggedOutAt", backend::FieldValue::serverTimestamp()}}));
        awaitTask(m_backend->auth().signOut());

        m_log->clear();
        awaitTask(users().initialize());
        start();
        QVERIFY(m_log->contains("🚪 Session cleared"));
        QCOMPARE(sessionDocument(uid).get("isActive"), QVariant(false));
        // Initialised again while the new session is still being written (its write waits for
        // another connection's lock; reads go on).
        QCOMPARE(m_backend->signInWithPhone(phone).uid, uid);
        StoreWriteLock lock(m_backend->databaseFile());
        QVERIFY(lock.isHeld());
        awaitTask(sessions().initialize());
        // The second event handled as far as it goes without a write: a new local session, or
        // a sign-out read from the document.
        QTRY_VERIFY(m_log->contains("🚪 Signed out from another device")
                    || m_log->lines().count("💾 Session data saved") == 3);
        lock.release();
        QTRY_VERIFY(m_log->startingWith("✅ Session created for user: ").size() == 2
                    || m_log->contains("🚪 Signed out from another device"));
        QVERIFY2(!m_log->contains("🚪 Signed out from another device"), qPrintable(m_log->lines().join('\n')));
        QVERIFY(sessions().isLoggedIn());
        QTRY_COMPARE(sessionDocument(uid).get("isActive"), QVariant(true));
    }

    void userRecordComesFromTheUsersDocument()
    {
        const QString uid = m_backend->signInWithPhone(phone).uid;
        const QDateTime joined(QDate(2024, 1, 10), QTime(8, 0));
        awaitTask(m_backend->console()
                      .doc("users/" + uid)
                      .set({{"uid", uid},
                            {"firstName", "Ayşe"},
                            {"joinDate", QVariant::fromValue(backend::Timestamp::fromDateTime(joined))}}));

        start();
        QTRY_VERIFY(m_log->contains("📱 User data synced from Firestore"));
        QCOMPARE(users().fullName(), QStringLiteral("Ayşe"));
        QCOMPARE(users().userData()->value("joinDate").toString(), isoLocalText(joined));
        QVERIFY(prefs().getString("user_data").value().contains(isoLocalText(joined))); // storable

        // A record that exists is not replaced by the document.
        awaitTask(users().updateUserData({{"firstName", "Zeynep"}}));
        awaitTask(sessions().initialize());
        QTRY_COMPARE(m_log->startingWith("✅ Session created for user: ").size(), 2);
        QCOMPARE(m_log->lines().count("📱 User data synced from Firestore"), 1);
        QCOMPARE(users().fullName(), QStringLiteral("Zeynep"));
    }

    // A process that shows no pages (the companion) signed out from another device while it runs:
    // it signs out and goes to no login page, and says nothing of a route it never had.
    void signedOutElsewhereWithoutPagesLeavesQuietly()
    {
        start();
        const QString uid = signIn();
        QTRY_VERIFY(sessions().isLoggedIn());
        QTRY_COMPARE(sessionDocument(uid).get("isActive"), QVariant(true));
        QCOMPARE(core::Navigator::instance().depth(), 0);
        awaitTask(m_backend->console()
                      .doc("user_sessions/" + uid + "_" + expectedDeviceId)
                      .update({{"isActive", false}, {"loggedOutAt", backend::FieldValue::serverTimestamp()}}));
        QTRY_VERIFY(m_log->contains("🚪 Signed out from another device"));
        QTRY_VERIFY(!sessions().isLoggedIn());
        QTRY_VERIFY(!m_backend->auth().currentUser());
        // No "❌ Page cannot be shown: Exception: Unknown route: /login".
        QVERIFY2(m_log->lines().filter("Unknown route").isEmpty(), qPrintable(m_log->lines().join('\n')));
        QVERIFY(m_log->startingWith("❌ Sign-out from another device failed").isEmpty());
        QCOMPARE(core::Navigator::instance().depth(), 0);
    }

    void missingUsersDocumentLeavesNoRecord()
    {
        start();
        signIn();
        QVERIFY(!users().userData());
        QVERIFY(!m_log->contains("📱 User data synced from Firestore"));
    }

    void performAutoLoginTouchesTheSession()
    {
        start();
        const QString uid = signIn();
        awaitTask(users().saveUserData({{"uid", uid}}));
        m_clock->advance(2 * dayMs);
        m_log->clear();
        QVERIFY(awaitTask(sessions().performAutoLogin()));
        QCOMPARE(m_log->lines().first(), QStringLiteral("🔄 Starting auto-login process..."));
        QCOMPARE(m_log->lines().last(), "✅ Auto-login successful for user: " + core::masked(uid));
        QVERIFY(!m_log->contains("🔄 Syncing user data from Firestore..."));
        QCOMPARE(sessionDocument(uid).get("lastActivity").value<backend::Timestamp>().toMSecsSinceEpoch(),
                 startMs + 2 * dayMs);
    }

    void failedReloadEndsTheSession()
    {
        start();
        const QString uid = signIn();
        awaitTask(m_backend->auth().operatorDeleteUser(uid));
        m_log->clear();
        QVERIFY(!awaitTask(sessions().performAutoLogin()));
        QCOMPARE(m_log->startingWith("❌ Auto-login failed with error: ").size(), 1);
        QVERIFY(m_log->contains("🔄 Clearing invalid session and logging out..."));
        QVERIFY(m_log->contains("👋 User logged out"));
        QVERIFY(!sessions().currentSession());
        QVERIFY(!m_backend->auth().currentUser());
    }

    // A session watch that fails ends, and says so once, instead of leaving the installation deaf
    // to a sign-out from another device without a word.
    void aFailingSessionWatchIsLogged()
    {
        start();
        const QString uid = signIn();
        QVERIFY(m_backend->storeRawDocument("user_sessions", uid + "_" + expectedDeviceId, "{\"isActive\":"));
        QTRY_COMPARE(m_log->startingWith("❌ Session watch failed: ").size(), 1);
        QCOMPARE(
            m_log->startingWith("❌ Session watch failed: ").first(),
            QStringLiteral("❌ Session watch failed: [cloud_firestore/data-loss] A stored document could not be read."));
        QVERIFY(sessions().isLoggedIn());
    }
};

QTEST_GUILESS_MAIN(SessionManagerTest)
#include "test_session_manager.moc"
