#include "mandatory_profile_screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "backend/backend_app.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "desktop/folders.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "services/session_manager.h"
#include "foundation/unexpected_failure.h"

const QStringList MandatoryProfileScreenState::reservedUsernames = {
    QStringLiteral("admin"), QStringLiteral("root"),    QStringLiteral("system"), QStringLiteral("tolvix"),
    QStringLiteral("support"), QStringLiteral("help"),  QStringLiteral("null"),   QStringLiteral("undefined"),
    QStringLiteral("test"),  QStringLiteral("demo"),    QStringLiteral("user"),   QStringLiteral("guest"),
};

namespace {

bool isUsernameCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('_');
}

std::optional<QString> validateName(const QString &text, const QString &missing, const QString &tooShort)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return missing;
    if (trimmed.size() < 2)
        return tooShort;
    return std::nullopt;
}

// The uid of the signed-in person, when the backend has one.
std::optional<QString> signedInUid()
{
    if (!backend::BackendApp::isInitialized())
        return std::nullopt;
    const std::optional<backend::User> user = backend::Auth::instance().currentUser();
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

// "Kamera", "Galeri" and, with a photo, "Fotoğrafı Kaldır"; answers "camera", "gallery" or "remove".
core::Screen photoSourceSheet(bool hasPhoto)
{
    return core::Screen::file(QStringLiteral("ui/PhotoSourceSheet.qml"),
                              {{QStringLiteral("hasPhoto"), hasPhoto}});
}

} // namespace

MandatoryProfileScreenState::MandatoryProfileScreenState(QObject *parent) : QObject(parent) {}

void MandatoryProfileScreenState::setPhoneNumber(const QString &phoneNumber)
{
    if (phoneNumber == m_phoneNumber)
        return;
    m_phoneNumber = phoneNumber;
    emit phoneNumberChanged();
}

void MandatoryProfileScreenState::setFirstName(const QString &text)
{
    if (text == _firstNameController)
        return;
    _firstNameController = text;
    emit textChanged();
}

void MandatoryProfileScreenState::setLastName(const QString &text)
{
    if (text == _lastNameController)
        return;
    _lastNameController = text;
    emit textChanged();
}

QUrl MandatoryProfileScreenState::profileImageUrl() const
{
    return _profileImage ? QUrl::fromLocalFile(*_profileImage) : QUrl();
}

QString MandatoryProfileScreenState::editUsername(const QString &text)
{
    const QString formatted = _formatUsername(text);
    if (formatted != _usernameController) {
        _usernameController = formatted;
        emit textChanged();
    }
    return formatted;
}

QString MandatoryProfileScreenState::_formatUsername(const QString &text)
{
    const QString withoutAt = text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
    QString kept;
    for (QChar c : withoutAt)
        if (isUsernameCharacter(c))
            kept += c;
    return kept.toLower();
}

std::optional<QString> MandatoryProfileScreenState::validateFirstName(const QString &text)
{
    return validateName(text, QStringLiteral("Ad gerekli"), QStringLiteral("Ad en az 2 karakter olmalı"));
}

std::optional<QString> MandatoryProfileScreenState::validateLastName(const QString &text)
{
    return validateName(text, QStringLiteral("Soyad gerekli"), QStringLiteral("Soyad en az 2 karakter olmalı"));
}

std::optional<QString> MandatoryProfileScreenState::validateUsername(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Kullanıcı adı gerekli");
    const QString formatted = _formatUsername(text);
    if (formatted.size() < 3)
        return QStringLiteral("Kullanıcı adı en az 3 karakter olmalı");
    if (formatted.size() > 20)
        return QStringLiteral("Kullanıcı adı en fazla 20 karakter olabilir");
    if (formatted.startsWith(QLatin1Char('.')) || formatted.endsWith(QLatin1Char('.')))
        return QStringLiteral("Kullanıcı adı nokta ile başlayamaz veya bitemez");
    return std::nullopt;
}

bool MandatoryProfileScreenState::validateForm()
{
    m_firstNameError = validateFirstName(_firstNameController);
    m_lastNameError = validateLastName(_lastNameController);
    m_usernameError = validateUsername(_usernameController);
    emit validationChanged();
    return !m_firstNameError && !m_lastNameError && !m_usernameError;
}

void MandatoryProfileScreenState::setLoading(bool loading)
{
    _isLoading = loading;
    emit stateChanged();
}

void MandatoryProfileScreenState::setCheckingUsername(bool checking)
{
    _isCheckingUsername = checking;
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
    if (username.size() < 3)
        co_return false;
    QPointer<MandatoryProfileScreenState> self(this);
    setCheckingUsername(true);
    co_await core::sleep(usernameCheckMs);
    const bool available = !reservedUsernames.contains(username.toLower());
    if (self)
        self->setCheckingUsername(false);
    co_return available;
}

UserProfileRecord MandatoryProfileScreenState::buildRecord(const std::optional<QString> &storedImagePath) const
{
    UserProfileRecord record;
    // The chat stores and finds messages under this uid: a record without it would start a new
    // sender at every message.
    if (const std::optional<QString> uid = signedInUid())
        record.insert(QStringLiteral("uid"), *uid);
    record.insert(QStringLiteral("firstName"), _firstNameController.trimmed());
    record.insert(QStringLiteral("lastName"), _lastNameController.trimmed());
    record.insert(QStringLiteral("username"), _formatUsername(_usernameController.trimmed()));
    record.insert(QStringLiteral("phoneNumber"), m_phoneNumber);
    record.insert(QStringLiteral("profileImage"),
                  storedImagePath ? QVariant(*storedImagePath) : QVariant::fromValue(nullptr));
    record.insert(QStringLiteral("joinDate"), isoLocalText(core::scheduler().now()));
    record.insert(QStringLiteral("isProfileComplete"), true);
    record.insert(QStringLiteral("bio"), QString());
    record.insert(QStringLiteral("isPublicProfile"), true);
    record.insert(QStringLiteral("allowFriendRequests"), true);
    record.insert(QStringLiteral("showOnlineStatus"), true);
    return record;
}

QString MandatoryProfileScreenState::storeProfileImageCopy(const QString &path)
{
    const QDir folder(platform::folders::documentsFolder());
    qint64 stamp = core::scheduler().nowMs();
    QString target = folder.filePath(QStringLiteral("profile_%1.jpg").arg(stamp));
    while (QFileInfo::exists(target))
        target = folder.filePath(QStringLiteral("profile_%1.jpg").arg(++stamp));
    if (!QFile::copy(path, target))
        throw Failure(QStringLiteral("Profil fotoğrafı kopyalanamadı"));
    return target;
}

void MandatoryProfileScreenState::completeProfile()
{
    _completeProfile();
}

QCoro::Task<> MandatoryProfileScreenState::_completeProfile()
{
    if (!validateForm())
        co_return;
    setLoading(true);

    QPointer<MandatoryProfileScreenState> self(this);
    try {
        const QString username = _formatUsername(_usernameController.trimmed());
        const bool available = co_await _isUsernameAvailable(username);
        if (!self)
            co_return;
        if (!available) {
            showErrorSnackBar(QStringLiteral("Bu kullanıcı adı kullanılamıyor. Lütfen farklı bir kullanıcı adı seçin."));
            setLoading(false);
            co_return;
        }
        const std::optional<QString> storedImage =
            _profileImage ? std::optional<QString>(storeProfileImageCopy(*_profileImage)) : std::nullopt;
        co_await UserService::instance().saveUserData(buildRecord(storedImage));
        co_await SessionManager::instance().initialize();
        if (self)
            core::Navigator::instance().pushReplacement(core::Screen::type(QStringLiteral("MainScreen")));
    } catch (const std::exception &e) {
        if (self)
            self->showErrorSnackBar(QStringLiteral("Profil kaydetme hatası: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("profile completion"));
    }
    if (self)
        self->setLoading(false);
}

void MandatoryProfileScreenState::continueWithoutPhoto()
{
    _continueWithoutPhoto();
}

QCoro::Task<> MandatoryProfileScreenState::_continueWithoutPhoto()
{
    if (_firstNameController.trimmed().isEmpty() || _lastNameController.trimmed().isEmpty() ||
        _usernameController.trimmed().isEmpty()) {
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
    _profileImage.reset();
    emit stateChanged();
}

QCoro::Task<> MandatoryProfileScreenState::_getImage(platform::ImageSource source)
{
    QPointer<MandatoryProfileScreenState> self(this);
    try {
        const std::optional<QString> picked =
            co_await platform::require<platform::ImagePicker>().pickImage(source, {1024, 1024, 80});
        if (!picked || !self)
            co_return;

        const core::Theme &theme = core::Theme::instance();
        platform::ImageCropSettings settings;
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
        _profileImage = *cropped;
        emit stateChanged();
    } catch (const std::exception &e) {
        if (self)
            self->showErrorSnackBar(QStringLiteral("Fotoğraf seçilirken hata oluştu: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("the profile photo pick"));
    }
}
