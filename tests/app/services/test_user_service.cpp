/*
 * Drives the user service singleton through its public calls and checks the returned values, the
 * raw text left in preferences, the files on disk and the log lines. A fresh temporary folder, an
 * INI store inside it and a hand-driven clock are set up before each test and taken down
 * afterwards, so no state passes from one run to the next. Functions ending in _data fill a table,
 * and the slot of the same name then runs once per row with its own setup and teardown. Tests
 * about persistence save something, rebuild the service over the same stores and read it back,
 * which separates what was stored from what merely stayed in memory.
 */
#include <QtTest>

#include "await_task.h"

#include "backend/backend_values.h"
#include "desktop/folders.h"
#include "preferences/ini_preferences.h"
#include "log_capture.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "services/user_service.h"

using core::ScopedManualScheduler;

namespace {

// The expected ages and durations below are worked out from this instant, so changing it
// invalidates those tables. It is a local time, since no time zone is given.
const QDateTime testNow(QDate(2025, 6, 15), QTime(12, 0));
// The LL suffix keeps the arithmetic in 64 bits: 800 days is 69,120,000,000 ms, far beyond a
// 32-bit int.
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

// Asks for the instance on every call, so that code running after restart() reaches the new
// service and not a reference taken before it.
UserService &users()
{
    return UserService::instance();
}

// A record from the data columns: an invalid QVariant leaves the key out.
UserProfileRecord recordOf(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    // An explicit null made with QVariant::fromValue(nullptr) is a valid QVariant and stays in the
    // record. A default QVariant() is skipped, so a table row can express both "key missing" and
    // "key present but null".
    UserProfileRecord record;
    for (const auto &[key, value] : entries)
        if (value.isValid())
            record.insert(key, value);
    return record;
}

} // namespace

class UserServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the registry, so tests can seed keys behind the service's back and read the
    // exact text it stored.
    std::shared_ptr<platform::IniPreferences> m_prefs;
    std::unique_ptr<ScopedManualScheduler> m_clock;

    QString documents() const { return platform::folders::documentsFolder(); }

    // A new process: a fresh service restored from the stores.
    void restart()
    {
        // The preferences object, folder and clock are left alone; just the service is replaced.
        // Whatever is visible after this call must therefore have come from the stores.
        UserService::resetInstance();
        test_support::awaitTask(users().initialize());
    }

private slots:
    // QtTest calls this before each test function and again before each data row. It does not call
    // initialize(), so a test can place stored values first and then load them itself.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("TOLVIX_INSTALLATION_DIR", m_dir->path().toUtf8());
        m_prefs = std::make_shared<platform::IniPreferences>(m_dir->filePath("preferences.ini"));
        platform::provideInstance<platform::Preferences>(m_prefs);
        m_clock = std::make_unique<ScopedManualScheduler>(testNow);
    }

    // The singletons and the registry go first, while the clock, store and folder they may use
    // still exist. The preferences are released before the folder because their INI file lives in
    // it, and destroying the QTemporaryDir removes the folder from disk.
    void cleanup()
    {
        core::resetSingletons();
        platform::resetRegistry();
        m_clock.reset();
        m_prefs.reset();
        m_dir.reset();
        qunsetenv("TOLVIX_INSTALLATION_DIR");
    }

    // The name columns are QVariant so that a row can tell a missing name from an empty or a null
    // one. hasRecord set to false skips the save altogether, which covers the service before it
    // has a record.
    void namesAndInitials_data()
    {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<QVariant>("firstName");
        QTest::addColumn<QVariant>("lastName");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("initials");

        QTest::newRow("no record") << false << QVariant() << QVariant() << "Kullanıcı"
                                   << "K";
        QTest::newRow("both names") << true << QVariant("Ayşe") << QVariant("Yılmaz") << "Ayşe Yılmaz"
                                    << "AY";
        QTest::newRow("padded first, no last") << true << QVariant("  Mehmet  ") << QVariant() << "Mehmet"
                                               << "M";
        // A single space counts as empty after trimming, so neither name is left and the fallback
        // word supplies both the full name and its initial K.
        QTest::newRow("both empty") << true << QVariant(" ") << QVariant("") << "Kullanıcı"
                                    << "K";
        QTest::newRow("no names") << true << QVariant() << QVariant() << "Kullanıcı"
                                  << "K";
        QTest::newRow("only lower-case last") << true << QVariant() << QVariant("öztürk") << "öztürk"
                                              << "Ö";
        // Locale-independent upper case: i becomes I, not the Turkish İ.
        QTest::newRow("dotted i") << true << QVariant("ilker") << QVariant("ışık") << "ilker ışık"
                                  << "II";
        // The emoji takes two UTF-16 units in a QString. Taking just the first QChar as the
        // initial would yield half a surrogate pair, so this row demands a whole code point.
        QTest::newRow("emoji first") << true << QVariant("😀 Can") << QVariant("Er") << "😀 Can Er"
                                     << "😀E";
        // This K comes from Kaya and not from the fallback word, whose initial is the same; the
        // full name column is what tells the two cases apart.
        QTest::newRow("null name") << true << QVariant::fromValue(nullptr) << QVariant("Kaya") << "Kaya"
                                   << "K";
    }

    void namesAndInitials()
    {
        QFETCH(bool, hasRecord);
        QFETCH(QVariant, firstName);
        QFETCH(QVariant, lastName);
        if (hasRecord)
            test_support::awaitTask(
                users().saveUserData(recordOf({{"uid", "u1"}, {"firstName", firstName}, {"lastName", lastName}})));
        QTEST(users().fullName(), "fullName");
        QTEST(users().initials(), "initials");
    }

    // Ages are measured on 15 June 2025. Someone born on 2000-06-15 has turned 25 that day, while
    // 2000-06-16 still gives 25 - 1 = 24. A missing date yields 0 silently, whereas text that is
    // no date yields 0 and one log line.
    void age_data()
    {
        QTest::addColumn<QVariant>("birthDate");
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("logLines");

        QTest::newRow("no birth date") << QVariant() << 0 << 0;
        QTest::newRow("birthday still to come") << QVariant("2000-06-16") << 24 << 0;
        QTest::newRow("birthday today") << QVariant("2000-06-15") << 25 << 0;
        QTest::newRow("earlier month, date-time") << QVariant("2000-05-20T10:00:00.000") << 25 << 0;
        QTest::newRow("later month") << QVariant("2000-07-01") << 24 << 0;
        // Midnight UTC falls on 14 or 15 June in local time, depending on the machine's zone. Both
        // days give 25, so the row holds everywhere.
        QTest::newRow("utc designator") << QVariant("2000-06-15T00:00:00Z") << 25 << 0;
        // The plain year difference would be 2025 - 2030 = -5; the result must be held at 0, and
        // without a log line, because the text itself is a valid date.
        QTest::newRow("in the future") << QVariant("2030-01-01") << 0 << 0;
        QTest::newRow("not a date") << QVariant("dün") << 0 << 1;
    }

    void age()
    {
        QFETCH(QVariant, birthDate);
        test_support::awaitTask(users().saveUserData(recordOf({{"uid", "u1"}, {"birthDate", birthDate}})));
        // Capture starts after the save, so the count covers the single age() call below. Calling
        // age() a second time before the count would double the expected line.
        LogCapture log;
        QTEST(users().age(), "age");
        QTEST(int(log.startingWith("Error parsing birth date: ").size()), "logLines");
    }

    void membershipDuration_data()
    {
        QTest::addColumn<QVariant>("joinDate");
        QTest::addColumn<QString>("duration");

        // Turns an age in milliseconds into the text form of a join date. A negative argument
        // lands in the future, as the row with -3 days uses.
        auto daysAgo = [](qint64 ms) { return QVariant(isoLocalText(testNow.addMSecs(-ms))); };
        QTest::newRow("no join date") << QVariant() << "Yeni üye";
        QTest::newRow("10 hours") << daysAgo(10 * 3600 * 1000) << "Bugün katıldı";
        // The extra hour shows that whole days are counted: 29 days and 1 hour is still 29.
        QTest::newRow("29 days") << daysAgo(29 * dayMs + 3600 * 1000) << "29 gün";
        QTest::newRow("30 days") << daysAgo(30 * dayMs) << "1 ay";
        // Months are blocks of 30 days and years blocks of 365: 364 / 30 gives 12 months, one day
        // more switches to 1 year, and 800 / 365 gives 2 years. So "12 ay" is a legitimate result
        // just below the year limit.
        QTest::newRow("364 days") << daysAgo(364 * dayMs) << "12 ay";
        QTest::newRow("365 days") << daysAgo(365 * dayMs) << "1 yıl";
        QTest::newRow("800 days") << daysAgo(800 * dayMs) << "2 yıl";
        QTest::newRow("in the future") << daysAgo(-3 * dayMs) << "Bugün katıldı";
        QTest::newRow("not a date") << QVariant("yesterday") << "Yeni üye";
    }

    void membershipDuration()
    {
        QFETCH(QVariant, joinDate);
        test_support::awaitTask(users().saveUserData(recordOf({{"uid", "u1"}, {"joinDate", joinDate}})));
        QTEST(users().membershipDuration(), "duration");
    }

    // Nothing is saved here, so the getters must cope with having no record at all, a different
    // case from a record that lacks the field.
    void gettersWithoutRecord()
    {
        QCOMPARE(users().age(), 0);
        QCOMPARE(users().membershipDuration(), QStringLiteral("Yeni üye"));
    }

    // Compares the stored text literally, so key order, number format and unescaped Turkish
    // letters are all part of the check. The value 72.0 must keep its decimal part in the text;
    // written as 72 it could come back as an integer.
    void storedRecordKeepsKeyOrderAndNumberKinds()
    {
        UserProfileRecord record{{"uid", "u1"},
                                 {"firstName", "Ayşe"},
                                 {"lastName", "Yılmaz"},
                                 {"isPublicProfile", true},
                                 {"languages", QStringList{"Türkçe", "English"}},
                                 {"weight", 72.0},
                                 {"visits", 3},
                                 {"profileImage", QVariant::fromValue(nullptr)}};
        test_support::awaitTask(users().saveUserData(record));
        QCOMPARE(m_prefs->getString("user_data").value(),
                 QStringLiteral(R"({"uid":"u1","firstName":"Ayşe","lastName":"Yılmaz","isPublicProfile":true,)"
                                R"("languages":["Türkçe","English"],"weight":72.0,"visits":3,"profileImage":null})"));

        restart();
        // QVERIFY leaves the function on failure, which keeps the dereference below from touching
        // a null pointer.
        QVERIFY(users().userData());
        const UserProfileRecord &restored = *users().userData();
        QCOMPARE(restored.keys(), record.keys());
        // The type is checked and not just the value, because an integer 72 would convert to the
        // same double and hide the loss.
        QCOMPARE(restored.value("weight").typeId(), int(QMetaType::Double));
        QCOMPARE(restored.value("visits").toInt(), 3);
        // Checking contains() first keeps a dropped key from passing as a null value.
        QVERIFY(restored.contains("profileImage") && restored.value("profileImage").isNull());
        QCOMPARE(restored.value("languages").toStringList(), (QStringList{"Türkçe", "English"}));
    }

    // A users document may hold database times; as text they can be stored, so edits survive.
    void documentTimesBecomeIsoText()
    {
        const QDateTime joined(QDate(2024, 3, 1), QTime(9, 30));
        // Times sit both at the top level and inside a list, so the conversion has to descend into
        // nested values. One time left unconverted would make the whole record unstorable.
        const QVariantMap document{
            {"uid", "u1"},
            {"joinDate", QVariant::fromValue(backend::Timestamp::fromDateTime(joined))},
            {"bannedAt", QVariant::fromValue(backend::Timestamp::fromDateTime(joined))},
            {"history", QVariantList{QVariant::fromValue(backend::Timestamp::fromDateTime(joined))}}};
        LogCapture log;
        test_support::awaitTask(users().saveUserData(UserProfileRecord::fromVariantMap(document)));
        QCOMPARE(users().userData()->value("joinDate").toString(), isoLocalText(joined));
        QVERIFY(log.startingWith("Error saving user data").isEmpty());

        // The edit is stored together with the rest of the record, so reading bio back after the
        // restart proves that the converted times did not block the save.
        test_support::awaitTask(users().updateUserData({{"bio", "Merhaba"}}));
        restart();
        QCOMPARE(users().userData()->value("bio").toString(), QStringLiteral("Merhaba"));
        QCOMPARE(users().userData()->value("history").toList().value(0).toString(), isoLocalText(joined));
        // From 1 March 2024 to 15 June 2025 is 471 days, and 471 / 365 gives 1 year. This also
        // shows that the converted text is still readable as a join date.
        QCOMPARE(users().membershipDuration(), QStringLiteral("1 yıl"));
    }

    // A QPoint has no JSON form, so the second save changes the record in memory while the stored
    // text stays at the previous one. The failure is logged and not thrown, so the awaited call
    // returns normally; after a restart the older u1 is back.
    void valueWithoutJsonFormStaysInMemoryOnly()
    {
        test_support::awaitTask(users().saveUserData({{"uid", "u1"}}));
        LogCapture log;
        test_support::awaitTask(users().saveUserData({{"uid", "u2"}, {"where", QPoint(1, 2)}}));
        QCOMPARE(users().userData()->value("uid").toString(), QStringLiteral("u2"));
        QCOMPARE(log.startingWith("Error saving user data: ").size(), 1);
        restart();
        QCOMPARE(users().userData()->value("uid").toString(), QStringLiteral("u1"));
    }

    void updateChangesTheLiveRecord()
    {
        // With no record loaded, an update does nothing: it neither creates a record from the
        // changes nor writes to the store.
        test_support::awaitTask(users().updateUserData({{"bio", "x"}}));
        QVERIFY(!users().userData());
        QVERIFY(!m_prefs->getString("user_data"));

        auto record = std::make_shared<UserProfileRecord>(UserProfileRecord{{"uid", "u1"}, {"bio", "eski"}});
        test_support::awaitTask(users().saveUserData(record));
        QCOMPARE(users().userData().get(), record.get()); // kept, not copied
        // The update works in place on the object the test still holds. The existing key bio keeps
        // its position and the new key city goes to the end, and the stored text follows the same
        // order.
        test_support::awaitTask(users().updateUserData({{"bio", "yeni"}, {"city", "İzmir"}}));
        QCOMPARE(record->keys(), (QStringList{"uid", "bio", "city"}));
        QCOMPARE(record->value("bio").toString(), QStringLiteral("yeni"));
        QCOMPARE(m_prefs->getString("user_data").value(),
                 QStringLiteral(R"({"uid":"u1","bio":"yeni","city":"İzmir"})"));
    }

    // The first row fails to parse. The other two are valid JSON but not objects, so a check for
    // parse errors alone would let them through.
    void unreadableStoredRecordIsIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << "{uid:";
        QTest::newRow("a list") << "[1,2]";
        QTest::newRow("a text") << "\"u1\"";
    }

    void unreadableStoredRecordIsIgnored()
    {
        QFETCH(QString, stored);
        // Written straight to the store, before the service has loaded anything, because saving
        // through the service could not produce such text.
        m_prefs->setString("user_data", stored);
        LogCapture log;
        test_support::awaitTask(users().initialize());
        QVERIFY(!users().userData());
        QCOMPARE(log.startingWith("Error loading user data: ").size(), 1);
    }

    // The log lines are compared exactly and in order. Without a record the check stops after two
    // lines; with one it goes on to the user ID, phone and basic info.
    void isLoggedInLogsWhatItSees()
    {
        LogCapture log;
        QVERIFY(!users().isLoggedIn());
        QCOMPARE(log.lines(), (QStringList{"👤 UserService.isLoggedIn check:", "   - Has user data: false"}));

        test_support::awaitTask(users().saveUserData({{"uid", "u1"}}));
        // Drops the lines from the earlier calls so that the next comparison sees just one check.
        log.clear();
        QVERIFY(users().isLoggedIn());
        QCOMPARE(log.lines(),
                 (QStringList{"👤 UserService.isLoggedIn check:", "   - Has user data: true", "   - User ID: u1",
                              "   - Phone: null", "   - Has basic info: false"}));

        // The phone number is masked as the sign-in services mask it.
        test_support::awaitTask(users().saveUserData({{"uid", "u1"}, {"phoneNumber", "+905551112233"}}));
        log.clear();
        QVERIFY(users().isLoggedIn());
        // The number has 13 characters including the plus sign: 11 become stars and the last two
        // stay. The loop below also makes sure that the middle digits do not slip out through
        // another line.
        QVERIFY2(log.contains("   - Phone: ***********33"), qPrintable(log.lines().join('\n')));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("5551112"), qPrintable(line));
    }

    // The copy's name is built from the clock's milliseconds, so two saves at the same instant
    // would get the same name; moving the clock in between makes them differ. Saving again leaves
    // the earlier copy on disk, and clearing removes just the current one.
    void profileImageCopies()
    {
        const QString picked = m_dir->filePath("picked.jpg");
        QFile file(picked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xff\xd8 jpeg bytes");
        // Closing flushes the bytes to disk before the service copies the file.
        file.close();

        test_support::awaitTask(users().saveProfileImage(picked));
        const QString first = users().profileImage().value();
        QCOMPARE(first, documents() + "/profile_" + QString::number(testNow.toMSecsSinceEpoch()) + ".jpg");
        m_clock->advance(5);
        test_support::awaitTask(users().saveProfileImage(picked));
        const QString second = users().profileImage().value();
        QVERIFY(first != second);
        QCOMPARE(m_prefs->getString("profile_image_path").value(), second);

        // The image path must come back from preferences, and the clear below then works on a
        // restored path and not on one remembered from saving.
        restart();
        QCOMPARE(users().profileImage().value(), second);
        test_support::awaitTask(users().clearProfileImage());
        QVERIFY(QFile::exists(first));
        QVERIFY(!QFile::exists(second));
        QVERIFY(!users().profileImage());
        QVERIFY(!m_prefs->getString("profile_image_path"));
    }

    // Clearing deletes a file only if it lies directly in the documents folder and is named
    // profile_, digits, .jpg. Each row breaks one part of that rule, so the file must survive
    // while the path is still forgotten.
    void clearingForgetsForeignPathsWithoutDeleting_data()
    {
        QTest::addColumn<QString>("relativePath"); // to the temporary folder
        QTest::newRow("outside the documents folder") << "profile_123.jpg";
        QTest::newRow("another name in the folder") << "documents/notes.txt";
        QTest::newRow("a sub-folder") << "documents/sub/profile_123.jpg";
        // The text begins with the documents folder yet resolves to its parent, so comparing path
        // prefixes would not be enough.
        QTest::newRow("climbing out") << "documents/../profile_123.jpg";
        QTest::newRow("letters after the number") << "documents/profile_1a.jpg";
        QTest::newRow("a backup of a copy") << "documents/profile_1.jpg.bak";
        QTest::newRow("no number") << "documents/profile_.jpg";
        // In a regular expression, $ also matches just before a final newline, so a pattern ending
        // that way would accept this name. The match has to reach the true end of the string.
        QTest::newRow("a trailing newline") << "documents/profile_1.jpg\n";
    }

    void clearingForgetsForeignPathsWithoutDeleting()
    {
        QFETCH(QString, relativePath);
        const QString path = m_dir->filePath(relativePath);
        // Creates the parent folder where a row needs one, such as documents/sub; opening a file
        // for writing does not create folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        documents();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_prefs->setString("profile_image_path", path);
        test_support::awaitTask(users().initialize());
        // Loading takes the stored path as it is. The ownership rule applies at deletion, not
        // here.
        QCOMPARE(users().profileImage().value(), path);

        test_support::awaitTask(users().logout());
        QVERIFY(QFile::exists(path));
        QVERIFY(!users().profileImage());
        QVERIFY(!m_prefs->getString("profile_image_path"));
    }

    void logoutDropsRecordAndImage()
    {
        test_support::awaitTask(users().saveUserData({{"uid", "u1"}}));
        // An empty file is enough, since saving copies the picked file without needing image
        // content.
        const QString picked = m_dir->filePath("picked.jpg");
        QFile file(picked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        test_support::awaitTask(users().saveProfileImage(picked));
        // Read before logging out, because afterwards the service no longer knows the path and the
        // deletion could not be checked.
        const QString copy = users().profileImage().value();

        test_support::awaitTask(users().logout());
        QVERIFY(!users().userData());
        QVERIFY(!QFile::exists(copy));
        // The keys must be gone entirely; an empty value left under them would fail here.
        QVERIFY(!m_prefs->containsKey("user_data"));
        QVERIFY(!m_prefs->containsKey("profile_image_path"));
    }

    // One failure surfaces twice: the caller gets a Failure with the Turkish message, and the log
    // gets a separate line under an English prefix. The current image stays unset, so a failed
    // copy never becomes the profile picture.
    void failedImageSaveReportsTurkishFailure()
    {
        LogCapture log;
        try {
            test_support::awaitTask(users().saveProfileImage(m_dir->filePath("missing.jpg")));
            QFAIL("no failure");
        } catch (const Failure &failure) {
            QCOMPARE(failure.toString(), QStringLiteral("Exception: Profil fotoğrafı kaydedilemedi"));
        }
        QCOMPARE(log.startingWith("Error saving profile image: ").size(), 1);
        QVERIFY(!users().profileImage());
    }

    void formatsUserNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("leading at-sign") << "@ali"
                                         << "ali";
        QTest::newRow("only the first at-sign") << "@@ali"
                                                << "ali";
        QTest::newRow("capitals") << "AliVeli"
                                  << "aliveli";
        QTest::newRow("dots and underscores stay") << "ali.veli_1"
                                                   << "ali.veli_1";
        QTest::newRow("space removed") << "ali veli"
                                       << "aliveli";
        // Of the five letters, ç, ğ and ı are dropped and not mapped to c, g and i, which leaves
        // "ar".
        QTest::newRow("Turkish letters removed") << "çağrı"
                                                 << "ar";
        // Lower-casing İ by Unicode rules yields an i with a combining dot, so filtering after
        // that step would leave "ismail". The expected "smail" requires the letter to go as a
        // whole.
        QTest::newRow("dotted capital I removed") << "İsmail"
                                                  << "smail";
        QTest::newRow("symbols removed") << "a-b+c!"
                                         << "abc";
    }
    void formatsUserNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, formatted);
        QCOMPARE(UserService::formatUsername(typed), formatted);
    }

    // The field column picks the validator, and an empty message means that the text is accepted.
    void validators_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("first empty") << "first"
                                     << ""
                                     << "Ad gerekli";
        QTest::newRow("first spaces") << "first"
                                      << "   "
                                      << "Ad gerekli";
        // Length is counted after trimming: " a " has three characters but one letter.
        QTest::newRow("first one letter") << "first"
                                          << " a "
                                          << "Ad en az 2 karakter olmalı";
        QTest::newRow("first two letters") << "first"
                                           << "Al"
                                           << "";
        QTest::newRow("last empty") << "last"
                                    << ""
                                    << "Soyad gerekli";
        QTest::newRow("last one letter") << "last"
                                         << "K"
                                         << "Soyad en az 2 karakter olmalı";
        QTest::newRow("last fine") << "last"
                                   << "Kaya"
                                   << "";
        QTest::newRow("user empty") << "user"
                                    << ""
                                    << "Kullanıcı adı gerekli";
        QTest::newRow("user spaces") << "user"
                                     << "  "
                                     << "Kullanıcı adı gerekli";
        QTest::newRow("user two") << "user"
                                  << "ab"
                                  << "Kullanıcı adı en az 3 karakter olmalı";
        // Six typed characters shrink to "ab" once formatted, so the minimum of 3 applies to the
        // formatted name and not to what was typed.
        QTest::newRow("user two after format") << "user"
                                               << "@a ç b"
                                               << "Kullanıcı adı en az 3 karakter olmalı";
        QTest::newRow("user three") << "user"
                                    << "abc"
                                    << "";
        // This row and the next pin the upper limit: 20 characters pass and 21 do not.
        QTest::newRow("user twenty") << "user" << QString(20, 'a') << "";
        QTest::newRow("user twenty-one") << "user" << QString(21, 'a') << "Kullanıcı adı en fazla 20 karakter olabilir";
        QTest::newRow("user leading dot") << "user"
                                          << ".abc"
                                          << "Kullanıcı adı nokta ile başlayamaz veya bitemez";
        QTest::newRow("user trailing dot") << "user"
                                           << "abc."
                                           << "Kullanıcı adı nokta ile başlayamaz veya bitemez";
        // Dots are restricted at the two ends only; a run of them inside is accepted.
        QTest::newRow("user two dots inside") << "user"
                                              << "a..b"
                                              << "";
        QTest::newRow("user two underscores") << "user"
                                              << "a__b"
                                              << "";
        QTest::newRow("user leading underscore") << "user"
                                                 << "_ab"
                                                 << "";
        QTest::newRow("user leading digit") << "user"
                                            << "1ab"
                                            << "";
        QTest::newRow("reserved passes the validator") << "user"
                                                       << "Admin"
                                                       << "";
    }
    void validators()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Whatever is neither "first" nor "last" goes to the user name validator, so a misspelt
        // field in the table would be tested there without notice.
        std::optional<QString> result = field == "first" ? UserService::validateFirstName(text)
            : field == "last"                            ? UserService::validateLastName(text)
                                                         : UserService::validateUsername(text);
        // Acceptance is an empty optional, turned here into a null QString. Qt treats that as
        // equal to "", so it matches the empty message column.
        QCOMPARE(result.value_or(QString()), message);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The class is declared in this
// source and not in a header, which is why its moc output has to be included below.
QTEST_GUILESS_MAIN(UserServiceTest)
#include "test_user_service.moc"
