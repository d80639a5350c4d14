// The access rules of signing a device out: a user_sessions document is written (marked inactive)
// only by its owner.
#include <QtTest>

#include "await_task.h"
#include "foundation/scheduler.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

// Each case starts from one active session document stored by its owner, then tries a write as the
// owner, as a second user or with nobody signed in. failureOf() turns the outcome into text,
// compared whole with either an empty string or this message, so a write that fails for another
// reason fails the case too. init() leaves the owner signed in; a case that needs another caller
// switches installation before it writes.
const QString denied =
    "[cloud_firestore/permission-denied] The caller does not have permission to execute the specified operation.";

QVariantMap signOut()
{
    return {{"isActive", false}, {"loggedOutAt", FieldValue::serverTimestamp()}};
}

} // namespace

class TestSessionRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Both pointers are borrowed from m_fixture: init() sets them again for each case, and they
    // dangle once cleanup() has run.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    QString m_owner;

    DocumentReference doc(const QString &path) { return m_backend->firestore().doc(path); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_owner = m_backend->signInWithPhone("+905551112233").uid;
        // The cases call update(), which needs an existing document.
        awaitTask(
            doc("user_sessions/" + m_owner + "_d1").set({{"uid", m_owner}, {"deviceId", "d1"}, {"isActive", true}}));
    }
    void cleanup() { m_fixture.reset(); }

    void userSessionSignOut_data()
    {
        QTest::addColumn<QString>("caller"); // "owner", "other" (another signed-in user), "none"
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<bool>("allowed");
        const QVariantMap activity{{"lastActivity", FieldValue::serverTimestamp()}};
        QTest::newRow("owner signs out") << "owner" << signOut() << true;
        QTest::newRow("owner touches activity") << "owner" << activity << true;
        QTest::newRow("other user signs out") << "other" << signOut() << false;
        QTest::newRow("signed-out caller signs out") << "none" << signOut() << false;
        // A fixed text, because the caller's real uid is known only after the test body signs in.
        QTest::newRow("other user takes it over") << "other" << QVariantMap{{"uid", "intruder"}} << false;
        QTest::newRow("other user touches activity") << "other" << activity << false;
    }
    void userSessionSignOut()
    {
        QFETCH(QString, caller);
        QFETCH(QVariantMap, change);
        QFETCH(bool, allowed);
        // "owner" needs no branch, as init() already signed that user in.
        if (caller == "other") {
            m_backend->useInstallation("phone");
            m_backend->signInWithPhone("+905559998877");
        } else if (caller == "none") {
            m_backend->useInstallation("phone");
        }
        // m_owner keeps the first user's uid, so the path names the owner's document whoever is
        // calling.
        QCOMPARE(failureOf(doc("user_sessions/" + m_owner + "_d1").update(change)), allowed ? QString() : denied);
    }

    void inactiveSessionIsNotCreatedForSomeoneElse()
    {
        m_backend->useInstallation("phone");
        const QString other = m_backend->signInWithPhone("+905559998877").uid;
        // No "_d2" document exists yet, so this set() is a create, unlike the updates above.
        QCOMPARE(failureOf(doc("user_sessions/" + m_owner + "_d2").set({{"uid", m_owner}, {"isActive", false}})),
                 denied);
        // Its own, inactive at once, is fine.
        QCOMPARE(failureOf(doc("user_sessions/" + other + "_d2").set({{"uid", other}, {"isActive", false}})),
                 QString());
    }
};

QTEST_MAIN(TestSessionRules)
#include "test_session_rules.moc"
