#include <QProcess>
#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "backend/firestore.h"
#include "log_capture.h"
#include "qr_decode.h"
#include "foundation/registry.h"
#include "screens/auth/qr_login_screen.h"
#include "services/qr_auth_service.h"
#include "services/user_service.h"
#include "startup_fixture.h"
#include "store_write_lock.h"

using test_support::awaitTask;

namespace {

const QStringList payloadKeys = {"sessionId", "timestamp", "expirationTime", "platform", "status", "type", "version"};

QVariantMap document(const QString &sessionId)
{
    return awaitTask(backend::Firestore::instance().doc("qr_sessions/" + sessionId).get()).data();
}

QString status(const QString &sessionId)
{
    return document(sessionId).value("status").toString();
}

} // namespace

// The desktop's QR login screen on a real backend: the code it shows, its countdown, new codes,
// and the decisions an approving device writes.
class TestQrLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<StartupFixture> app;
    QRLoginScreenState *state = nullptr;

    // Opens the screen and waits for its first code.
    bool openScreen()
    {
        app->ui();
        QQuickItem *page = app->ui().loadPage(core::Screen::type("QRLoginScreen"));
        state = page ? page->findChild<QRLoginScreenState *>() : nullptr;
        return state && app->pumpUntil([&] { return state->hasCode() && !state->isLoading(); });
    }

    QString statusLine() const { return state->statusMessage(); }
    // After an approval written to the store: a listener made now hears of it after the screen
    // would have; by then nobody is signed in and the QR screen is still on top.
    bool approvalWasIgnored(const QString &sessionId)
    {
        int probed = 0;
        backend::ListenerRegistration probe =
            app->backend->console()
                .doc("qr_sessions/" + sessionId)
                .snapshots(this, [&](const backend::DocumentSnapshot &) { ++probed; });
        if (!app->pumpUntil([&] { return probed == 1; }))
            return false;
        app->ui().settle();
        return !UserService::instance().userData() && app->topScreen() == QStringLiteral("QRLoginScreen");
    }

private slots:
    void init()
    {
        app = std::make_unique<StartupFixture>();
        app::prepareRootView();
    }
    void cleanup()
    {
        state = nullptr;
        app.reset();
        platform::resetRegistry();
    }

    void showsTheStoredPayloadAsQrCode()
    {
        QVERIFY(openScreen());
        QVERIFY(app->ui().findText("Süre: 5:00"));
        QVERIFY(app->ui().findText("QR kodu telefonunuzla tarayın"));
        QVERIFY(app->ui().findText("QR kodu mobil uygulama ile tarayın"));

        const QVariantMap stored = document(state->sessionId());
        QCOMPARE(stored.value("status").toString(), QStringLiteral("pending"));
        QRLoginPayload payload;
        for (const QString &key : payloadKeys)
            payload.insert(key, stored.value(key));
        const DecodedQr decoded = decodeQr(app->ui().grab());
        QCOMPARE(decoded.text, QRAuthService::payloadText(payload));
        QCOMPARE(decoded.text, state->qrData());
        QCOMPARE(decoded.level, QStringLiteral("L"));

        app->clock.advance(1000);
        QVERIFY(app->ui().waitForText("Süre: 4:59"));
        QVERIFY(app->ui().findText("Mobil cihazınız yoksa telefonunuzdan " + QRLoginScreenState::serviceWebAddress()
                                   + "'u ziyaret edin"));
        QVERIFY(app->ui().findText("\"QR Kod Tarayıcı\" butonuna basın"));
    }

    // The instruction texts sit level with their number discs from the first layout on, evenly
    // spaced (a wrapped label in a row layout used to report its height for the wrong width).
    void instructionStepsLineUpAtFirstLayout()
    {
        QVERIFY(openScreen());
        QList<QQuickItem *> steps;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("stepText"))
                steps << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(app->ui().window()->contentItem());
        QCOMPARE(steps.size(), qsizetype(5));
        std::sort(steps.begin(), steps.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        QList<qreal> centres;
        for (QQuickItem *text : steps) {
            QQuickItem *row = text->parentItem();
            QQuickItem *disc = row->childItems().constFirst();
            const qreal textCentre = text->mapToScene({0, text->height() / 2}).y();
            const qreal discCentre = disc->mapToScene({0, disc->height() / 2}).y();
            QVERIFY2(qAbs(textCentre - discCentre) < 1.0, qPrintable(text->property("text").toString()));
            QVERIFY(text->y() >= 0 && text->y() + text->height() <= row->height() + 0.5);
            centres << discCentre;
        }
        for (int i = 2; i < centres.size(); ++i)
            QVERIFY(qAbs((centres[i] - centres[i - 1]) - (centres[1] - centres[0])) < 1.0);
    }

    void countdownEndCancelsTheCode()
    {
        QVERIFY(openScreen());
        const QString sessionId = state->sessionId();
        app->clock.advance(60000);
        QCOMPARE(state->timeRemaining(), QStringLiteral("4:00"));
        app->clock.advance(239000);
        QCOMPARE(state->timeRemaining(), QStringLiteral("0:01"));
        QVERIFY(!state->isExpired());

        app->clock.advance(1000); // the 300th tick
        QVERIFY(state->isExpired());
        QCOMPARE(state->timeRemaining(), QStringLiteral("0:00"));
        QVERIFY(app->ui().waitForText("Süresi Doldu"));
        QVERIFY(app->ui().findText("QR kod süresi doldu"));
        QVERIFY(app->ui().findText("Yeni QR Kod Oluştur"));
        // The cancellation comes back through the listener.
        QVERIFY(app->pumpUntil(
            [&] { return statusLine() == QStringLiteral("QR oturumu iptal edildi. Yeni QR kod oluşturun."); }));
        QCOMPARE(status(sessionId), QStringLiteral("cancelled"));
        // The countdown is over: no tick changes anything any more.
        app->clock.advance(5000);
        QCOMPARE(state->timeRemaining(), QStringLiteral("0:00"));
    }

    void newCodeCancelsThePreviousOne()
    {
        QVERIFY(openScreen());
        const QString first = state->sessionId();
        app->clock.advance(10000);
        QVERIFY(app->ui().click("refreshButton"));
        QVERIFY(app->pumpUntil([&] { return state->hasCode() && !state->isLoading() && state->sessionId() != first; }));
        QCOMPARE(status(first), QStringLiteral("cancelled"));
        QCOMPARE(status(state->sessionId()), QStringLiteral("pending"));
        QVERIFY(!state->isExpired());
        QCOMPARE(statusLine(), QStringLiteral("QR kodu mobil uygulama ile tarayın"));
        // Its own cancellation of the old document never reaches the new code.
        app->ui().settle();
        QVERIFY(!state->isExpired());
        // The new countdown starts from five minutes; the text follows at its first tick.
        app->clock.advance(1000);
        QCOMPARE(state->timeRemaining(), QStringLiteral("4:59"));
    }

    // The store takes 20 requests of a signed-out installation in ten minutes: a 21st press shows
    // why no code came, in place of the code it cancelled, and leaves the button for a later try.
    void aRequestPastTheStoresBoundShowsTheFailure()
    {
        QVERIFY(openScreen());
        for (int press = 1; press < 20; ++press) {
            const QString previous = state->sessionId();
            QVERIFY(app->ui().click("refreshButton"));
            QVERIFY(app->pumpUntil([&] { return !state->isLoading() && state->sessionId() != previous; }));
            QCOMPARE(statusLine(), QStringLiteral("QR kodu mobil uygulama ile tarayın"));
        }
        const QString last = state->sessionId();
        QVERIFY(app->ui().click("refreshButton"));
        const QString failure = QStringLiteral("QR kod oluşturulamadı: Exception: QR oturumu kaydedilemedi");
        QVERIFY(app->pumpUntil([&] { return !state->isLoading() && statusLine() == failure; }));
        QVERIFY(app->ui().waitForText(failure));
        QVERIFY(app->ui().findText("QR kod hazırlanıyor..."));
        QCOMPARE(status(last), QStringLiteral("cancelled"));

        app->clock.advance(10 * 60 * 1000);
        QVERIFY(app->ui().click("refreshButton"));
        QVERIFY(app->pumpUntil([&] { return state->hasCode() && !state->isLoading(); }));
        QCOMPARE(status(state->sessionId()), QStringLiteral("pending"));
    }

    void lateApprovalAfterRejectionIsIgnored()
    {
        QVERIFY(openScreen());
        const QString sessionId = state->sessionId();
        backend::Firestore &console = app->backend->console();
        awaitTask(console.doc("qr_sessions/" + sessionId).update({{"status", "rejected"}}));
        QVERIFY(app->pumpUntil([&] { return state->isExpired(); }));
        QCOMPARE(statusLine(), QStringLiteral("Giriş reddedildi. Yeni QR kod oluşturun."));

        // The countdown goes on after a rejection.
        app->clock.advance(1000);
        QCOMPARE(state->timeRemaining(), QStringLiteral("4:59"));

        awaitTask(console.doc("qr_sessions/" + sessionId)
                      .update({{"status", "approved"}, {"userData", QVariantMap{{"uid", "intruder"}}}}));
        QVERIFY(approvalWasIgnored(sessionId));
        QCOMPARE(statusLine(), QStringLiteral("Giriş reddedildi. Yeni QR kod oluşturun."));
    }

    void approvalBySignedInDeviceSignsTheDesktopIn()
    {
        // An earlier record's other keys do not survive the approval.
        awaitTask(UserService::instance().saveUserData(UserProfileRecord{{"bio", "eski"}, {"firstName", "Eski"}}));
        QVERIFY(openScreen());
        core::Navigator::instance().push(core::Screen::type("MarketplaceScreen"));
        core::Navigator::instance().pushReplacement(core::Screen::type("QRLoginScreen"));
        QVERIFY(app->pumpUntil([&] {
            auto *top = core::Navigator::instance().topItem();
            state = top ? top->findChild<QRLoginScreenState *>() : nullptr;
            return state && state->hasCode() && !state->isLoading();
        }));
        QCOMPARE(core::Navigator::instance().depth(), 2);

        QProcess approver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOLVIX_BACKEND_DIR", app->backend->backendDir());
        environment.insert("TOLVIX_INSTALLATION_DIR", app->backend->rootDir() + "/installations/phone");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        approver.setProcessEnvironment(environment);
        approver.start(QStringLiteral(QR_TEST_APPROVER_PATH),
                       {state->sessionId(), "+905551112233", "Ayşe", "Kaya", "ayse"});
        QVERIFY(approver.waitForFinished(20000));
        QCOMPARE(approver.exitCode(), 0);
        const QString uid = QString::fromUtf8(approver.readAllStandardOutput()).trimmed();

        QVERIFY(app->pumpUntil([] { return core::Navigator::instance().top()->screen.name() == "MainScreen"; }, 5000));
        QCOMPARE(core::Navigator::instance().depth(), 1);
        const auto record = UserService::instance().userData();
        QVERIFY(record);
        QCOMPARE(record->keys(),
                 QStringList({"firstName", "lastName", "username", "phoneNumber", "email", "uid", "joinDate",
                              "isProfileComplete", "loginMethod"}));
        QCOMPARE(record->value("firstName").toString(), QStringLiteral("Ayşe"));
        QCOMPARE(record->value("uid").toString(), uid);
        QVERIFY(record->value("email").isNull());
        QCOMPARE(record->value("isProfileComplete").toBool(), true);
        QCOMPARE(record->value("loginMethod").toString(), QStringLiteral("qr_auth"));
        QCOMPARE(record->value("joinDate").toString(), isoLocalText(app->clock.now()));
    }

    // A screen closed while its request is being stored starts nothing and cancels the request.
    void closedDuringGenerationCancelsItsRequest()
    {
        StoreWriteLock lock(app->backend->databaseFile()); // the request is stored only once it is closed
        QVERIFY(lock.isHeld());
        auto *closing = new QRLoginScreenState;
        closing->checkPlatform();
        QVERIFY(closing->isLoading());
        delete closing;
        lock.release();
        QVERIFY(app->pumpUntil([] { return !QRAuthService::instance().currentSessionId().has_value(); }));
        const QList<backend::DocumentSnapshot> stored =
            awaitTask(backend::Firestore::instance().operatorConsole().collection("qr_sessions").get()).docs();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().data().value("status").toString(), QStringLiteral("cancelled"));
        QCOMPARE(app->clock.pendingCount(), 0);
    }

    // The same person approving again keeps what was edited here; someone else replaces the record.
    void anApprovalMergesIntoTheSamePersonsRecord()
    {
        const UserProfileRecord approved = QRAuthService::userRecordFromApproval(
            QVariantMap{{"uid", "u1"}, {"firstName", "Ayşe"}, {"lastName", "Yılmaz"}, {"username", "ayse"}},
            QDateTime(QDate(2025, 3, 1), QTime(9, 30)));
        const UserProfileRecord edited{{"uid", "u1"},
                                       {"firstName", "Ayşe Nur"},
                                       {"bio", "Merhaba"},
                                       {"city", "İzmir"},
                                       {"email", QVariant::fromValue(nullptr)}};
        const UserProfileRecord merged = QRLoginScreenState::mergedWithStored(&edited, approved);
        QCOMPARE(merged.value("firstName").toString(), QStringLiteral("Ayşe Nur"));
        QCOMPARE(merged.value("bio").toString(), QStringLiteral("Merhaba"));
        QCOMPARE(merged.value("city").toString(), QStringLiteral("İzmir"));
        QCOMPARE(merged.value("lastName").toString(), QStringLiteral("Yılmaz")); // missing here: taken
        QCOMPARE(merged.value("loginMethod").toString(), QStringLiteral("qr_auth"));

        const UserProfileRecord someoneElse{{"uid", "u2"}, {"bio", "Başka"}};
        QCOMPARE(QRLoginScreenState::mergedWithStored(&someoneElse, approved).keys(), approved.keys());
        QCOMPARE(QRLoginScreenState::mergedWithStored(nullptr, approved).keys(), approved.keys());
    }

    // An approval that arrives after the stored data is unusable leaves the screen as it was.
    void unusableApprovalShowsTheFailure()
    {
        QVERIFY(openScreen());
        // The rules let only a signed-in approver write; the console stands in for a broken one.
        awaitTask(app->backend->console()
                      .doc("qr_sessions/" + state->sessionId())
                      .update({{"status", "approved"}, {"userData", "nobody"}}));
        QVERIFY(app->pumpUntil([&] { return statusLine().startsWith("Giriş işlemi başarısız: "); }));
        QCOMPARE(statusLine(), QStringLiteral("Giriş işlemi başarısız: Exception: Onay kullanıcı bilgisi içermiyor"));
        QCOMPARE(app->topScreen(), QStringLiteral("QRLoginScreen"));
        QVERIFY(!UserService::instance().userData());
        app->clock.advance(1000);
        QCOMPARE(state->timeRemaining(), QStringLiteral("4:59"));
    }

    // An approval that reaches the screen after its countdown ended signs nobody in. Another
    // login screen's newer request is current, so this one's expiry cancels nothing and the
    // listener stays to hear the late approval.
    void approvalAfterTheCountdownEndedIsIgnored()
    {
        QVERIFY(openScreen());
        const QString sessionId = state->sessionId();
        QRAuthService::instance().generateQRAuthData();
        app->clock.advance(QRLoginScreenState::codeLifetimeSeconds * 1000);
        QVERIFY(state->isExpired());
        const QString expired = QStringLiteral("QR kodu süresi doldu. Yeni kod oluşturun.");
        QCOMPARE(statusLine(), expired);
        QCOMPARE(status(sessionId), QStringLiteral("pending"));

        backend::Firestore &console = app->backend->console();
        awaitTask(
            console.doc("qr_sessions/" + sessionId)
                .update({{"status", "approved"}, {"userData", QVariantMap{{"uid", "late"}, {"firstName", "Geç"}}}}));
        QVERIFY(approvalWasIgnored(sessionId));
        QCOMPARE(statusLine(), expired);
    }
};

QTEST_MAIN(TestQrLogin)
#include "test_qr_login.moc"
