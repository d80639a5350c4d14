/*
 * Collects the name, username and optional photo a person must supply before entering the app, and
 * saves them through UserService. Completing runs in a fixed order: validate the form, check that
 * the username is free, save the profile, then hand over to the shared sign-in finish. Photos come
 * from a bottom sheet, then a picker and a cropper, and only the cropped result is kept. The
 * coroutines hold a QPointer to the state, because the page can close while they wait.
 */
#include "mandatory_profile_screen.h"

#include <QPointer>
#include <QUrl>

#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "screens/auth/sign_in_finish.h"
#include "foundation/unexpected_failure.h"

namespace {

// "Kamera", "Galeri" and, with a photo, "Fotoğrafı Kaldır"; answers "camera", "gallery" or "remove".
core::Screen photoSourceSheet(bool hasPhoto)
{
    return core::Screen::file(QStringLiteral("ui/PhotoSourceSheet.qml"), {{QStringLiteral("hasPhoto"), hasPhoto}});
}

} // namespace

MandatoryProfileScreenState::MandatoryProfileScreenState(QObject *parent) : QObject(parent) {}

void MandatoryProfileScreenState::setPhoneNumber(const QString &phoneNumber)
{
    // An unchanged value sends no signal, so a two-way binding settles instead of looping; the
    // name setters do the same.
    if (phoneNumber == m_phoneNumber)
        return;
    m_phoneNumber = phoneNumber;
    emit phoneNumberChanged();
}

void MandatoryProfileScreenState::setFirstName(const QString &text)
{
    if (text == m_firstNameController)
        return;
    m_firstNameController = text;
    emit textChanged();
}

void MandatoryProfileScreenState::setLastName(const QString &text)
{
    if (text == m_lastNameController)
        return;
    m_lastNameController = text;
    emit textChanged();
}

QUrl MandatoryProfileScreenState::profileImageUrl() const
{
    // The photo is held as a local path, and no photo gives an empty URL.
    return m_profileImage ? QUrl::fromLocalFile(*m_profileImage) : QUrl();
}

QString MandatoryProfileScreenState::formatUsername(const QString &text)
{
    return UserService::formatUsername(text);
}

// Returns the formatted text even when the stored value did not change, because the caller's raw
// text may still differ from it.
QString MandatoryProfileScreenState::editUsername(const QString &text)
{
    const QString formatted = UserService::formatUsername(text);
    if (formatted != m_usernameController) {
        m_usernameController = formatted;
        emit textChanged();
    }
    return formatted;
}

// Runs all three validators without stopping at the first failure, so every field gets a fresh
// message and corrected fields lose their old one. An unset error means the field passed.
bool MandatoryProfileScreenState::validateForm()
{
    m_firstNameError = UserService::validateFirstName(m_firstNameController);
    m_lastNameError = UserService::validateLastName(m_lastNameController);
    m_usernameError = UserService::validateUsername(m_usernameController);
    emit validationChanged();
    return !m_firstNameError && !m_lastNameError && !m_usernameError;
}

void MandatoryProfileScreenState::setLoading(bool loading)
{
    m_isLoading = loading;
    emit stateChanged();
}

void MandatoryProfileScreenState::setCheckingUsername(bool checking)
{
    m_isCheckingUsername = checking;
    emit stateChanged();
}

void MandatoryProfileScreenState::showErrorSnackBar(const QString &text)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    snackBar.background = core::Theme::instance().error();
    snackBar.durationMs = snackBarMs;
    snackBar.floating = true;
    core::OverlayHost::instance().showSnackBar(snackBar);
}

QCoro::Task<bool> MandatoryProfileScreenState::_isUsernameAvailable(QString username)
{
    // Names under three characters, such as "ab", are refused without asking the service or
    // showing the checking state.
    if (username.size() < 3)
        co_return false;
    QPointer<MandatoryProfileScreenState> self(this);
    setCheckingUsername(true);
    const bool available = co_await UserService::instance().isUsernameAvailable(username);
    // Only the busy flag needs the object; the answer is a local and is returned even if the page
    // has gone.
    if (self)
        self->setCheckingUsername(false);
    co_return available;
}

MandatoryProfile MandatoryProfileScreenState::profile() const
{
    // Copies the fields in the order MandatoryProfile declares them, so reordering that struct
    // would need a change here.
    return MandatoryProfile{m_phoneNumber, m_firstNameController, m_lastNameController, m_usernameController,
                            m_profileImage};
}

// Starts the coroutine and returns at once; its progress shows through the loading state and its
// failures through snack bars.
void MandatoryProfileScreenState::completeProfile()
{
    _completeProfile();
}

QCoro::Task<> MandatoryProfileScreenState::_completeProfile()
{
    if (!validateForm())
        co_return;
    // Turned on only after validation passes, so a rejected form never shows as busy. It stays on
    // through the username check, the save and the finish.
    setLoading(true);

    QPointer<MandatoryProfileScreenState> self(this);
    try {
        const QString username = UserService::formatUsername(m_usernameController.trimmed());
        const bool available = co_await _isUsernameAvailable(username);
        if (!self)
            co_return;
        if (!available) {
            showErrorSnackBar(
                QStringLiteral("Bu kullanıcı adı kullanılamıyor. Lütfen farklı bir kullanıcı adı seçin."));
            // This early return skips the reset at the end, so loading is ended here.
            setLoading(false);
            co_return;
        }
        MandatoryProfile completed = profile();
        co_await UserService::instance().completeMandatoryProfile(std::move(completed));
        // Called only after the save succeeded, since a throw above jumps to the handlers. This
        // page may be gone when it returns, hence the guarded reset below.
        co_await sign_in::finish(this, sign_in::ShellEntry::ReplacingThisPage);
    } catch (const std::exception &e) {
        if (self)
            self->showErrorSnackBar(QStringLiteral("Profil kaydetme hatası: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("profile completion"));
    }
    // Reached after success and after either handler, so the form becomes usable again if the page
    // still exists.
    if (self)
        self->setLoading(false);
}

void MandatoryProfileScreenState::continueWithoutPhoto()
{
    _continueWithoutPhoto();
}

QCoro::Task<> MandatoryProfileScreenState::_continueWithoutPhoto()
{
    // Text of spaces alone counts as empty. This check only gives one combined message for blank
    // fields; the full validation still runs in _completeProfile().
    if (m_firstNameController.trimmed().isEmpty() || m_lastNameController.trimmed().isEmpty()
        || m_usernameController.trimmed().isEmpty()) {
        core::SnackBar snackBar;
        snackBar.text = QStringLiteral("Ad, soyad ve kullanıcı adı bilgileri zorunludur");
        snackBar.durationMs = snackBarMs;
        core::OverlayHost::instance().showSnackBar(snackBar);
        co_return;
    }
    co_await _completeProfile();
}

void MandatoryProfileScreenState::pickImage()
{
    _pickImage();
}

QCoro::Task<> MandatoryProfileScreenState::_pickImage()
{
    QPointer<MandatoryProfileScreenState> self(this);
    const QVariant choice = co_await core::OverlayHost::instance().showBottomSheet(photoSourceSheet(hasProfileImage()));
    if (!self)
        co_return;
    // An answer that matches none of the three entries, including an empty one, leaves the current
    // photo alone.
    const QString entry = choice.toString();
    if (entry == QLatin1String("camera"))
        co_await _getImage(platform::ImageSource::Camera);
    else if (entry == QLatin1String("gallery"))
        co_await _getImage(platform::ImageSource::Gallery);
    else if (entry == QLatin1String("remove"))
        removeProfileImage();
}

void MandatoryProfileScreenState::removeProfileImage()
{
    // Only forgets the path; the image file itself is not deleted.
    m_profileImage.reset();
    emit stateChanged();
}

QCoro::Task<> MandatoryProfileScreenState::_getImage(platform::ImageSource source)
{
    QPointer<MandatoryProfileScreenState> self(this);
    try {
        const std::optional<QString> picked =
            co_await platform::require<platform::ImagePicker>().pickImage(source, {1024, 1024, 80});
        // No picked image ends the step quietly, without an error message.
        if (!picked || !self)
            co_return;

        const core::Theme &theme = core::Theme::instance();
        platform::ImageCropSettings settings;
        // The square shape is both the starting preset and the locked ratio.
        settings.aspectRatio = QSizeF(1, 1);
        settings.compressQuality = 90;
        settings.title = QStringLiteral("Profil Fotoğrafını Düzenle");
        settings.toolbarColor = theme.primary();
        settings.toolbarWidgetColor = Qt::white;
        settings.lockAspectRatio = true;
        settings.initialPreset = platform::CropAspectRatioPreset::Square;
        settings.presets = {platform::CropAspectRatioPreset::Original, platform::CropAspectRatioPreset::Square,
                            platform::CropAspectRatioPreset::Ratio3x2, platform::CropAspectRatioPreset::Ratio4x3,
                            platform::CropAspectRatioPreset::Ratio16x9};
        settings.rectangleFrame = true;
        const std::optional<QString> cropped =
            co_await platform::require<platform::ImageCropper>().cropImage(*picked, settings);
        if (!cropped || !self)
            co_return;
        // Assigned only once both steps have delivered, so giving up in the picker or the cropper
        // keeps the earlier photo.
        m_profileImage = *cropped;
        emit stateChanged();
    } catch (const std::exception &e) {
        // Failures of the picker and the cropper both land here and leave the stored photo
        // unchanged.
        if (self)
            self->showErrorSnackBar(QStringLiteral("Fotoğraf seçilirken hata oluştu: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("the profile photo pick"));
    }
}
