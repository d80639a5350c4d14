/*
 * Lists the devices where the account is signed in and lets the user sign the others out. A load
 * turns the session manager's devices into string-keyed records, sorts them and stores them in
 * m_connectedDevices, from which the view, details and sign-out steps read. Device actions find a
 * record by id, and signing out asks first, then passes the record's path to the session manager.
 * The steps are coroutines, so where a wait is followed by use of the screen, they first check
 * that it still exists.
 */
#include "connected_devices_screen.h"

#include <QPointer>
#include <algorithm>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/platform_name.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "backend/backend_failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "services/session_manager.h"

namespace {

constexpr qint64 minuteMs = 60 * 1000;

// Web wins over the platform name: "Android" with isWeb true gives "web", with isWeb false
// "mobile". Case does not matter, and an unknown or empty platform falls through to "desktop".
QString typeOfPlatform(const QString &platform, bool isWeb)
{
    if (isWeb)
        return QStringLiteral("web");
    const QString lower = platform.toLower();
    if (lower == QLatin1String("android") || lower == QLatin1String("ios"))
        return QStringLiteral("mobile");
    return QStringLiteral("desktop");
}

// The companion program calls itself so in its session document.
const QString companionType = QStringLiteral("companion");

// What the list calls a device of a type, and the client program running on it.
struct DeviceTypeNames
{
    QString name;
    QString client;
};

// A type without a branch gets the desktop names, so a new type needs its own branch before the
// final return.
DeviceTypeNames namesOfType(const QString &type)
{
    if (type == companionType)
        return {QStringLiteral("Tolvix Companion"), QStringLiteral("Tolvix Companion")};
    if (type == QLatin1String("mobile"))
        return {QStringLiteral("Mobil Cihaz"), QStringLiteral("Tolvix Mobile")};
    if (type == QLatin1String("web"))
        return {QStringLiteral("Web Tarayıcısı"), QStringLiteral("Tolvix Web")};
    return {QStringLiteral("Masaüstü Uygulama"), QStringLiteral("Tolvix Desktop")};
}

// What the person reads of a failure: the backend's own texts are English and technical (their code
// goes to the log), so they are told in Turkish by kind; the app's own failures are already shown.
QString shownFailure(const std::exception &e)
{
    const auto *backendFailure = dynamic_cast<const backend::BackendFailure *>(&e);
    if (!backendFailure)
        return failureText(e);
    const QString &code = backendFailure->code();
    if (code == QLatin1String("permission-denied"))
        return QStringLiteral("Bu işlem için yetkiniz yok");
    if (code == QLatin1String("not-found"))
        return QStringLiteral("Oturum bulunamadı");
    if (code == QLatin1String("unavailable"))
        return QStringLiteral("Sunucuya şu anda ulaşılamıyor, lütfen tekrar deneyin");
    return QStringLiteral("Beklenmeyen bir hata oluştu");
}

// Sets the keys that the list, details and sign-out steps read back by string. A key renamed here
// but not in its readers gives them an invalid QVariant, which turns into an empty text, zero or
// false instead of an error.
DeviceSessionRecord deviceRecord(const QString &id, const QString &name, const QString &type, const QString &platform,
                                 qint64 lastActive, bool isCurrent, const QString &browser, const QString &path)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("platform"), platform},
            {QStringLiteral("lastActive"), lastActive},
            // Only this device is known to be in use right now; the others show when they were last.
            {QStringLiteral("isActive"), isCurrent},
            {QStringLiteral("isCurrent"), isCurrent},
            {QStringLiteral("location"), QStringLiteral("Bilinmiyor")},
            {QStringLiteral("browser"), browser},
            {QStringLiteral("path"), path}};
}

core::Screen detailsDialog(const DeviceSessionRecord &device, const QString &lastActivity)
{
    const QVariantList rows{
        QVariantList{QStringLiteral("Platform"), device.value(QStringLiteral("platform"))},
        QVariantList{QStringLiteral("Tarayıcı"), device.value(QStringLiteral("browser"))},
        QVariantList{QStringLiteral("Konum"), device.value(QStringLiteral("location"))},
        QVariantList{QStringLiteral("Durum"),
                     device.value(QStringLiteral("isActive")).toBool() ? QStringLiteral("Aktif")
                                                                       : QStringLiteral("Pasif")},
        QVariantList{QStringLiteral("Son Aktivite"), lastActivity},
        QVariantList{QStringLiteral("Cihaz ID"), device.value(QStringLiteral("id"))},
    };
    return core::Screen::type(
        QStringLiteral("DeviceDetailsDialog"),
        {{QStringLiteral("title"), device.value(QStringLiteral("name"))}, {QStringLiteral("rows"), rows}});
}

core::Confirmation logoutConfirmation(const QString &name)
{
    return {QStringLiteral("Oturumu Kapat"),
            name
                + QStringLiteral(" cihazında oturumu kapatmak istediğinizden emin misiniz?\n\n"
                                 "Bu cihazda tekrar giriş yapabilmek için kimlik doğrulama gerekecek."),
            QStringLiteral("Oturumu Kapat"), true};
}

core::Confirmation logoutAllConfirmation()
{
    return {QStringLiteral("Tüm Oturumları Kapat"),
            QStringLiteral("Bu cihaz hariç tüm cihazlarda oturumu kapatmak istediğinizden emin misiniz?\n\n"
                           "Bu işlem geri alınamaz ve diğer cihazlarda tekrar giriş yapmanız gerekecek."),
            QStringLiteral("Tümünden Çıkış"), true};
}

core::Screen qrCodeDialog()
{
    return core::Screen::type(QStringLiteral("ProfileInfoDialog"),
                              {{QStringLiteral("title"), QStringLiteral("QR Kod Özelliği")},
                               {QStringLiteral("text"),
                                QStringLiteral("QR kod oluşturma özelliği web/desktop sürümde mevcuttur.\n\n"
                                               "Web tarayıcısından Tolvix'e giriş yapıp \"QR ile Giriş\" "
                                               "özelliğini kullanabilirsiniz.")},
                               {QStringLiteral("buttons"), QStringList{QStringLiteral("Anladım")}}});
}

} // namespace

ConnectedDevicesScreenState::ConnectedDevicesScreenState(QObject *parent) : QObject(parent)
{
    // The task is not awaited: QCoro runs it at once up to its first suspension and lets it go on
    // after the constructor has returned.
    _loadConnectedDevices();
}

ConnectedDevicesScreenState::~ConnectedDevicesScreenState() = default;

QString ConnectedDevicesScreenState::platformName()
{
    return core::platformName();
}

QString ConnectedDevicesScreenState::_formatTimeAgo(qint64 timeMs, qint64 nowMs)
{
    // Integer division drops the remainder, so a unit shows only when it is full: 90 seconds give
    // 1 minute, 59 minutes stay minutes, 60 become 1 hour, 23 h 59 min is 23 hours, and both 24 h
    // and 47 h give 1 day. Less than a minute gives 0 minutes.
    const qint64 minutes = (nowMs - timeMs) / minuteMs;
    if (minutes < 60)
        return QStringLiteral("%1 dakika önce").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours > 23)
        return QStringLiteral("%1 gün önce").arg(hours / 24);
    return QStringLiteral("%1 saat önce").arg(hours);
}

QString ConnectedDevicesScreenState::_formatTimeAgo(qint64 timeMs) const
{
    return _formatTimeAgo(timeMs, core::scheduler().nowMs());
}

QVariantList ConnectedDevicesScreenState::devices() const
{
    QVariantList list;
    // Each record is copied, so statusText goes only into the returned list and the stored records
    // stay as loaded. The age is worked out anew on each call.
    for (DeviceSessionRecord device : m_connectedDevices) {
        device.insert(QStringLiteral("statusText"),
                      device.value(QStringLiteral("isActive")).toBool() ? QStringLiteral("🟢 Aktif şimdi")
                                                                        : QStringLiteral("⚪ Son: ")
                              + _formatTimeAgo(device.value(QStringLiteral("lastActive")).toLongLong()));
        list.append(device);
    }
    return list;
}

// Gives a copy, which stays valid when a reload replaces the list while a dialog is open.
std::optional<DeviceSessionRecord> ConnectedDevicesScreenState::deviceById(const QString &id) const
{
    for (const DeviceSessionRecord &device : m_connectedDevices)
        if (device.value(QStringLiteral("id")).toString() == id)
            return device;
    return std::nullopt;
}

void ConnectedDevicesScreenState::showSnackBar(const QString &text, bool success)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    snackBar.background = success ? core::Theme::green() : core::Theme::red();
    core::OverlayHost::instance().showSnackBar(snackBar);
}

// ---- loading ----

QCoro::Task<> ConnectedDevicesScreenState::_loadConnectedDevices()
{
    QPointer<ConnectedDevicesScreenState> self(this);
    // Numbers this load so that only the newest writes its result: if a reload raises
    // m_loadAttempt to 2 while load 1 waits, load 1 resumes, sees 1 != 2 and leaves, and load 2
    // clears m_isLoading.
    const quint64 attempt = ++m_loadAttempt;
    m_isLoading = true;
    // m_connectedDevices is left alone, so the old list stays during a reload and after a failed
    // one.
    m_errorMessage.reset();
    emit changed();
    std::optional<QString> failure;
    QList<DeviceSessionRecord> loaded;
    try {
        SessionManager &sessions = SessionManager::instance();
        const QList<SignedInDevice> active = co_await sessions.activeDevices();
        // self is tested first: when the screen is gone, the || stops there, before m_loadAttempt
        // would be read through a dangling this.
        if (!self || attempt != m_loadAttempt)
            co_return;
        bool currentFound = false;
        for (const SignedInDevice &device : active) {
            const bool isCurrent = device.isCurrent;
            // This device is described by its live platform name and clock, the others by what the
            // session manager returned for them.
            const QString platform = isCurrent ? platformName() : device.platform;
            // The companion is recognised by its deviceType before the platform is looked at;
            // otherwise one running on Windows would be listed as a plain desktop.
            const QString type = !isCurrent && device.deviceType == companionType
                ? companionType
                : typeOfPlatform(platform, device.isWeb);
            const DeviceTypeNames names = namesOfType(type);
            // Another device with platform "Windows" becomes "Masaüstü Uygulama (Windows)", or
            // "Web Tarayıcısı (Windows)" when isWeb is set.
            const QString name = isCurrent ? QStringLiteral("Bu Cihaz (%1)").arg(platformName())
                                           : names.name + QStringLiteral(" (") + platform + u')';
            const qint64 lastActive = isCurrent ? core::scheduler().nowMs() : device.lastActivityMs;
            loaded.append(
                deviceRecord(device.deviceId, name, type, platform, lastActive, isCurrent, names.client, device.path));
            currentFound = currentFound || isCurrent;
        }
        const QString deviceId = sessions.deviceId();
        // Guarantees that a loaded list contains this device. The record added here has an empty
        // path, which is never sent for sign-out because both sign-out steps skip the current
        // device.
        if (!currentFound) {
            // Signed in here although the document is not written yet.
            const QString type = typeOfPlatform(platformName(), false);
            loaded.append(deviceRecord(deviceId, QStringLiteral("Bu Cihaz (%1)").arg(platformName()), type,
                                       platformName(), core::scheduler().nowMs(), true, namesOfType(type).client,
                                       QString()));
        }
        // This device comes first whatever its time, then the others from newest to oldest. The
        // comparison must stay strict, false for equal records, as std::stable_sort requires;
        // equal times keep the order in which they came.
        std::stable_sort(loaded.begin(), loaded.end(), [](const DeviceSessionRecord &a, const DeviceSessionRecord &b) {
            const bool currentA = a.value(QStringLiteral("isCurrent")).toBool();
            const bool currentB = b.value(QStringLiteral("isCurrent")).toBool();
            if (currentA != currentB)
                return currentA;
            return a.value(QStringLiteral("lastActive")).toLongLong()
                > b.value(QStringLiteral("lastActive")).toLongLong();
        });
    } catch (const std::exception &e) {
        core::log("❌ Connected devices load failed: " + failureText(e));
        failure = shownFailure(e);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // Needed a second time, since a wait that ends in an exception jumps past the check inside the
    // try.
    if (!self || attempt != m_loadAttempt)
        co_return;
    m_isLoading = false;
    if (failure)
        m_errorMessage = QStringLiteral("Bağlı cihazlar yüklenirken hata: ") + *failure;
    else
        m_connectedDevices = loaded;
    emit changed();
}

// ---- device actions ----

void ConnectedDevicesScreenState::handleDeviceAction(const QString &action, const QString &deviceId)
{
    // An id that a reload has dropped from the list is ignored, as is this device's own id and an
    // unknown action.
    const std::optional<DeviceSessionRecord> device = deviceById(deviceId);
    if (!device || device->value(QStringLiteral("isCurrent")).toBool())
        return;
    if (action == QLatin1String("details"))
        _showDeviceDetails(*device);
    else if (action == QLatin1String("logout"))
        _showLogoutDeviceDialog(*device);
}

// The record is taken by value so that the coroutine frame owns it; a reference to
// handleDeviceAction's local would dangle once that method returns at the first suspension.
QCoro::Task<> ConnectedDevicesScreenState::_showDeviceDetails(DeviceSessionRecord device)
{
    const QString lastActivity = _formatTimeAgo(device.value(QStringLiteral("lastActive")).toLongLong());
    co_await core::OverlayHost::instance().showDialog(detailsDialog(device, lastActivity));
}

QCoro::Task<> ConnectedDevicesScreenState::_showLogoutDeviceDialog(DeviceSessionRecord device)
{
    QPointer<ConnectedDevicesScreenState> self(this);
    const bool confirmed = co_await core::OverlayHost::instance().confirm(
        logoutConfirmation(device.value(QStringLiteral("name")).toString()));
    if (!self || !confirmed)
        co_return;
    co_await _logoutDevice(device);
}

QCoro::Task<> ConnectedDevicesScreenState::_logoutDevice(DeviceSessionRecord device)
{
    // Checked here too, because this step can be called without going through handleDeviceAction.
    if (device.value(QStringLiteral("isCurrent")).toBool())
        co_return;
    QPointer<ConnectedDevicesScreenState> self(this);
    const QString id = device.value(QStringLiteral("id")).toString();
    const QString name = device.value(QStringLiteral("name")).toString();
    std::optional<QString> failure;
    try {
        co_await SessionManager::instance().signOutDevice(device.value(QStringLiteral("path")).toString());
    } catch (const std::exception &e) {
        core::log("❌ Device sign-out failed: " + failureText(e));
        failure = shownFailure(e);
    } catch (...) {
        failure = failureText(std::current_exception());
        core::log("❌ Device sign-out failed: " + *failure);
    }
    // Both outcomes reach this point, as the catch blocks only note the failure. The sign-out may
    // well have succeeded with no screen left to show it.
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(QStringLiteral("Oturum kapatılamadı: ") + *failure, false);
        co_return;
    }
    // Removes by id, not by position, because a reload may have replaced the list during the wait.
    m_connectedDevices.removeIf(
        [&id](const DeviceSessionRecord &d) { return d.value(QStringLiteral("id")).toString() == id; });
    emit changed();
    showSnackBar(name + QStringLiteral(" oturumu kapatıldı"), true);
}

QCoro::Task<> ConnectedDevicesScreenState::_showLogoutAllDialog()
{
    QPointer<ConnectedDevicesScreenState> self(this);
    const bool confirmed = co_await core::OverlayHost::instance().confirm(logoutAllConfirmation());
    if (!self || !confirmed)
        co_return;
    co_await _logoutAllDevices();
}

QCoro::Task<> ConnectedDevicesScreenState::_logoutAllDevices()
{
    QPointer<ConnectedDevicesScreenState> self(this);
    // The loop runs over a copy: a reload or a single sign-out can change m_connectedDevices
    // during a wait, which would invalidate the iterators.
    const QList<DeviceSessionRecord> devices = m_connectedDevices;
    QStringList signedOut;
    std::optional<QString> failure;
    for (const DeviceSessionRecord &device : devices) {
        if (device.value(QStringLiteral("isCurrent")).toBool())
            continue;
        // The try sits inside the loop so that one failure does not stop the rest. If the second
        // of three devices fails, the first and third leave the list, the second stays and its
        // failure is shown. Of several failures the last one is shown.
        try {
            co_await SessionManager::instance().signOutDevice(device.value(QStringLiteral("path")).toString());
            signedOut.append(device.value(QStringLiteral("id")).toString());
        } catch (const std::exception &e) {
            core::log("❌ Device sign-out failed: " + failureText(e));
            failure = shownFailure(e);
        } catch (...) {
            failure = failureText(std::current_exception());
            core::log("❌ Device sign-out failed: " + *failure);
        }
        // Without the screen the loop ends here, and the devices not yet reached stay signed in.
        if (!self)
            co_return;
    }
    m_connectedDevices.removeIf([&signedOut](const DeviceSessionRecord &d) {
        return signedOut.contains(d.value(QStringLiteral("id")).toString());
    });
    emit changed();
    if (failure) {
        showSnackBar(QStringLiteral("Oturum kapatılamadı: ") + *failure, false);
        co_return;
    }
    showSnackBar(QStringLiteral("Diğer tüm cihazlarda oturum kapatıldı"), true);
}

// ---- new devices and help ----

QCoro::Task<> ConnectedDevicesScreenState::_showConnectNewDeviceDialog()
{
    QPointer<ConnectedDevicesScreenState> self(this);
    const QVariant choice =
        co_await core::OverlayHost::instance().showDialog(core::Screen::type(QStringLiteral("ConnectNewDeviceDialog")));
    if (!self)
        co_return;
    // Any other answer, an invalid QVariant included, matches neither text and opens nothing.
    if (choice.toString() == QLatin1String("scanner"))
        _openQRScanner();
    else if (choice.toString() == QLatin1String("show"))
        co_await _showQRCode();
}

void ConnectedDevicesScreenState::_openQRScanner()
{
    // Its result is not used and the list is not reloaded when it closes.
    core::Navigator::instance().push(core::Screen::type(QStringLiteral("QRScannerScreen")));
}

QCoro::Task<> ConnectedDevicesScreenState::_showQRCode()
{
    co_await core::OverlayHost::instance().showDialog(qrCodeDialog());
}

QCoro::Task<> ConnectedDevicesScreenState::_showHelpDialog()
{
    co_await core::OverlayHost::instance().showDialog(core::Screen::type(QStringLiteral("ConnectedDevicesHelpDialog")));
}
