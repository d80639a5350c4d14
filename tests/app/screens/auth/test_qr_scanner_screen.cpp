/*
 * Runs the phone's side of a QR login, from camera permission to approving or rejecting the
 * scanned request, against a temporary backend with a faked permission, a faked scanner and a
 * hand-driven clock. A case usually stores a request as the desktop would, feeds its text to the
 * screen state as a camera report, answers the dialog, then checks the stored document, the snack
 * bars and the screen's body. Some cases drive the state object directly; those about pages,
 * buttons and keys load the real view. Both sides share the process-wide QRAuthService, so a test
 * can also act as the desktop while the dialog is open.
 */
#include <QtTest>

#include <QPainter>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/singleton.h"
#include "core/theme.h"
#include "fake_scanner.h"
#include "log_capture.h"
#include "qml_view_fixture.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "screens/auth/qr_scanner_screen.h"
#include "screens/auth/scanner_overlay_painter.h"
#include "services/qr_auth_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "backend_test_fixture.h"

using platform::PermissionStatus;
using test_support::awaitTask;

namespace {
// The number signIn() logs in with; the approval written to the store must carry the same one.
const QString phone = QStringLiteral("+905551112233");

QRAuthService &qr()
{
    return QRAuthService::instance();
}
core::OverlayHost &overlays()
{
    return core::OverlayHost::instance();
}

// Cases mostly compare this whole list, not just look for one entry, so an unexpected second
// message fails them too.
QStringList snackTexts()
{
    QStringList texts;
    for (const core::SnackBar &snackBar : overlays().shownSnackBars())
        texts << snackBar.text;
    return texts;
}
} // namespace

// Qt Test runs init() and cleanup() around each case and each data row, so every row gets its own
// backend, clock and fakes. A slot ending in _data supplies the rows for the slot of the same
// name.
class QRScannerScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Points into m_fixture, as m_backend does. Neither owns anything, and both are valid only
    // between init() and cleanup().
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    // Shared with the platform registry: the screen state uses the same fake that a case sets
    // answers on and reads counters from.
    std::shared_ptr<FakeCameraPermission> m_permission;
    std::shared_ptr<FakeBarcodeScanner> m_scanner;
    // Set by signIn() and not cleared by init(), so it means something only in a case that has
    // signed in.
    QString m_uid;

    // The desktop's side: a stored request and the text its QR code shows.
    QString desktopCode(QString *sessionId = nullptr)
    {
        // One payload serves both the stored document and the returned text, so the scanned code
        // matches the store. Generating it also makes it the service's current session, which is
        // what cancelCurrentSession() later acts on.
        const QRLoginPayload payload = qr().generateQRAuthData();
        awaitTask(qr().saveQRSession(payload));
        if (sessionId)
            *sessionId = payload.value(QStringLiteral("sessionId")).toString();
        return QRAuthService::payloadText(payload);
    }

    // Reads through the backend's console, so the check works the same whether or not this
    // installation is signed in.
    QVariantMap document(const QString &sessionId)
    {
        return awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).data();
    }

    // This installation signs in by SMS code and completes its profile: it may approve.
    void signIn(bool withUserRecord = true)
    {
        // The sign-in comes first because the user record needs its uid, and the session manager
        // is initialized last, when the account and record are in place. Without a record the
        // session still counts as logged in; that is the state the refusal test needs.
        m_uid = m_backend->signInWithPhone(phone).uid;
        if (withUserRecord)
            awaitTask(UserService::instance().saveUserData(UserProfileRecord{
                {QStringLiteral("firstName"), QStringLiteral("Ayşe")},
                {QStringLiteral("lastName"), QStringLiteral("Yılmaz")},
                {QStringLiteral("username"), QStringLiteral("ayse")},
                {QStringLiteral("phoneNumber"), phone},
                {QStringLiteral("uid"), m_uid},
            }));
        awaitTask(SessionManager::instance().initialize());
        QTRY_VERIFY(SessionManager::instance().isLoggedIn());
    }

    // A scanner screen state whose camera has started.
    std::unique_ptr<QRScannerScreenState> startedScanner()
    {
        // Awaiting the check means permission and camera start are settled on return. If a case
        // has set nextStartFailure, the returned state is already in its error body instead.
        auto state = std::make_unique<QRScannerScreenState>();
        awaitTask(state->_checkPermissionAndInitialize());
        return state;
    }

    // Reports text as the camera would; answers once the code's handling waits for the dialog or
    // has ended.
    void scan(QRScannerScreenState &state, const QString &text)
    {
        // The state must have a controller, so the camera has to be started first. When the emit
        // returns the code is already being processed, but the dialog appears later, so callers
        // poll for it. Cases where no dialog is expected await _onQRCodeDetected() directly; with
        // a dialog, that wait would depend on someone answering it.
        emit state.scannerController()->detected(captureOf({text}));
    }

private slots:
    void init()
    {
        // The fixture comes first because the clock and backend pointers are taken from it. The
        // fakes must be in the registry before a case creates a screen state, or the state would
        // not find them.
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_permission = std::make_shared<FakeCameraPermission>();
        m_scanner = std::make_shared<FakeBarcodeScanner>();
        platform::provideInstance<platform::CameraPermission>(m_permission);
        platform::provideInstance<platform::BarcodeScanner>(m_scanner);
    }

    // Destroys the backend and clock, which leaves m_clock and m_backend dangling until the next
    // init() sets them again.
    void cleanup() { m_fixture.reset(); }

    // ---- permission and start

    void permissionRoad_data()
    {
        // The columns are the answer to the status query, the answer to a request, the body after
        // the check and the number of requests made. Where no request is expected, the request
        // answer is the opposite of the status, so a request made by mistake would also end in the
        // wrong body.
        QTest::addColumn<PermissionStatus>("status");
        QTest::addColumn<PermissionStatus>("answer");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("requests");
        QTest::newRow("granted") << PermissionStatus::granted << PermissionStatus::denied << "scanner" << 0;
        QTest::newRow("denied, then granted")
            << PermissionStatus::denied << PermissionStatus::granted << "scanner" << 1;
        QTest::newRow("denied, then denied")
            << PermissionStatus::denied << PermissionStatus::denied << "permission" << 1;
        QTest::newRow("permanently denied: not asked")
            << PermissionStatus::permanentlyDenied << PermissionStatus::granted << "permission" << 0;
        QTest::newRow("restricted: not asked")
            << PermissionStatus::restricted << PermissionStatus::granted << "permission" << 0;
    }
    void permissionRoad()
    {
        QFETCH(PermissionStatus, status);
        QFETCH(PermissionStatus, answer);
        QFETCH(QString, body);
        QFETCH(int, requests);
        m_permission->statusAnswer = status;
        m_permission->requestAnswer = answer;
        QRScannerScreenState state;
        // Creating the state starts nothing; the body stays at "checking" until the check is run.
        QCOMPARE(state.body(), QStringLiteral("checking"));
        awaitTask(state._checkPermissionAndInitialize());
        QCOMPARE(state.body(), body);
        QCOMPARE(m_permission->requests, requests);
        // No camera object may exist without permission, so the count is 0 for each row that ends
        // at the prompt.
        QCOMPARE(m_scanner->made.size(), body == "scanner" ? 1 : 0);
        // The torch button needs both the permission and a controller.
        QCOMPARE(state.showsTorchButton(), body == "scanner");
        // Covers the rows that stopped at the prompt. The status answer is left alone here, so the
        // last two rows show that the button goes by the result of its own request, even where the
        // automatic check did not ask.
        if (body == "permission") {
            // "İzin Ver": a refusal changes nothing, a grant starts the camera.
            m_permission->requestAnswer = PermissionStatus::denied;
            awaitTask(state._requestPermission());
            QCOMPARE(state.body(), QStringLiteral("permission"));
            m_permission->requestAnswer = PermissionStatus::granted;
            awaitTask(state._requestPermission());
            QCOMPARE(state.body(), QStringLiteral("scanner"));
            QVERIFY(m_scanner->lastSource()->running);
        }
    }

    void aFailingPermissionQueryShowsItsTextOnceGrantedBefore()
    {
        // While set, this text makes the fake's permission calls fail; reset() makes them answer
        // again.
        m_permission->failure = QStringLiteral("izin servisi yanıt vermedi");
        QRScannerScreenState state;
        awaitTask(state._checkPermissionAndInitialize());
        // First start: the permission prompt, with the failure kept for later.
        QCOMPARE(state.body(), QStringLiteral("permission"));
        QVERIFY(!state.isInitializing());
        // Built from a fixed prefix, the "Exception: " of the thrown error and the fake's text.
        // The prefix differs from the one used when the camera itself fails to start.
        const QString expected = QStringLiteral("Kamera başlatılırken hata: Exception: izin servisi yanıt vermedi");
        QCOMPARE(state.errorMessage(), expected);

        // After an earlier grant the same failure shows in the error view.
        m_permission->failure.reset();
        awaitTask(state._requestPermission());
        QCOMPARE(state.body(), QStringLiteral("scanner"));
        m_permission->failure = QStringLiteral("izin servisi yanıt vermedi");
        // The failure is the same as at first start, but the body is now "error" because the state
        // remembers the earlier grant. Without that memory, the user would be asked again for a
        // permission already given.
        awaitTask(state._retryInitialization());
        QCOMPARE(state.body(), QStringLiteral("error"));
        QCOMPARE(state.errorMessage(), expected);
        // The error view stops the camera.
        QVERIFY(!m_scanner->lastSource()->running);
    }

    void aFailedStartKeepsTheControllerAndRetryReplacesIt()
    {
        LogCapture log;
        // Applies when the camera is started, not when it is made, so the permission check passes
        // and a controller exists by the time of the failure.
        m_scanner->nextStartFailure = QStringLiteral("Kamera bulunamadı");
        auto state = startedScanner();
        QCOMPARE(state->body(), QStringLiteral("error"));
        QCOMPARE(state->errorMessage(), QStringLiteral("Kamera başlatma hatası: Exception: Kamera bulunamadı"));
        QVERIFY(log.contains(QStringLiteral("❌ QR Scanner start error: Exception: Kamera bulunamadı")));
        // The failed controller stays, so the torch button stays over the error view.
        QVERIFY(state->showsTorchButton());

        // "Tekrar Dene": the old camera is released before the new one is made.
        m_scanner->nextStartFailure.reset();
        awaitTask(state->_retryInitialization());
        QCOMPARE(state->body(), QStringLiteral("scanner"));
        QCOMPARE(m_scanner->made.size(), 2);
        // One entry per camera made, holding how many others were alive at that moment. Making the
        // second camera before releasing the first would give {0, 1}.
        QCOMPARE(m_scanner->aliveWhenMade, (QList<int>{0, 0}));
        QCOMPARE(m_scanner->alive(), 1);
        QVERIFY(log.contains(QStringLiteral("✅ QR Scanner başarıyla başlatıldı")));
    }

    // A camera that stops after its start shows the error view, so that "Tekrar Dene" is there.
    void aCameraThatStopsLaterShowsTheErrorView()
    {
        LogCapture log;
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("QRScannerScreen"))));
        QVERIFY(view.waitForText(QStringLiteral("QR kodu çerçeve içine getirin")));
        QVERIFY(m_scanner->lastSource()->running);

        // Fails the camera after a good start, so the error arrives as a report and not as a
        // thrown exception. That is why the expected text has its own prefix and no "Exception: "
        // part.
        m_scanner->lastSource()->failLater(QStringLiteral("Ekran bağlantısı koptu (:5)"));
        QVERIFY(view.waitForText(QStringLiteral("Kamera görüntüsü kesildi: Ekran bağlantısı koptu (:5)")));
        QVERIFY(view.findText(QStringLiteral("Hata")));
        QVERIFY(log.contains(QStringLiteral("❌ QR Scanner error: Ekran bağlantısı koptu (:5)")));
        QVERIFY(!m_scanner->last()->isRunning());

        QVERIFY(view.click(QStringLiteral("retryButton")));
        QVERIFY(view.waitForText(QStringLiteral("QR kodu çerçeve içine getirin")));
        QCOMPARE(m_scanner->made.size(), 2);
        QVERIFY(m_scanner->lastSource()->running);
        // The stopped camera was let go before the new one was made.
        QCOMPARE(m_scanner->aliveWhenMade, (QList<int>{0, 0}));
    }

    void torch()
    {
        auto state = startedScanner();
        // The default fake camera has no torch. The failed switch must leave the flash state off
        // and tell the user once, in the error colour.
        awaitTask(state->_toggleFlash());
        QVERIFY(!state->isFlashOn());
        QCOMPARE(snackTexts(), QStringList{QStringLiteral("Flash açılamadı: Exception: Bu kamerada fener yok")});
        QCOMPARE(overlays().shownSnackBars().last().background, core::Theme::instance().error());

        // Affects only the next camera made, so a retry is needed to replace the current one.
        m_scanner->nextHasTorch = true;
        awaitTask(state->_retryInitialization());
        awaitTask(state->_toggleFlash());
        QVERIFY(state->isFlashOn());
        // The optional holds the last value sent to the camera. Comparing it with a filled
        // optional also fails if nothing was ever sent, which a plain bool could not tell from
        // "off".
        QCOMPARE(m_scanner->lastSource()->torch, std::optional<bool>(true));
        awaitTask(state->_toggleFlash());
        QVERIFY(!state->isFlashOn());
        QCOMPARE(m_scanner->lastSource()->torch, std::optional<bool>(false));
    }

    // ---- detection

    void reportsWithoutAUsableFirstCodeAreIgnored_data()
    {
        QTest::addColumn<platform::BarcodeCapture>("report");
        QTest::newRow("no codes") << platform::BarcodeCapture{};
        // The second code is readable on purpose: only the first code of a report counts, and the
        // screen must not fall back to a later one.
        QTest::newRow("first code without text") << captureOf({std::nullopt, QStringLiteral("ikinci kod")});
        QTest::newRow("first code with empty text") << captureOf({QString(), QStringLiteral("ikinci kod")});
    }
    void reportsWithoutAUsableFirstCodeAreIgnored()
    {
        QFETCH(platform::BarcodeCapture, report);
        LogCapture log;
        auto state = startedScanner();
        awaitTask(state->_onQRCodeDetected(report));
        QVERIFY(!state->isProcessing());
        QCOMPARE(state->body(), QStringLiteral("scanner"));
        QVERIFY(log.startingWith(QStringLiteral("📱 QR Code scanned: ")).isEmpty());
        QVERIFY(overlays().shownSnackBars().isEmpty());
    }

    void theScanIsLoggedWithItsFirstFiftyCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        // Fifty x and ten y, so a single y in the log means the text was cut too late.
        const QString sixty = QString(50, QLatin1Char('x')) + QStringLiteral("yyyyyyyyyy");
        QTest::newRow("longer than 50") << sixty << QString(50, QLatin1Char('x'));
        QTest::newRow("shorter than 50") << QStringLiteral("kısa") << QStringLiteral("kısa");
        // The masked text keeps its length: 14 characters up to the id, 8 shown, 24 stars, then 4
        // more characters make exactly 50.
        QTest::newRow("a session id keeps only its first 8 characters")
            << QStringLiteral("{\"sessionId\":\"985476a0ad0edcd5a2cc402d93205369\",\"timestamp\":1}")
            << QStringLiteral("{\"sessionId\":\"985476a0************************\",\"t");
        // The limit counts whole characters, not UTF-16 units. 49 x and one emoji are 50
        // characters but 51 units, so a cut at unit 50 would leave half a surrogate pair.
        QTest::newRow("emoji is never split") << QString(49, QLatin1Char('x')) + QStringLiteral("😀😀")
                                              << QString(49, QLatin1Char('x')) + QStringLiteral("😀");
    }
    void theScanIsLoggedWithItsFirstFiftyCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        LogCapture log;
        auto state = startedScanner();
        awaitTask(state->_onQRCodeDetected(captureOf({text})));
        // The three dots follow the short text as well, even though nothing was cut from it.
        QCOMPARE(log.startingWith(QStringLiteral("📱 QR Code scanned: ")),
                 QStringList{QStringLiteral("📱 QR Code scanned: ") + logged + QStringLiteral("...")});
        // Not a login code: validation refuses it.
        QCOMPARE(state->body(), QStringLiteral("error"));
    }

    void reportsWhileACodeIsHandledAreDropped()
    {
        signIn();
        LogCapture log;
        auto state = startedScanner();
        const QString code = desktopCode();
        scan(*state, code);
        QVERIFY(state->isProcessing());
        // While validating and while the dialog is open.
        scan(*state, desktopCode());
        QTRY_VERIFY(overlays().topOverlay());
        scan(*state, QStringLiteral("başka bir kod"));
        QCOMPARE(overlays().overlays().size(), 1);
        // A single log line shows that the later reports were dropped before logging, not just
        // before the dialog.
        QCOMPARE(log.startingWith(QStringLiteral("📱 QR Code scanned: ")).size(), 1);
        overlays().close(false);
        QTRY_VERIFY(snackTexts().contains(QStringLiteral("QR giriş reddedildi")));
    }

    // ---- validation failures

    void anExpiredCodeShowsTheStrippedTextAndStopsTheCamera()
    {
        signIn();
        QString sessionId;
        const QString code = desktopCode(&sessionId);
        auto state = startedScanner();
        // One millisecond past the five-minute lifetime. The code is made before the clock moves,
        // so it was valid when issued.
        m_clock->advance(300'001);
        awaitTask(state->_onQRCodeDetected(captureOf({code})));

        const QString text = QStringLiteral("QR kod doğrulaması başarısız: QR kod süresi dolmuş");
        QCOMPARE(snackTexts(), QStringList{text});
        QVERIFY(overlays().shownSnackBars().first().floating);
        QCOMPARE(state->body(), QStringLiteral("error"));
        QCOMPARE(state->errorMessage(), text);
        QVERIFY(!m_scanner->lastSource()->running);
        QVERIFY(!state->scannerController()->isRunning());
        QVERIFY(overlays().overlays().isEmpty());

        // The screen goes on ignoring reports for three seconds after a failure. Stopping at 2999
        // ms and then adding 1 ms pins the exact end of that pause.
        m_clock->advance(2999);
        QVERIFY(state->isProcessing());
        m_clock->advance(1);
        QVERIFY(!state->isProcessing());
        QCOMPARE(document(sessionId).value("status").toString(), QStringLiteral("pending"));
    }

    void aMalformedSessionIdIsRefused()
    {
        auto state = startedScanner();
        // The expiry lies far ahead, so the refusal cannot come from an outdated code. Nobody is
        // signed in either, which shows that the format is checked before the sign-in.
        const QString forged =
            QStringLiteral(R"({"sessionId":"../users/x","timestamp":1,"expirationTime":99999999999999,)"
                           R"("platform":"web_desktop","status":"pending","type":"auth_request","version":"1.0"})");
        awaitTask(state->_onQRCodeDetected(captureOf({forged})));
        QCOMPARE(state->errorMessage(), QStringLiteral("QR kod doğrulaması başarısız: Geçersiz QR kod formatı"));
        QVERIFY(overlays().overlays().isEmpty());
    }

    // ---- the signed-in condition

    void aDeviceThatCannotApproveIsRefusedBeforeTheDialog_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("userRecord");
        QTest::newRow("nobody signed in") << false << false;
        QTest::newRow("signed in without a user record") << true << false;
    }
    void aDeviceThatCannotApproveIsRefusedBeforeTheDialog()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, userRecord);
        if (signedIn)
            signIn(userRecord);
        QString sessionId;
        const QString code = desktopCode(&sessionId);
        auto state = startedScanner();
        awaitTask(state->_onQRCodeDetected(captureOf({code})));
        QCOMPARE(snackTexts(),
                 QStringList{
                     QStringLiteral("QR işlemi başarısız: Exception: Bu özelliği kullanmak için giriş yapmalısınız")});
        QVERIFY(overlays().overlays().isEmpty());
        // Unlike a failed validation, this refusal keeps the scanner body: the code was good, and
        // the same screen can be used again after the three-second pause.
        QCOMPARE(state->body(), QStringLiteral("scanner"));
        QCOMPARE(document(sessionId).value("status").toString(), QStringLiteral("pending"));
        m_clock->advance(3000);
        QVERIFY(!state->isProcessing());
    }

    // ---- the answer

    void onaylaWritesTheApprovalWithThisUsersData()
    {
        signIn();
        QString sessionId;
        const QString code = desktopCode(&sessionId);
        auto state = startedScanner();
        scan(*state, code);
        QTRY_VERIFY(overlays().topOverlay());
        const core::Screen &dialog = overlays().topOverlay()->screen();
        QCOMPARE(dialog.typeName, QStringLiteral("QRApprovalDialog"));
        // The dialog shows only the first 16 characters of the id. The clock has not moved in this
        // case, so the time below is the fixture's starting time.
        QCOMPARE(dialog.properties.value("sessionIdPreview").toString(), sessionId.left(16) + "...");
        QCOMPARE(dialog.properties.value("timeText").toString(), QStringLiteral("2025-01-15 12:00:00"));
        QVERIFY(!overlays().topOverlay()->dismissible());

        overlays().close(true);
        // The store is written asynchronously, so the snack bar marks the end of the handling. The
        // document is read only after it appears.
        QTRY_VERIFY(!snackTexts().isEmpty());
        QCOMPARE(snackTexts(), QStringList{QStringLiteral("QR giriş onaylandı")});
        QCOMPARE(overlays().shownSnackBars().first().background, core::Theme::green());
        const QVariantMap stored = document(sessionId);
        QCOMPARE(stored.value("status").toString(), QStringLiteral("approved"));
        QCOMPARE(stored.value("approvedBy").toString(), m_uid);
        const QVariantMap userData = stored.value("userData").toMap();
        QCOMPARE(userData.value("uid").toString(), m_uid);
        QCOMPARE(userData.value("phoneNumber").toString(), phone);
        QCOMPARE(userData.value("firstName").toString(), QStringLiteral("Ayşe"));
        QCOMPARE(userData.value("lastName").toString(), QStringLiteral("Yılmaz"));
        QCOMPARE(userData.value("username").toString(), QStringLiteral("ayse"));
        // Checks for the key separately, because value() on a missing key would also be null. The
        // email has to be written as an explicit null.
        QVERIFY(userData.contains("email") && userData.value("email").isNull());
        QCOMPARE(userData.value("timestamp").toString(), QStringLiteral("2025-01-15T12:00:00.000"));
    }

    void anApprovalTheBackendRefusesShowsTheApprovalFailure_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the desktop cancelled the request") << "cancelled";
        QTest::newRow("the request expired by server time") << "expired";
    }
    // The request is still good when scanned and turns bad only while the dialog is open, so the
    // refusal comes from the backend at the moment of writing. The document then keeps its status:
    // cancelled in one row, still pending in the other.
    void anApprovalTheBackendRefusesShowsTheApprovalFailure()
    {
        QFETCH(QString, meanwhile);
        signIn();
        QString sessionId;
        const QString code = desktopCode(&sessionId);
        auto state = startedScanner();
        scan(*state, code);
        QTRY_VERIFY(overlays().topOverlay());
        if (meanwhile == "cancelled")
            awaitTask(qr().cancelCurrentSession());
        else
            m_clock->setNow(m_clock->now().addMSecs(300'001));

        overlays().close(true);
        QTRY_VERIFY(!snackTexts().isEmpty());
        QCOMPARE(snackTexts(), QStringList{QStringLiteral("QR işlemi başarısız: Exception: QR onayı başarısız")});
        QCOMPARE(document(sessionId).value("status").toString(),
                 meanwhile == "cancelled" ? QStringLiteral("cancelled") : QStringLiteral("pending"));
        m_clock->advance(3000);
        QVERIFY(!state->isProcessing());
        QCOMPARE(state->body(), QStringLiteral("scanner"));
    }

    void aScreenClosedMidwayTouchesNothing()
    {
        signIn();
        QString sessionId;
        const QString code = desktopCode(&sessionId);
        auto state = startedScanner();
        scan(*state, code);
        QTRY_VERIFY(overlays().topOverlay());
        // The state dies while its handling waits for the dialog. The answer given next must
        // neither write an approval nor touch the destroyed object, and the clock is then moved
        // past the three seconds in case a timer was left behind.
        state.reset();
        overlays().close(true);
        // The store answers in order: this read comes back after any write the closing sent.
        QCOMPARE(document(sessionId).value("status").toString(), QStringLiteral("pending"));
        m_clock->advance(3000);
        // Nothing reaches a screen that is gone, not even its snack bar.
        QVERIFY(snackTexts().isEmpty());
    }

    // ---- the view

    void reddetAndEscapeBothReject()
    {
        signIn();
        QmlViewFixture view;
        // Gives the scanner page something to return to when "İptal" closes it at the end.
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
        QQuickItem *page = view.loadPage(core::Screen::type(QStringLiteral("QRScannerScreen")));
        QVERIFY(page);
        auto *state = view.find<QRScannerScreenState>(QStringLiteral("scannerState"));
        QVERIFY(state);
        QTRY_COMPARE(state->body(), QStringLiteral("scanner"));
        QVERIFY(view.waitForText(QStringLiteral("QR kodu çerçeve içine getirin")));

        QString first;
        scan(*state, desktopCode(&first));
        QVERIFY(view.waitForText(QStringLiteral("QR kod doğrulanıyor...")));
        QVERIFY(view.waitForText(QStringLiteral("QR Giriş Onayı")));
        QVERIFY(view.findText(first.left(16) + "..."));
        QVERIFY(view.click(QStringLiteral("rejectButton")));
        QTRY_COMPARE(document(first).value("status").toString(), QStringLiteral("rejected"));
        QTRY_VERIFY(snackTexts().contains(QStringLiteral("QR giriş reddedildi")));
        QVERIFY(view.isShown(view.find(QStringLiteral("processingLayer"))));
        m_clock->advance(3000);
        // Lets the view catch up with the state before the layer's visibility is read.
        view.settle();
        QVERIFY(!view.isShown(view.find(QStringLiteral("processingLayer"))));

        // Another code is handled once the layer is gone; Escape closes its dialog as "Reddet".
        QString second;
        scan(*state, desktopCode(&second));
        QVERIFY(view.waitForText(QStringLiteral("QR Giriş Onayı")));
        view.pressKey(Qt::Key_Escape);
        QTRY_COMPARE(document(second).value("status").toString(), QStringLiteral("rejected"));
        // The scanner page is still there, until "İptal".
        QCOMPARE(core::Navigator::instance().topItem(), page);
        // Ends the pause that follows the second code before the cancel button is clicked.
        m_clock->advance(3000);
        QVERIFY(view.click(QStringLiteral("cancelButton")));
        QTRY_VERIFY(core::Navigator::instance().topItem() != page);
    }

    void anApprovalClosesTheScreen()
    {
        signIn();
        QmlViewFixture view;
        QQuickItem *below = view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen")));
        QVERIFY(below);
        QQuickItem *page = view.loadPage(core::Screen::type(QStringLiteral("QRScannerScreen")));
        QVERIFY(page);
        auto *state = view.find<QRScannerScreenState>(QStringLiteral("scannerState"));
        QTRY_COMPARE(state->body(), QStringLiteral("scanner"));
        QString sessionId;
        scan(*state, desktopCode(&sessionId));
        QVERIFY(view.waitForText(QStringLiteral("QR Giriş Onayı")));
        QVERIFY(view.click(QStringLiteral("approveButton")));
        QTRY_COMPARE(document(sessionId).value("status").toString(), QStringLiteral("approved"));
        // The clock has not been advanced, so an approval closes the page without waiting out the
        // three seconds, whereas a rejection leaves it open. The confirmation must still be
        // readable on the page below.
        QTRY_VERIFY(core::Navigator::instance().topItem() != page);
        QCOMPARE(core::Navigator::instance().topItem(), below);
        QVERIFY(view.waitForText(QStringLiteral("QR giriş onaylandı")));
    }

    void theBodiesAndTheHelpDialog()
    {
        // With this status the page stops at the prompt without asking, so the prompt can be
        // examined before anything is granted.
        m_permission->statusAnswer = PermissionStatus::permanentlyDenied;
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("QRScannerScreen"))));
        QVERIFY(view.waitForText(QStringLiteral("Kamera İzni Gerekli")));
        QVERIFY(view.findText(QStringLiteral("QR kod tarayabilmek için kamera iznine ihtiyacımız var.")));
        QVERIFY(view.findText(QStringLiteral("QR Kod Tarayıcı")));
        QVERIFY(!view.isShown(view.find(QStringLiteral("torchButton"))));

        QVERIFY(view.click(QStringLiteral("helpButton")));
        QVERIFY(view.waitForText(QStringLiteral("QR Kod Tarayıcı Yardım")));
        for (const char *line :
             {"🖥️ Web/Desktop cihazında:", "1. Tolvix'i açın", "2. \"QR ile Giriş\" seçeneğini tıklayın",
              "3. Ekranda QR kod görünecek", "📱 Mobil cihazınızda:", "1. QR kodu kamera ile tarayın",
              "2. Giriş isteğini onaylayın", "3. Web/Desktop cihazında otomatik giriş"})
            QVERIFY2(view.findText(QString::fromUtf8(line)), line);
        QVERIFY(view.click(QStringLiteral("understoodButton")));
        QTRY_VERIFY(overlays().overlays().isEmpty());

        // "İzin Ver" granted: the scanner view with its torch button and the start failure's view.
        m_permission->requestAnswer = PermissionStatus::granted;
        // Set before the grant, so that the very first camera start fails and the error view
        // follows the prompt directly.
        m_scanner->nextStartFailure = QStringLiteral("Kamera bulunamadı");
        QVERIFY(view.click(QStringLiteral("grantButton")));
        QVERIFY(view.waitForText(QStringLiteral("Kamera başlatma hatası: Exception: Kamera bulunamadı")));
        QVERIFY(view.findText(QStringLiteral("Hata")));
        QVERIFY(view.isShown(view.find(QStringLiteral("torchButton"))));
        // "Tekrar Dene" checks the permission again: now granted, the camera starts.
        m_scanner->nextStartFailure.reset();
        // Retrying reads the status again, and the fake would still answer permanentlyDenied
        // without this line.
        m_permission->statusAnswer = PermissionStatus::granted;
        QVERIFY(view.click(QStringLiteral("retryButton")));
        QVERIFY(view.waitForText(QStringLiteral("QR kodu çerçeve içine getirin")));
        QVERIFY(view.waitForText(
            QStringLiteral("Web/Desktop cihazında Tolvix'i açın\nve QR kod giriş seçeneğini kullanın")));
    }

    // ---- the viewfinder

    void theOverlayPaintsEightBarsAroundTheWindow()
    {
        // The window is a 250-unit square centred at (200, 300), so its edges lie 125 away on each
        // side. Bars are 4 thick and 32 long and stay inside: the right-hand ones start at 325 - 4
        // = 321 and 325 - 32 = 293, the lower ones at 425 - 32 = 393 and 425 - 4 = 421.
        const QSizeF area(400, 600);
        // L = 75, R = 325, T = 175, B = 425.
        const QList<QRectF> expected{
            {75, 175, 4, 32}, {75, 175, 32, 4}, {321, 175, 4, 32}, {293, 175, 32, 4},
            {75, 393, 4, 32}, {75, 421, 32, 4}, {321, 393, 4, 32}, {293, 421, 32, 4},
        };
        QList<QRectF> bars;
        // Only the bounding boxes are compared, in order: top left, top right, bottom left, bottom
        // right, each with its upright bar first.
        for (const QPainterPath &bar : ScannerOverlayPainter::cornerBars(area))
            bars << bar.boundingRect();
        QCOMPARE(bars, expected);

        const QPainterPath mask = ScannerOverlayPainter::mask(area);
        QVERIFY(mask.contains(QPointF(10, 10)));
        // This point is about 170 from the centre, more than the 125 of half the square's side, so
        // the dimmed area covers the corners around the round opening.
        QVERIFY(mask.contains(QPointF(80, 180))); // inside the square, outside the circle
        QVERIFY(!mask.contains(QPointF(200, 300)));

        QImage image(area.toSize(), QImage::Format_ARGB32_Premultiplied);
        // Starting fully transparent means that the alpha values read below come from the overlay
        // alone.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ScannerOverlayPainter::paintOverlay(painter, area);
        painter.end();
        QCOMPARE(qAlpha(image.pixel(200, 300)), 0);
        // One step of tolerance allows for rounding when the translucent colour is stored.
        QVERIFY(qAbs(qAlpha(image.pixel(10, 10)) - 184) <= 1);
        // Both samples lie inside upright bars: the first in the top left one (x 75 to 79, y 175
        // to 207), the second in the bottom right one (x 321 to 325, y 393 to 425). The comparison
        // also demands full opacity.
        QCOMPARE(image.pixel(76, 190), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(323, 420), qRgb(255, 255, 255));
    }

    // "İzin Ver" whose request fails: the prompt stays as it was and the failure is logged.
    void aFailedPermissionRequestIsLoggedAndChangesNothing()
    {
        LogCapture log;
        m_permission->statusAnswer = PermissionStatus::denied;
        m_permission->requestAnswer = PermissionStatus::denied;
        QRScannerScreenState state;
        awaitTask(state._checkPermissionAndInitialize());
        QCOMPARE(state.body(), QStringLiteral("permission"));

        m_permission->failure = QStringLiteral("izin servisi yanıt vermedi");
        awaitTask(state._requestPermission());
        // One request came from the automatic check and one from the button; the failing one
        // counts too.
        QCOMPARE(m_permission->requests, 2);
        QCOMPARE(state.body(), QStringLiteral("permission"));
        // A failing request leaves no message in the state, whereas a failing check at start keeps
        // its text for the error view.
        QVERIFY(!state.hasErrorMessage());
        QVERIFY(m_scanner->made.isEmpty());
        QCOMPARE(log.startingWith("❌ Camera permission request failed: "),
                 QStringList{"❌ Camera permission request failed: Exception: izin servisi yanıt vermedi"});
    }
};

// The test class is declared in this source file, so the moc file included below is what supplies
// its meta-object; without it the program does not link.
QTEST_MAIN(QRScannerScreenTest)
#include "test_qr_scanner_screen.moc"
