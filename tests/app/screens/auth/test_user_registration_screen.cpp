/*
 * Tests the five-page registration wizard twice over: through its state object alone, and through
 * the real QML view with typed keys and clicks. The state tests fill fields, call mainAction on
 * the last page and move a manual clock forward, then look at the stored record, the route stack
 * or the emitted page requests. The view tests load the /register route, or open the date dialog
 * directly, and check what the user sees. Cases share the navigator, overlay host and user service
 * singletons, so each one starts from a new fixture and registered routes and ends by resetting
 * them.
 */
#include <QSignalSpy>
#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "qml_view_fixture.h"
#include "typed_keys.h"
#include "foundation/scheduler.h"
#include "screens/auth/user_registration_screen.h"
#include "services/user_service.h"
#include "backend_test_fixture.h"

using test_support::awaitTask;

namespace {

// The scheduler's clock starts at 2025-01-15 12:00 local time.
const QDate today(2025, 1, 15);

// Sets the four fields that validation insists on: first name, last name, user name and country.
// Everything else stays at its default, so a test using this helper also shows how unset optional
// fields are recorded.
void fillRequired(UserRegistrationScreenState &state)
{
    state.setFirstName(QStringLiteral("Ayşe"));
    state.setLastName(QStringLiteral("Yılmaz"));
    state.setUsername(QStringLiteral("ayse"));
    state.setSelectedCountry(QStringLiteral("Türkiye"));
}

} // namespace

class UserRegistrationScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Raw pointers into m_fixture, set in init. They are valid only until cleanup destroys the
    // fixture, so they must not be kept beyond a single case.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;

    core::Navigator &navigator() { return core::Navigator::instance(); }

private slots:
    // Qt Test calls this before every test function, and before every data row of a data-driven
    // one, so no row sees the clock or stored user of the row before it.
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        // Both routes are needed: the tests start on /register, and a successful save navigates to
        // /main by name.
        navigator().addRoute(
            core::Route::fixed(QStringLiteral("/main"), core::Screen::type(QStringLiteral("MainScreen"))));
        navigator().addRoute(core::Route::fixed(QStringLiteral("/register"),
                                                core::Screen::type(QStringLiteral("UserRegistrationScreen"))));
    }

    // Runs after each case, also after a failed one. The navigator and overlay host live as long
    // as the process, so their routes and open overlays would leak into the next case. They are
    // reset while the fixture still exists, and the fixture goes last.
    void cleanup()
    {
        navigator().reset();
        core::OverlayHost::instance().reset();
        m_fixture.reset();
    }

    // Follows a successful registration from the button press to the stored record. The save takes
    // 2000 ms of manual clock time: after 1999 ms nothing is stored, and one more millisecond
    // completes it.
    void completionStoresTheNineteenKeyRecord()
    {
        navigator().pushNamed(QStringLiteral("/register"));
        UserRegistrationScreenState state;
        fillRequired(state);
        state.setFirstName(QStringLiteral(" Ayşe ")); // names are kept as typed
        // Reports the last page, index 4, as the one on display, because that is where the main
        // action submits the form.
        state.pageShown(4);
        state.mainAction();
        QVERIFY(state.isSaving());
        m_clock->advance(1999);
        QVERIFY(!UserService::instance().userData());
        m_clock->advance(1);
        // Retries while the event loop runs, so navigation may finish a little after the clock
        // moves. The expected list holds /main alone: the registration route is replaced, and
        // going back cannot return to the form.
        QTRY_COMPARE(navigator().routeNames(), QStringList{"/main"});

        const auto record = UserService::instance().userData();
        QVERIFY(record);
        // Compares the order as well as the names. The order is not alphabetical, so the record
        // has to keep its keys in the sequence in which they are written.
        QCOMPARE(record->keys(),
                 (QStringList{"firstName", "lastName", "username", "bio", "phoneNumber", "email", "country", "city",
                              "birthDate", "gender", "education", "profession", "relationshipStatus", "languages",
                              "interests", "joinDate", "isPublicProfile", "allowFriendRequests", "showOnlineStatus"}));
        QCOMPARE(record->value("firstName").toString(), QStringLiteral(" Ayşe "));
        QCOMPARE(record->value("phoneNumber").toString(), QString());
        QCOMPARE(record->value("email").toString(), QString());
        QCOMPARE(record->value("country").toString(), QStringLiteral("Türkiye"));
        // An unchosen option is stored as an explicit null. The contains check is what tells that
        // apart from a key that was left out.
        for (const char *none : {"birthDate", "gender", "education", "relationshipStatus"})
            QVERIFY2(record->value(none).isNull() && record->contains(none), none);
        QCOMPARE(record->value("languages").toStringList(), QStringList());
        QCOMPARE(record->value("interests").toStringList(), QStringList());
        // The join date is taken when the wait ends, not when the button is pressed: 12:00:00 plus
        // 2000 ms gives 12:00:02.000.
        QCOMPARE(record->value("joinDate").toString(), QStringLiteral("2025-01-15T12:00:02.000"));
        QCOMPARE(record->value("isPublicProfile").toBool(), true);
        QCOMPARE(record->value("allowFriendRequests").toBool(), true);
        QCOMPARE(record->value("showOnlineStatus").toBool(), true);
        QVERIFY(!record->contains("uid"));
    }

    // Sets the optional fields and reads them back through buildRecord, which needs neither a page
    // change nor the clock.
    void everyChoiceReachesTheRecord()
    {
        UserRegistrationScreenState state;
        fillRequired(state);
        state.prefill(QVariantMap{{"phoneNumber", "+905551112233"}});
        state.setBio(QStringLiteral("Merhaba"));
        state.setCity(QStringLiteral("İzmir"));
        state.setProfession(QStringLiteral("Mühendis"));
        state.setSelectedGender(QStringLiteral("Kadın"));
        state.setSelectedEducation(QStringLiteral("Lisans"));
        state.setSelectedRelationshipStatus(QStringLiteral("Evli"));
        // An unknown value clears the earlier choice instead of leaving it: gender was "Kadın"
        // before this call and is null in the record.
        state.setSelectedGender(QStringLiteral("Uzaylı")); // not an option: no choice
        state.setBirthDate(QDate(1999, 3, 5));
        // The displayed text is day/month/year without leading zeros, while the record holds the
        // same date as an ISO timestamp at midnight.
        QCOMPARE(state.birthDateText(), QStringLiteral("5/3/1999"));
        state.toggleInterest(QStringLiteral("Spor"));
        state.toggleInterest(QStringLiteral("Teknoloji"));
        state.toggleLanguage(QStringLiteral("Almanca"));
        state.toggleLanguage(QStringLiteral("Türkçe"));
        // The list keeps the order of selection. It goes from Almanca, Türkçe to Türkçe alone, and
        // then to Türkçe, Almanca.
        state.toggleLanguage(QStringLiteral("Almanca")); // deselected and
        state.toggleLanguage(QStringLiteral("Almanca")); // chosen again: to the end
        state.setAllowFriendRequests(false);

        const UserProfileRecord record = state.buildRecord();
        QCOMPARE(record.value("phoneNumber").toString(), QStringLiteral("+905551112233"));
        QCOMPARE(record.value("birthDate").toString(), QStringLiteral("1999-03-05T00:00:00.000"));
        QVERIFY(record.value("gender").isNull());
        QCOMPARE(record.value("education").toString(), QStringLiteral("Lisans"));
        QCOMPARE(record.value("relationshipStatus").toString(), QStringLiteral("Evli"));
        QCOMPARE(record.value("interests").toStringList(), (QStringList{"Spor", "Teknoloji"}));
        QCOMPARE(record.value("languages").toStringList(), (QStringList{"Türkçe", "Almanca"}));
        QCOMPARE(record.value("allowFriendRequests").toBool(), false);
        QCOMPARE(record.value("city").toString(), QStringLiteral("İzmir"));
        QCOMPARE(record.value("bio").toString(), QStringLiteral("Merhaba"));
    }

    // Supplies the rows for the test function of the same name without "_data". The column names
    // and types must match the QFETCH calls there. shownPage is the page the wizard must return
    // to, with -1 meaning that the input is valid and saving starts.
    void validationAcrossPages_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("firstError");
        QTest::addColumn<QString>("userError");
        QTest::addColumn<QString>("countryError");
        QTest::addColumn<int>("shownPage");
        QTest::newRow("empty first name") << ""
                                          << "ayse"
                                          << "Türkiye"
                                          << "Ad gerekli"
                                          << ""
                                          << "" << 0;
        QTest::newRow("two-letter user name") << "Ayşe"
                                              << "ay"
                                              << "Türkiye"
                                              << ""
                                              << "Kullanıcı adı en az 3 karakter olmalı"
                                              << "" << 0;
        QTest::newRow("empty user name") << "Ayşe"
                                         << ""
                                         << "Türkiye"
                                         << ""
                                         << "Kullanıcı adı gerekli"
                                         << "" << 0;
        // The country is on the second page, so the request is for index 1, while the name fields
        // in the rows above lead to index 0.
        QTest::newRow("no country") << "Ayşe"
                                    << "ayse"
                                    << ""
                                    << ""
                                    << ""
                                    << "Ülke seçimi gerekli" << 1;
        // Input is checked untrimmed: a single space counts as a first name, and "a b" reaches the
        // minimum of three characters because its space is counted.
        QTest::newRow("a space fills a name") << " "
                                              << "a b"
                                              << "Japonya"
                                              << ""
                                              << ""
                                              << "" << -1;
    }
    void validationAcrossPages()
    {
        QFETCH(QString, first);
        QFETCH(QString, user);
        QFETCH(QString, country);
        QFETCH(QString, firstError);
        QFETCH(QString, userError);
        QFETCH(QString, countryError);
        QFETCH(int, shownPage);

        UserRegistrationScreenState state;
        // The spy has to exist before mainAction is called, since it records only signals emitted
        // after its creation.
        QSignalSpy moves(&state, &UserRegistrationScreenState::animateToPage);
        state.setFirstName(first);
        state.setLastName(QStringLiteral("Yılmaz"));
        state.setUsername(user);
        state.setSelectedCountry(country);
        state.pageShown(4);
        state.mainAction();
        QCOMPARE(state.firstNameError(), firstError);
        QCOMPARE(state.usernameError(), userError);
        QCOMPARE(state.countryError(), countryError);
        QCOMPARE(state.lastNameError(), QString());
        if (shownPage < 0) {
            QVERIFY(state.isSaving());
            QVERIFY(moves.isEmpty());
        } else {
            QVERIFY(!state.isSaving());
            QCOMPARE(moves.size(), 1);
            QCOMPARE(moves.first().first().toInt(), shownPage);
            // Goes well past the 2000 ms save delay, so a save that had been scheduled despite the
            // errors would show up here.
            m_clock->advance(5000);
            QVERIFY(!UserService::instance().userData());
        }
    }

    // Destroys the state halfway through the 2000 ms wait, as happens when the screen is closed.
    // The pending save must go with it: no record is written, no timer remains and the route does
    // not change.
    void closingDuringTheWaitSavesNothing()
    {
        navigator().pushNamed(QStringLiteral("/register"));
        auto state = std::make_unique<UserRegistrationScreenState>();
        fillRequired(*state);
        state->pageShown(4);
        state->mainAction();
        m_clock->advance(1000);
        state.reset();
        m_clock->advance(5000);
        QCOMPARE(m_clock->pendingCount(), 0); // nothing is left to save later
        QVERIFY(!UserService::instance().userData());
        QCOMPARE(navigator().routeNames(), QStringList{"/register"});
    }

    // _nextPage and _previousPage only emit a request. The current page changes when pageShown
    // reports it, which is why progress is still 0.2 after the first request. Progress is (page +
    // 1) / 5, so page 1 gives 0.4 and page 4 gives 1.0.
    void pagingRequestsTheNeighbours()
    {
        UserRegistrationScreenState state;
        QSignalSpy moves(&state, &UserRegistrationScreenState::animateToPage);
        state._previousPage(); // nothing before the first page
        state._nextPage();
        QCOMPARE(moves.size(), 1);
        // takeFirst also empties the spy, so the later isEmpty check sees only newer requests.
        QCOMPARE(moves.takeFirst().first().toInt(), 1);
        QCOMPARE(state.progress(), 0.2);
        state.pageShown(1);
        QCOMPARE(state.progress(), 0.4);
        state.pageShown(4);
        QVERIFY(state.isLastPage());
        QCOMPARE(state.progress(), 1.0);
        state._nextPage();
        QVERIFY(moves.isEmpty());
        state._previousPage();
        QCOMPARE(moves.takeFirst().first().toInt(), 3);
    }

    // Applies the same arguments twice with an edit in between; the second call must leave the
    // edited first name alone. The image path becomes a local file URL on the state but is not
    // part of the record.
    void prefillNeverOverwritesTypedText()
    {
        UserRegistrationScreenState state;
        const QVariantMap arguments{{"firstName", "Ayşe"}, {"lastName", "Yılmaz"}, {"profileImage", "/tmp/avatar.jpg"}};
        state.prefill(arguments);
        QCOMPARE(state.firstName(), QStringLiteral("Ayşe"));
        QCOMPARE(state.lastName(), QStringLiteral("Yılmaz"));
        QCOMPARE(state.profileImageUrl(), QUrl::fromLocalFile("/tmp/avatar.jpg"));
        state.setFirstName(QStringLiteral("Fatma"));
        state.prefill(arguments);
        QCOMPARE(state.firstName(), QStringLiteral("Fatma"));
        QVERIFY(!state.buildRecord().contains("profileImage"));

        UserRegistrationScreenState bare;
        // An invalid variant, meaning a route opened without arguments, is accepted and leaves the
        // fields empty.
        bare.prefill(QVariant());
        QVERIFY(bare.profileImageUrl().isEmpty());
        QCOMPARE(bare.buildRecord().value("phoneNumber").toString(), QString());
    }

    void bioIsLimitedTo150Characters()
    {
        UserRegistrationScreenState state;
        state.setBio(QString(151, 'x'));
        QCOMPARE(state.bio().size(), 150);
    }

    // Typed through the view, the biography stops at 150 characters: what is typed in the middle
    // at the limit is left out there, and nothing already typed moves.
    void bioFieldStopsAtItsLimitWhereTyped()
    {
        QmlViewFixture view;
        QVERIFY(view.loadRoute(QStringLiteral("/register")));
        QVERIFY(view.waitForText(QStringLiteral("Profil Oluştur")));
        QVERIFY(view.typeText(QStringLiteral("bioField"), QString(147, 'x')));
        QQuickItem *field = view.find(QStringLiteral("bioField"));
        // The 147 characters take two lines in the field: Home goes to the start of the line the
        // cursor is on, Ctrl+Home to the start of the text.
        view.pressKey(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(field->property("cursorPosition").toInt(), 0);
        for (int i = 0; i < 3; ++i)
            view.pressKey(Qt::Key_Right);
        // Only three of the five letters fit, since 147 + 3 = 150. D and E are dropped, and the
        // cursor stops after C at 3 + 3 = 6.
        typeKeys(view, "ABCDE");
        const QString expected = "xxxABC" + QString(144, 'x');
        QCOMPARE(field->property("text").toString(), expected);
        QCOMPARE(field->property("cursorPosition").toInt(), 6);
        // The counter counts what the screen keeps.
        QVERIFY(view.findText(QStringLiteral("150/150")));
    }

    // The picker's range is counted in days of 365 per year back from today, so leap days shift
    // the result. The latest date is 13 × 365 = 4745 days back; the four leap days in that span
    // move it from 15 to 19 January 2012.
    void birthDatePickerBounds()
    {
        UserRegistrationScreenState state;
        QCOMPARE(state.initialPickerDate(), QDate(2000, 1, 22));
        QCOMPARE(state.firstPickerDate(), QDate(1925, 2, 9));
        QCOMPARE(state.lastPickerDate(), QDate(2012, 1, 19));
        QCOMPARE(today.addDays(-4745), state.lastPickerDate());

        state.setBirthDate(QDate(2012, 1, 20)); // later than the latest day: refused
        QVERIFY(!state.birthDate());

        // A QCoro task starts running as soon as it is called, so the dialog is already open on
        // the next line. The task then waits until the overlay is closed.
        QCoro::Task<> picking = state._pickBirthDate();
        core::OverlayEntry *dialog = core::OverlayHost::instance().topOverlay();
        QVERIFY(dialog && !dialog->isSheet());
        QCOMPARE(dialog->screen().properties.value("initialDate").toString(), QStringLiteral("2000-01-22"));
        QCOMPARE(dialog->screen().properties.value("firstDate").toString(), QStringLiteral("1925-02-09"));
        QCOMPARE(dialog->screen().properties.value("lastDate").toString(), QStringLiteral("2012-01-19"));
        // The value given to close is the dialog's result, an ISO date string that the waiting
        // task turns into the birth date.
        core::OverlayHost::instance().close(QStringLiteral("1999-03-05"));
        awaitTask(std::move(picking));
        QCOMPARE(*state.birthDate(), QDate(1999, 3, 5));

        QCoro::Task<> dismissed = state._pickBirthDate();
        // Dismissing gives no date, and the one picked before must survive.
        core::OverlayHost::instance().dismissTop();
        awaitTask(std::move(dismissed));
        QCOMPARE(*state.birthDate(), QDate(1999, 3, 5));
    }

    // Opens the dialog file directly with the bounds that the state would pass, so this covers the
    // limits in the QML itself.
    void datePickerOffersNoDayAfterTheLatest()
    {
        QmlViewFixture view;
        QCoro::Task<QVariant> picking = core::OverlayHost::instance().showDialog(core::Screen::file(
            QStringLiteral("ui/DatePickerDialog.qml"),
            {{"initialDate", "2000-01-22"}, {"firstDate", "1925-02-09"}, {"lastDate", "2012-01-19"}}));
        QTRY_VERIFY(view.find(QStringLiteral("monthGrid")));
        QObject *picker = view.findObject(QStringLiteral("datePickerDialog"));
        QVERIFY(picker);
        QVERIFY(view.waitForText(QStringLiteral("22 Ocak 2000")));
        picker->setProperty("shownYear", 2012);
        // Months count from zero here, so 0 is January. That is the month of the last allowed day,
        // which is why the button for the next month must be disabled.
        picker->setProperty("shownMonth", 0);
        view.settle();
        QVERIFY(!view.find(QStringLiteral("nextMonthButton"))->isEnabled());
        QVERIFY(view.find(QStringLiteral("day-2012-01-19"))->property("enabledDay").toBool());
        QVERIFY(!view.find(QStringLiteral("day-2012-01-20"))->property("enabledDay").toBool());

        QVERIFY(view.click(QStringLiteral("day-2012-01-20"))); // refused
        QVERIFY(view.click(QStringLiteral("day-2012-01-19")));
        QVERIFY(view.click(QStringLiteral("okButton")));
        QCOMPARE(awaitTask(std::move(picking)).toString(), QStringLiteral("2012-01-19"));
    }

    // Only the first name is passed in. Moving forward does not validate, so all four steps
    // succeed with the other required fields empty, and the errors appear only on completion.
    void viewPagesAndValidates()
    {
        QmlViewFixture view;
        QVERIFY(view.loadRoute(QStringLiteral("/register"), QVariantMap{{"firstName", "Ayşe"}}));
        QVERIFY(view.waitForText(QStringLiteral("Profil Oluştur")));
        QVERIFY(view.findText(QStringLiteral("Temel Bilgiler")));
        QTRY_COMPARE(view.find(QStringLiteral("firstNameField"))->property("text").toString(), QStringLiteral("Ayşe"));
        QVERIFY(!view.findText(QStringLiteral("Geri")));

        for (const char *heading : {"Kişisel Bilgiler", "Konum ve Eğitim", "İlgi Alanları", "Gizlilik Ayarları"}) {
            QVERIFY(view.clickText(QStringLiteral("İleri")));
            // Waits for each page's heading before the next click, so that a click does not land
            // while the previous page change is still under way.
            QVERIFY2(view.waitForText(QString::fromUtf8(heading)), heading);
        }
        QTRY_COMPARE(view.find(QStringLiteral("wizardProgress"))->property("value").toDouble(), 1.0);
        QVERIFY(view.findText(QStringLiteral("Geri")));
        QVERIFY(view.clickText(QStringLiteral("Tamamla")));
        // The failing fields are on the first page: the wizard goes back there.
        QVERIFY(view.waitForText(QStringLiteral("Soyad gerekli")));
        QTRY_COMPARE(view.find(QStringLiteral("wizardPager"))->property("currentIndex").toInt(), 0);
        QVERIFY(view.findText(QStringLiteral("Kullanıcı adı gerekli")));
        QVERIFY(!view.findText(QStringLiteral("Ad gerekli")));
    }
};

// Generates the main function that runs the private slots as tests. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(UserRegistrationScreenTest)
#include "test_user_registration_screen.moc"
