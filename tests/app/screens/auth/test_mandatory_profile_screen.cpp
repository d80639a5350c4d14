/*
 * Exercises the mandatory profile form, mostly by calling its state object directly and in the
 * last case by typing and clicking in the loaded page. Each case starts with a fresh backend
 * fixture, fresh fakes for picking and cropping a photo, and one page on the navigator. Time comes
 * from a manual scheduler, so the user name check finishes when a case advances the clock, while
 * saving goes on through the event loop and is waited for. Outcomes are read where the form leaves
 * them: field errors, snack bars, the navigation stack and the record held by UserService.
 */
#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "desktop/folders.h"
#include "images/image_picker.h"
#include "log_capture.h"
#include "qml_view_fixture.h"
#include "typed_keys.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "screens/auth/mandatory_profile_screen.h"
#include "services/user_service.h"
#include "backend_test_fixture.h"

using test_support::awaitTask;

namespace {

const QString phone = QStringLiteral("+905551112233");

// Plays the person choosing a photo. A case sets the outcome before the call and afterwards reads
// which source and options were asked for; an empty answer counts as cancelling.
class FakePicker : public platform::ImagePicker
{
public:
    std::optional<QString> answer;
    // Takes precedence over answer when it is not empty, and stays in force for later calls until
    // a case changes it.
    QString failure;
    QList<platform::ImageSource> sources;
    platform::ImagePickOptions options;

    QCoro::Task<std::optional<QString>> pickImage(platform::ImageSource source,
                                                  platform::ImagePickOptions given) override
    {
        // Recorded before the failure check, so a call that ends in an exception is counted too.
        sources << source;
        options = given;
        if (!failure.isEmpty())
            throw Failure(failure);
        // The co_return makes this function a coroutine, so the exception thrown above travels in
        // the task and reaches whoever awaits it, not the expression that made the call.
        co_return answer;
    }
};

// Plays the cropping step that follows a successful pick. An empty answer counts as cancelling
// there, and sources shows which file was handed over.
class FakeCropper : public platform::ImageCropper
{
public:
    std::optional<QString> answer;
    QStringList sources;
    platform::ImageCropSettings settings;

    QCoro::Task<std::optional<QString>> cropImage(QString sourcePath, platform::ImageCropSettings given) override
    {
        sources << sourcePath;
        settings = given;
        co_return answer;
    }
};

// Gives the path back so that a call can be assigned directly to a fake's answer.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A missing or unreadable file yields empty bytes, so a comparison with expected content fails as
// an ordinary test failure.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MandatoryProfileScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // This pointer and the next two borrow from m_fixture: init() sets them again for each case,
    // and they must not be used once cleanup() has destroyed the fixture.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    LogCapture *m_log = nullptr;
    // Shared with the registry, so the object a case prepares here is the same one the screen gets
    // when it asks for a picker.
    std::shared_ptr<FakePicker> m_picker;
    std::shared_ptr<FakeCropper> m_cropper;

    // The user name goes in through editUsername, the road of typed text, while the other two use
    // plain setters. That is why a case may pass "@Ali.Veli" and find "ali.veli" in the saved
    // record.
    static void fill(MandatoryProfileScreenState &state, const QString &first, const QString &last, const QString &user)
    {
        state.setFirstName(first);
        state.setLastName(last);
        state.editUsername(user);
    }

    // Joins the bars already shown with those still queued, in that order. Comparing the result
    // with a one-element list therefore also proves that nothing else was announced.
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const core::SnackBar &snackBar : core::OverlayHost::instance().shownSnackBars())
            texts << snackBar.text;
        for (const core::SnackBar &snackBar : core::OverlayHost::instance().queuedSnackBars())
            texts << snackBar.text;
        return texts;
    }

    // Chooses a photo through the fakes: picked, then cropped.
    void choosePhoto(MandatoryProfileScreenState &state, const QString &name = QStringLiteral("cropped.jpg"))
    {
        // Real files are needed because completing the profile copies the photo. The picked and
        // the cropped file hold different bytes, so a case can tell which of them was stored.
        m_picker->answer = writeFile(m_backend->rootDir() + "/picked.jpg", "picked bytes");
        m_cropper->answer = writeFile(m_backend->rootDir() + "/" + name, "cropped bytes of " + name.toUtf8());
        awaitTask(state._getImage(platform::ImageSource::Gallery));
    }

private slots:
    // The fixture comes first because the borrowed pointers refer into it. The fakes are
    // registered before a case creates a state, and new ones are made each time so that their
    // recorded calls start empty.
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_picker = std::make_shared<FakePicker>();
        m_cropper = std::make_shared<FakeCropper>();
        platform::provideInstance<platform::ImagePicker>(m_picker);
        platform::provideInstance<platform::ImageCropper>(m_cropper);
        // Gives the navigator the page that a successful completion replaces; the cases that
        // expect no navigation check that it is still there.
        core::Navigator::instance().push(
            core::Screen::type(QStringLiteral("MandatoryProfileScreen"), {{"phoneNumber", phone}}));
        m_log = &m_fixture->log;
        m_log->clear(); // only what the case itself writes
    }

    // The navigator and the overlay host are singletons that outlive a case, so their pages and
    // bars would leak into the next one. They are emptied while the fixture still exists.
    void cleanup()
    {
        core::Navigator::instance().reset();
        core::OverlayHost::instance().reset();
        m_fixture.reset();
    }

    // The errors are there as soon as completeProfile() returns, without moving the clock: "A" has
    // one character where two are needed, and the two untouched fields report that they are
    // required.
    void invalidFormSavesNothing()
    {
        MandatoryProfileScreenState state;
        state.setFirstName(QStringLiteral("A"));
        state.completeProfile();
        QCOMPARE(state.firstNameError(), QStringLiteral("Ad en az 2 karakter olmalı"));
        QCOMPARE(state.lastNameError(), QStringLiteral("Soyad gerekli"));
        QCOMPARE(state.usernameError(), QStringLiteral("Kullanıcı adı gerekli"));
        QVERIFY(!state.isLoading());
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QVERIFY(!UserService::instance().userData());
    }

    // The capital letter and the leading at-sign show that the comparison with the reserved names
    // works on the cleaned name, not on the raw text.
    void reservedNamesStopAfterTheCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("admin in capitals") << "Admin";
        QTest::newRow("tolvix") << "tolvix";
        QTest::newRow("guest with at-sign") << "@guest";
    }
    void reservedNamesStopAfterTheCheck()
    {
        QFETCH(QString, typed);
        MandatoryProfileScreenState state;
        fill(state, QStringLiteral("Ali"), QStringLiteral("Veli"), typed);
        state.completeProfile();
        QVERIFY(state.isLoading());
        QVERIFY(state.isCheckingUsername());
        // Pins the length of the check at 500 ms: after 499 it is still running and silent, and
        // one more millisecond ends it with the message.
        m_clock->advance(499);
        QVERIFY(state.isCheckingUsername());
        QVERIFY(snackTexts().isEmpty());
        m_clock->advance(1);
        QVERIFY(!state.isCheckingUsername());
        QVERIFY(!state.isLoading());
        QCOMPARE(snackTexts(), QStringList{"Bu kullanıcı adı kullanılamıyor. Lütfen farklı bir kullanıcı adı seçin."});
        const core::SnackBar &shown = core::OverlayHost::instance().shownSnackBars().last();
        QCOMPARE(shown.background, core::Theme::instance().error());
        QCOMPARE(shown.durationMs, 4000);
        QVERIFY(!UserService::instance().userData());
        QCOMPARE(core::Navigator::instance().top()->screen.typeName, QStringLiteral("MandatoryProfileScreen"));
    }

    // The blanks around the names and the at-sign and capitals of the user name are put in on
    // purpose, since the record must hold the cleaned values.
    void completionWritesTheRecordWithTheSignedInUid()
    {
        // Signing in comes before completing, because the uid written to the record is compared
        // with this one.
        const QString uid = m_backend->signInWithPhone(phone).uid;
        MandatoryProfileScreenState state;
        state.setPhoneNumber(phone);
        fill(state, QStringLiteral(" Ali "), QStringLiteral(" Veli "), QStringLiteral("@Ali.Veli"));
        state.completeProfile();
        m_clock->advance(500);
        // The timer only ends the name check; the saving after it needs the event loop, hence the
        // retrying comparison.
        QTRY_COMPARE(core::Navigator::instance().top()->screen.typeName, QStringLiteral("MainScreen"));
        // A depth of 1 means the form was replaced and not covered, so there is no way back to it.
        QCOMPARE(core::Navigator::instance().depth(), 1);

        const auto record = UserService::instance().userData();
        QVERIFY(record);
        // Compares lists, so the order of the keys is fixed here along with their names.
        QCOMPARE(
            record->keys(),
            (QStringList{"uid", "firstName", "lastName", "username", "phoneNumber", "profileImage", "joinDate",
                         "isProfileComplete", "bio", "isPublicProfile", "allowFriendRequests", "showOnlineStatus"}));
        QCOMPARE(record->value("uid").toString(), uid);
        QCOMPARE(record->value("firstName").toString(), QStringLiteral("Ali"));
        QCOMPARE(record->value("lastName").toString(), QStringLiteral("Veli"));
        QCOMPARE(record->value("username").toString(), QStringLiteral("ali.veli"));
        QCOMPARE(record->value("phoneNumber").toString(), phone);
        // Without a photo the key is still present, as the list above shows, but holds null.
        QVERIFY(record->value("profileImage").isNull());
        // The manual clock has stood still since the 500 ms step, so the stored time can be
        // compared exactly.
        QCOMPARE(record->value("joinDate").toString(), isoLocalText(m_clock->now()));
        QCOMPARE(record->value("isProfileComplete").toBool(), true);
        QCOMPARE(record->value("bio").toString(), QString());
        QCOMPARE(record->value("isPublicProfile").toBool(), true);
        QCOMPARE(record->value("allowFriendRequests").toBool(), true);
        QCOMPARE(record->value("showOnlineStatus").toBool(), true);
    }

    void photoRoadAsksForASquareCrop()
    {
        MandatoryProfileScreenState state;
        choosePhoto(state);
        QCOMPARE(m_picker->sources, QList<platform::ImageSource>{platform::ImageSource::Gallery});
        QCOMPARE(m_picker->options.maxWidth, 1024);
        QCOMPARE(m_picker->options.maxHeight, 1024);
        QCOMPARE(m_picker->options.imageQuality, 80);
        // The cropper must receive the file the picker answered with.
        QCOMPARE(m_cropper->sources, QStringList{m_backend->rootDir() + "/picked.jpg"});
        const platform::ImageCropSettings &settings = m_cropper->settings;
        QCOMPARE(settings.aspectRatio, QSizeF(1, 1));
        QCOMPARE(settings.compressQuality, 90);
        QVERIFY(!settings.maxSize);
        QCOMPARE(settings.title, QStringLiteral("Profil Fotoğrafını Düzenle"));
        QCOMPARE(settings.toolbarColor, core::Theme::instance().primary());
        QCOMPARE(settings.toolbarWidgetColor, QColor(Qt::white));
        QVERIFY(settings.lockAspectRatio);
        QCOMPARE(settings.initialPreset, platform::CropAspectRatioPreset::Square);
        QCOMPARE(settings.presets.size(), 5);
        QVERIFY(settings.rectangleFrame);
        // The cropped file becomes the profile image, not the picked one.
        QCOMPARE(*state.profileImage(), m_backend->rootDir() + "/cropped.jpg");
    }

    // A first photo is chosen so that each later cancel or failure has something to lose; the path
    // must stay that of first.jpg throughout.
    void photoCancelsAndFailures()
    {
        MandatoryProfileScreenState state;
        choosePhoto(state, QStringLiteral("first.jpg"));
        const QString first = *state.profileImage();

        m_picker->answer.reset(); // cancelled in the picker
        awaitTask(state._getImage(platform::ImageSource::Camera));
        QCOMPARE(*state.profileImage(), first);

        // The picker answers again here, as otherwise the run would end before it reached the
        // cropper.
        m_picker->answer = first;
        m_cropper->answer.reset(); // cancelled in the cropper
        awaitTask(state._getImage(platform::ImageSource::Camera));
        QCOMPARE(*state.profileImage(), first);

        m_picker->failure = QStringLiteral("Kamera bulunamadı");
        awaitTask(state._getImage(platform::ImageSource::Camera));
        QCOMPARE(*state.profileImage(), first);
        // A single text after two cancels and one failure: cancelling is silent, and the failure's
        // own words follow the fixed beginning.
        QCOMPARE(snackTexts(), QStringList{"Fotoğraf seçilirken hata oluştu: Exception: Kamera bulunamadı"});
    }

    void photoIsCopiedIntoTheDocumentsFolder()
    {
        MandatoryProfileScreenState state;
        state.setPhoneNumber(phone);
        choosePhoto(state);
        fill(state, QStringLiteral("Ali"), QStringLiteral("Veli"), QStringLiteral("aliveli"));
        state.continueWithoutPhoto(); // behaves like "Profili Tamamla", photo included
        m_clock->advance(500);
        QTRY_COMPARE(core::Navigator::instance().top()->screen.typeName, QStringLiteral("MainScreen"));
        // The record must point at the copy, not at the cropper's file: a new name made of
        // "profile_", digits and the extension, in the documents folder.
        const QString stored = UserService::instance().userData()->value("profileImage").toString();
        const QFileInfo info(stored);
        QCOMPARE(info.absolutePath(), QFileInfo(platform::folders::documentsFolder()).absoluteFilePath());
        QVERIFY(QRegularExpression("^profile_\\d+\\.jpg$").match(info.fileName()).hasMatch());
        QCOMPARE(readFile(stored), QByteArray("cropped bytes of cropped.jpg"));
        // The source file is still in place, so the photo was copied and not moved.
        QVERIFY(QFile::exists(m_backend->rootDir() + "/cropped.jpg"));
    }

    void continueWithoutPhotoNeedsAllThreeFields()
    {
        MandatoryProfileScreenState state;
        // The last name is blanks only and counts as missing. The first name "A" is too short for
        // the form's own rule, so its empty error below proves that the field checks did not run.
        fill(state, QStringLiteral("A"), QStringLiteral("  "), QStringLiteral("abc"));
        state.continueWithoutPhoto();
        QCOMPARE(snackTexts(), QStringList{"Ad, soyad ve kullanıcı adı bilgileri zorunludur"});
        const core::SnackBar &shown = core::OverlayHost::instance().shownSnackBars().last();
        // An invalid colour means that none was set, unlike the error bar of the reserved names.
        QVERIFY(!shown.background.isValid());
        QCOMPARE(shown.durationMs, 4000);
        // The form was not validated.
        QCOMPARE(state.firstNameError(), QString());
        QVERIFY(!state.isLoading());
    }

    void photoSheetOffersRemovalOnlyWithAPhoto()
    {
        MandatoryProfileScreenState state;
        // Kept without awaiting: the coroutine stops at the open sheet and goes on when close()
        // delivers a choice, so waiting here would never end.
        QCoro::Task<> sheet = state._pickImage();
        core::OverlayEntry *entry = core::OverlayHost::instance().topOverlay();
        QVERIFY(entry && entry->isSheet());
        QCOMPARE(entry->screen().properties.value("hasPhoto").toBool(), false);
        // The fakes are prepared before the sheet closes, because closing it lets the coroutine
        // continue to the picker.
        m_picker->answer = writeFile(m_backend->rootDir() + "/picked.jpg", "picked");
        m_cropper->answer = writeFile(m_backend->rootDir() + "/cropped.jpg", "cropped");
        core::OverlayHost::instance().close(QStringLiteral("camera"));
        awaitTask(std::move(sheet));
        QCOMPARE(m_picker->sources, QList<platform::ImageSource>{platform::ImageSource::Camera});
        QVERIFY(state.hasProfileImage());

        QCoro::Task<> again = state._pickImage();
        QCOMPARE(core::OverlayHost::instance().topOverlay()->screen().properties.value("hasPhoto").toBool(), true);
        core::OverlayHost::instance().close(QStringLiteral("remove"));
        awaitTask(std::move(again));
        QVERIFY(!state.hasProfileImage());
        // Still the one call from the camera choice: removing the photo does not open the picker.
        QCOMPARE(m_picker->sources.size(), 1);
    }

    void viewFormatsAndValidates()
    {
        // Drops the page pushed by init(), since the view loads its own.
        core::Navigator::instance().reset();
        QmlViewFixture view(QSize(900, 1200));
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MandatoryProfileScreen"), {{"phoneNumber", phone}})));
        QVERIFY(view.waitForText(QStringLiteral("Profil Bilgileri")));
        QVERIFY(view.findText(QStringLiteral("Toplulukta görünecek kullanıcı adınız")));
        QVERIFY(view.typeText(QStringLiteral("usernameField"), QStringLiteral("@Ali Ş.V")));
        view.settle();
        auto *field = view.find(QStringLiteral("usernameField"));
        // The at-sign, the blank and the letter Ş are dropped and the rest is put in lower case,
        // which leaves the five characters "ali.v" with the cursor behind the last one.
        QCOMPARE(field->property("text").toString(), QStringLiteral("ali.v"));
        QCOMPARE(field->property("cursorPosition").toInt(), 5);
        // Typed in the middle, a letter lands at the cursor and the cursor stays after it; a
        // character a user name cannot hold is left out where it was typed.
        view.pressKey(Qt::Key_Home);
        // Home and one step right put the cursor at 1, behind the "a". The X becomes "x" at that
        // place, the at-sign vanishes, and the cursor stands at 2, where the "y" then lands.
        view.pressKey(Qt::Key_Right);
        typeKeys(view, "X@");
        QCOMPARE(field->property("text").toString(), QStringLiteral("axli.v"));
        QCOMPARE(field->property("cursorPosition").toInt(), 2);
        typeKeys(view, "y");
        QCOMPARE(field->property("text").toString(), QStringLiteral("axyli.v"));

        QVERIFY(view.click(QStringLiteral("completeProfileButton")));
        QVERIFY(view.waitForText(QStringLiteral("Ad gerekli")));
        QVERIFY(view.findText(QStringLiteral("Soyad gerekli")));

        QVERIFY(view.click(QStringLiteral("photoCircle")));
        QVERIFY(view.waitForText(QStringLiteral("Galeri")));
        QVERIFY(view.findText(QStringLiteral("Kamera")));
        QVERIFY(!view.findText(QStringLiteral("Fotoğrafı Kaldır")));
        QVERIFY(view.clickText(QStringLiteral("Galeri")));
        // The fake has no answer here, so the pick counts as cancelled; what matters is that the
        // click reached the picker.
        QTRY_COMPARE(m_picker->sources.size(), 1);
    }
};

QTEST_MAIN(MandatoryProfileScreenTest)
#include "test_mandatory_profile_screen.moc"
