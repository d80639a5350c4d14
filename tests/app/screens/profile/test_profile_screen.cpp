/*
 * Drives the profile page and its dialogs in a live QML view and checks what they show, store and
 * send. Before each test init() builds a new StartupFixture and registers the fake picker and
 * cropper; cleanup() drops all of it and puts the shared admin API settings back. A typical test
 * saves a record, may swap the view or start a local HTTP server, and then calls openPage(), which
 * sets the shared state pointer the rest of the test works with. From there it acts through clicks
 * and keys or straight on the form object of the top dialog. Results are read from the overlay
 * host's dialogs and snack bars, the navigator's depth, the stored preferences text and the
 * requests the server recorded. A view must be swapped before openPage(), because state lives
 * inside the page loaded in that view.
 */
#include <QDir>
#include <QImage>
#include <QtTest>
#include <functional>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "fake_preferences.h"
#include "backend/firestore.h"
#include "desktop/folders.h"
#include "http_fixture_server.h"
#include "images/image_picker.h"
#include "instant_animations.h"
#include "foundation/registry.h"
#include "screens/profile/profile_screen.h"
#include "services/admin_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "screen_checks.h"
#include "startup_fixture.h"

using test_support::awaitTask;

namespace {

// One value for sign-in, the stored record and the expected request body, so that the tests
// comparing them cannot drift apart.
const QString phone = QStringLiteral("+905551112233");

// Hands back whatever the test put in answer, without a dialog and without looking at the source
// or the options. The coroutine has nothing to wait for, so the pick ends at once.
class FakePicker : public platform::ImagePicker
{
public:
    // Empty until a test fills it, so a pick that the test did not prepare yields no file.
    std::optional<QString> answer;
    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource, platform::ImagePickOptions) override
    {
        co_return answer;
    }
};

// Answers like FakePicker and also keeps the settings it was called with, so a test can check how
// the page asked for the crop.
class FakeCropper : public platform::ImageCropper
{
public:
    std::optional<QString> answer;
    // Holds default values until cropImage() has run; read it only after the crop's result has
    // reached the form.
    platform::ImageCropSettings settings;
    QCoro::Task<std::optional<QString>> cropImage(QString, platform::ImageCropSettings given) override
    {
        // Recorded before the answer is returned, so the settings are already here when the caller
        // goes on with the result.
        settings = given;
        co_return answer;
    }
};

// An administrator check that answers after a while, as a test tells it; it follows no changes.
class SlowAdminStatus : public AdminStatus
{
public:
    // The answer is fixed when the object is made; only the moment it arrives is left to the test.
    explicit SlowAdminStatus(bool answer) : m_answer(answer) {}
    QCoro::Task<bool> isAdmin() override
    {
        // The wait ends when the test advances app->clock by 500, not by real time, so the state
        // before the answer can be checked at leisure.
        co_await core::sleep(500);
        co_return m_answer;
    }
    // The callback is dropped, so with this class the page can learn the answer only from
    // isAdmin().
    void watchAdminStatus(const QObject *, std::function<void(bool)>) override {}

private:
    bool m_answer;
};

// Looked up at each call and never kept, since core::resetSingletons() runs in the middle of one
// test and a stored reference could outlive its instance.
core::OverlayHost &overlays()
{
    return core::OverlayHost::instance();
}

// The newest snack bar asked for, shown or still waiting its turn.
core::SnackBar lastSnackBar()
{
    // Waiting bars were asked for after the shown ones, so the queue is looked at first: with one
    // bar shown and two waiting, the second waiting one is returned.
    if (!overlays().queuedSnackBars().isEmpty())
        return overlays().queuedSnackBars().last();
    const auto &shown = overlays().shownSnackBars();
    // With no bar at all a default one comes back, so a comparison with an expected message fails
    // instead of reading from an empty list.
    return shown.isEmpty() ? core::SnackBar{} : shown.last();
}

// Only the message of the newest bar; tests that also care about its colour use lastSnackBar().
QString lastSnack()
{
    return lastSnackBar().text;
}

// Keeps the chips' order, and a chip without a "text" entry becomes an empty string, so a faulty
// chip shows up in the comparison instead of vanishing from it.
QStringList chipTexts(const QVariantList &chips)
{
    QStringList texts;
    for (const QVariant &chip : chips)
        texts << chip.toMap().value("text").toString();
    return texts;
}

// Reaches the form through the "form" property that the top overlay's screen carries. The result
// is null when no overlay is open, when the top one has no form, or when its form is of another
// type than the one asked for.
template<class Form> Form *formOfTopDialog()
{
    core::OverlayEntry *top = overlays().topOverlay();
    return top ? qobject_cast<Form *>(top->screen().properties.value("form").value<QObject *>()) : nullptr;
}

} // namespace

// The Profile tab: the record's header and rows with their fallbacks, the privacy switches, the
// administrator entry, sign-out, the edit-profile dialog and the wallet's payment request.
class TestProfileScreen : public QObject
{
    Q_OBJECT

    // The checks read pages and dialogs at rest: their transitions take no time.
    InstantAnimations instant;
    // Owns the view, the backend and the clock of one test. Tests for another window size assign a
    // new app->view before they open the page.
    std::unique_ptr<StartupFixture> app;
    // Shared with the registry, so an answer set after the page has opened still counts for the
    // next pick.
    std::shared_ptr<FakePicker> picker;
    std::shared_ptr<FakeCropper> cropper;
    // Not owned: it points into the loaded page and goes with it. It is null until openPage()
    // succeeds, and opening the page again gives it a new value.
    ProfileScreenState *state = nullptr;
    // Copied when the test object is built, before a test changes the settings. apiSettings()
    // returns a reference to values that outlive a single test, so cleanup() has to write this
    // copy back.
    const AdminService::ApiSettings m_savedApiSettings = AdminService::apiSettings();

    // Loads the page into the current view and searches it for its state object. False means that
    // the page did not load or holds no such object; state is then null, so callers wrap this in
    // QVERIFY to stop there.
    bool openPage()
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type("ProfileScreen"));
        state = page ? page->findChild<ProfileScreenState *>() : nullptr;
        return state != nullptr;
    }
    UserService &users() { return UserService::instance(); }
    // Scrolls the page's list to the item, then clicks it.
    bool clickInList(const QString &objectName)
    {
        auto *list = app->ui().find("profileList");
        QQuickItem *item = app->ui().find(objectName);
        if (!list || !item)
            return false;
        // The item is measured against the list's content item, whose coordinates do not move
        // while the list scrolls.
        auto *content = list->property("contentItem").value<QQuickItem *>();
        // Leaves 400 px above the item and never scrolls to a negative place: an item at y 1000
        // gives contentY 600, one at y 250 gives max(0, -150), that is 0.
        list->setProperty("contentY", qMax(0.0, item->mapToItem(content, QPointF(0, 0)).y() - 400));
        // The scrolled content has to come to rest before the click, which must land where the
        // item stands now.
        app->ui().settle();
        return app->ui().click(item);
    }
    // Returns only when the save has ended, so a page opened next starts from this record.
    void saveRecord(UserProfileRecord record) { awaitTask(users().saveUserData(std::move(record))); }
    // The raw JSON text in the preferences, not the service's copy in memory. Comparing it as text
    // checks the order of the keys too; the optional is empty when nothing is stored.
    std::optional<QString> storedRecord() { return app->backend->preferences().getString("user_data"); }

    // Takes the form from whatever overlay is on top right after the call, so it has to be fetched
    // before another overlay opens over the dialog.
    EditProfileForm *openEditDialog()
    {
        state->showEditProfileDialog();
        return formOfTopDialog<EditProfileForm>();
    }
    // Works as openEditDialog() does, and gives null if another kind of dialog is on top.
    AddMoneyForm *openAddMoney()
    {
        state->showAddMoneyDialog();
        return formOfTopDialog<AddMoneyForm>();
    }
    // Either dialog's form, filled to pass its checks: "edit" or "money".
    ProfileDialogForm *openFilledForm(const QString &kind)
    {
        if (kind == QLatin1String("edit")) {
            EditProfileForm *form = openEditDialog();
            if (form) {
                // Both names have at least the two letters that the edit checks ask for; the
                // form's other fields may stay as they are.
                form->firstName = "Zeynep";
                form->lastName = "Kaya";
            }
            return form;
        }
        // Every kind other than "edit" means the payment form.
        AddMoneyForm *form = openAddMoney();
        if (form) {
            // A finite amount above zero, as the payment checks demand; badAmountsSendNothing()
            // lists what they refuse.
            form->amount = "150";
            form->description = "0555";
        }
        return form;
    }
    // Runs the page's own work for the form instead of form->save() or form->submit(), so the
    // caller holds the task and can wait for its end. The form's real type picks the work: an
    // EditProfileForm is saved, any other is treated as an AddMoneyForm.
    QCoro::Task<> submitForm(ProfileDialogForm *form)
    {
        if (auto *edit = qobject_cast<EditProfileForm *>(form))
            return state->_saveProfileChanges(edit);
        return state->_requestApproval(qobject_cast<AddMoneyForm *>(form));
    }

private slots:
    // QtTest calls this before every test and every data row, so no row sees the view, record or
    // fakes of the one before. The fakes are registered before a page opens, and a test may still
    // provide further instances after this.
    void init()
    {
        app = std::make_unique<StartupFixture>();
        app::prepareRootView();
        picker = std::make_shared<FakePicker>();
        cropper = std::make_shared<FakeCropper>();
        platform::provideInstance<platform::ImagePicker>(picker);
        platform::provideInstance<platform::ImageCropper>(cropper);
    }
    void cleanup()
    {
        // Points into the view that app owns, so it is dropped before the fixture goes.
        state = nullptr;
        app.reset();
        // Removes the fakes and whatever else a test provided, such as its own AdminStatus or
        // Preferences, so that they do not reach the next test.
        platform::resetRegistry();
        // Many tests point baseUrl at a server that ends with the test; without this line the next
        // test would start with that dead address.
        AdminService::apiSettings() = m_savedApiSettings;
    }

    // ---- the page

    void noRecordShowsFallbacksAndSwitchesStayOn()
    {
        // Nothing was saved, so every text checked below has to come from the page's own
        // fallbacks.
        QVERIFY(openPage());
        QmlViewFixture &ui = app->ui();
        QVERIFY(ui.waitForText("Kullanıcı"));
        for (const char *text : {"K", "@kullanici", "Yeni üye", "0 öğe", "127", "2.4K", "₺1250.75", "Kilitli: ₺450.25"})
            QVERIFY2(ui.findText(QString::fromUtf8(text)), text);
        // The exact count catches a row that lost this placeholder as well as one that shows it
        // without need.
        QCOMPARE(ui.visibleTexts().count("Eklenmemiş"), 4);
        QVERIFY(state->chips().isEmpty());
        // Without any record the switches read as on. That differs from a record that merely lacks
        // a key, which reads as off, as privacySwitchWritesOneEntry() shows.
        QVERIFY(state->isPublicProfile() && state->allowFriendRequests() && state->showOnlineStatus());
        QVERIFY(!ui.findText("Admin Paneli"));

        // With no record there is nothing to write to: the click must leave the switch on and must
        // not create a record.
        QVERIFY(clickInList("publicProfileTileSwitch"));
        ui.settle();
        QVERIFY(state->isPublicProfile());
        // The control is read as well as the state, because a QML switch flips its own checked
        // value on a click even when the state behind it refuses the change.
        QVERIFY(ui.find("publicProfileTileSwitch")->property("checked").toBool());
        QVERIFY(!storedRecord());
    }

    // Without a bio or chips the header still spans the page: the avatar and the name stand in
    // its middle, and a name longer than the page is cut inside it.
    void headerSpansThePageWithoutBio()
    {
        // A record without a bio or anything that makes a chip, and a name of 100 letters, far too
        // wide for the page.
        saveRecord({{"firstName", QString(100, u'Ş')}, {"username", "ak"}});
        QVERIFY(openPage());
        app->ui().settle();
        auto *list = app->ui().find<QQuickItem>("profileList");
        QQuickItem *initials = app->ui().find<QQuickItem>("profileInitials");
        QQuickItem *name = app->ui().find<QQuickItem>("profileFullName");
        QVERIFY(list && initials && name);
        // The middle of the avatar's initials in the list's coordinates; the check below allows 2
        // px for rounding.
        const qreal middle = initials->mapToItem(list, QPointF(initials->width() / 2, 0)).x();
        QVERIFY2(qAbs(middle - list->width() / 2) < 2, qPrintable(QString::number(middle)));
        const QRectF nameBox = name->mapRectToItem(list, QRectF(0, 0, name->width(), name->height()));
        // The edges show that the name's item stays on the page, and truncated shows that the text
        // was cut to fit it. Either check alone would let a text painted past its item go through.
        QVERIFY(nameBox.left() >= 0 && nameBox.right() <= list->width());
        QVERIFY(name->property("truncated").toBool());
    }

    // Each row pairs a record with the header it must give. A missing username falls back to
    // "@kullanici" while an empty one leaves a bare "@"; names are trimmed; city and country are
    // joined by a comma only when both have text.
    void headerFromRecord_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QStringList>("chips");
        // Thirty years and two days ago, so the age is 30 at whatever hour the test runs: on 10
        // May 2025 this gives 8 May 1995. Data functions run before init(), when app is null, so
        // the time comes from the system and not from app->clock.
        const QString born = isoLocalText(QDateTime::currentDateTime().addYears(-30).addDays(-2));
        QTest::newRow("no username, city alone")
            << QVariantMap{{"firstName", " Ayşe "}, {"city", "İzmir"}, {"country", ""}} << "Ayşe"
            << "@kullanici" << QStringList{"İzmir"};
        QTest::newRow("empty username, both places") << QVariantMap{{"firstName", "Ayşe"},
                                                                    {"lastName", "Kaya"},
                                                                    {"username", ""},
                                                                    {"city", "İzmir"},
                                                                    {"country", "Türkiye"}}
                                                     << "Ayşe Kaya"
                                                     << "@" << QStringList{"İzmir, Türkiye"};
        // Fixes the chips' order as age, place, profession, relationship. With only a last name,
        // the full name must carry no leading blank.
        QTest::newRow("every chip") << QVariantMap{{"lastName", "Kaya"},       {"username", "ak"},
                                                   {"birthDate", born},        {"country", "Türkiye"},
                                                   {"profession", "Mühendis"}, {"relationshipStatus", "Evli"}}
                                    << "Kaya"
                                    << "@ak" << QStringList{"30 yaşında", "Türkiye", "Mühendis", "Evli"};
        // A birth date that cannot be read, a null value and the literal text "null" each give no
        // chip, and none of them may break the header.
        QTest::newRow("unreadable birth date, null texts") << QVariantMap{{"firstName", "Ali"},
                                                                          {"birthDate", "dün"},
                                                                          {"city", QVariant::fromValue(nullptr)},
                                                                          {"profession", "null"}}
                                                           << "Ali"
                                                           << "@kullanici" << QStringList{};
    }
    void headerFromRecord()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, name);
        QFETCH(QString, username);
        QFETCH(QStringList, chips);
        saveRecord(UserProfileRecord::fromVariantMap(record));
        QVERIFY(openPage());
        // The state's values are compared first and the drawn texts afterwards, so a failure tells
        // whether the value or its display is wrong.
        QCOMPARE(state->fullName(), name);
        QCOMPARE(state->usernameLine(), username);
        QCOMPARE(chipTexts(state->chips()), chips);
        QVERIFY(app->ui().findText(username));
        for (const QString &chip : chips)
            QVERIFY2(app->ui().findText(chip), qPrintable(chip));
        // The chips' row is centred under the name, as the lines above it.
        if (!chips.isEmpty()) {
            // Positions are read only once the layout is at rest.
            app->ui().settle();
            auto *list = app->ui().find<QQuickItem>("profileList");
            QRectF row;
            // Walks the visual tree and joins the visible chips' rectangles in list coordinates.
            // Joining with a null rectangle gives the other one, so the first chip starts the row,
            // and a row still null afterwards means that no chip was found.
            const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
                if (item->objectName() == QLatin1String("profileChip") && item->isVisible())
                    row |= item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
                for (QQuickItem *child : item->childItems())
                    collect(child);
            };
            collect(list);
            QVERIFY(!row.isNull());
            // Chips from 100 to 180 and from 190 to 260 make a row centred at 180, the middle of a
            // list 360 px wide.
            QVERIFY2(qAbs(row.center().x() - list->width() / 2) < 2,
                     qPrintable(QStringLiteral("row middle %1 in %2").arg(row.center().x()).arg(list->width())));
        }
    }

    // The three entries that open a page of their own: each shows its title and line, and the
    // back request returns to the profile.
    void placeholderPagesOpenAndReturn_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("history") << "historyTile"
                                 << "İşlem Geçmişi"
                                 << "İşlem geçmişi yakında eklenecek.";
        QTest::newRow("blocked") << "blockedUsersTile"
                                 << "Engellenen Kullanıcılar"
                                 << "Henüz engellenen kullanıcı yok.";
        QTest::newRow("help") << "helpCenterTile"
                              << "Yardım Merkezi"
                              << "Yardım merkezi yakında eklenecek.";
    }
    void placeholderPagesOpenAndReturn()
    {
        QFETCH(QString, tile);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QVERIFY(openPage());
        // Goes through the tile in the list rather than a direct call, so the tile's own wiring is
        // covered.
        QVERIFY(clickInList(tile));
        QVERIFY(app->ui().waitForPages());
        // The profile page is the first level and the opened page the second; a dialog would not
        // have raised this number.
        QCOMPARE(core::Navigator::instance().depth(), 2);
        // Waited for first, because it belongs to the opened page; once it is there, the title is
        // looked up without waiting.
        QVERIFY(app->ui().waitForText(line));
        QVERIFY(app->ui().findText(title));
        // Escape serves as the back request here. The depth is read only after the page change has
        // ended.
        app->ui().pressKey(Qt::Key_Escape);
        QVERIFY(app->ui().waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QVERIFY(app->ui().find("profileList"));
    }

    // A switch must change its one value in the stored record and leave every other entry and the
    // order of the keys as they were.
    void privacySwitchWritesOneEntry()
    {
        // Leaves out allowFriendRequests, which the second half of the test needs as a missing
        // key.
        saveRecord({{"uid", "u1"}, {"firstName", "Ayşe"}, {"showOnlineStatus", true}, {"isPublicProfile", true}});
        QVERIFY(openPage());
        QVERIFY(clickInList("onlineStatusTileSwitch"));
        app->ui().settle();
        QVERIFY(!state->showOnlineStatus());
        // The state and the control have to agree after the click, since each could change without
        // the other.
        QVERIFY(!app->ui().find("onlineStatusTileSwitch")->property("checked").toBool());
        // Compared as text, so a key that moved, vanished or was added fails here as well as a
        // wrong value.
        QCOMPARE(*storedRecord(),
                 QStringLiteral(R"({"uid":"u1","firstName":"Ayşe","showOnlineStatus":false,"isPublicProfile":true})"));
        // A key the record lacked counts as off and is added at the end when switched on.
        QVERIFY(!state->allowFriendRequests());
        // Calls the state directly; that a click reaches the state was shown above with the other
        // switch.
        state->setPrivacySwitch("allowFriendRequests", true);
        QCOMPARE(users().userData()->keys().last(), QStringLiteral("allowFriendRequests"));
        QVERIFY(state->allowFriendRequests());
    }

    // Both answers run through the same steps, so the "false" row shows that the entry depends on
    // the answer and not merely on time passing.
    void adminEntryOnlyAfterTrueAnswer_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("administrator") << true;
        QTest::newRow("other user") << false;
    }
    void adminEntryOnlyAfterTrueAnswer()
    {
        QFETCH(bool, answer);
        // Provided before the page opens, so the page finds this one when it asks.
        platform::provideInstance<AdminStatus>(std::make_shared<SlowAdminStatus>(answer));
        QVERIFY(openPage());
        // While the answer is pending the user counts as no administrator, also in the row where
        // the answer will be true.
        QVERIFY(!state->isAdmin());
        QVERIFY(!app->ui().findText("Admin Paneli"));
        // Exactly the delay of SlowAdminStatus; the answer is delivered while the view settles.
        app->clock.advance(500);
        app->ui().settle();
        QCOMPARE(state->isAdmin(), answer);
        QCOMPARE(app->ui().findText("Admin Paneli") != nullptr, answer);
        if (answer) {
            // The support card's first row.
            const QStringList texts = app->ui().visibleTexts();
            // indexOf() gives -1 for a missing text, which would count as "before" here. The check
            // above has already shown that the entry is present, so only its place is left to
            // test.
            QVERIFY(texts.indexOf("Admin Paneli") < texts.indexOf("Yardım Merkezi"));
        }
    }

    // A grant while the page is shown brings the entry at once and a withdrawal takes it away:
    // nobody has to open the page again.
    void adminEntryFollowsTheGrantWhileShown()
    {
        // Signed in before the page opens, because the grant is kept in a document named by this
        // uid.
        const QString uid = app->backend->signInWithPhone("+905551112233").uid;
        QVERIFY(openPage());
        app->ui().settle();
        QVERIFY(!state->isAdmin());
        QVERIFY(!app->ui().findText("Admin Paneli"));

        // The grant is written through console(), past the page, which can learn of it only by
        // watching the document.
        awaitTask(app->backend->console().doc("admins/" + uid).set({{"isActive", true}}));
        QVERIFY(app->ui().waitForText("Admin Paneli"));
        QVERIFY(state->isAdmin());

        // A grant can end in two ways: here its flag turns false, further down the document itself
        // is removed. The page must treat both alike.
        awaitTask(app->backend->console().doc("admins/" + uid).update({{"isActive", false}}));
        // The change arrives through the event loop, so the check is repeated until the entry is
        // gone.
        QTRY_VERIFY(!app->ui().findText("Admin Paneli"));
        // Granted once more, so that the removal below starts from a visible entry.
        awaitTask(app->backend->console().doc("admins/" + uid).set({{"isActive", true}}));
        QVERIFY(app->ui().waitForText("Admin Paneli"));
        awaitTask(app->backend->console().doc("admins/" + uid).remove());
        QTRY_VERIFY(!app->ui().findText("Admin Paneli"));
    }

    void languageAndDarkModeAreForgottenOnTheNextVisit()
    {
        QVERIFY(openPage());
        // Set on the state as a property, without going through the switch.
        state->setProperty("darkModeEnabled", true);
        state->showLanguageDialog();
        QVERIFY(app->ui().waitForText("Dil Seçin"));
        // Chosen in the dialog; the wait that follows lets the choice arrive before the state is
        // read.
        QVERIFY(app->ui().clickText("English"));
        QVERIFY(app->ui().waitForText("English"));
        QCOMPARE(state->selectedLanguage(), QStringLiteral("English"));
        // Read after the switch was set. The check at the end shows that leaving the page and
        // opening it again keeps the theme as it was at this point.
        const bool dark = core::Theme::instance().dark();
        // Leaves the first page so that openPage() builds a new state. The old state pointer must
        // not be used between the two calls.
        core::Navigator::instance().pop();
        QVERIFY(app->ui().waitForPages());
        QVERIFY(openPage());
        QCOMPARE(state->selectedLanguage(), QStringLiteral("Türkçe"));
        QVERIFY(!state->property("darkModeEnabled").toBool());
        QCOMPARE(core::Theme::instance().dark(), dark);
    }

    // The real stand-in: the session, its document and the authentication end with the record.
    void signOutEndsOnLoginAndTheNextStartShowsLogin()
    {
        // Sign-in comes first because the record and the path of the session document both need
        // the uid.
        const backend::User user = app->backend->signInWithPhone(phone);
        saveRecord({{"uid", user.uid}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}, {"phoneNumber", phone}});
        awaitTask(SessionManager::instance().initialize());
        // The document's name joins the uid and the device id, which is read once the session
        // manager has been initialised.
        const QString sessionPath = "user_sessions/" + user.uid + "_" + SessionManager::instance().deviceId();
        // Waits until the session is really active. Otherwise the check for false at the end might
        // pass on a document that never held true.
        QVERIFY(app->pumpUntil([&] {
            return awaitTask(app->backend->firestore().doc(sessionPath).get()).get("isActive") == QVariant(true);
        }));
        // A named page goes on the navigator first; sign-out has to end with a single page that
        // cannot be popped, so Back does not lead into the signed-out account.
        core::Navigator::instance().pushNamed("/main");
        QVERIFY(openPage());

        QVERIFY(clickInList("logoutTile"));
        QVERIFY(app->ui().waitForText("Hesabınızdan çıkış yapmak istediğinizden emin misiniz?"));
        overlays().close(true); // "Çıkış Yap"
        // Both conditions together: the confirmation is gone and one page is left.
        QVERIFY(app->pumpUntil([&] { return core::Navigator::instance().depth() == 1 && !overlays().topOverlay(); }));
        QVERIFY(app->pumpUntil([&] {
            const QString top = app->topScreen();
            // Either login screen is accepted here. After the restart below the installation is
            // named, so exactly one screen is expected there.
            return top == QLatin1String("LoginScreen") || top == QLatin1String("QRLoginScreen");
        }));
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QVERIFY(!core::Navigator::instance().canPop());
        // Each trace of the account is checked by itself: the copy in memory, the stored record,
        // the authentication, the stored session and the remote session document.
        QVERIFY(!users().userData());
        QVERIFY(!storedRecord());
        QVERIFY(!app->backend->auth().currentUser());
        QVERIFY(!app->backend->preferences().getString("user_session"));
        // Read through console(), as nobody is signed in any more. The document stays and is only
        // marked inactive.
        QCOMPARE(awaitTask(app->backend->console().doc(sessionPath).get()).get("isActive"), QVariant(false));

        // The next start of this installation.
        app->view.reset();
        // The view has gone in the line above, so no page is left using the singletons that are
        // dropped here; the start-up and the new view then build on new ones.
        core::resetSingletons();
        app->backend->useInstallation("desktop");
        awaitTask(app::startUp());
        app->openRootView();
        QVERIFY(app->pumpUntil([&] { return app->topScreen() == QLatin1String("QRLoginScreen"); }));
    }

    // ---- edit profile

    void editValidation_data()
    {
        // The checks run in a fixed order and the first one that fails gives the message: both
        // names present after trimming, both at least two characters long, then the e-mail, which
        // may be empty.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("snack");
        const QString required = "Ad ve soyad alanları zorunludur";
        const QString tooShort = "Ad ve soyad en az 2 karakter olmalıdır";
        const QString badEmail = "Geçerli bir e-posta adresi girin";
        const QString saved = "Profil başarıyla güncellendi";
        QTest::newRow("blank first name") << "   "
                                          << "Kaya"
                                          << "" << required;
        QTest::newRow("empty last name") << "Ayşe"
                                         << ""
                                         << "a@b.co" << required;
        // Three characters as typed but one after trimming, so the length has to be taken from the
        // trimmed text.
        QTest::newRow("one letter with blanks") << " A "
                                                << "Kaya"
                                                << "" << tooShort;
        // Both the last name and the e-mail are wrong; the message about the name has to win.
        QTest::newRow("short beats bad e-mail") << "Ayşe"
                                                << "K"
                                                << "bad" << tooShort;
        // Unlike the names, the e-mail is not trimmed before its check: a leading blank is enough
        // to refuse it.
        QTest::newRow("e-mail with blank") << "Ayşe"
                                           << "Kaya"
                                           << " a@b.co" << badEmail;
        QTest::newRow("no dot after at") << "Ayşe"
                                         << "Kaya"
                                         << "a@bco" << badEmail;
        QTest::newRow("second at") << "Ayşe"
                                   << "Kaya"
                                   << "a@b@c.co" << badEmail;
        QTest::newRow("empty e-mail") << "Ayşe"
                                      << "Kaya"
                                      << "" << saved;
        // Names of exactly two letters, the shortest that pass.
        QTest::newRow("valid") << "Ay"
                               << "Ka"
                               << "ayse@ornek.com.tr" << saved;
    }
    void editValidation()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, email);
        QFETCH(QString, snack);
        // The old name differs from every name in the rows, so a refused save can be told from one
        // that went through.
        saveRecord({{"uid", "u1"}, {"firstName", "Eski"}, {"lastName", "Ad"}});
        QVERIFY(openPage());
        EditProfileForm *form = openEditDialog();
        QVERIFY(form);
        form->firstName = first;
        form->lastName = last;
        form->email = email;
        // Waiting for the page's own task means that message, dialog and record are final when
        // they are read.
        awaitTask(state->_saveProfileChanges(form));
        QCOMPARE(lastSnack(), snack);
        // Taken from the expected message, so one column decides about the dialog and the record
        // as well.
        const bool saved = snack == QStringLiteral("Profil başarıyla güncellendi");
        QCOMPARE(overlays().topOverlay() == nullptr, saved);
        // After a save the record holds the trimmed name, and after a refusal the old one.
        QCOMPARE(users().userData()->value("firstName").toString(), saved ? first.trimmed() : QStringLiteral("Eski"));
        // Closing the dialog must not pop the profile page beneath it.
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    void editStoresThirteenTrimmedEntries()
    {
        // "Diğer" and "Klingonca" stand for stored values that a dialog may not offer: they have
        // to survive opening and saving unless the user changes them.
        saveRecord({{"uid", "u1"},
                    {"firstName", "Ayşe"},
                    {"lastName", "Kaya"},
                    {"gender", "Diğer"},
                    {"languages", QVariantList{"Türkçe", "Klingonca"}}});
        QVERIFY(openPage());
        EditProfileForm *form = openEditDialog();
        QVERIFY(form);
        QCOMPARE(form->gender, QStringLiteral("Diğer"));
        // The record has no relationship status, so the form starts with this default, which the
        // save at the end then writes out.
        QCOMPARE(form->relationshipStatus, QStringLiteral("Belirtilmemiş"));
        QVERIFY(!form->birthDate);
        QVERIFY(app->ui().waitForText("Profili Düzenle"));
        // "Diğer" is none of the options: nothing selected.
        QCOMPARE(app->ui().find("genderBox")->property("currentIndex").toInt(), -1);

        // The birth date picker: 9125 days back, never after today.
        form->selectBirthDate();
        QVERIFY(app->ui().waitForText("Tarih seçin"));
        // This local hides the member of the same name, which plays no part in this test.
        const QVariantMap picker = overlays().topOverlay()->screen().properties;
        QCOMPARE(picker.value("initialDate").toString(), app->clock.now().addDays(-9125).date().toString("yyyy-MM-dd"));
        QCOMPARE(picker.value("firstDate").toString(), QStringLiteral("1900-01-01"));
        QCOMPARE(picker.value("lastDate").toString(), app->clock.now().date().toString("yyyy-MM-dd"));
        // Closes the picker with a date as its result, as ISO text; the form turns it into a date.
        overlays().close(QStringLiteral("1999-03-05"));
        app->ui().settle();
        // Day before month and no leading zeros: 1999-03-05 is shown as 5/3/1999.
        QCOMPARE(form->birthDateText(), QStringLiteral("5/3/1999"));
        // The overlay layer builds the dialogs beneath again when the picker goes: the edit dialog
        // fades in anew, and its field is read once it is back in sight.
        QVERIFY(app->ui().waitForText("5/3/1999"));

        // Ticking "Rusça" appends it and closes the selection at once.
        form->addLanguages();
        QVERIFY(app->ui().waitForText("Rusça"));
        QVERIFY(app->ui().clickText("Rusça"));
        QVERIFY(app->pumpUntil([&] { return form->languages.size() == 3; }));
        // The added language goes to the end and the unknown one keeps its place.
        QCOMPARE(form->languages, (QStringList{"Türkçe", "Klingonca", "Rusça"}));
        // The selection has closed and only the edit dialog is left.
        QCOMPARE(overlays().overlays().size(), 1);
        // A chip's close mark removes its language.
        QVERIFY(app->ui().findText("Klingonca"));
        // The chip may lie outside the form's view, where a click would not reach it.
        QVERIFY(app->ui().scrollIntoView("removeChip_Klingonca"));
        QVERIFY(app->ui().click("removeChip_Klingonca"));
        QVERIFY(app->pumpUntil([&] { return form->languages == QStringList{"Türkçe", "Rusça"}; }));
        QVERIFY(!app->ui().findText("Klingonca"));

        // Blanks before, after and on both sides of the values, none of which may reach the stored
        // record.
        form->firstName = "  Zeynep ";
        form->city = "Ankara   ";
        form->bio = " Merhaba ";
        form->save();
        form->save(); // ignored while the first runs
        QVERIFY(app->pumpUntil([&] { return !overlays().topOverlay(); }));
        QCOMPARE(core::Navigator::instance().depth(), 1);
        // A second save that was not ignored would have asked for a second message.
        QCOMPARE(overlays().shownSnackBars().size(), 1);
        // Keys that the record already had keep their places and the new ones follow in the form's
        // order. Thirteen entries are written next to uid, empty ones included, and the birth date
        // is stored as midnight without a time zone.
        QCOMPARE(
            *storedRecord(),
            QStringLiteral(
                R"({"uid":"u1","firstName":"Zeynep","lastName":"Kaya","gender":"Diğer","languages":["Türkçe","Rusça"],)"
                R"("bio":"Merhaba","email":"","education":"","profession":"","country":"","city":"Ankara",)"
                R"("relationshipStatus":"Belirtilmemiş","birthDate":"1999-03-05T00:00:00.000","interests":[]})"));
        // The page under the dialog shows the new name without being opened again.
        QVERIFY(app->ui().waitForText("Zeynep Kaya"));
        QVERIFY(app->ui().findText("Belirtilmemiş"));
        // Read back, the text must give local midnight of the chosen day; a conversion between
        // time zones would show up as a shifted hour or day.
        QCOMPARE(parseIsoDateTime(users().userData()->value("birthDate").toString()),
                 QDateTime(QDate(1999, 3, 5), QTime(0, 0)));
    }

    // Tab walks the dialog's fields, the biography included, and each one it reaches is scrolled
    // into the form's view.
    void tabScrollsToTheFocusedField()
    {
        // A low window, so that Tab has to scroll the form. It replaces the view before the page
        // is loaded into it.
        app->view = std::make_unique<QmlViewFixture>(QSize(1100, 600));
        QVERIFY(openPage());
        QVERIFY(openEditDialog());
        QVERIFY(app->ui().waitForText("Profili Düzenle"));
        app->ui().settle();
        QQuickItem *scroll = nullptr;
        // Climbs from the first field to the nearest scroll view around it and stops there, so an
        // outer one is not taken by mistake.
        for (QQuickItem *item = app->ui().find("firstNameField"); item && !scroll; item = item->parentItem())
            if (item->inherits("QQuickScrollView"))
                scroll = item;
        QVERIFY(scroll);
        // Taken once, because the scroll view itself stays in place while its content moves.
        const QRectF shown = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
        // Every control of the form the keyboard reaches is inside the form's view.
        const auto checkFocused = [&](QStringList &reached) {
            // A failing QVERIFY in a lambda leaves only the lambda. The test is still marked as
            // failed, but the loop around it goes on.
            QQuickItem *focused = app->ui().window()->activeFocusItem();
            QVERIFY(focused);
            reached << focused->objectName();
            if (!scroll->isAncestorOf(focused))
                return; // the buttons under the form
            const QRectF box = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            // The whole control has to be in view, not just its edge.
            QVERIFY2(shown.contains(box),
                     qPrintable(focused->objectName()
                                + QString(" at %1..%2, shown %3..%4")
                                      .arg(box.top())
                                      .arg(box.bottom())
                                      .arg(shown.top())
                                      .arg(shown.bottom())));
        };
        // The Tab reason gives the first field the focus as the keyboard would; the first press
        // then leads to the next control.
        app->ui().find("firstNameField")->forceActiveFocus(Qt::TabFocusReason);
        QStringList forward, back;
        // Twelve presses are meant to go past the four fields named below and may reach the
        // buttons, which is why controls outside the form are let through.
        for (int press = 0; press < 12; ++press) {
            app->ui().pressKey(Qt::Key_Tab);
            checkFocused(forward);
        }
        for (const char *name : {"lastNameField", "bioField", "emailField", "cityField"})
            QVERIFY2(forward.contains(name), qPrintable(forward.join(',')));
        // A text area that took Tab as input would keep the focus and hold a tab character.
        QVERIFY(!formOfTopDialog<EditProfileForm>()->bio.contains(u'\t'));
        // And back up with Shift+Tab, to the first field.
        for (int press = 0; press < 12; ++press) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, together with the Shift
            // modifier.
            app->ui().pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            checkFocused(back);
        }
        QVERIFY2(back.contains("firstNameField"), qPrintable(back.join(',')));
    }

    // The form's scroll bar runs beside the fields, never over them: the drop-downs' arrows and
    // the fields' right edges stay clear of it, wide and narrow.
    void scrollBarRunsBesideTheFields_data()
    {
        // Both sizes run the same checks; in the narrow window the fields have the least room to
        // spare beside the bar.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1100x860") << QSize(1100, 860);
        QTest::newRow("360x480") << QSize(360, 480);
    }
    void scrollBarRunsBesideTheFields()
    {
        QFETCH(QSize, size);
        app->view = std::make_unique<QmlViewFixture>(size);
        QVERIFY(openPage());
        QVERIFY(openEditDialog());
        QVERIFY(app->ui().waitForText("Profili Düzenle"));
        app->ui().settle();
        QQuickItem *scroll = nullptr;
        // The nearest scroll view around the first field, as in tabScrollsToTheFocusedField().
        for (QQuickItem *item = app->ui().find("firstNameField"); item && !scroll; item = item->parentItem())
            if (item->inherits("QQuickScrollView"))
                scroll = item;
        QVERIFY(scroll);
        QQuickItem *bar = nullptr;
        // The form's own bar (a growing field in it has one of its own).
        for (QQuickItem *child : scroll->findChildren<QQuickItem *>())
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical
                && child->parentItem() == scroll)
                bar = child;
        QVERIFY(bar);
        // Scene coordinates, so that fields inside the scrolled content can be compared with the
        // bar outside it.
        const auto box = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        for (const char *name : {"genderBox", "relationshipBox", "firstNameField", "bioField"}) {
            QVERIFY2(app->ui().scrollIntoView(name), name);
            QQuickItem *field = app->ui().find(name);
            QVERIFY2(box(field).right() <= box(bar).left(),
                     qPrintable(QStringLiteral("%1 ends at %2, the bar starts at %3")
                                    .arg(name)
                                    .arg(box(field).right())
                                    .arg(box(bar).left())));
            // A choice box has an arrow item as its indicator; the text fields have none and skip
            // this check.
            if (auto *arrow = field->property("indicator").value<QQuickItem *>())
                QVERIFY2(!box(arrow).intersects(box(bar)), name);
        }
    }

    // The birth date box and the choice boxes are reached with Tab and marked while they have
    // the keyboard; Enter on the date box opens the date picker, and Escape there gives the
    // keyboard back to the box.
    void dateAndChoiceBoxesShowTheKeyboardFocus()
    {
        QVERIFY(openPage());
        QVERIFY(openEditDialog());
        QVERIFY(app->ui().waitForText("Profili Düzenle"));
        app->ui().settle();
        // There are two ways to show the focus: the date box thickens its frame's border to at
        // least 2, the choice boxes show a child named "focusMark". A control with neither counts
        // as unmarked.
        const auto marked = [](QQuickItem *control) {
            if (auto *frame = control->property("background").value<QQuickItem *>();
                frame && frame->objectName() == "birthDateFrame")
                return frame->property("border").value<QObject *>()->property("width").toReal() >= 2;
            for (QQuickItem *child : control->childItems())
                if (child->objectName() == "focusMark")
                    return child->isVisible();
            return false;
        };
        app->ui().find("emailField")->forceActiveFocus(Qt::TabFocusReason);
        QStringList reached;
        // Stops at the last box of interest; the limit of twelve ends the loop if Tab never gets
        // there.
        for (int press = 0; press < 12 && !reached.contains("relationshipBox"); ++press) {
            app->ui().pressKey(Qt::Key_Tab);
            QQuickItem *focused = app->ui().window()->activeFocusItem();
            QVERIFY(focused);
            reached << focused->objectName();
            // Each box is checked at the moment it has the focus, since the mark goes when the
            // focus moves on.
            if (focused->objectName() == "birthDateBox" || focused->objectName().endsWith("Box"))
                QVERIFY2(marked(focused), qPrintable(focused->objectName() + " shows no focus"));
        }
        for (const char *name : {"birthDateBox", "genderBox", "relationshipBox"})
            QVERIFY2(reached.contains(name), qPrintable(reached.join(',')));
        // The focus is on the relationship box by now, so the date box must have lost its mark.
        QVERIFY(!marked(app->ui().find("birthDateBox")));
        app->ui().find("birthDateBox")->forceActiveFocus(Qt::TabFocusReason);
        // Counted before the key press, so the checks ask for one overlay more or the same number,
        // whatever was open.
        const qsizetype open = overlays().overlays().size();
        app->ui().pressKey(Qt::Key_Return);
        QTRY_COMPARE(overlays().overlays().size(), open + 1);
        // Escape closes the picker and the keyboard goes back to the date box, marked as before.
        app->ui().pressKey(Qt::Key_Escape);
        QTRY_COMPARE(overlays().overlays().size(), open);
        // find() is called again on each try. The dialog is built anew when the picker goes, so an
        // item kept from before could be gone.
        QTRY_COMPARE(app->ui().window()->activeFocusItem(), app->ui().find("birthDateBox"));
        QTRY_VERIFY2(marked(app->ui().find("birthDateBox")), "the date box shows no focus after the picker");
    }

    // What is typed or chosen in the dialog lands in the form: a one-line field, the biography and
    // a choice box.
    void typedAndChosenValuesReachTheForm()
    {
        QVERIFY(openPage());
        EditProfileForm *form = openEditDialog();
        QVERIFY(form);
        QVERIFY(app->ui().waitForText("Profili Düzenle"));
        // Typed into the controls and read from the form object below, which shows that the way
        // from field to form works.
        QVERIFY(app->ui().typeText("lastNameField", "Kaya"));
        QVERIFY(app->ui().typeText("bioField", "Merhaba"));
        // The box has to be in view before a click can open it.
        QVERIFY(app->ui().scrollIntoView("genderBox"));
        QVERIFY(app->ui().click("genderBox"));
        // The choices appear only once the box has opened, so the click on one of them has to
        // wait.
        QVERIFY(app->ui().waitForText("Kadın"));
        QVERIFY(app->ui().clickText("Kadın"));
        QCOMPARE(form->lastName, QStringLiteral("Kaya"));
        QCOMPARE(form->bio, QStringLiteral("Merhaba"));
        QCOMPARE(form->gender, QStringLiteral("Kadın"));
    }

    // The photo and a chip's remove sign are reached with the keys as well: Shift+Tab from the
    // first name reaches the avatar, Space there opens the photo sheet; Tab reaches a language's
    // remove sign, marked, and Space removes the language.
    void photoAndChipRemovalByKeyboard()
    {
        // A single language gives a single remove sign, and removing it must leave the list empty.
        saveRecord({{"uid", "u1"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}, {"languages", QStringList{"Rusça"}}});
        QVERIFY(openPage());
        EditProfileForm *form = openEditDialog();
        QVERIFY(form);
        QVERIFY(app->ui().waitForText("Profili Düzenle"));
        app->ui().settle();
        app->ui().find("firstNameField")->forceActiveFocus(Qt::TabFocusReason);
        // The avatar comes just before the first name in the Tab order, so one step back has to
        // reach it.
        app->ui().pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QQuickItem *avatar = app->ui().find("editAvatar");
        QVERIFY(avatar);
        QTRY_COMPARE(app->ui().window()->activeFocusItem(), avatar);
        const qsizetype open = overlays().overlays().size();
        app->ui().pressKey(Qt::Key_Space);
        QVERIFY(app->ui().waitForText("Galeri"));
        QCOMPARE(overlays().overlays().size(), open + 1);
        // Closed without a result, so no photo is picked.
        overlays().close();
        QTRY_COMPARE(overlays().overlays().size(), open);

        // Looked up only after the sheet has closed, since the edit dialog may be built again at
        // that point and an earlier pointer would be stale.
        QQuickItem *remove = app->ui().find("removeChip_Rusça");
        QVERIFY(remove);
        QStringList reached;
        // At most twenty presses. The names collected on the way go into the failure message and
        // show where the focus went instead.
        for (int press = 0; press < 20 && app->ui().window()->activeFocusItem() != remove; ++press) {
            app->ui().pressKey(Qt::Key_Tab);
            reached << app->ui().window()->activeFocusItem()->objectName();
        }
        QVERIFY2(app->ui().window()->activeFocusItem() == remove, qPrintable(reached.join(',')));
        // visualFocus is true only when the focus came by key, which is when the mark has to be
        // seen.
        QVERIFY(remove->property("visualFocus").toBool());
        app->ui().pressKey(Qt::Key_Space);
        QTRY_VERIFY(form->languages.isEmpty());
    }

    // The app bar's buttons answer Enter as well as Space: a person who reached the pencil or the
    // menu with Tab and presses Enter gets the edit dialog or the menu, as with a click.
    void appBarButtonsTakeEnter_data()
    {
        // Qt has two codes for Enter: Key_Return on the main block and Key_Enter on the keypad.
        // They are stored as int and turned back into Qt::Key when pressed.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("edit, Return") << "editProfileButton" << int(Qt::Key_Return);
        QTest::newRow("edit, keypad Enter") << "editProfileButton" << int(Qt::Key_Enter);
        QTest::newRow("menu, Return") << "moreOptionsButton" << int(Qt::Key_Return);
    }
    void appBarButtonsTakeEnter()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        saveRecord({{"uid", "u1"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}});
        QVERIFY(openPage());
        app->ui().settle();
        QQuickItem *pressed = app->ui().find(button);
        QVERIFY(pressed);
        pressed->forceActiveFocus(Qt::TabFocusReason);
        // The focus has to be on the button before the key is sent, as the key goes to the item
        // that has it.
        QTRY_COMPARE(app->ui().window()->activeFocusItem(), pressed);
        const qsizetype open = overlays().overlays().size();
        app->ui().pressKey(Qt::Key(key));
        QTRY_COMPARE(overlays().overlays().size(), open + 1);
        // For the menu the extra overlay is proof enough; for the pencil the dialog's title shows
        // that the right one opened.
        if (button == QLatin1String("editProfileButton"))
            QVERIFY(app->ui().waitForText("Profili Düzenle"));
        // Closes what the key opened and checks that nothing else was left behind.
        overlays().close();
        QTRY_COMPARE(overlays().overlays().size(), open);
    }

    // A picked photo belongs to the form until it is saved: Cancel must leave neither a picture in
    // the service nor a file in the documents folder.
    void photoThenCancelStoresNothing()
    {
        saveRecord({{"uid", "u1"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}});
        const QString picked = QDir(app->backend->rootDir()).filePath("picked.jpg");
        // A real image on disk, so whatever opens the picked path finds something to read.
        QImage(40, 40, QImage::Format_RGB32).save(picked);
        picker->answer = picked;
        // The cropper returns the same file, so the crop counts as done.
        cropper->answer = picked;
        QVERIFY(openPage());
        EditProfileForm *form = openEditDialog();
        form->pickPhoto();
        QVERIFY(app->ui().waitForText("Galeri"));
        // The sheet's result names the source of the photo.
        overlays().close(QStringLiteral("gallery"));
        // Set only after both the pick and the crop have ended, so the settings recorded by the
        // cropper can be read from here on.
        QVERIFY(app->pumpUntil([&] { return form->newPhoto.has_value(); }));
        QCOMPARE(cropper->settings.aspectRatio, QSizeF(1, 1));
        QCOMPARE(cropper->settings.compressQuality, 90);
        QCOMPARE(cropper->settings.title, QStringLiteral("Fotoğrafı Kırp"));
        QVERIFY(app->ui().click("editCancelButton"));
        QVERIFY(app->pumpUntil([&] { return !overlays().topOverlay(); }));
        QVERIFY(!users().profileImage());
        // Looks for files by the prefix "profile_", whatever the rest of the name is.
        QVERIFY(QDir(platform::folders::documentsFolder()).entryList({"profile_*"}).isEmpty());
        QCOMPARE(core::Navigator::instance().depth(), 1);

        // A cancelled crop changes nothing either.
        form = openEditDialog();
        // The picker still returns a file; only the crop is cancelled this time.
        cropper->answer.reset();
        form->pickPhoto();
        overlays().close(QStringLiteral("camera"));
        app->ui().settle();
        QVERIFY(!form->newPhoto);
    }

    // A save that fails must change nothing: the record in memory keeps its values and keys, and
    // the dialog stays open for another try.
    void failedStoreKeepsTheRecordAndTheDialog()
    {
        // Provided before the record is saved, so both the first save and the failing one go
        // through these preferences.
        auto prefs = std::make_shared<FakePreferences>();
        platform::provideInstance<platform::Preferences>(prefs);
        saveRecord({{"uid", "u1"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}});
        QVERIFY(openPage());
        EditProfileForm *form = openEditDialog();
        form->firstName = "Zeynep";
        // Switched on only after the record and the dialog are in place, so the one write that
        // fails is the one under test.
        prefs->setFailWrites(true);
        awaitTask(state->_saveProfileChanges(form));
        QCOMPARE(lastSnack(),
                 QStringLiteral("Profil güncellenirken hata oluştu: Exception: Profil bilgileri kaydedilemedi"));
        QCOMPARE(lastSnackBar().background, core::Theme::red());
        QVERIFY(overlays().topOverlay());
        QCOMPARE(users().userData()->value("firstName").toString(), QStringLiteral("Ayşe"));
        // The keys are compared too: an entry such as "bio" left behind would mean that the failed
        // save had already touched the record.
        QCOMPARE(users().userData()->keys(), (QStringList{"uid", "firstName", "lastName"}));
        // While isSaving() is true a further save is ignored, so it has to be false again before
        // the user can retry.
        QVERIFY(!form->isSaving());

        // Without a record nothing is stored, and that is said.
        overlays().close();
        awaitTask(users().clearUserData());
        // Writes work again, so the second failure can come only from the missing record.
        prefs->setFailWrites(false);
        form = openEditDialog();
        // With no record to fill the form, both names are set by hand to get past the name checks.
        form->firstName = "Zeynep";
        form->lastName = "Kaya";
        awaitTask(state->_saveProfileChanges(form));
        QCOMPARE(lastSnack(),
                 QStringLiteral("Profil güncellenirken hata oluştu: Exception: Kullanıcı kaydı bulunamadı"));
        QVERIFY(overlays().topOverlay());
        QVERIFY(!users().userData());
    }

    // ---- wallet

    // The account rows of the add-money dialog wrap in their own space: no label is drawn over
    // its value, the next row or the amount field, wide or narrow.
    // The biography and the payment description take a long text: the field grows a few lines and
    // then scrolls, so the cursor and the line being typed stay inside the field's frame, and
    // the last words typed are in sight, wide and narrow.
    void longTextKeepsTheCursorInItsField_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QSize>("window");
        // Two sizes for each of the two fields make four rows, with names such as "biography
        // 360x480".
        for (const QSize &size : {QSize(1100, 860), QSize(360, 480)}) {
            const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable("biography" + at)) << "edit"
                                                        << "bioField" << size;
            QTest::newRow(qPrintable("description" + at)) << "money"
                                                          << "descriptionField" << size;
        }
    }
    void longTextKeepsTheCursorInItsField()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QSize, window);
        app->view = std::make_unique<QmlViewFixture>(window);
        QVERIFY(openPage());
        // The two forms are different types, so one side is cast to QObject to give the
        // conditional a common type. The result serves only as a null check.
        QVERIFY(dialog == "edit" ? static_cast<QObject *>(openEditDialog()) : openAddMoney());
        QVERIFY(app->ui().waitForText(dialog == "edit" ? "Profili Düzenle" : "Hesap Bilgileri"));
        QVERIFY(app->ui().scrollIntoView(field));
        QQuickItem *area = app->ui().find(field);
        QVERIFY(area);
        // Focus as by a mouse click, after the helper has scrolled to the field.
        // grownFieldKeepsTheCursorInSightOfTheDialog() covers the way by Tab.
        area->forceActiveFocus(Qt::MouseFocusReason);
        // Checked after every sentence, so a failure names the length at which the cursor left the
        // field.
        for (int sentence = 1; sentence <= 8; ++sentence) {
            app->ui().typeAtCursor(QStringLiteral(" Şişli'de oturuyorum, numaram +90555 %1.").arg(sentence));
            // Drawn before measuring, so the field's growth from the new text has taken effect.
            drawFrames(app->ui().window(), 2);
            const QString outside = test_support::cursorOutsideItsLines(area);
            QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("sentence %1: ").arg(sentence) + outside));
        }
        // The last sentence has arrived in full, so the text was not cut off while the field grew.
        QVERIFY(area->property("text").toString().endsWith(QStringLiteral("+90555 8.")));
    }

    // As the field grows, the dialog scrolls with it: the line being typed stays in sight of the
    // dialog, not below its edge, wide and narrow.
    void grownFieldKeepsTheCursorInSightOfTheDialog_data() { longTextKeepsTheCursorInItsField_data(); }
    void grownFieldKeepsTheCursorInSightOfTheDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QSize, window);
        app->view = std::make_unique<QmlViewFixture>(window);
        QVERIFY(openPage());
        QVERIFY(dialog == "edit" ? static_cast<QObject *>(openEditDialog()) : openAddMoney());
        QVERIFY(app->ui().waitForText(dialog == "edit" ? "Profili Düzenle" : "Hesap Bilgileri"));
        // Reached by Tab, as a person at the keyboard does: the dialog scrolls it into sight.
        QQuickItem *area = app->ui().find(field);
        QVERIFY(area);
        // Up to thirty presses; the check after the loop tells reaching the field from running out
        // of tries.
        for (int tab = 0; tab < 30 && !area->hasActiveFocus(); ++tab)
            app->ui().pressKey(Qt::Key_Tab);
        QVERIFY(area->hasActiveFocus());
        app->ui().settle();
        for (int sentence = 1; sentence <= 8; ++sentence) {
            app->ui().typeAtCursor(QStringLiteral(" Şişli'de oturuyorum, numaram +90555 %1.").arg(sentence));
            // The dialog may still be scrolling after the field, so the view comes to rest before
            // the cursor is looked for.
            app->ui().settle();
            drawFrames(app->ui().window(), 2);
            const QList<test_support::ScreenFault> faults = test_support::cursorFaults(area);
            // The message may be built even when the check holds, so first() is called only on a
            // list that has an entry.
            QVERIFY2(faults.isEmpty(),
                     qPrintable(QStringLiteral("sentence %1: %2")
                                    .arg(sentence)
                                    .arg(faults.isEmpty() ? QString() : faults.first().detail)));
        }
    }

    // The about dialog's texts stand inside its card's margins in a narrow window: the legal
    // notice wraps rather than running into the card's edge.
    void aboutTextsKeepTheCardsMargins()
    {
        app->view = std::make_unique<QmlViewFixture>(QSize(360, 480));
        QVERIFY(openPage());
        state->showAboutDialog();
        QVERIFY(app->ui().waitForText("Tolvix; mesajlaşma, topluluklar, sesli kanallar ve aramaları tek bir "
                                      "uygulamada buluşturan bir iletişim platformudur."));
        app->ui().settle();
        QQuickItem *card = app->ui().find("dialogCard");
        QVERIFY(card);
        // The card's right edge less a margin of 24 px: a card that ends at 340 lets texts run to
        // 316, with half a pixel allowed for rounding.
        const qreal inner = card->mapToScene(QPointF(card->width(), 0)).x() - 24;
        for (const char *text : {"Tolvix", "1.0.0", "© 2025 Tolvix. Tüm hakları saklıdır."}) {
            QQuickItem *label = app->ui().findText(text);
            QVERIFY2(label, text);
            // The larger of the item's width and the painted width, so a text running past its
            // item counts with its full length.
            const qreal drawnRight =
                label->mapToScene(QPointF(std::max(label->width(), label->property("contentWidth").toReal()), 0)).x();
            QVERIFY2(
                drawnRight <= inner + 0.5,
                qPrintable(QStringLiteral("%1 ends at %2, the margin at %3").arg(text).arg(drawnRight).arg(inner)));
        }
    }

    void addMoneyTextsDoNotOverlap_data()
    {
        // The wide window shows the layout with room to spare; the narrow one forces the account
        // rows to wrap and the content to scroll.
        QTest::addColumn<QSize>("window");
        QTest::newRow("wide") << QSize(1100, 860);
        QTest::newRow("narrow") << QSize(360, 480);
    }
    void addMoneyTextsDoNotOverlap()
    {
        QFETCH(QSize, window);
        app->view = std::make_unique<QmlViewFixture>(window);
        QVERIFY(openPage());
        // Opened by a click on its tile, so the way from the page to the dialog is covered too.
        QVERIFY(clickInList("addMoneyTile"));
        // The dialog's own text: the tile that opens it is also called "Bakiye Yükle".
        QVERIFY(app->ui().waitForText("Hesap Bilgileri"));
        app->ui().settle();
        // Where a text is painted: its item, or more where the text runs past it.
        auto painted = [](QQuickItem *item) {
            // The larger of the item's size and the painted size, as texts may run past their
            // items.
            const QSizeF size(std::max(item->width(), item->property("contentWidth").toDouble()),
                              std::max(item->height(), item->property("contentHeight").toDouble()));
            // Shrunk by half a pixel on each side, so texts that only touch do not count as
            // overlapping.
            return item->mapRectToScene(QRectF(QPointF(0, 0), size)).adjusted(0.5, 0.5, -0.5, -0.5);
        };
        QQuickItem *name = app->ui().findText("Alıcı Adı Soyadı:");
        QQuickItem *bank = app->ui().findText("Banka:");
        QQuickItem *iban = app->ui().findText("IBAN:");
        QQuickItem *amount = app->ui().find("amountField");
        QVERIFY(name && bank && iban && amount);
        // Drawn in the host's style, Material, whose field is a 40 px tall underlined line (a
        // platform default style would draw a 24 px box).
        QCOMPARE(amount->property("topPadding").toReal(), 8.0);
        QVERIFY2(amount->height() >= 40, qPrintable(QString::number(amount->height())));
        const QList<QQuickItem *> labels{name, bank, iban};
        QList<QRectF> rows;
        for (QQuickItem *label : labels) {
            // The label's parent holds the label and its value, so its children make up one row.
            QQuickItem *row = label->parentItem();
            QRectF rowRect = painted(label);
            for (QQuickItem *part : row->childItems())
                if (part != label) {
                    QVERIFY2(!painted(part).intersects(painted(label)), qPrintable(label->property("text").toString()));
                    // The row's rectangle grows to take in every part, so a value wrapped over
                    // several lines counts in full against the next row.
                    rowRect |= painted(part);
                }
            rows << rowRect;
        }
        // Three rows give two pairs of neighbours, 0 with 1 and 1 with 2.
        for (int i = 0; i + 1 < rows.size(); ++i)
            QVERIFY2(!rows[i].intersects(rows[i + 1]), qPrintable(QString::number(i)));
        const QRectF field = amount->mapRectToScene(QRectF(0, 0, amount->width(), amount->height()));
        for (const QRectF &row : rows)
            QVERIFY(!row.intersects(field));
        // Only the card's lower edge matters here, so a strip 1 px wide is mapped instead of the
        // whole card.
        QVERIFY(app->ui()
                    .find("accountCard")
                    ->mapRectToScene(QRectF(0, 0, 1, app->ui().find("accountCard")->height()))
                    .bottom()
                <= field.top());

        // The card and its buttons are inside the window; the rest of the content scrolls into
        // view under the wheel, between the title and the buttons.
        auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QQuickItem *scroll = app->ui().find("addMoneyScroll");
        QQuickItem *request = app->ui().find("requestApprovalButton");
        QVERIFY(scroll && request);
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(window)).contains(sceneRect(app->ui().find("dialogCard"))));
        QVERIFY(sceneRect(app->ui().find("dialogCard")).contains(sceneRect(request)));
        // The scrolled content ends above the button, so it cannot run under it.
        QVERIFY(sceneRect(scroll).bottom() <= sceneRect(request).top());
        QQuickItem *lastStep = app->ui().findText("4. Admin onayladığında bakiyeniz yüklenecek");
        QVERIFY(lastStep);
        const QPoint overScroll = sceneRect(scroll).center().toPoint();
        // Computed anew at each call, because the text moves as the content scrolls.
        auto lastStepShown = [&] { return sceneRect(lastStep).bottom() <= sceneRect(scroll).bottom() + 0.5; };
        // Wheel turns as a mouse gives them, a moment apart (the list flicks on their pace).
        for (int turn = 0; turn < 20 && !lastStepShown(); ++turn) {
            // An angle delta of -120 is one notch of a common mouse wheel, turned down.
            QWheelEvent wheel(overScroll, app->ui().window()->mapToGlobal(overScroll), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // The turns are 100 ms apart, at 1000, 1100, 1200 and so on, so they look like single
            // notches and not like one burst.
            wheel.setTimestamp(ulong(1000 + 100 * turn));
            QCoreApplication::sendEvent(app->ui().window(), &wheel);
            (void)QTest::qWaitFor(lastStepShown, 150);
        }
        // The loop also ends after twenty turns, so whether the last step came into view is asked
        // once more.
        QVERIFY2(
            sceneRect(lastStep).bottom() <= sceneRect(scroll).bottom() + 0.5,
            qPrintable(QStringLiteral("%1 > %2").arg(sceneRect(lastStep).bottom()).arg(sceneRect(scroll).bottom())));
        QVERIFY(app->ui().typeText("descriptionField", phone));
        // Read from the form, which shows that the typed text went past the field.
        QCOMPARE(formOfTopDialog<AddMoneyForm>()->property("description").toString(), phone);
        // The scroll bar, shown while the content goes on, has a strip of its own: it covers no
        // field's end.
        QQuickItem *bar = nullptr;
        // The class name is matched by part, since a type defined in QML carries a suffix in its
        // name. The test of the parent leaves out bars that belong to fields inside the content.
        for (QQuickItem *child : scroll->findChildren<QQuickItem *>())
            if (QByteArray(child->metaObject()->className()).contains("ScrollBar")
                && child->property("orientation").toInt() == Qt::Vertical && child->parentItem() == scroll)
                bar = child;
        QVERIFY(bar);
        // In the low window the bar has to be visible. In the tall one the content may fit, and
        // then the bar may be hidden.
        QVERIFY(bar->isVisible() || window.height() > 600);
        for (const char *name : {"descriptionField", "amountField", "accountCard", "howCard"})
            if (bar->isVisible())
                QVERIFY2(sceneRect(app->ui().find(name)).right() <= sceneRect(bar).left() + 0.5,
                         qPrintable(QStringLiteral("%1 ends at %2, the bar starts at %3")
                                        .arg(name)
                                        .arg(sceneRect(app->ui().find(name)).right())
                                        .arg(sceneRect(bar).left())));

        // A typed sum hides the field's hint: its name stands above it then, in a place kept for
        // it, so the field does not move.
        QQuickItem *amountLabel = app->ui().find("amountFieldLabel");
        QVERIFY(amountLabel);
        QVERIFY(!app->ui().isShown(amountLabel));
        // The field's place while it is empty, compared after typing to show that the label takes
        // no room from it.
        const QRectF before = sceneRect(amount);
        QVERIFY(app->ui().typeText("amountField", "150"));
        QCOMPARE(amountLabel->property("text").toString(), QStringLiteral("Gönderilen Tutar (₺)"));
        // Shown and at full opacity: a label still fading in would not pass.
        QVERIFY(app->ui().isShown(amountLabel) && amountLabel->opacity() == 1);
        QCOMPARE(sceneRect(amount), before);
        const QRectF label = sceneRect(amountLabel);
        QVERIFY(label.bottom() <= sceneRect(amount).top() + 0.5);
    }

    // The tiles' subtitles are whole inside their tiles at both sizes: a narrow window gives a
    // long one a second line and the tile grows with it.
    void tileSubtitlesAreWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("wide") << QSize(1100, 860);
        QTest::newRow("narrow") << QSize(360, 480);
    }
    void tileSubtitlesAreWhole()
    {
        QFETCH(QSize, window);
        app->view = std::make_unique<QmlViewFixture>(window);
        QVERIFY(openPage());
        QVERIFY(app->ui().waitForText("Geçmiş işlemlerinizi görüntüleyin"));
        app->ui().settle();
        auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        for (const char *text : {"Geçmiş işlemlerinizi görüntüleyin", "Arkadaşlık isteklerini kabul et",
                                 "Online durumunuzu göster", "Cüzdanınıza para ekleyin"}) {
            QQuickItem *label = app->ui().findText(QString::fromUtf8(text));
            QVERIFY2(label, text);
            QVERIFY2(!label->property("truncated").toBool(), text);
            // Next to truncated, this catches a text that is not cut but painted wider than its
            // label.
            QVERIFY2(label->property("contentWidth").toDouble() <= label->width() + 0.5, text);
            QQuickItem *tile = label->parentItem();
            // Climbs to the tile around the label; a label outside any tile ends in null and fails
            // the next check.
            while (tile && !tile->inherits("QQuickItemDelegate"))
                tile = tile->parentItem();
            QVERIFY2(tile, text);
            // Stretches the label's rectangle to the painted height: a label 18 px high with 36 px
            // of text counts as 36 px.
            const QRectF shown =
                sceneRect(label).adjusted(0, 0, 0, label->property("contentHeight").toDouble() - label->height());
            QVERIFY2(sceneRect(tile).contains(shown), text);
        }
    }

    // The statistics card's values are whole and inside their card and cell at both sizes.
    void statisticsFitTheirCells_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("wide") << QSize(1100, 860);
        QTest::newRow("narrow") << QSize(360, 480);
    }
    void statisticsFitTheirCells()
    {
        QFETCH(QSize, window);
        app->view = std::make_unique<QmlViewFixture>(window);
        // A join date one hour before the fixture's clock gives the "joined today" value that the
        // test waits for.
        saveRecord({{"uid", "u1"},
                    {"firstName", "Ayşe"},
                    {"joinDate", app->clock.now().addSecs(-3600).toString(Qt::ISODate)}});
        QVERIFY(openPage());
        QVERIFY(app->ui().waitForText("Bugün katıldı"));
        app->ui().settle();
        QQuickItem *card = app->ui().find("statsCard");
        QVERIFY(card);
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        for (int cell = 0; cell < 3; ++cell) {
            QQuickItem *value = app->ui().find(QStringLiteral("statValue%1").arg(cell));
            QVERIFY(value);
            QVERIFY(!value->property("truncated").toBool());
            // The text is centred in its item, so its painted part starts at half the item's width
            // less half the text's: 60 px of text in 100 px runs from 20 to 80.
            const QRectF drawn =
                value->mapRectToScene(QRectF(value->width() / 2 - value->property("contentWidth").toReal() / 2, 0,
                                             value->property("contentWidth").toReal(), value->height()));
            // Each cell is a third of the card: in a card 300 px wide the middle value has to stay
            // between 100 and 200 from the card's left edge.
            QVERIFY2(drawn.left() >= cardRect.left() + cell * cardRect.width() / 3
                         && drawn.right() <= cardRect.left() + (cell + 1) * cardRect.width() / 3,
                     qPrintable(QStringLiteral("cell %1: %2 .. %3").arg(cell).arg(drawn.left()).arg(drawn.right())));
            QVERIFY(cardRect.contains(value->mapRectToScene(QRectF(0, 0, value->width(), value->height()))));
        }
    }

    void paymentRequestBody_data()
    {
        // The amount is parsed and written as a JSON number with at least one decimal: "150"
        // becomes 150.0, and " 1e3 " with its blanks becomes 1000.0.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("whole number") << "150" << QByteArray("150.0");
        QTest::newRow("decimal") << "99.5" << QByteArray("99.5");
        QTest::newRow("blanks and exponent") << " 1e3 " << QByteArray("1000.0");
    }
    void paymentRequestBody()
    {
        QFETCH(QString, amount);
        QFETCH(QByteArray, json);
        HttpFixtureServer server;
        server.respond("/api/payment-request", 200, R"({"success":true,"data":{"id":"r1"}})");
        // Points the service at the local server before the dialog sends; cleanup() puts the old
        // settings back.
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        // A signed-in user is needed, as the request carries that user's ID token.
        const backend::User person = app->backend->signInWithPhone(phone);
        saveRecord({{"uid", person.uid}, {"phoneNumber", phone}});
        QVERIFY(openPage());
        AddMoneyForm *form = openAddMoney();
        QVERIFY(form);
        // The hint comes from the record's phone number, the same one that goes into the request.
        QCOMPARE(form->descriptionHint, phone);
        QVERIFY(app->ui().waitForText("Hesap Bilgileri"));
        QVERIFY(app->ui().findText(AddMoneyForm::payeeIban()));
        QVERIFY(app->ui().typeText("amountField", amount));
        // The blanks are kept on purpose: the description is sent as typed, and the expected body
        // has them too.
        QVERIFY(app->ui().typeText("descriptionField", " 0555 "));
        QVERIFY(app->ui().click("requestApprovalButton"));
        QVERIFY(app->pumpUntil([&] { return !overlays().topOverlay(); }));
        QCOMPARE(lastSnack(), QStringLiteral("Ödeme isteği gönderildi! Admin onayı bekleniyor."));
        QCOMPARE(lastSnackBar().background, core::Theme::green());

        // One click sends one request.
        QCOMPARE(server.requests().size(), 1);
        const HttpFixtureServer::Request request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // Compared byte by byte, so the order of the keys and the way the number is written are
        // fixed as well.
        QCOMPARE(request.body,
                 "{\"phoneNumber\":\"" + phone.toUtf8() + "\",\"amount\":" + json + ",\"description\":\" 0555 \"}");
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QVERIFY(!request.headers.contains("admin-token"));
        // The request names a person: it carries that person's own ID token as a bearer credential.
        const QByteArray authorization = request.header("authorization");
        QVERIFY2(authorization.startsWith("Bearer "), authorization.constData());
        // "Bearer " is seven characters long, so mid(7) is the bare token; verifying it must give
        // the uid of the signed-in person.
        QCOMPARE(awaitTask(backend::Auth::instance().verifyIdToken(QString::fromLatin1(authorization.mid(7)))),
                 person.uid);
        // Sending the request leaves the balances as they were; the money is only asked for.
        QVERIFY(app->ui().findText("₺1250.75"));
        QVERIFY(app->ui().findText("Kilitli: ₺450.25"));
    }

    void paymentReplies_data()
    {
        // Only status 200 with a JSON object whose success is the boolean true counts as accepted.
        // The other rows show what the user is told: the status number, the server's own error
        // text, or a fixed text when neither helps.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("inner");
        QTest::newRow("server error") << 500 << QByteArray(R"({"success":false})") << "Sunucu hatası: 500";
        QTest::newRow("created counts as failure") << 201 << QByteArray(R"({"success":true})") << "Sunucu hatası: 201";
        QTest::newRow("redirect not followed") << 302 << QByteArray() << "Sunucu hatası: 302";
        QTest::newRow("error text") << 200 << QByteArray(R"({"success":false,"error":"Limit aşıldı"})")
                                    << "Limit aşıldı";
        QTest::newRow("no error") << 200 << QByteArray(R"({"success":false})") << "Bilinmeyen hata";
        // success is the text "true" and not a boolean, so it counts as a failure; with error null
        // the fixed text is used.
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","error":null})")
                                         << "Bilinmeyen hata";
        QTest::newRow("not an object") << 200 << QByteArray("[true]") << "Sunucu yanıtı okunamadı";
    }
    void paymentReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, inner);
        HttpFixtureServer server;
        HttpFixtureServer::Response response;
        response.status = status;
        response.body = body;
        if (status == 302)
            response.headers.insert("Location", server.url("/api/elsewhere").toString().toUtf8());
        server.respond("/api/payment-request", response);
        // Would answer with success if the redirect were followed, so following it would show both
        // in the message and in this address's request count.
        server.respond("/api/elsewhere", 200, R"({"success":true})");
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        QVERIFY(openPage());
        AddMoneyForm *form = openAddMoney();
        form->amount = "150";
        form->description = "0555";
        awaitTask(state->_requestApproval(form));
        // The inner reason is wrapped twice, by the sending step and by the step that shows the
        // message.
        QCOMPARE(lastSnack(), "Hata: Exception: Ödeme isteği gönderilemedi: Exception: " + inner);
        QCOMPARE(lastSnackBar().background, core::Theme::red());
        // After a failure the dialog stays with the typed amount and takes a new submit, so
        // nothing has to be entered again.
        QVERIFY(overlays().topOverlay());
        QCOMPARE(form->amount, QStringLiteral("150"));
        QVERIFY(!form->isSubmitting());
        QCOMPARE(server.requestsTo("/api/elsewhere").size(), 0);
        // Without a record the phone number goes as empty text.
        QVERIFY(server.requests().first().body.startsWith(R"({"phoneNumber":"",)"));
    }

    void badAmountsSendNothing_data()
    {
        // An empty amount gets the message about empty fields. Text that is no number fails in
        // parsing and is quoted in a wrapped message. Text that parses but is not finite and above
        // zero gets the short one; "1e999" is such a case, as it overflows to infinity.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("snack");
        const QString invalid = "Geçerli bir tutar girin";
        QTest::newRow("empty") << ""
                               << "Lütfen tüm alanları doldurun";
        QTest::newRow("decimal comma") << "12,5"
                                       << "Hata: Exception: Ödeme isteği gönderilemedi: Exception: Geçersiz sayı: 12,5";
        // Three blanks are not empty, so they pass the first check and fail in parsing; the
        // message ends with those three blanks after its own one.
        QTest::newRow("blanks") << "   "
                                << "Hata: Exception: Ödeme isteği gönderilemedi: Exception: Geçersiz sayı:    ";
        QTest::newRow("zero") << "0" << invalid;
        QTest::newRow("negative") << "-5" << invalid;
        QTest::newRow("infinity") << "Infinity" << invalid;
        QTest::newRow("not a number") << "NaN" << invalid;
        QTest::newRow("overflow") << "1e999" << invalid;
    }
    void badAmountsSendNothing()
    {
        QFETCH(QString, amount);
        QFETCH(QString, snack);
        HttpFixtureServer server;
        // The server would accept anything, so a request slipping through would show as a success
        // and in the list checked at the end.
        server.respond("/api/payment-request", 200, R"({"success":true})");
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        QVERIFY(openPage());
        AddMoneyForm *form = openAddMoney();
        form->amount = amount;
        form->description = "0555";
        awaitTask(state->_requestApproval(form));
        QCOMPARE(lastSnack(), snack);
        QVERIFY(overlays().topOverlay());
        QVERIFY(server.requests().isEmpty());
    }

    void plainHttpOnlyToThisMachine()
    {
        // Plain http to a host other than this machine is refused before sending; the other tests
        // use the local server's address.
        AdminService::apiSettings().baseUrl = "http://admin.example.com/api";
        QVERIFY(openPage());
        // Calls the sending step directly, so the message lacks the "Hata: " that
        // _requestApproval() puts in front.
        QCOMPARE(test_support::failureOf(state->_submitPaymentRequest("150", "0555")),
                 QStringLiteral("Exception: Ödeme isteği gönderilemedi: Exception: Sunucu adresi https olmalıdır"));
    }

    void requestTimesOutAfterThirtySeconds()
    {
        HttpFixtureServer server;
        // The reply is due after 60000 ms, far beyond the limit, so the timeout has to end the
        // request.
        server.respond("/api/payment-request", 200, R"({"success":true})", 60000);
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        QVERIFY(openPage());
        AddMoneyForm *form = openAddMoney();
        form->amount = "150";
        form->description = "0555";
        // Started without waiting for its end, because the test itself must move the clock while
        // the request runs.
        form->submit();
        QVERIFY(form->isSubmitting());
        // The request has to reach the server before the clock moves, so the wait is under way
        // when time passes.
        QVERIFY(app->pumpUntil([&] { return server.requests().size() == 1; }));
        QVERIFY(!app->ui().find("requestApprovalButton")->isEnabled());
        // One millisecond short of the limit: 29999 must not end the request, and the one added
        // below makes 30000.
        app->clock.advance(29999);
        app->ui().settle();
        QVERIFY(form->isSubmitting());
        app->clock.advance(1);
        QVERIFY(app->pumpUntil([&] { return !form->isSubmitting(); }));
        QCOMPARE(lastSnack(),
                 QStringLiteral(
                     "Hata: Exception: Ödeme isteği gönderilemedi: Exception: Sunucu 30 saniye içinde yanıt vermedi"));
        QVERIFY(overlays().topOverlay());
    }

    void closingDuringRequestClosesNothingBeneath()
    {
        HttpFixtureServer server;
        // A reply after 1000 ms leaves time to cancel the dialog while the request is on its way.
        server.respond("/api/payment-request", 200, R"({"success":true})", 1000);
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        QVERIFY(openPage());
        state->showInfoDialog("Hata Bildir"); // an overlay beneath the add-money dialog
        AddMoneyForm *form = openAddMoney();
        form->amount = "150";
        form->description = "0555";
        form->submit();
        QVERIFY(app->pumpUntil([&] { return server.requests().size() == 1; }));
        // Closes the payment dialog, which leaves the info dialog on top when the reply comes.
        form->cancel();
        QCOMPARE(overlays().overlays().size(), 1);
        app->clock.advance(1000);
        // The request itself was not withdrawn, so its success is still announced.
        QVERIFY(app->pumpUntil(
            [&] { return lastSnack() == QStringLiteral("Ödeme isteği gönderildi! Admin onayı bekleniyor."); }));
        // The late success must not close the overlay that is on top by then, as it belongs to
        // something else.
        QCOMPARE(overlays().overlays().size(), 1);
        QCOMPARE(overlays().topOverlay()->name(), QStringLiteral("ProfileInfoDialog"));
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    // ---- how both forms' submits end

    // A success closes the form's own dialog only (one opened over it stays) and says so in green.
    void submitClosesOnlyItsOwnDialog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("success");
        QTest::newRow("edit profile") << "edit"
                                      << "Profil başarıyla güncellendi";
        QTest::newRow("add money") << "money"
                                   << "Ödeme isteği gönderildi! Admin onayı bekleniyor.";
    }
    void submitClosesOnlyItsOwnDialog()
    {
        QFETCH(QString, kind);
        QFETCH(QString, success);
        HttpFixtureServer server;
        // Needed only by the payment row; the edit row sends nothing to it.
        server.respond("/api/payment-request", 200, R"({"success":true})");
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        saveRecord({{"uid", "u1"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}});
        QVERIFY(openPage());
        ProfileDialogForm *form = openFilledForm(kind);
        QVERIFY(form);
        // Opened over the form's dialog, the other way round from
        // closingDuringRequestClosesNothingBeneath(). Closing simply the top overlay would take
        // this one away.
        state->showInfoDialog("Hata Bildir");
        QCOMPARE(overlays().overlays().size(), 2);
        awaitTask(submitForm(form));
        QCOMPARE(overlays().overlays().size(), 1);
        // The dialog left over is the one opened last, so the form's own was taken out from
        // beneath it.
        QCOMPARE(overlays().topOverlay()->name(), QStringLiteral("ProfileInfoDialog"));
        QCOMPARE(lastSnack(), success);
        QCOMPARE(lastSnackBar().background, core::Theme::green());
    }

    // The page closed while a form's work runs (the stored record's notice, the request on its
    // way): its end shows nothing and touches neither the page nor its form, both gone.
    void pageClosedMidSubmitShowsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("edit profile") << "edit";
        QTest::newRow("add money") << "money";
    }
    void pageClosedMidSubmitShowsNothing()
    {
        QFETCH(QString, kind);
        HttpFixtureServer server;
        // Delayed, so the page can be closed between the request and its reply.
        server.respond("/api/payment-request", 200, R"({"success":true})", 1000);
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        saveRecord({{"uid", "u1"}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}});
        QVERIFY(openPage());
        // A QPointer turns null when the form is destroyed, which is how the end of the test can
        // tell that it is gone.
        const QPointer<ProfileDialogForm> form = openFilledForm(kind);
        QVERIFY(form);
        // The context object of the connection below: when it goes at the end of the test, the
        // connection goes too and the lambda can no longer touch this test's locals.
        QObject closer;
        const auto closePage = [&] {
            delete state;
            state = nullptr;
        };
        if (kind == QLatin1String("edit"))
            connect(&users(), &UserService::userDataChanged, &closer, closePage);
        // The task starts at once and not when it is awaited, so in the edit row the page may
        // already be gone after this line.
        QCoro::Task<> submitting = submitForm(form);
        if (kind == QLatin1String("money")) {
            // Here the page closes after the request has arrived and before the clock lets the
            // reply out.
            QVERIFY(app->pumpUntil([&] { return server.requests().size() == 1; }));
            closePage();
            app->clock.advance(1000);
        }
        // The work has to run to its end without the page; stopping here would not show what its
        // last steps do.
        awaitTask(std::move(submitting));
        QVERIFY(!state);
        QVERIFY(!form);
        // Both lists are checked, since a message could be waiting its turn without being shown.
        QVERIFY(overlays().shownSnackBars().isEmpty());
        QVERIFY(overlays().queuedSnackBars().isEmpty());
        // The record was stored before the page went, so the new name stays even though nobody was
        // told.
        if (kind == QLatin1String("edit"))
            QCOMPARE(users().userData()->value("firstName").toString(), QStringLiteral("Zeynep"));
    }

    void moneyTransferSendsNothing()
    {
        // No replies are set up, and none are needed: any request would still be listed.
        HttpFixtureServer server;
        AdminService::apiSettings().baseUrl = server.baseUrl() + "/api";
        QVERIFY(openPage());
        QVERIFY(clickInList("sendMoneyTile"));
        // The title, the first field's label and the field each keep to their own lines.
        const auto box = [&](const char *name) {
            QQuickItem *item = app->ui().find(name);
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        QTRY_VERIFY(!box("transferPhoneField").isNull());
        app->ui().settle();
        const QRectF title = box("transferTitle"), label = box("transferPhoneLabel"), field = box("transferPhoneField");
        QVERIFY(!title.isNull() && !label.isNull());
        // At least 8 px between the title and the first label.
        QVERIFY2(label.top() >= title.bottom() + 8,
                 qPrintable(QStringLiteral("%1 below %2").arg(label.top()).arg(title.bottom())));
        // (the field is its own text line, below its top padding)
        const double textTop = field.top() + app->ui().find("transferPhoneField")->property("topPadding").toReal();
        QVERIFY2(label.bottom() <= textTop, qPrintable(QStringLiteral("%1 over %2").arg(label.bottom()).arg(textTop)));
        QVERIFY(field.top() >= title.bottom());
        QVERIFY(app->ui().typeText("transferAmountField", "100"));
        QVERIFY(app->ui().click("transferSendButton"));
        // The dialog closes on Send, yet nothing goes to the server and no message appears.
        QVERIFY(app->pumpUntil([&] { return !overlays().topOverlay(); }));
        QVERIFY(server.requests().isEmpty());
        QVERIFY(overlays().shownSnackBars().isEmpty());
    }
};

// Gives the program its main(), which runs the private slots in the order they are declared. The
// moc output is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestProfileScreen)
#include "test_profile_screen.moc"
