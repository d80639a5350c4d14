/*
 * Drives the contact service through loading, combining, searching and inviting against a real
 * store, with a clock moved by hand and an address book scripted by the case. A case registers its
 * address book, seeds user documents past the service and signs in where a user is needed, then
 * awaits a service call and checks the lists, stored documents and log lines it leaves. App-user
 * loads and invitations depend on a stored user record, so signing in has to come before them
 * wherever a result is expected. The fixture and the address book are built anew before a case,
 * and the registry is emptied after it.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "await_task.h"
#include "backend/backend_values.h"
#include "core/random_source.h"
#include "contacts/device_contacts.h"
#include "backend/firestore.h"
#include "log_capture.h"
#include "refuse_writes.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "services/contact_service.h"
#include "services/user_service.h"
#include "backend_test_fixture.h"

using test_support::awaitTask;
using test_support::failureOf;

namespace {

// An address book that grants access and holds the given contacts.
class FakeDeviceContacts : public platform::DeviceContacts
{
public:
    // Set by the case before a load. The braces in the cases fill id, name and phone numbers in
    // that order.
    QList<platform::DeviceContact> contacts;
    bool grant = true;
    int reads = 0;
    // Zero makes getContacts finish without suspending. A positive value parks it on the scheduler
    // until the case advances the clock by that much.
    qint64 delayMs = 0;
    QCoro::Task<bool> requestPermission() override { co_return grant; }
    QCoro::Task<QList<platform::DeviceContact>> getContacts() override
    {
        // Counted before the wait, so a read that is still suspended already shows up in the
        // count.
        ++reads;
        // Reading takes a moment, as an address book does.
        if (delayMs > 0)
            co_await core::sleep(delayMs);
        co_return contacts;
    }
};

ContactService &service()
{
    return ContactService::instance();
}

// Keeps the list's order, so comparing the result checks sorting as well as content.
QStringList names(const ContactList &list)
{
    QStringList out;
    for (const ContactRecord &contact : list)
        out << contact->value("name").toString();
    return out;
}

// Keeps the list's order too, and tells apart records whose names could coincide.
QStringList ids(const ContactList &list)
{
    QStringList out;
    for (const ContactRecord &contact : list)
        out << contact->value("id").toString();
    return out;
}

} // namespace

// The contact service against the real store in a temporary folder and a fake address book.
class TestContactService : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Borrowed from the fixture: both pointers are valid from init until cleanup destroys it.
    core::ManualScheduler *clock = nullptr;
    TempBackend *backend = nullptr;
    // Shared, because a case registers the address book with the platform and still needs its own
    // handle to read the counter afterwards.
    std::shared_ptr<FakeDeviceContacts> device;

    // The installation signs in as the record's uid ("me" for a record without one, as the QR
    // sign-in writes it), then stores the record.
    void signIn(UserProfileRecord record)
    {
        // Read before the record is moved into saveUserData below.
        const QVariant uid = record.value("uid");
        // The check is on the type, not on emptiness: a uid that is missing or stored as a null is
        // no QString, so both lead to "me", while the record itself is saved without a usable uid.
        backend->signInAs(uid.metaType().id() == QMetaType::QString ? uid.toString() : QStringLiteral("me"));
        awaitTask(UserService::instance().saveUserData(std::move(record)));
    }
    // Writes through the console instead of the service, so documents can be placed for other
    // people, and also before anyone has signed in.
    void seedUser(const QString &id, const QVariantMap &data)
    {
        awaitTask(backend->console().doc("users/" + id).set(data));
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so rows do not
    // share a store either.
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        clock = &m_fixture->clock;
        backend = m_fixture->backend.get();
        // Created but not registered: the cases choose their platform themselves, and
        // missingPlatformIsARefusal needs the registry to hold no address book at all.
        device = std::make_shared<FakeDeviceContacts>();
    }
    void cleanup()
    {
        m_fixture.reset();
        // Without this, an address book registered by one case would still answer in the next one.
        platform::resetRegistry();
    }

    // The rows expect separators to be dropped, a leading plus to keep its country code, and
    // anything else to lose one leading zero and gain "+90". "0532 123 45 67" becomes 05321234567,
    // then 5321234567, then "+905321234567".
    void phoneNormalisation_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("mobile with 0") << "0532 123 45 67"
                                       << "+905321234567";
        QTest::newRow("mobile without 0") << "5321234567"
                                          << "+905321234567";
        QTest::newRow("with +90, brackets, hyphens") << "+90 (532) 123-45-67"
                                                     << "+905321234567";
        QTest::newRow("landline with 0, area code, brackets") << "(0212) 345 67 89"
                                                              << "+902123456789";
        QTest::newRow("foreign keeps its code") << "+49 151 2345678"
                                                << "+491512345678";
        // Only a plus in front marks a country code. Here it is dropped like a hyphen, leaving 532
        // behind "+90".
        QTest::newRow("plus after a digit is no country code") << "5+32"
                                                               << "+90532";
        // Unlike the empty text, which stays empty, a text without digits still gets the prefix.
        // The contact "Cem" relies on this further down.
        QTest::newRow("no digits") << "abc"
                                   << "+90";
    }
    void phoneNormalisation()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(ContactService::_formatPhoneNumber(input), expected);
    }

    // The rows expect the first character of at most two words, upper-cased, with extra blanks
    // ignored. A name without words gives "?" and not an empty avatar.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("only blanks") << "   "
                                     << "?";
        QTest::newRow("one word") << "ayşe"
                                  << "A";
        QTest::newRow("two words") << "Ayşe Kaya"
                                   << "AK";
        QTest::newRow("three words take two") << "Ali Veli Deli"
                                              << "AV";
        QTest::newRow("leading blank") << " Ayşe Kaya"
                                       << "AK";
        QTest::newRow("doubled blank") << "Ayşe  Kaya"
                                       << "AK";
        // Upper-casing without a locale turns both "i" and "ı" into "I". Turkish rules would give
        // "İI" instead.
        QTest::newRow("plain upper-casing of dotted i") << "işte ılık"
                                                        << "II";
        // The emoji takes two UTF-16 units, so cutting the name at its first QChar would leave
        // half a character. The expected text is therefore three units long.
        QTest::newRow("emoji stays whole") << QString::fromUtf8("😀 Kaya") << QString::fromUtf8("😀K");
        QTest::newRow("Unknown User") << "Unknown User"
                                      << "UU";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ContactService::_getInitials(name), expected);
    }

    // No address book on this platform: the samples, and only those without the app are combined.
    void samplesWhenAccessIsNotGranted()
    {
        // This address book is registered and turns the request down, which is a different road
        // from having none registered, as in missingPlatformIsARefusal.
        platform::provide<platform::DeviceContacts>(
            [] { return std::make_unique<platform::UnavailableDeviceContacts>(); });
        LogCapture log;
        awaitTask(service().initialize());
        const ContactList samples = service().deviceContacts();
        QCOMPARE(ids(samples), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
        // These three lists are read by index. The entries without the app sit at 2, 4 and 6, so
        // ids 3, 5 and 7 are the samples that survive combining below.
        const QList<bool> hasApp = {true, true, false, true, false, true, false, true};
        const QList<bool> online = {true, false, false, true, false, false, false, true};
        // The text follows the flags above: "Şimdi" where the sample is online, "Uygulamada değil"
        // where it has no app, and a time for those with the app but offline.
        const QStringList lastSeen = {"Şimdi",
                                      "2 dakika önce",
                                      "Uygulamada değil",
                                      "Şimdi",
                                      "Uygulamada değil",
                                      "1 saat önce",
                                      "Uygulamada değil",
                                      "Şimdi"};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(samples[i]->value("hasApp").toBool(), hasApp[i]);
            QCOMPARE(samples[i]->value("isOnline").toBool(), online[i]);
            QCOMPARE(samples[i]->value("lastSeen").toString(), lastSeen[i]);
            // The number is padded to two digits, so the first sample ends in 01 and gives
            // "+905551234501", the last one in 08.
            QCOMPARE(samples[i]->value("phone").toString(),
                     QStringLiteral("+9055512345%1").arg(i + 1, 2, 10, QChar('0')));
            QCOMPARE(samples[i]->value("avatar").toString(),
                     ContactService::_getInitials(samples[i]->value("name").toString()));
            // Two units mean two initials, so the sample names have at least two words.
            QCOMPARE(samples[i]->value("avatar").toString().size(), 2);
        }
        // The whole log is compared: nobody is signed in yet, so the app-user part of initialize
        // adds no line of its own.
        QCOMPARE(log.lines(), QStringList{"📱 Contact service initialized with 8 contacts"});

        // Combined with the app users, by character codes: "Zehra" < "Ömer" (Ö sorts after Z).
        signIn({{"uid", "me"}, {"firstName", "Ben"}});
        // "Zehra" and "Ömer" are seeded in alphabet-neutral order so that the expected result
        // comes from sorting, where Ö has the higher character code.
        seedUser("a", {{"uid", "a"}, {"displayName", "Zehra Ak"}, {"phoneNumber", "+905001112233"}});
        seedUser("b", {{"uid", "b"}, {"displayName", "Ömer Tan"}});
        // Runs again because the app users can be read only now that a user record exists. The
        // samples are loaded a second time along with them.
        awaitTask(service().initialize());
        const ContactList combined = service().getCombinedContacts();
        QCOMPARE(ids(combined), QStringList({"7", "3", "5", "a", "b"})); // Emre, Mehmet, Mustafa, Zehra, Ömer
        // The lists hand out the service's own records.
        QCOMPARE(combined[0].get(), service().deviceContacts()[6].get());
        // Each load makes fresh samples.
        QVERIFY(service().deviceContacts()[0].get() != samples[0].get());
    }

    // Nothing is registered here, so asking for permission fails instead of answering no. The
    // service is expected to log that failure and fall back to the eight samples.
    void missingPlatformIsARefusal()
    {
        LogCapture log;
        awaitTask(service().loadContacts());
        QCOMPARE(service().deviceContacts().size(), 8);
        QCOMPARE(log.startingWith("❌ Failed to request contacts permission: ").size(), 1);
        // The flag has to be lowered on the failure road too, since a load that finds it raised
        // returns at once.
        QVERIFY(!service().isLoadingContacts());
    }

    void deviceContactsAreNormalisedFilteredAndSorted()
    {
        platform::provideInstance<platform::DeviceContacts>(device);
        signIn({{"uid", "me"}});
        // The number is stored as typed, without a country code. That is what lets the contacts
        // below tell a text match from a digit match.
        seedUser("u1", {{"uid", "u1"}, {"displayName", "Deniz"}, {"phoneNumber", "05321234567"}});
        device->contacts = {
            {"c1", "Zeki", {"0532 123 45 67"}}, // the same digits as u1, written with blanks: not recognised
            {"c2", "", {"05321234567"}},        // exactly u1's number: uses the app
            {"c3", "Ali", {}},                  // no number: left out
            {"c4", "Bora", {"", "0555"}},       // an empty first number: left out
            {"c5", "Cem", {"yok"}},             // no digits: "+90"
        };
        LogCapture log;
        awaitTask(service().initialize());
        const ContactList contacts = service().deviceContacts();
        // Sorted by the name shown: the contact without a name takes part as "Unknown", between
        // "Cem" and "Zeki".
        QCOMPARE(names(contacts), QStringList({"Cem", "Unknown", "Zeki"}));
        QCOMPARE(contacts[0]->value("phone").toString(), QStringLiteral("+90"));
        QCOMPARE(contacts[1]->value("avatar").toString(), QStringLiteral("U"));
        QCOMPARE(contacts[1]->value("hasApp").toBool(), true);
        QCOMPARE(contacts[2]->value("hasApp").toBool(), false);
        // The number is normalised for the record although the comparison with app users went by
        // the text as written, which is why hasApp above stays false.
        QCOMPARE(contacts[2]->value("phone").toString(), QStringLiteral("+905321234567"));
        // The record keeps its own key order, and unlike an app user's record it has no
        // "profilePicture".
        QCOMPARE(contacts[2]->keys(), QStringList({"id", "name", "phone", "avatar", "hasApp", "isOnline", "lastSeen"}));
        // Five contacts less the two without a usable first number, c3 and c4.
        QVERIFY(log.contains("✅ Loaded 3 device contacts"));
        // The contact who uses the app is represented by the app user; Zeki stays although the digits match.
        QCOMPARE(names(service().getCombinedContacts()), QStringList({"Cem", "Deniz", "Zeki"}));

        // Searching: digits find by phone, upper case finds lower case, a blank is a character.
        QCOMPARE(names(service().searchContacts("532")), QStringList({"Deniz", "Zeki"}));
        QCOMPARE(names(service().searchContacts("ZEK")), QStringList({"Zeki"}));
        QCOMPARE(names(service().searchContacts("Zeki ")), QStringList());
        // An empty query filters nothing and returns the combined list in the same order.
        QCOMPARE(names(service().searchContacts("")), names(service().getCombinedContacts()));
    }

    // A second load while one runs returns at once and reads nothing.
    void overlappingDeviceLoadsDoNotRunTwice()
    {
        platform::provideInstance<platform::DeviceContacts>(device);
        device->contacts = {{"c1", "Ali", {"0555"}}};
        // Keeps the first load waiting on the manual clock, so the second one surely meets it half
        // done.
        device->delayMs = 10;
        // A QCoro task starts running when it is called, so the load has already raised its flag
        // and reached the wait when the next line looks.
        QCoro::Task<> first = service().loadContacts();
        QVERIFY(service().isLoadingContacts());
        // Finishes while the clock stands still, which shows that this call does not wait for the
        // address book.
        awaitTask(service().loadContacts());
        // Exactly the delay, so the sleeping read resumes and the first load can be awaited to its
        // end.
        clock->advance(10);
        awaitTask(std::move(first));
        QCOMPARE(device->reads, 1);
        QVERIFY(!service().isLoadingContacts());
    }

    void appUsersQuery()
    {
        LogCapture log;
        // No user record: nothing is read, nothing logged.
        seedUser("x", {{"uid", "x"}, {"displayName", "X"}});
        awaitTask(service().loadAppUsers());
        QVERIFY(service().appUsers().isEmpty());
        QVERIFY(log.lines().isEmpty());

        // The padded ids run from u00 to u54. With "x" and "full" that makes 57 other people with
        // a uid, more than the limit of 50.
        for (int i = 0; i < 55; ++i)
            seedUser(QStringLiteral("u%1").arg(i, 2, 10, QChar('0')), {{"uid", QStringLiteral("uid%1").arg(i)}});
        seedUser("me", {{"uid", "me"}, {"displayName", "Ben"}});
        seedUser("nouid", {{"displayName", "Uidsiz"}});
        seedUser("full",
                 {{"uid", "full"},
                  {"name", "Ayşe Kaya"},
                  {"phoneNumber", "+905551112233"},
                  {"isOnline", true},
                  {"lastSeen", "Dün"},
                  {"profilePicture", "p.jpg"},
                  {"extra", 1}});

        // With a uid: everyone else who has a uid, at most 50.
        signIn({{"uid", "me"}});
        awaitTask(service().loadAppUsers());
        ContactList users = service().appUsers();
        QCOMPARE(users.size(), 50);
        QVERIFY(!ids(users).contains("me"));
        QVERIFY(!ids(users).contains("nouid"));
        QVERIFY(log.contains("✅ Loaded 50 app users"));
        // This document holds nothing but a uid, so its record shows the defaults. The case counts
        // on u00 being among the fifty: indexOf gives -1 for an absent id, which is no valid
        // index.
        const ContactRecord plain = users[ids(users).indexOf("u00")];
        QCOMPARE(plain->keys(),
                 QStringList({"id", "name", "phone", "avatar", "hasApp", "isOnline", "lastSeen", "profilePicture"}));
        QCOMPARE(plain->value("name").toString(), QStringLiteral("Unknown User"));
        QCOMPARE(plain->value("avatar").toString(), QStringLiteral("UU"));
        // A missing number stays empty and does not become a bare "+90".
        QCOMPARE(plain->value("phone").toString(), QString());
        QCOMPARE(plain->value("isOnline").toBool(), false);
        QCOMPARE(plain->value("lastSeen").toString(), QStringLiteral("Unknown"));
        // The key is present, as the list above shows, but its value is null.
        QVERIFY(plain->value("profilePicture").isNull());
        QCOMPARE(plain->value("hasApp").toBool(), true);

        // A document with every field, once the others are gone.
        seedUser("me", {{"uid", "me"}});
        for (int i = 0; i < 55; ++i)
            awaitTask(backend->console().doc(QStringLiteral("users/u%1").arg(i, 2, 10, QChar('0'))).remove());
        awaitTask(service().loadAppUsers());
        users = service().appUsers();
        // "me" is excluded as the signed-in user and "nouid" because it has no uid to compare.
        QCOMPARE(ids(users), QStringList({"full", "x"}));
        // This document has "name" and no "displayName", so the name comes from the second choice.
        QCOMPARE(users[0]->value("name").toString(), QStringLiteral("Ayşe Kaya"));
        QCOMPARE(users[0]->value("avatar").toString(), QStringLiteral("AK"));
        QCOMPARE(users[0]->value("isOnline").toBool(), true);
        QCOMPARE(users[0]->value("lastSeen").toString(), QStringLiteral("Dün"));
        QCOMPARE(users[0]->value("profilePicture").toString(), QStringLiteral("p.jpg"));

        // Without a uid: no filter, documents without uid included.
        signIn({{"firstName", "Ben"}});
        awaitTask(service().loadAppUsers());
        // The user's own document is listed as well: the stored record has no uid by which to
        // leave it out.
        QCOMPARE(ids(service().appUsers()), QStringList({"full", "me", "nouid", "x"}));
    }

    // One document that is nobody's contact (unreadable, or a field of another kind) is left out
    // and named in the log once; the other people load.
    void hostileUserDocumentsLeaveTheOthers_data()
    {
        QTest::addColumn<QVariantMap>("fields"); // written through the API
        QTest::addColumn<QByteArray>("raw");     // else stored as this text
        QTest::addColumn<QString>("logged");
        // Two kinds of warning: a document that reads well but has a field of the wrong kind is
        // named with that field, while one that cannot be read at all gets the shorter text.
        const QString skipped = "⚠️ Skipped user document users/b: ";
        const QString unreadable = "⚠️ Skipped an unreadable document: users/b";
        QTest::newRow("displayName a map") << QVariantMap{{"uid", "b"}, {"displayName", QVariantMap{{"first", "Bora"}}}}
                                           << QByteArray() << skipped + "Field 'displayName' is not a text";
        QTest::newRow("isOnline a text") << QVariantMap{{"uid", "b"}, {"isOnline", "evet"}} << QByteArray()
                                         << skipped + "Field 'isOnline' is not a bool";
        // The suffix is needed because the number does not fit in 32 bits.
        QTest::newRow("phoneNumber a number") << QVariantMap{{"uid", "b"}, {"phoneNumber", 905551112233LL}}
                                              << QByteArray() << skipped + "Field 'phoneNumber' is not a text";
        // Well-formed JSON, so its size is the one thing wrong with it: 1100000 letters exceed the
        // 1048576 bytes of 1 MiB.
        QTest::newRow("over 1 MiB") << QVariantMap() << "{\"uid\":\"b\",\"bio\":\"" + QByteArray(1100000, 'x') + "\"}"
                                    << unreadable;
        QTest::newRow("not JSON") << QVariantMap() << QByteArray("{\"uid\":") << unreadable;
        // The 5000 brackets are all closed and take about 10 KB, so neither syntax nor size can be
        // the cause, only the depth.
        QTest::newRow("nested too deep") << QVariantMap()
                                         << "{\"uid\":\"b\",\"a\":" + QByteArray("[").repeated(5000)
                + QByteArray("]").repeated(5000) + "}"
                                         << unreadable;
    }
    void hostileUserDocumentsLeaveTheOthers()
    {
        QFETCH(QVariantMap, fields);
        QFETCH(QByteArray, raw);
        QFETCH(QString, logged);
        signIn({{"uid", "me"}});
        seedUser("a", {{"uid", "a"}, {"displayName", "Ali"}});
        // Lies between "a" and "c", so a load that stopped at the bad document would lose "Cem"
        // and be noticed.
        seedUser("b", {{"uid", "b"}, {"displayName", "Bora"}});
        seedUser("c", {{"uid", "c"}, {"displayName", "Cem"}});
        // Rows that go through the API leave the raw text empty, and that decides the road.
        if (raw.isEmpty())
            seedUser("b", fields);
        else
            QVERIFY(backend->storeRawDocument("users", "b", raw));
        LogCapture log;
        awaitTask(service().loadAppUsers());
        // The second load meets the same document again, yet the warning below is expected once in
        // total.
        awaitTask(service().loadAppUsers());
        QCOMPARE(names(service().appUsers()), QStringList({"Ali", "Cem"}));
        QCOMPARE(log.startingWith("⚠️"), QStringList{logged});
        QCOMPARE(log.startingWith("✅"), QStringList({"✅ Loaded 2 app users", "✅ Loaded 2 app users"}));
    }

    void failedAppUserLoadKeepsTheList()
    {
        signIn({{"uid", "me"}});
        seedUser("a", {{"uid", "a"}, {"displayName", "Ali"}});
        awaitTask(service().loadAppUsers());
        // A copy taken before the store breaks, to compare with the list after the failed load.
        const ContactList before = service().appUsers();
        QCOMPARE(names(before), QStringList({"Ali"}));

        // The store itself fails the query (its index is gone).
        {
            // A second, named connection to the same database file. The braces end the life of
            // this handle and its query before removeDatabase, which Qt requires for a connection
            // to be removed cleanly.
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "breaking");
            raw.setDatabaseName(backend->databaseFile());
            QVERIFY(raw.open());
            QVERIFY(QSqlQuery(raw).exec("DROP TABLE field_index"));
        }
        QSqlDatabase::removeDatabase("breaking");
        LogCapture log;
        awaitTask(service().loadAppUsers());
        // A failed query must not empty the list: what was loaded earlier stays until a load
        // succeeds.
        QCOMPARE(service().appUsers(), before);
        QCOMPARE(log.startingWith("❌ Failed to load app users: ").size(), 1);
    }

    void invitationDocument()
    {
        const ContactRecord contact = ContactService::_generateMockContacts().at(2);
        // No user record: nothing stored, the caller learns it.
        QCOMPARE(awaitTask(service().sendInvitation(contact)), false);
        // Asks the store directly, so the returned false is not taken on the service's word alone.
        QVERIFY(awaitTask(backend->console().collection("invitations").get()).empty());

        // A record as the QR sign-in writes it: no names, no uid.
        signIn({{"firstName", "Ayşe"}, {"uid", QVariant::fromValue(nullptr)}});
        // Begins after signing in, so the comparison below sees the invitation's line alone.
        LogCapture log;
        QCOMPARE(awaitTask(service().sendInvitation(contact)), true);
        QCOMPARE(log.lines(), QStringList{"✅ Invitation sent to " + contact->value("name").toString()});
        backend::QuerySnapshot stored = awaitTask(backend->console().collection("invitations").get());
        QCOMPARE(stored.size(), 1);
        QVariantMap data = stored.docs()[0].data();
        // A QVariantMap sorts its keys, hence the alphabetical order here, whatever order they
        // were written in.
        QCOMPARE(data.keys(),
                 QStringList({"fromUserId", "fromUserName", "message", "status", "timestamp", "toName", "toPhone"}));
        // value() gives a null for an absent key as well. The key list above is what proves that
        // the field is stored.
        QVERIFY(data.value("fromUserId").isNull());
        // The record has a "firstName", but the sender's name is not taken from it.
        QCOMPARE(data.value("fromUserName").toString(), QStringLiteral("Unknown"));
        QCOMPARE(data.value("toPhone").toString(), contact->value("phone").toString());
        QCOMPARE(data.value("toName").toString(), contact->value("name").toString());
        QCOMPARE(data.value("message").toString(),
                 QStringLiteral(
                     "Merhaba! Ben Tolvix Uygulaması kullanıyorum, hadi şimdi sen de sohbete katıl! tolvix.online"));
        QCOMPARE(data.value("status").toString(), QStringLiteral("sent"));
        // The manual clock has not moved since the invitation was written, so the times can be
        // compared exactly.
        QCOMPARE(data.value("timestamp").value<backend::Timestamp>().toDateTime(), clock->now());

        // displayName before name.
        signIn({{"uid", "me"}, {"name", "Ad"}, {"displayName", "Görünen"}});
        awaitTask(service().sendInvitation(contact));
        // The filter picks out the second invitation, as the first one was stored with a null
        // sender.
        stored =
            awaitTask(backend->console().collection("invitations").where("fromUserId", backend::Op::Equal, "me").get());
        QCOMPARE(stored.docs()[0].data().value("fromUserName").toString(), QStringLiteral("Görünen"));
    }

    void failedInvitationIsLoggedAndPassedOn()
    {
        signIn({{"uid", "me"}});
        // Installed for the invitations alone, and checked, because a refusal that did not take
        // hold would let the invitation succeed.
        QVERIFY(refuseWritesTo(backend->backendDir(), "invitations"));
        LogCapture log;
        const QString failure = failureOf(service().sendInvitation(ContactService::_generateMockContacts().at(2)));
        QVERIFY(failure.contains("disk full"));
        // The log line carries the very text the caller receives, so the failure is both recorded
        // and passed on, and it is logged once.
        QCOMPARE(log.lines(), QStringList{"❌ Failed to send invitation: " + failure});
    }
};

// The include below is needed because the class with Q_OBJECT is defined in this source file, so
// no header brings in its meta-object code.
QTEST_MAIN(TestContactService)
#include "test_contact_service.moc"
