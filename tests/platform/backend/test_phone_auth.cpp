// Phone authentication: codes through the SMS outbox, sign-in, the signed-in user per
// installation, reload and the authentication-state stream.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "await_task.h"
#include "backend/auth_engine.h"
#include "desktop/folders.h"
#include "foundation/private_file.h"
#include "foundation/scheduler.h"
#include "backend_test_fixture.h"

using namespace backend;
using backend::detail::AuthEngine;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

// Two cases build on these exact digits: the leading-zero case cuts the country code off with
// mid(3), which needs it to stay "+90", and the operator's refusal table spells the same number
// out again.
const QString phone = "+905551112233";

// What the callbacks of one code request reported. events keeps the order they came in; a refused
// request leaves verificationId empty and resendToken unset and fills failureCode instead.
struct Verification
{
    QString verificationId;
    std::optional<int> resendToken;
    QStringList events;
    QString failureCode;
};

} // namespace

// Most cases follow one road: requestCode asks for a code, latestSmsCode reads it back, and
// signInFailure or signInWithCredential spends it. Time is the fixture's manual clock, so a limit
// or an expiry is reached by advancing it to the exact millisecond, with no waiting. Limits belong
// to a number and to an installation, so a case that asks for many codes has to vary both.
class TestPhoneAuth : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // This pointer and the next borrow from m_fixture. They are good from init to cleanup and must
    // not be used outside a case.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    Auth &auth() { return m_backend->auth(); }

    // Asks for a code and waits for the task. A refusal arrives through verificationFailed and
    // does not throw, so callers read failureCode. The result is a copy taken at that moment: the
    // timeout event comes later and reaches only the shared record, which m_lastVerification
    // keeps.
    Verification requestCode(const QString &number = phone, std::optional<int> resendToken = {},
                             qint64 timeoutMs = 60000)
    {
        // Shared and captured by value, because the timeout callback can run long after this
        // method has returned; a reference to a local would dangle by then.
        auto verification = std::make_shared<Verification>();
        PhoneVerificationCallbacks callbacks;
        callbacks.context = this;
        callbacks.codeSent = [verification](const QString &id, std::optional<int> token) {
            verification->verificationId = id;
            verification->resendToken = token;
            verification->events << "codeSent";
        };
        callbacks.codeAutoRetrievalTimeout = [verification](const QString &id) {
            // The id goes into the event so that a case can tell whose timeout it was.
            verification->events << "timeout " + id;
        };
        callbacks.verificationFailed = [verification](const AuthFailure &failure) {
            verification->failureCode = failure.code();
            verification->events << "failed";
        };
        awaitTask(auth().verifyPhoneNumber(number, callbacks, timeoutMs, resendToken));
        m_lastVerification = verification;
        return *verification;
    }
    std::shared_ptr<Verification> m_lastVerification;

    // Empty means the sign-in worked, and then it has had its effects: the user is signed in and
    // the code is spent. Otherwise it is the failure's text, which starts with
    // "[firebase_auth/<code>]".
    QString signInFailure(const QString &verificationId, const QString &code)
    {
        return failureOf(auth().signInWithCredential(PhoneAuthProvider::credential(verificationId, code)));
    }
    // A fixed guess could happen to be the real code. "482913" gives "000000", while "000000"
    // itself gives "111111", so the result always differs from the code.
    static QString wrong(const QString &code) { return code == "000000" ? "111111" : "000000"; }

    // A number read from the store's file through a connection of its own.
    qint64 storeCount(const QString &sql)
    {
        // Stays -1 when the file does not open, the query fails or no row comes back, so a failed
        // read cannot pass for a count of 0.
        qint64 value = -1;
        {
            // The inner block ends the life of db and query before removeDatabase runs; Qt
            // complains of a connection still in use if either outlives it.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
            db.setDatabaseName(platform::folders::backendDatabaseFile());
            QSqlQuery query(db);
            if (db.open() && query.exec(sql) && query.next())
                value = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase("count");
        return value;
    }
    // The outbox's lines in file order, or none when the file cannot be read. A line is a time,
    // the number and the code, separated by tabs. Callers that take first() or last() need at
    // least one line to be there.
    static QStringList outboxLines()
    {
        const QByteArray text = platform::readFile(platform::folders::smsOutboxFile()).value_or(QByteArray());
        return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    // Qt Test runs this before each case and before each data row as well, so no row inherits the
    // codes, limits or accounts of the one before.
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
    }
    // Runs after a failed check too. Letting go here means the old fixture is gone before init
    // builds the next; a plain reassignment in init would build the new one first.
    void cleanup() { m_fixture.reset(); }

    void codeGoesToAnOwnerOnlyOutbox()
    {
        const Verification sent = requestCode();
        QCOMPARE(sent.events, QStringList{"codeSent"});
        QVERIFY(sent.resendToken && *sent.resendToken > 0);
        QVERIFY(!sent.verificationId.isEmpty());
        const QString code = m_backend->latestSmsCode(phone);
        QVERIFY(QRegularExpression("^[0-9]{6}$").match(code).hasMatch());
        // Qt reports the owner's bits a second time as the User flags when the file is the
        // caller's own. The comparison is exact, so a single group or other bit fails it.
        QCOMPARE(QFile::permissions(platform::folders::smsOutboxFile()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The store keeps only a salted hash of the code.
        QFile store(platform::folders::backendDatabaseFile());
        QVERIFY(store.open(QIODevice::ReadOnly));
        // Six digits alone could turn up by chance among the file's bytes, so they are looked for
        // right behind their verification id.
        QVERIFY(!store.readAll().contains(sent.verificationId.toUtf8() + code.toUtf8()));
    }

    void malformedNumbersFailVerification_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("no plus") << "905551112233";
        QTest::newRow("blank inside") << "+90 555 111 22 33";
        QTest::newRow("too short") << "+9055";
        QTest::newRow("letters") << "+90555abc2233";
        QTest::newRow("empty") << "";
        QTest::newRow("leading zero country") << "+05551112233";
        // A pattern that ends in "$" also matches just before a final newline, so a check written
        // that way would let this number through.
        QTest::newRow("trailing newline") << "+905551112233\n";
        // One zero after "+90" is accepted as another spelling of the number, as the next case
        // shows; this row marks where that leniency ends.
        QTest::newRow("two zeros after the country code") << "+90005551112233";
    }
    void malformedNumbersFailVerification()
    {
        QFETCH(QString, number);
        const Verification result = requestCode(number);
        QCOMPARE(result.events, QStringList{"failed"});
        QCOMPARE(result.failureCode, QString("invalid-phone-number"));
        QVERIFY(m_backend->latestSmsCode(number).isEmpty());
    }

    // "+90" in front of "0555 ..." is how the phone road spells a number typed with its leading
    // zero: the same number, with one account and one set of limits, spelled without the zero.
    void aZeroAfterTheCountryCodeIsTheSameNumber()
    {
        // mid(3) drops "+90" and leaves "5551112233", so this is "+9005551112233".
        const QString withZero = "+900" + phone.mid(3);
        const Verification first = requestCode(withZero);
        QCOMPARE(first.events, QStringList{"codeSent"});
        // The request was made with the zero, but the outbox line and the lookup of the code both
        // use the spelling without it.
        QVERIFY2(outboxLines().last().endsWith("\t" + phone + "\t" + m_backend->latestSmsCode(phone)),
                 qPrintable(outboxLines().last()));
        QCOMPARE(requestCode(phone).failureCode, QString("too-many-requests")); // paced as one number
        const UserCredential signedIn = awaitTask(auth().signInWithCredential(
            PhoneAuthProvider::credential(first.verificationId, m_backend->latestSmsCode(phone))));
        QCOMPARE(signedIn.user.phoneNumber, std::optional<QString>(phone));
        awaitTask(auth().signOut());

        m_clock->advance(AuthEngine::minCodeGapMs);
        const Verification second = requestCode(phone);
        const UserCredential again = awaitTask(auth().signInWithCredential(
            PhoneAuthProvider::credential(second.verificationId, m_backend->latestSmsCode(phone))));
        QVERIFY(!again.additionalUserInfo.isNewUser);
        QCOMPARE(again.user.uid, signedIn.user.uid);
        // The operator's road folds the zero away before it looks for duplicates; otherwise one
        // phone could have two accounts.
        QVERIFY(failureOf(auth().operatorCreateUser("other", withZero))
                    .startsWith("[firebase_auth/phone-number-already-exists]"));
    }

    // One installation asking codes for ever new numbers is held up as one number is; another
    // installation is not, and a code that signed someone in no longer counts.
    void oneInstallationAsksAFewCodesAnHour()
    {
        // Seven digits follow "+90555", so number(0) is "+905553000000" and number(99) is
        // "+905553000099".
        const auto number = [](int i) { return QString("+90555%1").arg(3000000 + i); };
        QList<Verification> sent;
        for (int i = 0; i < AuthEngine::maxCodesPerInstallationWindow; ++i) {
            sent << requestCode(number(i));
            QCOMPARE(sent.last().events, QStringList{"codeSent"});
        }
        // This number has never been asked for, so its own pacing cannot be what refuses it: the
        // installation's count is full.
        QCOMPARE(requestCode(number(99)).failureCode, QString("too-many-requests"));
        // The sign-in takes one code off the installation's count. That makes room for exactly one
        // more, number(98), and number(99) is then refused again.
        QCOMPARE(signInFailure(sent.first().verificationId, m_backend->latestSmsCode(number(0))), QString());
        QCOMPARE(requestCode(number(98)).events, QStringList{"codeSent"});
        QCOMPARE(requestCode(number(99)).failureCode, QString("too-many-requests"));

        m_backend->useInstallation("phone");
        // The clock has not moved since this number was refused, so its going through also shows
        // that a refused request leaves no mark on the number.
        QCOMPARE(requestCode(number(99)).events, QStringList{"codeSent"});
        m_backend->useInstallation("desktop");
        // The earlier codes are now exactly one window old, and at that age they have stopped
        // counting.
        m_clock->advance(AuthEngine::limitWindowMs);
        QCOMPARE(requestCode(number(97)).events, QStringList{"codeSent"});
    }

    // A stream of codes appends to the outbox: it is rewritten (to drop expired lines) at most once
    // a code lifetime, not on every code.
    void theOutboxIsAppendedToNotRewritten()
    {
        // The first code creates the file, which has to exist before it can be held open below.
        requestCode(phone);
        const QByteArray path = QFile::encodeName(platform::folders::smsOutboxFile());
        // An open descriptor keeps the file's inode taken: a replaced file has another one.
        int held = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        int rewrites = 0;
        // Compares the inode now at the path with the one held open. When they differ it moves the
        // descriptor to the new file; if it kept the old one, every later code would be counted as
        // a rewrite again.
        const auto replaced = [&] {
            struct stat now, before;
            if (::stat(path.constData(), &now) != 0 || ::fstat(held, &before) != 0 || now.st_ino == before.st_ino)
                return false;
            ::close(held);
            held = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            return true;
        };
        // 13 minutes of a code every 20 s, each to a number of its own, from a few installations.
        for (int i = 1; i <= 39; ++i) {
            // The installation changes at i = 9, 18, 27 and 36, so none asks for more than nine
            // codes: the first has the one before the loop and i = 1 to 8. This keeps the
            // installation limit out of the way.
            if (i % 9 == 0)
                m_backend->useInstallation(QString("installation-%1").arg(i / 9));
            m_clock->advance(20'000);
            QCOMPARE(requestCode(QString("+90555%1").arg(4000000 + i)).events, QStringList{"codeSent"});
            rewrites += replaced() ? 1 : 0;
        }
        ::close(held);
        // 39 codes at 20 s apart span 780 s, and a code lives 300 s. At one rewrite a lifetime
        // that leaves room for two or three, where a rewrite for each code would give 39.
        QVERIFY2(rewrites <= 3, qPrintable(QString::number(rewrites)));
        // Expired lines still go: none older than two code lifetimes is left.
        const QDateTime oldest = QDateTime::fromString(outboxLines().first().section('\t', 0, 0), Qt::ISODateWithMs);
        // A line that is not quite expired at one rewrite stays and may wait nearly another
        // lifetime for the next, hence twice the lifetime as the bound.
        QVERIFY(oldest.toMSecsSinceEpoch() >= m_clock->nowMs() - 2 * AuthEngine::codeLifetimeMs);
    }

    void autoRetrievalTimesOutOnTheScheduler()
    {
        const Verification sent = requestCode(phone, {}, 60000);
        m_clock->advance(59999);
        // Read from m_lastVerification, since sent is a copy from before the clock moved and would
        // never show the timeout. One millisecond short of 60000 nothing has fired; the next one
        // fires it.
        QCOMPARE(m_lastVerification->events, QStringList{"codeSent"});
        m_clock->advance(1);
        QCOMPARE(m_lastVerification->events, (QStringList{"codeSent", "timeout " + sent.verificationId}));
    }

    void firstSignInCreatesTheUserAndLaterOnesFindIt()
    {
        m_clock->setNow(QDateTime(QDate(2025, 1, 15), QTime(12, 0)));
        Verification sent = requestCode();
        const UserCredential first = awaitTask(auth().signInWithCredential(
            PhoneAuthProvider::credential(sent.verificationId, m_backend->latestSmsCode(phone))));
        QVERIFY(first.additionalUserInfo.isNewUser);
        QVERIFY(QRegularExpression("^[A-Za-z0-9]{28}$").match(first.user.uid).hasMatch());
        QCOMPARE(first.user.phoneNumber, std::optional<QString>(phone));
        QCOMPARE(first.user.email, std::nullopt);
        QVERIFY(!first.user.emailVerified);
        QCOMPARE(first.user.metadata.creationTime, std::optional(m_clock->now()));
        QCOMPARE(auth().currentUser()->uid, first.user.uid);
        // Signing in makes the account and nothing else: no document appears for it under "users".
        QVERIFY(!awaitTask(m_backend->firestore().collection("users").doc(first.user.uid).get()).exists());

        // An hour between the two sign-ins sets the creation time and the last sign-in time apart,
        // so a mix-up of the two would show below.
        m_clock->advance(3600000);
        sent = requestCode();
        const UserCredential second = awaitTask(auth().signInWithCredential(
            PhoneAuthProvider::credential(sent.verificationId, m_backend->latestSmsCode(phone))));
        QVERIFY(!second.additionalUserInfo.isNewUser);
        QCOMPARE(second.user.uid, first.user.uid);
        QCOMPARE(second.user.metadata.creationTime, first.user.metadata.creationTime);
        QCOMPARE(second.user.metadata.lastSignInTime, std::optional(m_clock->now()));
    }

    void wrongExpiredAndReusedCodes()
    {
        Verification sent = requestCode();
        QString code = m_backend->latestSmsCode(phone);
        QCOMPARE(signInFailure(sent.verificationId, wrong(code)),
                 QString("[firebase_auth/invalid-verification-code] The verification code from SMS/TOTP is invalid. "
                         "Please check and enter the correct verification code again."));
        QVERIFY(!auth().currentUser());
        QCOMPARE(signInFailure(sent.verificationId, code), QString()); // a wrong try does not spend the code
        QVERIFY(signInFailure(sent.verificationId, code).startsWith("[firebase_auth/session-expired]")); // single use

        // No wait is needed before this request, because the code just used to sign in no longer
        // counts towards the number's pacing.
        sent = requestCode();
        code = m_backend->latestSmsCode(phone);
        // 300001 ms, one past the lifetime. The block below stops at 300000 and still signs in, so
        // the last valid moment is included.
        m_clock->advance(5 * 60 * 1000 + 1);
        QVERIFY(signInFailure(sent.verificationId, code).startsWith("[firebase_auth/session-expired]"));

        sent = requestCode();
        m_clock->advance(5 * 60 * 1000); // still valid at the last millisecond
        QCOMPARE(signInFailure(sent.verificationId, m_backend->latestSmsCode(phone)), QString());
    }

    void tooManyWrongTriesBlockTheCode()
    {
        const Verification sent = requestCode();
        const QString code = m_backend->latestSmsCode(phone);
        for (int i = 0; i < 5; ++i)
            QVERIFY(signInFailure(sent.verificationId, wrong(code))
                        .startsWith("[firebase_auth/invalid-verification-code]"));
        // The five wrong tries were each answered as an invalid code. From then on the code is
        // blocked, and even the right digits are refused.
        QVERIFY(signInFailure(sent.verificationId, code).startsWith("[firebase_auth/too-many-requests]"));
        QVERIFY(!auth().currentUser());
    }

    void malformedCredentials_data()
    {
        QTest::addColumn<QString>("verificationId");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("unknown id") << "nope"
                                    << "123456"
                                    << "invalid-verification-id";
        // Were the id pasted into the SQL text, this one would make the condition true for any
        // row, and the pending verification would be found.
        QTest::newRow("quote in id") << "x' OR '1'='1"
                                     << "123456"
                                     << "invalid-verification-id";
        QTest::newRow("empty id") << ""
                                  << "123456"
                                  << "missing-verification-id";
        // The id is unknown as well, but the empty code is what gets reported: missing parts are
        // noticed before the id is looked up.
        QTest::newRow("empty code") << "id"
                                    << ""
                                    << "missing-verification-code";
    }
    void malformedCredentials()
    {
        QFETCH(QString, verificationId);
        QFETCH(QString, code);
        QFETCH(QString, errorCode);
        // Leaves a real pending verification in the store, so that a refusal is due to the
        // credential and not to an empty table.
        requestCode();
        try {
            awaitTask(auth().signInWithCredential(PhoneAuthProvider::credential(verificationId, code)));
            QFAIL("expected a failure");
        } catch (const AuthFailure &failure) {
            // code() is the bare name, without the "firebase_auth/" prefix that the texts from
            // failureOf carry.
            QCOMPARE(failure.code(), errorCode);
        }
    }

    // Someone who does not have the phone asks for codes and guesses, as fast as the number lets
    // them, for an hour: four guesses a code (the fifth would spend it). Ten guesses in all get
    // checked; after that even the right code is refused, until the hour has passed.
    void guessingCodesIsRefusedWithinTheLimit()
    {
        // The account exists beforehand, so the sign-in at the end can be checked to reach "owner"
        // and not a newly made user.
        awaitTask(auth().operatorCreateUser("owner", phone));
        int codesSent = 0, guessesChecked = 0;
        bool rightCodeRefused = false;
        // 120 rounds at 30 s, the shortest gap a number allows. Codes go out at 0, 30 and 60 s and
        // take 4 + 4 + 2 checked guesses; the eleventh guess is refused, and from 90 s on requests
        // for codes are refused too.
        for (qint64 elapsed = 0; elapsed < 3600000; elapsed += 30000) {
            const Verification sent = requestCode();
            if (sent.failureCode == "too-many-requests") {
                QCOMPARE(sent.events, QStringList{"failed"});
            } else {
                QCOMPARE(sent.events, QStringList{"codeSent"});
                ++codesSent;
                const QString code = m_backend->latestSmsCode(phone);
                for (int i = 0; i < 4; ++i) {
                    const QString failure = signInFailure(sent.verificationId, wrong(code));
                    if (failure.startsWith("[firebase_auth/too-many-requests]")) {
                        // The pending code has only a few wrong tries of its own: the number's count refuses it.
                        rightCodeRefused =
                            signInFailure(sent.verificationId, code).startsWith("[firebase_auth/too-many-requests]");
                        break;
                    }
                    QVERIFY2(failure.startsWith("[firebase_auth/invalid-verification-code]"), qPrintable(failure));
                    ++guessesChecked;
                }
            }
            QVERIFY(!auth().currentUser());
            m_clock->advance(30000);
        }
        QCOMPARE(guessesChecked, 10);
        QCOMPARE(codesSent, 3);
        QVERIFY(rightCodeRefused);

        // An hour on, the first guesses no longer count: the owner signs in.
        const Verification sent = requestCode();
        // The clock now stands exactly an hour after the first code. The four guesses made at 0 s
        // have dropped out of the count, which leaves six of the ten and room for the owner.
        QCOMPARE(sent.events, QStringList{"codeSent"});
        QCOMPARE(awaitTask(auth().signInWithCredential(
                               PhoneAuthProvider::credential(sent.verificationId, m_backend->latestSmsCode(phone))))
                     .user.uid,
                 QString("owner"));
    }

    // Each step: how far the clock moves first, the number (A or B), what is asked (a code, a resend
    // with the last resend token, a sign-in with the last code) and what comes of it.
    void codesArePacedPerNumber_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("30 seconds between two codes")
            << QStringList{"0 A send sent", "29999 A send refused", "1 A send sent"};
        // The refused resend at 10 s does not start the gap anew: the one at 30 s, measured from
        // the first code, goes through.
        QTest::newRow("a resend waits as well")
            << QStringList{"0 A send sent", "10000 A resend refused", "20000 A resend sent"};
        // Codes go out at 0, 30, 60, 90 and 120 s. The sixth is refused at 150 s and again at
        // 3599999 ms, and is sent at 3600000 ms, when the first is exactly an hour old.
        QTest::newRow("five unused codes an hour")
            << QStringList{"0 A send sent",     "30000 A send sent",    "30000 A send sent",      "30000 A send sent",
                           "30000 A send sent", "30000 A send refused", "3449999 A send refused", "1 A send sent"};
        QTest::newRow("refused requests do not count")
            << QStringList{"0 A send sent", "10000 A send refused", "10000 A send refused", "10000 A send sent"};
        QTest::newRow("each number has its own limits")
            << QStringList{"0 A send sent", "0 B send sent", "0 A send refused"};
        // A code asked for while the machine's clock ran ten years ahead counts as asked for now.
        QTest::newRow("a clock that ran ten years ahead")
            << QStringList{"ahead A send sent", "0 A send refused", "30000 A send sent"};
        // Five codes are sent and used without the clock moving, and a sixth still goes out, so
        // neither the gap nor the hourly count sees used codes. The sixth stays unused, and the
        // next request is refused.
        QTest::newRow("a code that signed in no longer counts")
            << QStringList{"0 A send sent", "0 A signin signed-in", "0 A send sent", "0 A signin signed-in",
                           "0 A send sent", "0 A signin signed-in", "0 A send sent", "0 A signin signed-in",
                           "0 A send sent", "0 A signin signed-in", "0 A send sent", "0 A send refused"};
    }
    void codesArePacedPerNumber()
    {
        QFETCH(QStringList, steps);
        const QHash<QString, QString> numbers{{"A", phone}, {"B", "+905551112244"}};
        // Holds the last verification that was really sent for each number. A refused request
        // leaves it alone, so a later resend or sign-in still has a valid token and id.
        QHash<QString, Verification> last;
        for (const QString &step : steps) {
            const QStringList parts = step.split(' ');
            // 87600 hours are 3650 days. This shifts the backend's time and leaves the scheduler's
            // clock where it was; the override is lifted at the end of the step, so the steps
            // after it see the ordinary time again.
            if (parts[0] == "ahead")
                m_backend->setServerTime(m_clock->nowMs() + 87600LL * 3600 * 1000);
            else
                m_clock->advance(parts[0].toLongLong());
            const QString number = numbers.value(parts[1]);
            QString outcome;
            if (parts[2] == "signin") {
                const QString failure = signInFailure(last[number].verificationId, m_backend->latestSmsCode(number));
                outcome = failure.isEmpty() ? "signed-in" : failure;
            } else {
                const Verification sent =
                    requestCode(number, parts[2] == "resend" ? last[number].resendToken : std::nullopt);
                if (sent.events == QStringList{"codeSent"}) {
                    outcome = "sent";
                    last[number] = sent;
                } else {
                    outcome =
                        sent.failureCode == "too-many-requests" ? "refused" : sent.events.join(',') + sent.failureCode;
                }
            }
            m_backend->setServerTime(std::nullopt);
            // An unexpected failure keeps its own text as the outcome, so the message names both
            // the step and what came of it.
            QVERIFY2(outcome == parts[3], qPrintable(step + ": " + outcome));
        }
    }

    // Codes last five minutes: then their verification and their outbox line go, and the limit
    // records go once the hour they count over has passed.
    void expiredCodesLeaveTheStoreAndTheOutbox()
    {
        // From two installations: each asks for at most its own share of codes an hour.
        for (int i = 0; i < 20; ++i) {
            if (i == AuthEngine::maxCodesPerInstallationWindow)
                m_backend->useInstallation("phone");
            requestCode(QString("+90555000%1").arg(1000 + i));
        }
        // A third installation, because the second may have used up its share on the rest of the
        // twenty.
        m_backend->useInstallation("tablet");
        QCOMPARE(storeCount("SELECT COUNT(*) FROM auth_verifications"), 20);
        m_clock->advance(4 * 60000);
        const Verification kept = requestCode(phone);
        const QString keptCode = m_backend->latestSmsCode(phone);
        // The twenty are now 300001 ms old, one past their lifetime, and the kept one is 60001 ms
        // old. The request that follows adds its own, which makes the two expected in the store
        // and in the outbox.
        m_clock->advance(60001); // the twenty have expired, the last one has not
        requestCode("+905551112244");
        QCOMPARE(storeCount("SELECT COUNT(*) FROM auth_verifications"), 2);
        QCOMPARE(outboxLines().size(), 2);
        QVERIFY(outboxLines().first().endsWith("\t" + phone + "\t" + keptCode));
        // The outbox has lost its expired lines by now, and the file that results has to be as
        // private as the first one was.
        QCOMPARE(QFile::permissions(platform::folders::smsOutboxFile())
                     & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(signInFailure(kept.verificationId, keptCode), QString());

        // The last request before this is now exactly an hour old, so its limit record goes along
        // with the older ones and the new request's record is the one left.
        m_clock->advance(60 * 60000);
        requestCode(phone);
        QCOMPARE(storeCount("SELECT COUNT(*) FROM auth_verifications"), 1);
        QCOMPARE(storeCount("SELECT COUNT(*) FROM auth_phone_events"), 1);
        QCOMPARE(outboxLines().size(), 1);
    }

    void resendReplacesTheEarlierCode()
    {
        const Verification first = requestCode();
        const QString firstCode = m_backend->latestSmsCode(phone);
        // A resend keeps to the same 30 s gap as a first request; without the wait it would be
        // refused.
        m_clock->advance(30000);
        const Verification second = requestCode(phone, first.resendToken);
        QVERIFY(second.verificationId != first.verificationId);
        // The first code is right and well within its five minutes; it fails because the resend
        // ended its verification. It is tried first so that no sign-in has happened yet.
        QVERIFY(signInFailure(first.verificationId, firstCode).startsWith("[firebase_auth/session-expired]"));
        QCOMPARE(signInFailure(second.verificationId, m_backend->latestSmsCode(phone)), QString());
    }

    void signedInUserIsKeptPerInstallation()
    {
        const User user = m_backend->signInWithPhone(phone);
        QCOMPARE(QFile::permissions(platform::folders::signedInUserFile())
                     & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_backend->useInstallation("desktop"); // the same installation, started again
        QVERIFY(auth().currentUser());
        QCOMPARE(auth().currentUser()->uid, user.uid);
        QCOMPARE(auth().currentUser()->phoneNumber, std::optional<QString>(phone));
        m_backend->useInstallation("other");
        QVERIFY(!auth().currentUser());
        m_backend->useInstallation("desktop");
        awaitTask(auth().signOut());
        // Starting the installation again shows that the sign-out reached the kept file; the check
        // would otherwise only see what is in memory.
        m_backend->useInstallation("desktop");
        QVERIFY(!auth().currentUser());
    }

    void reloadFailsForDeletedOrDisabledUsers()
    {
        QCOMPARE(failureOf(auth().reload()), QString("[firebase_auth/no-current-user] No user currently signed in."));
        const User user = m_backend->signInWithPhone(phone);
        QCOMPARE(failureOf(auth().reload()), QString());
        awaitTask(auth().operatorSetUserDisabled(user.uid, true));
        QVERIFY(failureOf(auth().reload()).startsWith("[firebase_auth/user-disabled]"));
        // A disabled user's number still gets a code. The refusal comes at the sign-in, with the
        // right code in hand.
        const Verification sent = requestCode();
        QVERIFY(signInFailure(sent.verificationId, m_backend->latestSmsCode(phone))
                    .startsWith("[firebase_auth/user-disabled]"));
        awaitTask(auth().operatorDeleteUser(user.uid));
        // Deleting the account does not sign the installation out: the answer would otherwise be
        // no-current-user.
        QVERIFY(failureOf(auth().reload()).startsWith("[firebase_auth/user-not-found]"));
    }

    // The operator's account with a chosen uid: the phone road then signs that uid in, not a new one.
    void operatorCreatesAnAccountWithItsUid()
    {
        awaitTask(auth().operatorCreateUser("uid9", phone));
        const User user = m_backend->signInWithPhone(phone);
        QCOMPARE(user.uid, QString("uid9"));
        QCOMPARE(user.phoneNumber, std::optional<QString>(phone));

        // Each row is wrong in one respect. The first two clash with the account made above, once
        // by uid and once by number; the uid rows use a free number and the last row a free uid,
        // so the code can have no other cause.
        const struct
        {
            const char *uid;
            const char *phone;
            const char *code;
        } refusals[] = {
            {"uid9", "+905550000001", "uid-already-exists"},
            {"other", "+905551112233", "phone-number-already-exists"},
            {"", "+905550000001", "invalid-uid"},
            {"a/b", "+905550000001", "invalid-uid"},
            {"abcdefghijklmnopqrstuvwxyz123", "+905550000001", "invalid-uid"}, // 29 characters
            {"other", "5551112233", "invalid-phone-number"},
        };
        for (const auto &refusal : refusals) {
            const QString failure = failureOf(auth().operatorCreateUser(refusal.uid, refusal.phone));
            QVERIFY2(failure.startsWith(QString("[firebase_auth/%1]").arg(refusal.code)), qPrintable(failure));
        }
    }

    void authStateStreamGivesCurrentStateThenSignInsAndOuts()
    {
        QStringList events;
        auto record = [&](const std::optional<User> &user) { events << (user ? user->uid : QString("none")); };
        ListenerRegistration sub = auth().authStateChanges(this, record);
        QVERIFY(events.isEmpty()); // the current state comes on the next turn of the event loop
        QTRY_COMPARE(events, QStringList{"none"});

        const User user = m_backend->signInWithPhone(phone);
        // Compared without waiting: the listener has heard of the sign-in by the time
        // signInWithPhone returns, unlike the first state, which needs a turn of the event loop.
        QCOMPARE(events, (QStringList{"none", user.uid}));
        awaitTask(auth().reload());
        QCOMPARE(events.size(), 2); // a reload is no sign-in
        ListenerRegistration late =
            auth().authStateChanges(this, [&](const std::optional<User> &u) { events << "late " + u->uid; });
        QTRY_COMPARE(events.last(), "late " + user.uid);
        // This listener reads the uid without asking whether there is a user, so it has to go
        // before the sign-out below delivers an empty one.
        late.remove();

        awaitTask(auth().signOut());
        QCOMPARE(events, (QStringList{"none", user.uid, "late " + user.uid, "none"}));
        sub.remove();
        m_backend->signInWithPhone(phone);
        // A listener made after the sign-in hears of it after anything the removed one could.
        ListenerRegistration after =
            auth().authStateChanges(this, [&](const std::optional<User> &) { events << "after"; });
        // Four events stood before. The sign-in after sub.remove() must add none, so the new
        // listener's is the fifth; one more from the removed listener would have come ahead of it.
        QTRY_COMPARE(events.size(), 5);
        QCOMPARE(events.last(), QString("after"));
    }
};

// Runs without a GUI but with an event loop, which the QTRY_COMPARE waits above need to have their
// events delivered.
QTEST_GUILESS_MAIN(TestPhoneAuth)
#include "test_phone_auth.moc"
