/*
 * Backs the profile tab's QML page: the getters turn the user record into display text and rows,
 * and the actions open dialogs, sheets and pages. Record reads go through _userData, which
 * supplies defaults when there is no record, and changed() tells QML to read the properties again.
 * Actions that wait are coroutines; the page or a form can vanish meanwhile, so they hold
 * QPointers and test them after a wait before touching either. The edit and add-money dialogs each
 * work on a form object, validate it here, then hand their work to finishSubmit, which handles
 * busy state, errors and closing.
 */
#include "profile_screen.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>

#include "backend/backend_values.h"
#include "build_settings.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/provided.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "images/image_picker.h"
#include "foundation/log.h"
#include "foundation/payment_amount.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "services/admin_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "foundation/unexpected_failure.h"
#include "screens/profile/profile_record_values.h"

namespace {

using profile_values::isList;
using profile_values::textList;
using profile_values::textOf;

// The one text form of a day shared with the date picker: datePicker writes the limits with it and
// _selectBirthDate parses the answer with it, so both ends must change together. 5 March 1999 is
// written 1999-03-05.
const QString dayFormat = QStringLiteral("yyyy-MM-dd");

// destructiveIndex counts from zero into buttons; the default -1 matches no button, so a plain
// notice marks none as destructive.
core::Screen infoDialog(const QString &title, const QString &text, const QStringList &buttons,
                        int destructiveIndex = -1)
{
    return core::Screen::type(QStringLiteral("ProfileInfoDialog"),
                              {{QStringLiteral("title"), title},
                               {QStringLiteral("text"), text},
                               {QStringLiteral("buttons"), buttons},
                               {QStringLiteral("destructiveIndex"), destructiveIndex}});
}

core::Screen placeholderPage(const QString &title, const QString &text)
{
    return core::Screen::type(QStringLiteral("ProfilePlaceholderPage"),
                              {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}});
}

// Dates cross into QML as dayFormat text, not as QDate values, and the choice comes back the same
// way.
core::Screen datePicker(const QDate &initial, const QDate &first, const QDate &last)
{
    return core::Screen::file(QStringLiteral("ui/DatePickerDialog.qml"),
                              {{QStringLiteral("initialDate"), initial.toString(dayFormat)},
                               {QStringLiteral("firstDate"), first.toString(dayFormat)},
                               {QStringLiteral("lastDate"), last.toString(dayFormat)}});
}

core::Screen chipSelection(const QString &title, const QStringList &options, const QStringList &selected)
{
    return core::Screen::type(QStringLiteral("ProfileChipSelectionDialog"),
                              {{QStringLiteral("title"), title},
                               {QStringLiteral("options"), options},
                               {QStringLiteral("selected"), selected}});
}

core::Screen photoSourceSheet()
{
    return core::Screen::file(QStringLiteral("ui/PhotoSourceSheet.qml"), {{QStringLiteral("hasPhoto"), false}});
}

// The dialog receives a pointer to the form, not a copy, so what is typed lands in the object the
// save step reads. The caller has to keep the form alive until the dialog has ended.
core::Screen formDialog(const QString &type, QObject *form)
{
    return core::Screen::type(type, {{QStringLiteral("form"), QVariant::fromValue(form)}});
}

core::Screen progressDialog()
{
    return core::Screen::type(QStringLiteral("ProfileProgressDialog"));
}

} // namespace

// ---- ProfileScreenState: the record ----

ProfileScreenState::ProfileScreenState(QObject *parent) : QObject(parent), m_userService(UserService::instance())
{
    // Not awaited: the constructor returns while the answer may still be outstanding. Until it
    // arrives m_isAdmin is false, so openAdminPanel does nothing.
    _checkAdminStatus();
    // A grant or a withdrawal while the page is shown changes the entry at once.
    adminStatus().watchAdminStatus(this, [this](bool admin) { _setAdmin(admin); });
}

ProfileScreenState::~ProfileScreenState() = default;

UserProfileRecord ProfileScreenState::_userData() const
{
    // Returned by value, so a caller that alters its copy leaves the service's live record alone;
    // changes go through updateUserData.
    if (const auto &record = m_userService.userData())
        return *record;
    // Read once so that birthDate and joinDate in the default record hold the same moment.
    const QString now = isoLocalText(core::scheduler().now());
    return UserProfileRecord{
        {QStringLiteral("firstName"), QStringLiteral("Kullanıcı")},
        {QStringLiteral("lastName"), QString()},
        {QStringLiteral("username"), QStringLiteral("kullanici")},
        {QStringLiteral("phoneNumber"), QString()},
        {QStringLiteral("email"), QString()},
        {QStringLiteral("bio"), QString()},
        {QStringLiteral("country"), QString()},
        {QStringLiteral("city"), QString()},
        {QStringLiteral("birthDate"), now},
        {QStringLiteral("gender"), QString()},
        {QStringLiteral("education"), QString()},
        {QStringLiteral("profession"), QString()},
        {QStringLiteral("relationshipStatus"), QString()},
        {QStringLiteral("languages"), QVariantList()},
        {QStringLiteral("interests"), QVariantList()},
        {QStringLiteral("joinDate"), now},
        {QStringLiteral("isPublicProfile"), true},
        {QStringLiteral("allowFriendRequests"), true},
        {QStringLiteral("showOnlineStatus"), true},
    };
}

// Reads one entry as text; a key that is missing or null gives an empty string, which chips relies
// on to leave an entry out.
QString ProfileScreenState::recordText(const QString &key) const
{
    return textOf(_userData().value(key));
}

QString ProfileScreenState::fullName() const
{
    return m_userService.fullName();
}
QString ProfileScreenState::initials() const
{
    return m_userService.initials();
}
QString ProfileScreenState::membershipDuration() const
{
    return m_userService.membershipDuration();
}

// The service keeps a local file path while QML image sources take URLs, hence the conversion.
// Without an image the URL is empty.
QUrl ProfileScreenState::profileImageUrl() const
{
    const std::optional<QString> &image = m_userService.profileImage();
    return image ? QUrl::fromLocalFile(*image) : QUrl();
}

QString ProfileScreenState::usernameLine() const
{
    // The fallback covers a record that exists but has no username, or a null one; the default
    // record already carries the same name. Either way the line reads @kullanici.
    const QVariant username = _userData().value(QStringLiteral("username"));
    return u'@' + (!backend::isNull(username) ? username.toString() : QStringLiteral("kullanici"));
}

QString ProfileScreenState::bio() const
{
    return recordText(QStringLiteral("bio"));
}

QVariantList ProfileScreenState::chips() const
{
    QVariantList chips;
    // Drops empty text and also the literal words "null" and "null, null", the second being what
    // the join below yields when city and country both hold the text "null".
    const auto add = [&chips](const QString &icon, const QString &text) {
        if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("null, null"))
            return;
        chips.append(QVariantMap{{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}});
    };
    // An age of zero or less gets no chip. The age comes from the service, not from the default
    // record, whose birthDate is merely the current time.
    if (const int age = m_userService.age(); age > 0)
        add(QStringLiteral("cake"), QStringLiteral("%1 yaşında").arg(age));
    const QString city = recordText(QStringLiteral("city"));
    const QString country = recordText(QStringLiteral("country"));
    if (!city.isEmpty() || !country.isEmpty()) {
        // Joining just the parts that are filled avoids a stray comma: İzmir and Türkiye give
        // "İzmir, Türkiye", while İzmir with no country gives "İzmir".
        QStringList place;
        for (const QString &part : {city, country})
            if (!part.isEmpty())
                place.append(part);
        add(QStringLiteral("location_on"), place.join(QStringLiteral(", ")));
    }
    add(QStringLiteral("work"), recordText(QStringLiteral("profession")));
    add(QStringLiteral("favorite"), recordText(QStringLiteral("relationshipStatus")));
    return chips;
}

QVariantList ProfileScreenState::personalRows() const
{
    const UserProfileRecord record = _userData();
    // The value is trimmed before the emptiness test, so a value of blanks counts as not filled
    // in: the row then shows "Eklenmemiş" and sets placeholder, which lets the view tell it from
    // real data.
    const auto row = [](const QString &title, const QString &icon, const QString &value) {
        const QString shown = value.trimmed();
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("icon"), icon},
                           {QStringLiteral("value"), shown.isEmpty() ? QStringLiteral("Eklenmemiş") : shown},
                           {QStringLiteral("placeholder"), shown.isEmpty()}};
    };
    const QVariant languages = record.value(QStringLiteral("languages"));
    // A value that is not a list gives empty text and so the placeholder row. A list of Türkçe and
    // English becomes "Türkçe, English".
    const QString languageText = isList(languages) ? textList(languages).join(QStringLiteral(", ")) : QString();
    return {
        row(QStringLiteral("Telefon"), QStringLiteral("phone"), textOf(record.value(QStringLiteral("phoneNumber")))),
        row(QStringLiteral("E-posta"), QStringLiteral("email"), textOf(record.value(QStringLiteral("email")))),
        row(QStringLiteral("Eğitim"), QStringLiteral("school"), textOf(record.value(QStringLiteral("education")))),
        row(QStringLiteral("Diller"), QStringLiteral("language"), languageText)};
}

QStringList ProfileScreenState::interests() const
{
    return textList(_userData().value(QStringLiteral("interests")));
}

bool ProfileScreenState::privacySwitch(const QString &key) const
{
    // Only a real boolean true turns a switch on: a missing value, a null, the text "true" or the
    // number 1 all read as off. With no record at all the defaults apply, and the three switches
    // read as on.
    const QVariant value = _userData().value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString ProfileScreenState::walletBalanceText() const
{
    // QString::number ignores the user's locale, so the text has a decimal point, two decimals and
    // no thousands separator: 1250.75 shows as ₺1250.75.
    return u'₺' + QString::number(m_walletBalance, 'f', 2);
}

QString ProfileScreenState::lockedBalanceText() const
{
    return QStringLiteral("Kilitli: ₺") + QString::number(m_lockedBalance, 'f', 2);
}

// ---- the page's own actions ----

void ProfileScreenState::setPrivacySwitch(const QString &key, bool value)
{
    // The key arrives from QML as free text and would be merged into the record as it stands, so
    // anything outside these three names is dropped before it can write another field.
    static const QStringList keys = {QStringLiteral("isPublicProfile"), QStringLiteral("allowFriendRequests"),
                                     QStringLiteral("showOnlineStatus")};
    if (!keys.contains(key))
        return;
    // The merge into the live record happens before the call's first wait; storing it runs on.
    m_userService.updateUserData(UserProfileRecord{{key, value}});
    // Sent without waiting for the store to finish, so the switch shows its new position at once.
    emit changed();
}

QCoro::Task<> ProfileScreenState::_checkAdminStatus()
{
    // Taken before the wait because the tab can be left while the check runs; after that, this may
    // not be touched, not even to read m_isAdmin.
    QPointer<ProfileScreenState> self(this);
    const bool admin = co_await adminStatus().isAdmin();
    if (!self) {
        core::log(QStringLiteral("❌ Admin status check failed: the profile page is no longer shown"));
        co_return;
    }
    _setAdmin(admin);
}

AdminStatus &ProfileScreenState::adminStatus()
{
    return core::providedOr<AdminStatus>(AdminService::instance());
}

void ProfileScreenState::_setAdmin(bool admin)
{
    // The first check and the watcher may both report the same answer; returning here spares QML a
    // full re-read of the page's properties when nothing changed.
    if (admin == m_isAdmin)
        return;
    m_isAdmin = admin;
    emit changed();
}

void ProfileScreenState::showSnackBar(const QString &text, const QColor &background)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    snackBar.background = background;
    // Four seconds, for errors, successes and plain notices alike.
    snackBar.durationMs = 4000;
    core::OverlayHost::instance().showSnackBar(snackBar);
}

void ProfileScreenState::_showErrorSnackbar(const QString &text)
{
    showSnackBar(text, core::Theme::red());
}

void ProfileScreenState::_showSuccessSnackbar()
{
    showSnackBar(QStringLiteral("Profil başarıyla güncellendi"), core::Theme::green());
}

QCoro::Task<> ProfileScreenState::_showMoreOptionsMenu()
{
    QPointer<ProfileScreenState> self(this);
    // The sheet answers with a text naming the choice. An answer other than "share" or "qr" shows
    // nothing.
    const QVariant choice =
        co_await core::OverlayHost::instance().showBottomSheet(core::Screen::type(QStringLiteral("ProfileMoreSheet")));
    if (!self)
        co_return;
    if (choice.toString() == QLatin1String("share"))
        showSnackBar(QStringLiteral("Profil paylaşma özelliği yakında!"), QColor());
    else if (choice.toString() == QLatin1String("qr"))
        showSnackBar(QStringLiteral("QR kod özelliği yakında!"), QColor());
}

QCoro::Task<> ProfileScreenState::_showLanguageDialog()
{
    QPointer<ProfileScreenState> self(this);
    const core::Screen dialog =
        core::Screen::type(QStringLiteral("ProfileLanguageDialog"), {{QStringLiteral("selected"), m_selectedLanguage}});
    const QVariant choice = co_await core::OverlayHost::instance().showDialog(dialog);
    // An answer that is not a string, such as an empty variant, leaves the language as it was.
    if (!self || choice.typeId() != QMetaType::QString)
        co_return;
    // The answer must be one of these exact names, so m_selectedLanguage can't take on a value
    // outside the list.
    static const QStringList languages = {QStringLiteral("Türkçe"), QStringLiteral("English"),
                                          QStringLiteral("Deutsch"), QStringLiteral("Français")};
    if (!languages.contains(choice.toString()))
        co_return;
    // The choice is kept in this object alone, so a newly made page starts again at Türkçe.
    m_selectedLanguage = choice.toString();
    emit changed();
}

// The title is both the selector and the heading, so it has to match one of the branches letter
// for letter; an unknown title ends the coroutine before a dialog is shown. It is taken by value
// so that the coroutine owns its copy.
QCoro::Task<> ProfileScreenState::_showInfoDialog(QString title)
{
    core::Screen dialog;
    const QString ok = QStringLiteral("Tamam");
    const QString cancel = QStringLiteral("İptal");
    if (title == QStringLiteral("Depolama Yönetimi"))
        dialog = infoDialog(title, QStringLiteral("Önbellek temizleme ve veri yönetimi özellikleri yakında eklenecek."),
                            {ok});
    else if (title == QStringLiteral("Şifre Değiştir"))
        dialog = infoDialog(title, QStringLiteral("Şifre değiştirme özelliği yakında eklenecek."), {ok});
    else if (title == QStringLiteral("Destek İletişim"))
        dialog = infoDialog(title,
                            QStringLiteral("E-posta: ") + QString::fromUtf8(build_settings::supportEmailAddress)
                                + QStringLiteral("\nTelefon: ") + QString::fromUtf8(build_settings::supportPhoneNumber),
                            {ok});
    else if (title == QLatin1String("Hata Bildir"))
        dialog = infoDialog(title, QStringLiteral("Hata bildirimi özelliği yakında eklenecek."), {ok});
    else if (title == QStringLiteral("Uygulamayı Değerlendir"))
        dialog = infoDialog(
            title, QStringLiteral("App Store veya Google Play'de uygulamayı değerlendirmeniz bizi mutlu eder!"),
            {QStringLiteral("Daha Sonra"), QStringLiteral("Değerlendir")});
    else if (title == QLatin1String("Veri Yedekleme"))
        dialog = infoDialog(title, QStringLiteral("Verilerinizi bulut depolamaya yedeklemek istiyor musunuz?"),
                            {cancel, QStringLiteral("Yedekle")});
    else if (title == QStringLiteral("Verilerimi İndir"))
        dialog = infoDialog(title, QStringLiteral("Kişisel verileriniz hazırlanıp e-posta adresinize gönderilecek."),
                            {cancel, QStringLiteral("Gönder")});
    else if (title == QStringLiteral("Hesabı Sil"))
        dialog = infoDialog(title,
                            QStringLiteral("Bu işlem geri alınamaz. Tüm verileriniz kalıcı olarak silinecektir. "
                                           "Devam etmek istiyor musunuz?"),
                            {cancel, QStringLiteral("Hesabı Sil")}, 1);
    else
        co_return;
    // Every button only closes the dialog.
    co_await core::OverlayHost::instance().showDialog(dialog);
}

// Works like _showInfoDialog, but pushes a page: the title picks the text, and an unknown title
// returns without pushing an empty page.
void ProfileScreenState::showPlaceholderPage(const QString &title)
{
    QString text;
    if (title == QStringLiteral("Yardım Merkezi"))
        text = QStringLiteral("Yardım merkezi yakında eklenecek.");
    else if (title == QStringLiteral("Engellenen Kullanıcılar"))
        text = QStringLiteral("Henüz engellenen kullanıcı yok.");
    else if (title == QStringLiteral("İşlem Geçmişi"))
        text = QStringLiteral("İşlem geçmişi yakında eklenecek.");
    else
        return;
    core::Navigator::instance().push(placeholderPage(title, text));
}

void ProfileScreenState::showConnectedDevices()
{
    core::Navigator::instance().push(core::Screen::type(QStringLiteral("ConnectedDevicesScreen")));
}

void ProfileScreenState::openAdminPanel()
{
    // Tested here as well as in the view, since QML can call this method whatever the page
    // currently displays, and admin rights may have been withdrawn since it was drawn.
    if (m_isAdmin)
        core::Navigator::instance().push(core::Screen::type(QStringLiteral("AdminDashboardScreen")));
}

void ProfileScreenState::showAboutDialog()
{
    core::OverlayHost::instance().showDialog(core::Screen::type(QStringLiteral("ProfileAboutDialog")));
}

void ProfileScreenState::showMoneyTransferDialog()
{
    // Both buttons only close it: nothing is sent.
    core::OverlayHost::instance().showDialog(core::Screen::type(QStringLiteral("MoneyTransferDialog")));
}

// ---- sign-out ----

QCoro::Task<> ProfileScreenState::_showLogoutDialog()
{
    QPointer<ProfileScreenState> self(this);
    core::OverlayHost &overlays = core::OverlayHost::instance();
    const bool confirmed = co_await overlays.confirm(
        {QStringLiteral("Çıkış Yap"), QStringLiteral("Hesabınızdan çıkış yapmak istediğinizden emin misiniz?"),
         QStringLiteral("Çıkış Yap"), true});
    // Nothing has been changed up to this point, so declining, or leaving the tab while the
    // question is open, has no effect.
    if (!self || !confirmed)
        co_return;
    // The barrier can't dismiss it, so a tap beside the dialog doesn't uncover the page while
    // sign-out is under way.
    overlays.showDialog(progressDialog(), {.barrierDismissible = false});
    // Must directly follow showDialog: the top overlay is then the progress dialog. Holding that
    // entry lets the code below close exactly this one, and the QPointer turns null if it has
    // already gone.
    QPointer<core::OverlayEntry> progress = overlays.topOverlay();
    std::optional<QString> failure;
    try {
        // The order matters on failure: if this call throws, the session logout after it is
        // skipped and the person stays on the profile page with an error.
        co_await m_userService.logout();
        // The session, its document and the authentication end too: otherwise the next start
        // would sign the person in again.
        co_await SessionManager::instance().logout();
    } catch (const std::exception &e) {
        failure = failureText(e);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The outcome is logged before the page is tested, so the log has it even if the tab was left
    // meanwhile.
    if (!failure)
        core::log(QStringLiteral("✅ Logout successful"));
    else
        core::log("❌ Logout error: " + *failure);
    if (!self)
        co_return;
    // Closed on success and failure alike, and before the snack bar or the login page appears.
    if (progress)
        overlays.finish(progress);
    if (failure) {
        _showErrorSnackbar(QStringLiteral("Çıkış yapılırken hata oluştu: ") + *failure);
        co_return;
    }
    // Removes all earlier pages from the stack, so going back from the login page can't return to
    // a signed-in one.
    core::Navigator::instance().pushNamedAndRemoveUntil(QStringLiteral("/login"), core::Navigator::removeAll());
}

// ---- edit profile ----

QCoro::Task<> ProfileScreenState::_showEditProfileDialog()
{
    // The form starts from the record as it is now, or from the defaults. Edits stay in the form
    // until _saveProfileChanges sends them, so closing the dialog discards them.
    QPointer<EditProfileForm> form = new EditProfileForm(this, _userData());
    core::OverlayHost &overlays = core::OverlayHost::instance();
    // The task is stored rather than awaited at once, because the overlay entry has to be recorded
    // while the dialog is open. finishSubmit closes the dialog through form->entry; without it a
    // successful save would leave the dialog standing.
    QCoro::Task<QVariant> dialog = overlays.showDialog(formDialog(QStringLiteral("EditProfileDialog"), form));
    form->entry = overlays.topOverlay();
    co_await dialog;
    // The form may have been destroyed together with the page during the wait. deleteLater puts
    // the deletion off to the event loop, so code still working with the form further up the call
    // stack can finish.
    if (form)
        form->deleteLater();
}

bool ProfileScreenState::_isValidEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    // The whole text, one line: a newline never passes.
    return !text.contains(u'\n') && pattern.match(text).hasMatch();
}

QCoro::Task<> ProfileScreenState::_saveProfileChanges(QPointer<EditProfileForm> form)
{
    // A second tap while a save is running ends here, so the same form isn't stored twice at once.
    if (!form || form->saving)
        co_return;
    // Trimmed before the checks, so a name of blanks counts as empty and "A " counts as one
    // character, which is too short.
    const QString firstName = form->firstName.trimmed();
    const QString lastName = form->lastName.trimmed();
    if (firstName.isEmpty() || lastName.isEmpty()) {
        _showErrorSnackbar(QStringLiteral("Ad ve soyad alanları zorunludur"));
        co_return;
    }
    if (firstName.size() < 2 || lastName.size() < 2) {
        _showErrorSnackbar(QStringLiteral("Ad ve soyad en az 2 karakter olmalıdır"));
        co_return;
    }
    // The address is optional: an empty one skips the check and is stored as empty text.
    if (!form->email.isEmpty() && !_isValidEmail(form->email)) {
        _showErrorSnackbar(QStringLiteral("Geçerli bir e-posta adresi girin"));
        co_return;
    }

    // The photo and the entries are copied out before the first wait, so the running save doesn't
    // depend on the form, which may be closed and deleted meanwhile.
    const std::optional<QString> photo = form->newPhoto;
    const UserProfileRecord entries{
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("lastName"), lastName},
        {QStringLiteral("bio"), form->bio.trimmed()},
        {QStringLiteral("email"), form->email.trimmed()},
        {QStringLiteral("education"), form->education.trimmed()},
        {QStringLiteral("profession"), form->profession.trimmed()},
        {QStringLiteral("country"), form->country.trimmed()},
        {QStringLiteral("city"), form->city.trimmed()},
        {QStringLiteral("gender"), form->gender},
        {QStringLiteral("relationshipStatus"), form->relationshipStatus},
        {QStringLiteral("birthDate"),
         form->birthDate ? QVariant(isoLocalText(QDateTime(*form->birthDate, QTime(0, 0))))
                         : QVariant::fromValue(nullptr)},
        {QStringLiteral("languages"), QVariant(form->languages)},
        {QStringLiteral("interests"), QVariant(form->interests)},
    };
    // The service, not the page: the page may be gone while the photo is stored.
    const auto store = [&users = m_userService, photo, entries]() -> QCoro::Task<> {
        // Without a record nothing can be stored: say so instead of reporting a success.
        if (!users.userData())
            throw Failure(QStringLiteral("Kullanıcı kaydı bulunamadı"));
        // Without a new photo the stored one is left alone. The photo goes first, so if storing it
        // throws, the text entries are not sent.
        if (photo)
            co_await users.saveProfileImage(*photo);
        const bool stored = co_await users.updateUserData(entries);
        if (!stored)
            throw Failure(QStringLiteral("Profil bilgileri kaydedilemedi"));
    };
    const auto showSuccess = [this] { _showSuccessSnackbar(); };
    // The final true asks for changed() even after a failure, since the photo may already have
    // been replaced by the time the entries fail.
    QCoro::Task<> ending =
        finishSubmit(form.data(), store, QStringLiteral("Profil güncellenirken hata oluştu: "), showSuccess, true);
    co_await ending;
}

QCoro::Task<> ProfileScreenState::_selectBirthDate(QPointer<EditProfileForm> form)
{
    if (!form)
        co_return;
    const QDate today = core::scheduler().now().date();
    const QDate first(1900, 1, 1);
    // Without a birth date the picker opens 9125 days back, which is 25 times 365. Leap days make
    // that slightly less than 25 years: from 30 June 2025 it lands on 6 July 2000.
    QDate initial = form->birthDate.value_or(core::scheduler().now().addDays(-9125).date());
    // Keeps the starting day within the range offered: a stored date in 1850 opens at 1 January
    // 1900, and one in the future opens at today.
    initial = qBound(first, initial, today);
    const QVariant chosen = co_await core::OverlayHost::instance().showDialog(datePicker(initial, first, today));
    if (!form || chosen.typeId() != QMetaType::QString)
        co_return;
    const QDate day = QDate::fromString(chosen.toString(), dayFormat);
    // Text that is no real day, such as 2024-02-30, parses to an invalid date and leaves the form
    // unchanged.
    if (!day.isValid())
        co_return;
    form->birthDate = day;
    form->notify();
}

QCoro::Task<> ProfileScreenState::_showImagePickerDialog(QPointer<EditProfileForm> form)
{
    QPointer<ProfileScreenState> self(this);
    const QVariant choice = co_await core::OverlayHost::instance().showBottomSheet(photoSourceSheet());
    // Both are needed from here on: the form can be gone while the page still exists, so one test
    // doesn't cover the other. The same pair is tested after picking and after cropping.
    if (!self || !form)
        co_return;
    platform::ImageSource source;
    if (choice.toString() == QLatin1String("camera"))
        source = platform::ImageSource::Camera;
    else if (choice.toString() == QLatin1String("gallery"))
        source = platform::ImageSource::Gallery;
    else
        co_return;
    try {
        const std::optional<QString> picked = co_await platform::require<platform::ImagePicker>().pickImage(source, {});
        // An empty result means no picture was chosen; the earlier photo stays and no message
        // appears.
        if (!picked || !self || !form)
            co_return;
        platform::ImageCropSettings settings;
        // A locked 1:1 ratio, with the square as the sole preset, so the cropped picture comes out
        // square.
        settings.aspectRatio = QSizeF(1, 1);
        settings.lockAspectRatio = true;
        settings.compressQuality = 90;
        settings.title = QStringLiteral("Fotoğrafı Kırp");
        settings.toolbarColor = core::Theme::instance().primary();
        settings.toolbarWidgetColor = Qt::white;
        settings.initialPreset = platform::CropAspectRatioPreset::Square;
        settings.presets = {platform::CropAspectRatioPreset::Square};
        const std::optional<QString> cropped =
            co_await platform::require<platform::ImageCropper>().cropImage(*picked, settings);
        if (!cropped || !self || !form)
            co_return;
        // Only the path is remembered here. The profile image itself is replaced when
        // _saveProfileChanges runs, so closing the dialog without saving keeps the old one.
        form->newPhoto = *cropped;
        form->notify();
    } catch (const std::exception &e) {
        // The photo stays as it was; no message.
        core::log("Error picking profile photo: " + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("the profile photo"));
    }
}

QCoro::Task<> ProfileScreenState::_showChipSelectionDialog(QPointer<EditProfileForm> form, bool languages)
{
    if (!form)
        co_return;
    const QString title = languages ? QStringLiteral("Dil ekle") : QStringLiteral("İlgi alanı ekle");
    const QStringList options = languages ? EditProfileForm::languageOptions() : EditProfileForm::interestOptions();
    const QVariant toggled = co_await core::OverlayHost::instance().showDialog(
        chipSelection(title, options, languages ? form->languages : form->interests));
    // The dialog answers with the one option that was tapped, not with the whole new selection.
    // Anything that isn't among the offered options is ignored.
    if (!form || toggled.typeId() != QMetaType::QString || !options.contains(toggled.toString()))
        co_return;
    // Read again after the wait, so the toggle applies to the form's current list. With Türkçe
    // selected, choosing English gives Türkçe, English; choosing English again gives Türkçe. A new
    // entry goes to the end.
    QStringList copy = languages ? form->languages : form->interests;
    if (copy.contains(toggled.toString()))
        copy.removeOne(toggled.toString());
    else
        copy.append(toggled.toString());
    (languages ? form->languages : form->interests) = copy;
    form->notify();
}

// ---- wallet ----

QCoro::Task<> ProfileScreenState::_showAddMoneyDialog()
{
    QPointer<AddMoneyForm> form = new AddMoneyForm(this);
    core::OverlayHost &overlays = core::OverlayHost::instance();
    QCoro::Task<QVariant> dialog = overlays.showDialog(formDialog(QStringLiteral("AddMoneyDialog"), form));
    // Recorded before the wait for the same reason as in _showEditProfileDialog: finishSubmit
    // needs the entry to close this dialog.
    form->entry = overlays.topOverlay();
    co_await dialog;
    // A request still running finds the form gone and closes nothing.
    if (form)
        form->deleteLater();
}

std::optional<double> ProfileScreenState::parseAmount(const QString &text)
{
    // The pattern decides what counts as a number, because strtod alone would accept too much: it
    // reads 12 from "12abc" and also takes hexadecimal. Accepted are "12", "12.", ".5" and "1e3";
    // refused are empty text, "." and "12,5".
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(?:(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?|Infinity|NaN)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const QString trimmed = text.trimmed();
    // The two words are handled before strtod. The sign of NaN is dropped, while "-Infinity" keeps
    // its own. Both are numbers to this parse, and it is left to isAmountOfMoney to judge them as
    // amounts.
    if (trimmed.endsWith(QLatin1String("NaN")))
        return std::nan("");
    if (trimmed.endsWith(QLatin1String("Infinity")))
        return trimmed.startsWith(u'-') ? -INFINITY : INFINITY;
    return std::strtod(trimmed.toLatin1().constData(), nullptr);
}

QCoro::Task<> ProfileScreenState::_requestApproval(QPointer<AddMoneyForm> form)
{
    // submitting plays the part that saving plays in the edit form: a second tap during a request
    // sends nothing.
    if (!form || form->submitting)
        co_return;
    if (form->amount.isEmpty() || form->description.isEmpty()) {
        _showErrorSnackbar(QStringLiteral("Lütfen tüm alanları doldurun"));
        co_return;
    }
    // A number that is no amount of money is refused here; one that is no number at all fails in
    // the request, as the parse does.
    if (const std::optional<double> amount = parseAmount(form->amount); amount && !payments::isAmountOfMoney(*amount)) {
        _showErrorSnackbar(QStringLiteral("Geçerli bir tutar girin"));
        co_return;
    }
    // Captures copies of both texts, so the request doesn't read the form again once it is
    // running.
    const auto submit = [this, amount = form->amount, description = form->description]() -> QCoro::Task<> {
        QCoro::Task<> submitting = _submitPaymentRequest(amount, description);
        co_await submitting;
    };
    const auto showSuccess = [this] {
        showSnackBar(QStringLiteral("Ödeme isteği gönderildi! Admin onayı bekleniyor."), core::Theme::green());
    };
    // The final false means no changed(): sending a request alters nothing in the record this page
    // displays.
    QCoro::Task<> ending = finishSubmit(form.data(), submit, QStringLiteral("Hata: "), showSuccess, false);
    co_await ending;
}

// work is taken by value on purpose: a lambda coroutine reads its captures from the lambda object,
// so that object has to live in this frame until the work ends. The form must exist when this is
// called, as it is used before the first wait; both callers test it beforehand.
QCoro::Task<> ProfileScreenState::finishSubmit(QPointer<ProfileDialogForm> form, std::function<QCoro::Task<>()> work,
                                               QString failurePrefix, std::function<void()> showSuccess,
                                               bool recordMayChange)
{
    QPointer<ProfileScreenState> self(this);
    form->setBusy(true);
    std::optional<QString> failure;
    try {
        // Called inside the try so that an exception thrown while the work is being started is
        // handled like one thrown later.
        QCoro::Task<> running = work();
        co_await running;
    } catch (const std::exception &e) {
        failure = failureText(e);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // With the page gone there is nobody to tell, and showSuccess holds a bare pointer to the
    // page, so nothing below may run. The work itself has finished by then.
    if (!self)
        co_return;
    if (form)
        form->setBusy(false);
    if (recordMayChange)
        emit changed();
    if (failure) {
        // The dialog stays open after a failure and is no longer busy, so the input is kept and
        // can be sent again.
        _showErrorSnackbar(failurePrefix + *failure);
        co_return;
    }
    // Only this dialog closes, whatever else is open.
    if (form && form->entry)
        core::OverlayHost::instance().finish(form->entry);
    showSuccess();
}

QCoro::Task<> ProfileScreenState::_submitPaymentRequest(QString amountText, QString descriptionText)
{
    std::optional<QString> failure;
    try {
        // Parsed and checked again although _requestApproval has looked at the amount: text that
        // is no number is let through there on purpose, and this step can also be awaited on its
        // own. "abc" fails here as "Geçersiz sayı: abc".
        const std::optional<double> amount = parseAmount(amountText);
        if (!amount)
            throw Failure(QStringLiteral("Geçersiz sayı: ") + amountText);
        if (!payments::isAmountOfMoney(*amount))
            throw Failure(QStringLiteral("Geçerli bir tutar girin"));
        // The request is identified by the phone number in the record; without a record, or with a
        // null number, empty text is passed.
        const QVariant phone = _userData().value(QStringLiteral("phoneNumber"));
        QCoro::Task<void> sending = AdminService::requestPayment(textOf(phone), *amount, descriptionText);
        co_await sending;
        co_return;
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    // Reached only after a failure, since success returns inside the try. The cause gets its
    // prefix here and finishSubmit puts "Hata: " in front of that. Something thrown that isn't a
    // std::exception skips this wrapping and is caught in finishSubmit.
    throw Failure(QStringLiteral("Ödeme isteği gönderilemedi: ") + *failure);
}
