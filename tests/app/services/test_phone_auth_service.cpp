/*
 * Checks the phone sign-in from formatting a number through sending, resending and verifying a
 * code to the texts shown for errors. A Recorder hands its callbacks to the service, the backend
 * supplies the code that would arrive by SMS, and the manual clock moves the timeouts to the exact
 * millisecond. Sending stores a verification id and a resend token and arms a one-minute timeout;
 * verifying needs that id, and resending uses the token and the callbacks kept from the send. The
 * cases also search the log for codes, ids and full numbers, which must not appear there.
 */
#include <QtTest>

#include "foundation/masked.h"

#include "await_task.h"
#include "log_capture.h"
#include "auth/phone_verification.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "services/phone_auth_service.h"
#include "backend_test_fixture.h"

using test_support::awaitTask;
using test_support::failureOf;

namespace {

// The same number in two forms: the caller passes the local one, and the backend knows the code
// under the formatted one.
const QString localNumber = QStringLiteral("5551112233");
const QString e164Number = QStringLiteral("+905551112233");

// What reached the caller's four callbacks.
struct Recorder
{
    QStringList codeSent;
    int timeouts = 0;
    QStringList completed;
    QStringList errors;

    // The service keeps these callbacks after the task has finished, for the timeout and for
    // resends. They capture this object, so a Recorder has to outlive any clock movement that may
    // still reach it, unless dispose has made the service forget it.
    QCoro::Task<bool> send(PhoneAuthService &service, const QString &phone)
    {
        return service.sendOTP(
            phone, [this](const QString &text) { codeSent << text; }, [this] { ++timeouts; },
            [this](const QString &text) { completed << text; }, [this](const QString &text) { errors << text; });
    }
};

PhoneAuthService &service()
{
    return PhoneAuthService::instance();
}

} // namespace

class PhoneAuthServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // These three point into the fixture and are valid until cleanup destroys it.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    LogCapture *m_log = nullptr;

    // Counts whole lines, not parts of them. The cast gives QCOMPARE the same type as the plain
    // numbers it is compared with.
    int count(const QString &line) const { return int(m_log->lines().count(line)); }
    // Looks for the text anywhere in a line, so a secret inside a longer message is found too. An
    // empty text is contained in any line, so the argument has to be a real value.
    bool logMentions(const QString &secret) const
    {
        for (const QString &line : m_log->lines())
            if (line.contains(secret))
                return true;
        return false;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        // Registered anew for each case, which matters because platformRefusingAtOnce empties the
        // registry.
        platform::provide<platform::PhoneVerificationSupport>(
            [] { return std::make_unique<platform::PhoneVerificationOffered>(); });
        // The fixture's own capture, so lines are recorded from the start of the case, before the
        // first send.
        m_log = &m_fixture->log;
    }

    void cleanup() { m_fixture.reset(); }

    // Here a number with a leading plus passes unchanged and any other gets "+90" in front, with
    // nothing removed. "05551112233" becomes "+9005551112233", whereas the contact service drops
    // the zero.
    void formatsPhoneNumbers_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("sent");
        QTest::newRow("local number") << "5551112233"
                                      << "+905551112233";
        QTest::newRow("leading zero kept") << "05551112233"
                                           << "+9005551112233";
        QTest::newRow("with plus unchanged") << "+15551234567"
                                             << "+15551234567";
        QTest::newRow("plus ninety unchanged") << "+905551112233"
                                               << "+905551112233";
        QTest::newRow("spaces not normalised") << "555 111"
                                               << "+90555 111";
    }
    void formatsPhoneNumbers()
    {
        QFETCH(QString, given);
        QFETCH(QString, sent);
        QCOMPARE(PhoneAuthService::formatPhoneNumber(given), sent);
    }

    void masksPhoneNumbersToLastTwoDigits()
    {
        // The plus is hidden as well: of 13 characters, 11 become stars and the last two remain.
        QCOMPARE(PhoneAuthService::maskedPhone(e164Number), QStringLiteral("***********33"));
        // A text shorter than the visible part comes back as it is and must not lead to a negative
        // count of stars.
        QCOMPARE(PhoneAuthService::maskedPhone(QStringLiteral("7")), QStringLiteral("7"));
    }

    // Each known code has its own text. The last two rows show the fallback, which appends the
    // code so that an unlisted error can still be told apart.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << "invalid-phone-number"
                           << "Geçersiz telefon numarası formatı. Lütfen +90 ile başlayan 13 haneli numara girin.";
        QTest::newRow("2") << "too-many-requests"
                           << "Çok fazla deneme yapıldı. Lütfen 1 saat sonra tekrar deneyin.";
        QTest::newRow("3") << "invalid-verification-code"
                           << "Geçersiz doğrulama kodu. Lütfen 6 haneli kodu kontrol edin.";
        QTest::newRow("4") << "invalid-verification-id"
                           << "Geçersiz doğrulama ID'si. Lütfen yeni kod isteyin.";
        QTest::newRow("5") << "code-expired"
                           << "Doğrulama kodu süresi doldu. Lütfen yeni kod isteyin.";
        QTest::newRow("6") << "missing-verification-code"
                           << "Doğrulama kodu girilmedi";
        QTest::newRow("7") << "missing-verification-id"
                           << "Doğrulama ID'si bulunamadı";
        QTest::newRow("8") << "quota-exceeded"
                           << "SMS kotası aşıldı. Lütfen daha sonra tekrar deneyin.";
        QTest::newRow("9") << "app-not-authorized"
                           << "Uygulama Firebase Console'da Phone Auth için yetkilendirilmemiş";
        QTest::newRow("10") << "missing-app-credential"
                            << "Firebase konfigürasyonu eksik";
        QTest::newRow("11") << "session-expired"
                            << "Oturum süresi doldu. Lütfen yeniden giriş yapın.";
        QTest::newRow("12") << "credential-already-in-use"
                            << "Bu telefon numarası zaten kullanımda";
        QTest::newRow("13") << "operation-not-allowed"
                            << "Telefon doğrulaması Firebase Console'da aktif değil";
        QTest::newRow("14") << "weak-password"
                            << "Şifre çok zayıf";
        QTest::newRow("15") << "network-request-failed"
                            << "İnternet bağlantısı hatası. Lütfen bağlantınızı kontrol edin.";
        QTest::newRow("16") << "web-context-cancelled"
                            << "Web platformunda telefon doğrulaması iptal edildi";
        QTest::newRow("17") << "captcha-check-failed"
                            << "reCAPTCHA doğrulaması başarısız";
        QTest::newRow("18") << "billing-not-enabled"
                            << "Firebase projede faturalandırma aktif değil";
        QTest::newRow("19") << "project-not-whitelisted"
                            << "Proje SMS gönderimi için yetkilendirilmemiş";
        QTest::newRow("unknown") << "user-disabled"
                                 << "Telefon doğrulama hatası: user-disabled";
        // The lookup is exact: the same code in other letter case counts as unknown.
        QTest::newRow("case matters") << "Invalid-Phone-Number"
                                      << "Telefon doğrulama hatası: Invalid-Phone-Number";
    }
    void errorTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(PhoneAuthService::_getErrorMessage(code), text);
    }

    void codeSentStoresIdAndTokenWithoutLoggingThem()
    {
        Recorder caller;
        QVERIFY(awaitTask(caller.send(service(), localNumber)));
        QCOMPARE(caller.codeSent, QStringList{"OTP kod gönderildi"});
        QVERIFY(caller.errors.isEmpty());
        QVERIFY(service().verificationId().has_value());
        QVERIFY(service().resendToken().has_value());
        // From here the service holds state that later cases end in different ways: by verifying,
        // clearing, disposing or waiting.
        QVERIFY(service().timeoutArmed());

        // Compares the first six lines in order. The numbers are masked in both forms, with 8
        // stars for the 10-digit one and 11 for the formatted one.
        QCOMPARE(
            m_log->lines().mid(0, 6),
            (QStringList{"📱 PHONE AUTH DEBUG INFO:", "📱 Original phone: ********33", "📱 Formatted phone: ***********33",
                         "📱 Platform: Mobile", "📱 Firebase Auth instance: FirebaseAuth", "📱 Current user: None"}));
        QVERIFY(m_log->contains("📲 ✅ SUCCESS: OTP code sent successfully"));
        QVERIFY(m_log->contains("📲 Verification ID: present"));
        QVERIFY(m_log->contains("📲 Resend token: present"));
        // Looked up under the formatted number, which also shows that the request went out in that
        // form.
        const QString code = m_backend->latestSmsCode(e164Number);
        // Makes sure there is a code at all before the log is searched for it.
        QCOMPARE(code.size(), 6);
        QVERIFY(!logMentions(code));
        QVERIFY(!logMentions(*service().verificationId()));
        QVERIFY(!logMentions(e164Number));
    }

    void timeoutFiresOnceAfterSixtySeconds()
    {
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        // One millisecond short of the minute, so the next step lands exactly on the limit.
        m_clock->advance(59999);
        QCOMPARE(caller.timeouts, 0);
        m_clock->advance(1);
        QCOMPARE(caller.timeouts, 1);
        QCOMPARE(count("⏰ OTP verification timeout"), 1);
        // Five more minutes show that the timeout does not repeat.
        m_clock->advance(5 * 60000);
        QCOMPARE(caller.timeouts, 1);
        // The verification stays: the code can still be verified.
        QVERIFY(service().verificationId().has_value());
    }

    void secondCodeSentReArmsTheFullMinute()
    {
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        const std::optional<int> firstToken = service().resendToken();
        // Half of the first minute passes, so a timer left over from the first send would fire 30
        // seconds after the resend.
        m_clock->advance(30000);
        QVERIFY(awaitTask(service().resendOTP(localNumber)));
        // This line is logged when a token is at hand; resendWithoutTokenSendsANormalRequest shows
        // the other road.
        QCOMPARE(count("🔄 Resending OTP..."), 1);
        // resendOTP takes no callbacks, so the second message arrives through those kept from the
        // first send.
        QCOMPARE(caller.codeSent.size(), 2);
        QVERIFY(firstToken.has_value());
        // The clock now stands at 89999. A first timer that was still armed would have fired at
        // 60000, so zero timeouts here prove that it was replaced.
        m_clock->advance(59999);
        QCOMPARE(caller.timeouts, 0);
        m_clock->advance(1);
        QCOMPARE(caller.timeouts, 1);
    }

    // No send came before, so there is neither a token nor a caller to report to. The request must
    // still go out and store its id.
    void resendWithoutTokenSendsANormalRequest()
    {
        QVERIFY(awaitTask(service().resendOTP(localNumber)));
        QCOMPARE(count("🔄 Resending OTP..."), 0);
        QVERIFY(service().verificationId().has_value());
    }

    void successfulVerifyCancelsTheTimeout()
    {
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        // Both secrets are copied before verifying, so the log can be searched for them whatever
        // the service keeps afterwards.
        const QString verificationId = *service().verificationId();
        const QString code = m_backend->latestSmsCode(e164Number);
        const backend::UserCredential signedIn = awaitTask(service().verifyOTP(code));
        // Neither secret reaches the log on the verify road either.
        QVERIFY(!logMentions(verificationId));
        QVERIFY(!logMentions(code));
        QCOMPARE(signedIn.user.uid.size(), 28);
        QVERIFY(!service().timeoutArmed());
        // The uid is a personal identifier too and is logged in masked form.
        QVERIFY(m_log->contains("✅ OTP verification successful: " + core::masked(signedIn.user.uid)));
        QVERIFY(m_log->contains("✅ User phone: ***********33"));
        QVERIFY(m_log->contains("🔐 Verifying OTP: present"));
        // Twice the minute, so a timeout that was still armed would have shown itself.
        m_clock->advance(120000);
        QCOMPARE(caller.timeouts, 0);
        QCOMPARE(service().currentUser()->uid, signedIn.user.uid);
    }

    void disposeCancelsTheTimeoutAndForgetsTheCaller()
    {
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        // Drops the id, the token, the armed timeout and the callbacks together. The checks below
        // go through them one after the other.
        service().dispose();
        QVERIFY(!service().verificationId());
        QVERIFY(!service().resendToken());
        m_clock->advance(120000);
        QCOMPARE(caller.timeouts, 0);
        // The timeout is cancelled, not just cut off from the caller: otherwise its line would
        // still be logged.
        QCOMPARE(count("⏰ OTP verification timeout"), 0);

        // A later resend has no token and reaches nobody.
        QVERIFY(awaitTask(service().resendOTP(localNumber)));
        QCOMPARE(count("🔄 Resending OTP..."), 0);
        // Still the one message from the first send, although the resend succeeded.
        QCOMPARE(caller.codeSent.size(), 1);
        // The new request arms a minute of its own. It is logged when it runs out, but no callback
        // is left to hear of it.
        m_clock->advance(60000);
        QCOMPARE(caller.timeouts, 0);
        QCOMPARE(count("⏰ OTP verification timeout"), 1);
    }

    void eventsOfARequestEndedByDisposeTouchNothing()
    {
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        service().dispose(); // the screen closed; the request's later events still come
        // Brings the backend's auto-retrieval event of the ended request, which the service has to
        // recognise as outdated.
        m_clock->advance(PhoneAuthService::autoRetrievalTimeoutMs);
        QCOMPARE(count("⏰ Code auto-retrieval timeout: present"), 0);
        // The late event carries an id. Storing it would revive a verification that dispose had
        // ended.
        QVERIFY(!service().verificationId());
        QCOMPARE(caller.timeouts, 0);

        // Without dispose, the same event replaces the stored id.
        Recorder next;
        awaitTask(next.send(service(), localNumber));
        m_clock->advance(PhoneAuthService::autoRetrievalTimeoutMs);
        // Counts over the whole log, so the single line belongs to the second request. It also
        // shows that the event really comes after this delay, without which the zero above would
        // prove nothing.
        QCOMPARE(count("⏰ Code auto-retrieval timeout: present"), 1);
        QVERIFY(service().verificationId().has_value());
    }

    void verifyAfterClearNeedsANewCode()
    {
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        service().clearVerificationData();
        // The missing id is found by the service itself, and that failure is wrapped in a second
        // one, hence "Exception: " twice in the text.
        QCOMPARE(
            failureOf(service().verifyOTP(QStringLiteral("123456"))),
            QStringLiteral(
                "Exception: OTP doğrulama hatası: Exception: Verification ID not found. Please request OTP again."));
    }

    void wrongCodeIsTheServicesText()
    {
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        const QString code = m_backend->latestSmsCode(e164Number);
        // Picks a code that surely differs from the real one: "000000", unless that happens to be
        // the real code.
        const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        // An error with a known code reaches the caller as its mapped text alone, without the
        // wrapping seen in verifyAfterClearNeedsANewCode.
        QCOMPARE(failureOf(service().verifyOTP(wrong)),
                 QStringLiteral("Exception: Geçersiz doğrulama kodu. Lütfen 6 haneli kodu kontrol edin."));
        QCOMPARE(m_log->startingWith("❌ OTP verification failed: invalid-verification-code - ").size(), 1);
        QVERIFY(!logMentions(code));
        // The digits that were entered stay out of the log as well, even though they are wrong.
        QVERIFY(!logMentions(wrong));
        QVERIFY(!logMentions(*service().verificationId()));
        QVERIFY(!service().currentUser());
        // The failed attempt leaves the pending verification armed.
        QVERIFY(service().timeoutArmed());
    }

    // Wrong codes over several requests add up for the number: four on each of two codes and two
    // on a third, and then the right code of that third one and any further code are refused with
    // the hour's text.
    void guessingAcrossCodesEndsInTooManyRequests()
    {
        const QString tooMany = PhoneAuthService::_getErrorMessage("too-many-requests");
        Recorder caller;
        awaitTask(caller.send(service(), localNumber));
        // Ten wrong codes in all. The tenth still gets the ordinary text; the eleventh attempt is
        // refused although its code is right.
        for (int wrongCodes : {4, 4, 2}) {
            // Fetched in each round, because the resend at its end brings a new code.
            const QString code = m_backend->latestSmsCode(e164Number);
            const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
            for (int i = 0; i < wrongCodes; ++i)
                QCOMPARE(failureOf(service().verifyOTP(wrong)),
                         QStringLiteral("Exception: Geçersiz doğrulama kodu. Lütfen 6 haneli kodu kontrol edin."));
            if (wrongCodes == 2) {
                QCOMPARE(failureOf(service().verifyOTP(code)), QStringLiteral("Exception: ") + tooMany);
                // Leaves before the resend, so the refusal of a further code can be checked
                // separately below.
                break;
            }
            m_clock->advance(30000);
            QVERIFY(awaitTask(service().resendOTP(localNumber)));
        }
        QVERIFY(!service().currentUser());
        // One send and two resends. The refusal so far came from verifying, so onError has not
        // been called.
        QCOMPARE(caller.codeSent.size(), 3);
        QVERIFY(caller.errors.isEmpty());

        // Waiting a minute does not lift the block. The resend then reports false and goes through
        // onError instead of throwing.
        m_clock->advance(60000);
        QVERIFY(!awaitTask(service().resendOTP(localNumber)));
        QCOMPARE(caller.errors, QStringList{tooMany});
        QCOMPARE(caller.codeSent.size(), 3);
        QVERIFY(m_log->contains("❌ Error code: too-many-requests"));
        QVERIFY(m_log->contains("❌ TOO MANY REQUESTS - Firebase quota exceeded"));
    }

    // "+12" starts with a plus, so it passes formatting unchanged and is turned down only when the
    // code is requested.
    void rejectedNumberReachesOnError()
    {
        Recorder caller;
        QVERIFY(!awaitTask(caller.send(service(), QStringLiteral("+12"))));
        QCOMPARE(caller.errors, QStringList{PhoneAuthService::_getErrorMessage("invalid-phone-number")});
        QVERIFY(m_log->contains("❌ VERIFICATION FAILED - DETAILED ERROR:"));
        QVERIFY(m_log->contains("❌ Error code: invalid-phone-number"));
        QVERIFY(m_log->contains("❌ INVALID PHONE NUMBER - Format issue"));
        // No code was sent, so there is nothing to time out.
        QVERIFY(!service().timeoutArmed());
    }

    // Both rows fail before any request goes out: either the registered platform refuses, or
    // nothing is registered and the lookup itself fails.
    void platformRefusingAtOnce_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("error");
        QTest::newRow("refusing platform")
            << true << "OTP gönderimi başarısız: Exception: Bu platformda telefon doğrulaması desteklenmiyor";
        QTest::newRow("no plug-in")
            << false
            << "OTP gönderimi başarısız: MissingPluginException(No implementation found for phone_verification)";
    }
    void platformRefusingAtOnce()
    {
        QFETCH(bool, registered);
        QFETCH(QString, error);
        // Removes the support that init registered; without this, the row with no plug-in would
        // find one.
        platform::resetRegistry();
        if (registered)
            platform::provide<platform::PhoneVerificationSupport>(
                [] { return std::make_unique<platform::PhoneVerificationRefused>(); });
        Recorder caller;
        QVERIFY(!awaitTask(caller.send(service(), localNumber)));
        // These failures carry no known code, so their own text is passed on behind a fixed
        // beginning.
        QCOMPARE(caller.errors, QStringList{error});
        QVERIFY(caller.codeSent.isEmpty());
        QVERIFY(m_log->contains("❌ SEND OTP CRITICAL ERROR:"));
        QCOMPARE(m_log->startingWith("❌ Error type: ").size(), 1);
        QCOMPARE(m_log->startingWith("❌ Stack trace: ").size(), 1);
        // The refusal came early enough that no code was created for the number.
        QVERIFY(m_backend->latestSmsCode(e164Number).isEmpty());
        // The failed send left no id behind, so verifying fails exactly as it does after
        // clearVerificationData.
        QCOMPARE(
            failureOf(service().verifyOTP(QStringLiteral("123456"))),
            QStringLiteral(
                "Exception: OTP doğrulama hatası: Exception: Verification ID not found. Please request OTP again."));
    }
};

// Runs with an event loop but without a GUI, which these cases do not need.
QTEST_GUILESS_MAIN(PhoneAuthServiceTest)
#include "test_phone_auth_service.moc"
