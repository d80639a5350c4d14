/*
 * Exercises the screen that takes the six-digit SMS code, from single boxes to the page as a
 * person sees it. Most cases open the screen, which asks for a code at once, wait until the
 * backend has sent it, and type it; the sixth digit starts the verification. A known user's
 * document leads to the main route, and a missing or empty one to the mandatory profile. The
 * countdown and the code's expiry run on a manual clock, while answers from the backend need the
 * event loop and are waited for with retrying checks.
 */
#include <QtTest>

#include "foundation/masked.h"

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "log_capture.h"
#include "auth/phone_verification.h"
#include "qml_view_fixture.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "screens/auth/otp_verification_screen.h"
#include "services/phone_auth_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "backend_test_fixture.h"

using test_support::awaitTask;

namespace {

const QString phone = QStringLiteral("+905551112233");

// Bars still waiting in the queue are included, so a message counts even while an earlier one
// occupies the screen.
QStringList snackTexts()
{
    QStringList texts;
    // Shown so far, then those waiting for their turn.
    for (const core::SnackBar &snackBar : core::OverlayHost::instance().shownSnackBars())
        texts << snackBar.text;
    for (const core::SnackBar &snackBar : core::OverlayHost::instance().queuedSnackBars())
        texts << snackBar.text;
    return texts;
}

// The newest bar is the tail of the queue or, with an empty queue, the last one shown; nullptr
// when there has been none. The pointer is meant for immediate use, before another bar changes the
// lists.
const core::SnackBar *lastSnackBar()
{
    const auto &queued = core::OverlayHost::instance().queuedSnackBars();
    if (!queued.isEmpty())
        return &queued.last();
    const auto &shown = core::OverlayHost::instance().shownSnackBars();
    return shown.isEmpty() ? nullptr : &shown.last();
}

} // namespace

class OTPVerificationScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Like the two pointers after it, borrowed from m_fixture: set in init() and invalid after
    // cleanup().
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    LogCapture *m_log = nullptr;

    // Registers which kind of platform the screen will find. It has to be called before the screen
    // starts, because starting already requests a code; a later call replaces the choice made in
    // init().
    void offerPhoneVerification(bool offered)
    {
        if (offered)
            platform::provide<platform::PhoneVerificationSupport>(
                [] { return std::make_unique<platform::PhoneVerificationOffered>(); });
        else
            platform::provide<platform::PhoneVerificationSupport>(
                [] { return std::make_unique<platform::PhoneVerificationRefused>(); });
    }

    // The screen as the route opens it: its page is on the stack, its state started.
    std::unique_ptr<OTPVerificationScreenState> openScreen()
    {
        // The page on the stack gives the successful roads something to replace. The state is a
        // separate object owned by the case, and destroying it stands for closing the screen.
        core::Navigator::instance().push(
            core::Screen::type(QStringLiteral("OTPVerificationScreen"), {{QStringLiteral("phoneNumber"), phone}}));
        auto state = std::make_unique<OTPVerificationScreenState>();
        // The number must be set before start(), which sends the code to it.
        state->setPhoneNumber(phone);
        state->start();
        return state;
    }

    // Puts one character into each box by position, whatever the focus is. A refused character
    // leaves its box empty, so "12 45" fills boxes 0, 1, 3 and 4.
    static void type(OTPVerificationScreenState &state, const QString &code)
    {
        for (int i = 0; i < code.size(); ++i)
            state.enterText(i, code.mid(i, 1));
    }

    QString waitForCode()
    {
        // On failure QTRY_VERIFY leaves the enclosing function with a bare return, which a
        // function returning QString cannot contain. The lambda takes that return, so after a
        // timeout the next line still runs.
        [] { QTRY_VERIFY(PhoneAuthService::instance().verificationId().has_value()); }();
        return m_backend->latestSmsCode(phone);
    }

    // A person who signed in before (so the backend knows their uid), signed out again.
    QString knownUid()
    {
        // Signs in through the backend directly, so that the screen and its services take no part
        // in it.
        const QString uid = m_backend->signInWithPhone(phone).uid;
        awaitTask(m_backend->auth().signOut());
        return uid;
    }

private slots:
    // Phone verification is offered by default, and a case that needs a refusal overrides it
    // before opening the screen. The "/main" route must exist because the road of an existing user
    // ends there by name.
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        offerPhoneVerification(true);
        core::Navigator::instance().addRoute(
            core::Route::fixed(QStringLiteral("/main"), core::Screen::type(QStringLiteral("MainScreen"))));
        m_log = &m_fixture->log;
        m_log->clear(); // only what the case itself writes
    }

    // The states are local to the cases and so are already destroyed here. The singletons are
    // emptied before the fixture goes, so that no page or bar reaches the next case.
    void cleanup()
    {
        core::Navigator::instance().reset();
        core::OverlayHost::instance().reset();
        m_fixture.reset();
    }

    // The state is never started, so no code is requested and only the rules of the boxes are at
    // work.
    void sixBoxInput()
    {
        OTPVerificationScreenState state;
        state.focusBox(0);
        state.enterText(0, QStringLiteral("1"));
        QCOMPARE(state.focusedBox(), 1);
        state.enterText(1, QStringLiteral("a")); // refused: no change, the focus stays
        QCOMPARE(state.codeDigits()[1], QString());
        QCOMPARE(state.focusedBox(), 1);
        state.enterText(1, QStringLiteral("2"));
        state.enterText(2, QStringLiteral("3"));
        state.enterText(3, QStringLiteral("4"));
        QCOMPARE(state.focusedBox(), 4);
        state.enterText(3, QString()); // deleting box 3 moves back to box 2
        QCOMPARE(state.focusedBox(), 2);
        state.enterText(2, QStringLiteral("39")); // a second digit into a filled box is cut off
        QCOMPARE(state.codeDigits()[2], QStringLiteral("3"));
        // The boxes are joined in order and empty ones add nothing: "1", "2", "3" and three empty
        // boxes give "123".
        QCOMPARE(state._getOTPCode(), QStringLiteral("123"));

        state.focusBox(0);
        state.enterText(0, QString()); // deleting in box 0 keeps the focus there
        QCOMPARE(state.focusedBox(), 0);
        state.enterText(0, QStringLiteral("654321")); // pasted: only the first digit stays
        QCOMPARE(state.codeDigits()[0], QStringLiteral("6"));
        QCOMPARE(state.focusedBox(), 1);
        // The filter runs before the cut to one character. Cutting first would keep the "x" and
        // leave the box empty.
        state.enterText(4, QStringLiteral("x9")); // letters of a paste are dropped
        QCOMPARE(state.codeDigits()[4], QStringLiteral("9"));
    }

    void incompleteCode()
    {
        OTPVerificationScreenState state;
        type(state, QStringLiteral("12 45"));
        state.enterText(5, QStringLiteral("6")); // the last box with box 2 empty: no message
        // No box has the focus after the last one is filled, even though the code still has a gap.
        QCOMPARE(state.focusedBox(), -1);
        QVERIFY(!state.hasError());
        QVERIFY(!state.isLoading());

        // Asking for the verification explicitly does report the gap, but in the error box alone,
        // without a snack bar.
        state.verify();
        QCOMPARE(state.errorText(), QStringLiteral("Lütfen 6 haneli kodu eksiksiz girin"));
        QVERIFY(core::OverlayHost::instance().shownSnackBars().isEmpty());
        state.enterText(2, QStringLiteral("3")); // any change clears the box
        QVERIFY(!state.hasError());
    }

    // The label counts one step per second: 60 at the start, 59 after 1000 ms, and 0 after another
    // 59000 ms, which is when resending becomes possible.
    void resendCountdown()
    {
        auto state = openScreen();
        waitForCode();
        QCOMPARE(state->resendLabel(), QStringLiteral("Yeniden gönder (60)"));
        QVERIFY(!state->canResend());
        m_clock->advance(1000);
        QCOMPARE(state->resendLabel(), QStringLiteral("Yeniden gönder (59)"));
        state->resend(); // refused while counting down
        QVERIFY(!state->isResending());
        m_clock->advance(59000);
        QCOMPARE(state->resendCountdown(), 0);
        QCOMPARE(state->resendLabel(), QStringLiteral("Kodu yeniden gönder"));
        QVERIFY(state->canResend());
        m_clock->advance(10000);
        QCOMPARE(state->resendCountdown(), 0); // the countdown has stopped

        state->resend();
        QTRY_VERIFY(!state->isResending());
        // The exact count shows that the attempt made during the countdown sent nothing.
        QCOMPARE(m_log->lines().count("🔄 Resending OTP..."), 1);
        // A resend starts the waiting time over from the full 60 seconds.
        QCOMPARE(state->resendCountdown(), 60);
        // The resend's own notice is the one on screen at once, with nothing older queued before it.
        QVERIFY(core::OverlayHost::instance().currentSnackBar());
        QCOMPARE(core::OverlayHost::instance().currentSnackBar()->text, QStringLiteral("Kod yeniden gönderildi"));
        QVERIFY(core::OverlayHost::instance().queuedSnackBars().isEmpty());
        QCOMPARE(lastSnackBar()->background, core::Theme::instance().primary());
        QVERIFY(lastSnackBar()->floating);
    }

    void platformRefusingAtOnce()
    {
        // Replaces the choice of init() and has to come before openScreen(), which requests the
        // code.
        offerPhoneVerification(false);
        auto state = openScreen();
        const QString refusal =
            QStringLiteral("OTP gönderimi başarısız: Exception: Bu platformda telefon doğrulaması desteklenmiyor");
        // Compared without waiting: the refusal is already in place when openScreen() returns.
        QCOMPARE(state->errorText(), refusal);
        QCOMPARE(snackTexts(), QStringList{refusal});
        QCOMPARE(lastSnackBar()->background, core::Theme::instance().error());

        // A refused resend is not announced as sent.
        m_clock->advance(60000);
        state->resend();
        QTRY_VERIFY(!state->isResending());
        // The same refusal twice, and no notice of a code sent again between them or after them.
        QCOMPARE(snackTexts(), (QStringList{refusal, refusal}));
        // The countdown starts over even though the resend was refused.
        QCOMPARE(state->resendCountdown(), 60);

        // No code was ever sent, so there is no verification id. Six digits still start the
        // verification, which ends with the service's own message and leaves the page where it is.
        type(*state, QStringLiteral("123456"));
        QTRY_VERIFY(!state->isLoading());
        QCOMPARE(state->errorText(),
                 QStringLiteral("OTP doğrulama hatası: Verification ID not found. Please request OTP again."));
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    void existingUsersDocumentLeadsToTheShell()
    {
        const QString uid = knownUid();
        // The document is stored under the uid that this number already has, so that the later
        // sign-in through the screen finds it.
        awaitTask(m_backend->console()
                      .doc("users/" + uid)
                      .set({{"uid", uid},
                            {"firstName", "Ayşe"},
                            {"lastName", "Yılmaz"},
                            {"createdAt", QVariant::fromValue(backend::Timestamp(1700000000000LL))}}));
        auto state = openScreen();
        type(*state, waitForCode()); // the sixth digit starts the verification
        // The named route is the only entry left, so the code page cannot be returned to.
        QTRY_COMPARE(core::Navigator::instance().routeNames(), QStringList{"/main"});
        QVERIFY(m_log->contains("✅ Existing user data loaded from Firestore"));
        const auto record = UserService::instance().userData();
        QVERIFY(record);
        QCOMPARE(record->value("firstName").toString(), QStringLiteral("Ayşe"));
        QCOMPARE(record->value("uid").toString(), uid);
    }

    // After start-up the session manager already follows the authentication state: it hears the
    // code's sign-in once, and the road's end begins no second session.
    void theSessionManagerHearsTheSignInOnce()
    {
        const QString uid = knownUid();
        // Only a uid and a first name: a document does not have to be complete to count as an
        // existing user.
        awaitTask(m_backend->console().doc("users/" + uid).set({{"uid", uid}, {"firstName", "Ayşe"}}));
        awaitTask(SessionManager::instance().initialize());
        // The event for the signed-out state has to arrive before the log is cleared, or its lines
        // could mix with those counted below.
        QTRY_VERIFY(m_log->contains("🚪 Session cleared")); // its first event: nobody signed in
        m_log->clear();
        auto state = openScreen();
        type(*state, waitForCode());
        QTRY_COMPARE(core::Navigator::instance().routeNames(), QStringList{"/main"});
        QTRY_VERIFY(m_log->contains("✅ Session created for user: " + core::masked(uid)));
        // Exactly one saved session, although both the session manager and the screen's own road
        // react to the same sign-in.
        QCOMPARE(m_log->lines().count("💾 Session data saved"), 1);
        QCOMPARE(m_log->startingWith("✅ Session created for user: ").size(), 1);
    }

    void noUsableDocumentLeadsToTheMandatoryProfile_data()
    {
        QTest::addColumn<bool>("emptyDocument");
        QTest::newRow("no document") << false;
        QTest::newRow("empty document") << true;
    }
    void noUsableDocumentLeadsToTheMandatoryProfile()
    {
        QFETCH(bool, emptyDocument);
        if (emptyDocument) {
            const QString uid = knownUid();
            // Creates a document that exists but has no fields. It must be treated like a missing
            // one, so a check for mere existence would send this person to the main screen.
            awaitTask(m_backend->console().doc("users/" + uid).set({}));
        }
        auto state = openScreen();
        type(*state, waitForCode());
        QTRY_VERIFY(core::Navigator::instance().top()->screen.typeName == QLatin1String("MandatoryProfileScreen"));
        QCOMPARE(core::Navigator::instance().depth(), 1);
        // The number travels on to the profile form, which needs it for the record.
        QCOMPARE(core::Navigator::instance().top()->screen.properties.value("phoneNumber").toString(), phone);
        // The session manager copies an existing (empty) document; this screen writes nothing.
        const auto record = UserService::instance().userData();
        QVERIFY(!record || record->isEmpty());
        // The person is signed in by now; what is lacking is the profile, not the authentication.
        QVERIFY(PhoneAuthService::instance().currentUser().has_value());
    }

    void wrongCodeShowsTheServicesText()
    {
        auto state = openScreen();
        const QString code = waitForCode();
        // The code sent could itself be 000000, so the wrong one is chosen to differ from it in
        // either case.
        type(*state, code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        QTRY_VERIFY(!state->isLoading());
        const QString text = QStringLiteral("Geçersiz doğrulama kodu. Lütfen 6 haneli kodu kontrol edin.");
        QCOMPARE(state->errorText(), text);
        QCOMPARE(snackTexts().last(), text);
        QCOMPARE(core::Navigator::instance().depth(), 1);
        // The log line says only that a code was present, and shows the phone number masked except
        // for its last two digits.
        QVERIFY(!m_log->startingWith("🔐 Verifying OTP: present for phone: ***********33").isEmpty());
    }

    // The code expires after 60 seconds on the manual clock. This is announced in a bar, and the
    // error box stays empty.
    void timeoutShowsASnackBarOnly()
    {
        auto state = openScreen();
        waitForCode();
        m_clock->advance(60000);
        QCOMPARE(snackTexts().last(), QStringLiteral("Doğrulama kodu süresi doldu"));
        QCOMPARE(lastSnackBar()->background, core::Theme::instance().error());
        QVERIFY(!state->hasError());
    }

    void closingTheScreenEndsTheVerification()
    {
        auto state = openScreen();
        waitForCode();
        // Destroying the state drops the verification id and the pending expiry. The 60 seconds
        // that follow therefore add neither a bar nor a log line, and the notice of the sent code
        // remains the only text.
        state.reset();
        QVERIFY(!PhoneAuthService::instance().verificationId());
        m_clock->advance(60000);
        QCOMPARE(snackTexts(), QStringList{"OTP kod gönderildi"});
        QCOMPARE(m_log->lines().count("⏰ OTP verification timeout"), 0);
    }

    void viewShowsAndTakesTheCode()
    {
        QmlViewFixture view;
        // The page creates its own state here, so the case sees it only through the items of the
        // view.
        QQuickItem *page =
            view.loadPage(core::Screen::type(QStringLiteral("OTPVerificationScreen"), {{"phoneNumber", phone}}));
        QVERIFY(page);
        QVERIFY(view.waitForText(QStringLiteral("Doğrulama Kodu")));
        // The code is typed once it was sent, as a person does: the sending's answer clears an
        // earlier error, and on a loaded machine it could clear the one this test looks for.
        waitForCode();
        view.settle();
        QVERIFY(view.findText(phone + QStringLiteral(" numarasına gönderilen 6 haneli kodu girin.")));
        QVERIFY(view.findText(QStringLiteral("Yeniden gönder (60)")));
        QVERIFY(!view.find(QStringLiteral("resendButton"))->isEnabled());

        QVERIFY(view.typeText(QStringLiteral("otpBox0"), QStringLiteral("7")));
        view.settle();
        QCOMPARE(view.find(QStringLiteral("otpBox0"))->property("text").toString(), QStringLiteral("7"));
        // Focus moves on through the page's bindings and window, hence the retrying check.
        QTRY_VERIFY(view.find(QStringLiteral("otpBox1"))->hasActiveFocus());
        QVERIFY(view.typeText(QStringLiteral("otpBox1"), QStringLiteral("b")));
        view.settle();
        // The refused letter must also disappear from the visible field, not just be missing from
        // the state.
        QCOMPARE(view.find(QStringLiteral("otpBox1"))->property("text").toString(), QString());

        // With one digit typed the button can be pressed, and the answer is the message about the
        // incomplete code.
        QVERIFY(view.click(QStringLiteral("verifyButton")));
        QVERIFY(view.waitForText(QStringLiteral("Lütfen 6 haneli kodu eksiksiz girin")));
        // The page's countdown runs on the same manual clock, so one step enables the button
        // without a real wait.
        m_clock->advance(60000);
        QVERIFY(view.waitForText(QStringLiteral("Kodu yeniden gönder")));
        QVERIFY(view.find(QStringLiteral("resendButton"))->isEnabled());
    }

    // Someone else has been guessing codes for this number (eight wrong over two codes, two more on
    // the code this page asked for): the person's own right code, typed into the boxes, is refused
    // with the hour's text, and so is a new code.
    void guessedNumberShowsTooManyRequests()
    {
        const QString tooMany = QStringLiteral("Çok fazla deneme yapıldı. Lütfen 1 saat sonra tekrar deneyin.");
        // Makes wrong attempts on one verification id. Each is expected to fail, and failureOf
        // takes up the failure so that the loop goes on.
        auto guess = [this](const QString &verificationId, int times) {
            const QString code = m_backend->latestSmsCode(phone);
            const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
            for (int i = 0; i < times; ++i)
                test_support::failureOf(m_backend->auth().signInWithCredential(
                    backend::PhoneAuthProvider::credential(verificationId, wrong)));
        };
        // Two codes with four wrong attempts each make eight; the two made later on the page's own
        // code bring the number to ten.
        for (int round = 0; round < 2; ++round) {
            QString verificationId;
            backend::PhoneVerificationCallbacks callbacks;
            // Writes to a variable of this round by reference, which holds because the request is
            // awaited before the round ends.
            callbacks.codeSent = [&](const QString &id, std::optional<int>) { verificationId = id; };
            awaitTask(m_backend->auth().verifyPhoneNumber(phone, callbacks, -1));
            QVERIFY(!verificationId.isEmpty());
            guess(verificationId, 4);
            m_clock->advance(30000);
        }

        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("OTPVerificationScreen"), {{"phoneNumber", phone}})));
        // The right code is read before the extra guesses, so the refusal below cannot come from a
        // mistyped or outdated code.
        const QString code = waitForCode();
        guess(*PhoneAuthService::instance().verificationId(), 2);
        for (int i = 0; i < 6; ++i)
            QVERIFY(view.typeText(QStringLiteral("otpBox%1").arg(i), code.mid(i, 1)));
        QVERIFY(view.waitForText(tooMany));
        QVERIFY(!PhoneAuthService::instance().currentUser());
        QCOMPARE(core::Navigator::instance().top()->screen.typeName, QStringLiteral("OTPVerificationScreen"));
        QCOMPARE(snackTexts().last(), tooMany);
        // The whole text, wrapped inside its box and the window.
        auto *text = view.find(QStringLiteral("otpErrorText"));
        QVERIFY(text && view.isReachable(text));
        QVERIFY(!text->property("truncated").toBool());
        QVERIFY(text->property("contentWidth").toReal() <= text->width());
        const QRectF box = view.find(QStringLiteral("otpErrorBox"))
                               ->mapRectToScene(QRectF(0, 0, view.find(QStringLiteral("otpErrorBox"))->width(),
                                                       view.find(QStringLiteral("otpErrorBox"))->height()));
        // Measured from the height of the laid-out text and not from the item's own height, so
        // that lines running out of the item would be noticed.
        const QRectF shown =
            text->mapRectToScene(QRectF(0, 0, text->width(), text->property("contentHeight").toReal()));
        QVERIFY(box.contains(shown));
        QVERIFY(QRectF(0, 0, view.window()->width(), view.window()->height()).contains(box));

        // A minute ends the resend countdown but not the hour's block, so the button works and the
        // new request is refused with the same text.
        m_clock->advance(60000);
        QVERIFY(view.waitForText(QStringLiteral("Kodu yeniden gönder")));
        QVERIFY(view.click(QStringLiteral("resendButton")));
        QTRY_COMPARE(m_log->lines().count("❌ TOO MANY REQUESTS - Firebase quota exceeded"), 1);
        QTRY_COMPARE(snackTexts().last(), tooMany);
        QVERIFY(view.waitForText(tooMany));
    }

    // Neither the SMS code nor the verification id reaches the log on the screen's verify road,
    // whether the code is right or wrong.
    void verifyingLogsNeitherTheCodeNorTheVerificationId()
    {
        auto state = openScreen();
        const QString code = waitForCode();
        // Taken while the verification is still open, because its value is needed for the search
        // at the end.
        const QString verificationId = *PhoneAuthService::instance().verificationId();
        // Every digit one up: wrong in each box, so typing the right code afterwards changes all six.
        QString wrong;
        // Nine wraps to zero, so the result stays six digits long: 190459 becomes 201560.
        for (QChar digit : code)
            wrong += QChar('0' + (digit.digitValue() + 1) % 10);
        type(*state, wrong);
        // The first attempt has to be over before the right code is typed, so that both outcomes
        // leave their lines in the log.
        QTRY_VERIFY(state->hasError());
        QVERIFY(!state->isLoading());
        type(*state, code);
        QTRY_VERIFY(core::Navigator::instance().top()->screen.typeName == QLatin1String("MandatoryProfileScreen"));

        // Proves that the verification did write to the log; without such a line the search below
        // would pass on a log that says nothing.
        QVERIFY(!m_log->startingWith("✅ OTP verification result: ").isEmpty());
        for (const QString &secret : {code, wrong, verificationId})
            for (const QString &line : m_log->lines())
                QVERIFY2(!line.contains(secret), qPrintable(line));
    }
};

QTEST_MAIN(OTPVerificationScreenTest)
#include "test_otp_verification_screen.moc"
