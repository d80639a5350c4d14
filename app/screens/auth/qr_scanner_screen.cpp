/*
 * Carries a scan from camera permission to a decided login request. Once permission is granted a
 * new controller is opened, and its detected signal feeds _onQRCodeDetected, which has
 * QRAuthService validate the text and then asks the user to approve or reject. Progress lives in a
 * few flags and an optional error message; body derives the shown view from them, and changed
 * tells the view to read them again. The steps are coroutines, so the screen can be destroyed
 * while one waits, and a QPointer taken before the wait tells whether members may still be
 * touched.
 */
#include "qr_scanner_screen.h"

#include <QPointer>
#include <QRegularExpression>
#include <QQuickItem>

#include "scanner/camera_permission.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "services/qr_auth_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "foundation/unexpected_failure.h"

namespace {
const QString exceptionPrefix = QStringLiteral("Exception: ");
} // namespace

// Starts nothing by itself: m_isInitializing begins as true, so body answers "checking" until
// start() has settled the permission.
QRScannerScreenState::QRScannerScreenState(QObject *parent) : QObject(parent) {}

// Releasing the controller stops its camera.
QRScannerScreenState::~QRScannerScreenState() = default;

QRAuthService &QRScannerScreenState::_qrAuthService()
{
    return QRAuthService::instance();
}

// The order of the tests is the priority of the views: a running check hides everything else, and
// a missing permission comes before an error message. The scanner is what remains when none of the
// three applies.
QString QRScannerScreenState::body() const
{
    if (m_isInitializing)
        return QStringLiteral("checking");
    if (!m_hasPermission)
        return QStringLiteral("permission");
    if (m_errorMessage)
        return QStringLiteral("error");
    return QStringLiteral("scanner");
}

bool QRScannerScreenState::isOnTopPage() const
{
    QQuickItem *top = core::Navigator::instance().topItem();
    if (!top)
        return false;
    // Two chains are searched because an object's QObject parent and an item's visual parent can
    // differ. From each QObject ancestor that is an item, the visual parents are followed upwards
    // until the top page's item turns up.
    for (QObject *node = parent(); node; node = node->parent()) {
        auto *item = qobject_cast<QQuickItem *>(node);
        for (; item; item = item->parentItem())
            if (item == top)
                return true;
    }
    return false;
}

void QRScannerScreenState::close()
{
    // Only this screen's own page is closed, never another one that happens to be on top.
    if (isOnTopPage())
        core::Navigator::instance().pop();
}

// ---- permission and start ---------------------------------------------------------------------

QCoro::Task<> QRScannerScreenState::_checkPermissionAndInitialize()
{
    // Turns null when the screen is destroyed during a wait. It sits in the coroutine frame, so it
    // can still be read when this cannot.
    QPointer<QRScannerScreenState> self(this);
    try {
        auto &permission = platform::require<platform::CameraPermission>();
        const platform::PermissionStatus status = co_await permission.status();
        if (!self)
            co_return;
        bool granted = status == platform::PermissionStatus::granted;
        // Only a plain "denied" is asked again; a permanent refusal or a restriction is final.
        if (status == platform::PermissionStatus::denied) {
            const platform::PermissionStatus answer = co_await permission.request();
            if (!self)
                co_return;
            granted = answer == platform::PermissionStatus::granted;
        }
        // The answer is published before the camera is opened, so the view leaves "checking" at
        // once and shows either the scanner or the permission prompt while the start is still
        // running.
        m_hasPermission = granted;
        m_isInitializing = false;
        emit changed();
        if (granted)
            co_await _initializeScanner();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_isInitializing = false;
        showErrorView(QStringLiteral("Kamera başlatılırken hata: ") + failureText(e));
    } catch (...) {
        // Touches no member, so it needs no check that the screen still exists.
        core::logUnexpected(QStringLiteral("the camera start"));
    }
}

QCoro::Task<> QRScannerScreenState::_requestPermission()
{
    QPointer<QRScannerScreenState> self(this);
    try {
        const platform::PermissionStatus answer = co_await platform::require<platform::CameraPermission>().request();
        // A refusal leaves the flags as they are, and the prompt stays for another try.
        if (!self || answer != platform::PermissionStatus::granted)
            co_return;
        m_hasPermission = true;
        m_errorMessage.reset();
        emit changed();
        co_await _initializeScanner();
    } catch (...) {
        // A failed request changes nothing on screen (the prompt stays), but it is said.
        core::log(QStringLiteral("❌ Camera permission request failed: ") + failureText(std::current_exception()));
    }
}

// Replaces the controller and starts the new one. It is reached once permission is granted, both
// from the first check and from the prompt's button, and reports a failed start through the error
// view instead of passing the exception on.
QCoro::Task<> QRScannerScreenState::_initializeScanner()
{
    QPointer<QRScannerScreenState> self(this);
    try {
        // The old camera is let go before a new one is opened.
        releaseController();
        m_controller = platform::require<platform::BarcodeScanner>().createController(
            platform::ScannerOptions{platform::CameraFacing::back, /*suppressDuplicates=*/true});
        // The signals are connected before start(), so that a capture or failure reported during
        // the start is not missed.
        connect(m_controller.get(), &platform::ScannerController::detected, this,
                [this](const platform::BarcodeCapture &report) { _onQRCodeDetected(report); });
        // A camera that stops on its own later shows the error view too, so "Tekrar Dene" is there.
        connect(m_controller.get(), &platform::ScannerController::failed, this, [this](const QString &message) {
            showErrorView(QStringLiteral("Kamera görüntüsü kesildi: ") + message);
            core::log(QStringLiteral("❌ QR Scanner error: ") + message);
        });
        // Lets the view pick up the new controller before the wait for the start, so the preview
        // and the torch button are already bound to it.
        emit changed();
        co_await m_controller->start();
        if (!self)
            co_return;
        core::log(QStringLiteral("✅ QR Scanner başarıyla başlatıldı"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString text = failureText(e);
        // The failed controller stays: the torch button remains over the error view.
        showErrorView(QStringLiteral("Kamera başlatma hatası: ") + text);
        core::log(QStringLiteral("❌ QR Scanner start error: ") + text);
    }
}

QCoro::Task<> QRScannerScreenState::_retryInitialization()
{
    // With the error cleared and the check marked as running, body goes back to "checking". The
    // permission status is read anew, so a grant given in the meantime counts.
    m_errorMessage.reset();
    m_isInitializing = true;
    emit changed();
    co_await _checkPermissionAndInitialize();
}

QCoro::Task<> QRScannerScreenState::_toggleFlash()
{
    QPointer<QRScannerScreenState> self(this);
    try {
        if (m_controller)
            co_await m_controller->toggleTorch();
        if (!self)
            co_return;
        m_isFlashOn = !m_isFlashOn;
        emit changed();
    } catch (const std::exception &e) {
        if (self)
            _showErrorSnackBar(QStringLiteral("Flash açılamadı: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("the torch"));
    }
}

// ---- detection and approval --------------------------------------------------------------------

QString QRScannerScreenState::scannedTextPreview(const QString &text)
{
    // A whole session id in the log would let its reader follow the login: like every other log
    // line, this one keeps only its first 8 characters.
    static const QRegularExpression sessionId(QStringLiteral("(?<![0-9a-f])([0-9a-f]{8})[0-9a-f]{24}(?![0-9a-f])"));
    // Masking comes before cutting. An id that starts at character 30 would be cut to 20 digits at
    // the limit of 50, and the pattern, which needs all 32, would no longer find it. The 24 stars
    // keep the length of the text unchanged.
    QString masked = text;
    masked.replace(sessionId, QStringLiteral("\\1") + QString(24, QLatin1Char('*')));
    constexpr int shownCharacters = 50;
    int end = 0;
    // Counts a surrogate pair as one character but steps over both of its units, so the cut cannot
    // split one. Fifty such pairs give an end of 100. A lone high surrogate at the very end counts
    // as one unit, which keeps end within the text.
    for (int counted = 0; counted < shownCharacters && end < masked.size(); ++counted)
        end += masked.at(end).isHighSurrogate() && end + 1 < masked.size() ? 2 : 1;
    return masked.left(end);
}

// The report is taken by value: the signal's reference may be gone after the first wait, while the
// coroutine keeps its own copy.
QCoro::Task<> QRScannerScreenState::_onQRCodeDetected(platform::BarcodeCapture report)
{
    // Everything up to the first wait runs at once, so reports that come while a code is being
    // handled find m_isProcessing set and are dropped.
    if (m_isProcessing || report.barcodes.isEmpty())
        co_return;
    // Only the first barcode of a capture is used; others in the same picture are ignored.
    const std::optional<QString> &rawValue = report.barcodes.first().rawValue;
    if (!rawValue || rawValue->isEmpty())
        co_return;
    const QString text = *rawValue;
    // Must be set before the first co_await, since the next capture can arrive as soon as this
    // coroutine is suspended.
    m_isProcessing = true;
    m_errorMessage.reset();
    emit changed();

    QPointer<QRScannerScreenState> self(this);
    try {
        core::log(QStringLiteral("📱 QR Code scanned: ") + scannedTextPreview(text) + QStringLiteral("..."));
        const QVariantMap result = co_await _qrAuthService().validateQRCode(text);
        if (!self)
            co_return;
        if (result.value(QStringLiteral("isValid")).toBool()) {
            co_await _handleValidQRCode(result);
            if (!self)
                co_return;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The text is shown to the user, so the technical prefix is dropped: "Exception: Kod
        // geçersiz" becomes "Kod geçersiz".
        const QString message = failureText(e).remove(exceptionPrefix);
        showErrorView(message);
        _showErrorSnackBar(message);
    } catch (...) {
        core::logUnexpected(QStringLiteral("the scanned code"));
    }
    // The flag stays set for another 3000 ms after the handling, so a camera still pointing at the
    // same code does not open the dialog again straight away.
    clearProcessingLater();
}

QCoro::Task<> QRScannerScreenState::_handleValidQRCode(QVariantMap result)
{
    QPointer<QRScannerScreenState> self(this);
    const QString sessionId = result.value(QStringLiteral("sessionId")).toString();
    try {
        // Fetched before the question is asked: if this throws, the user gets the failure message
        // and no dialog.
        const QVariantMap userData = QRAuthService::signedInApproverData();
        const bool approved = co_await _showApprovalDialog(sessionId);
        if (!self)
            co_return;
        if (approved) {
            co_await _qrAuthService().approveQRAuth(sessionId, userData);
            if (!self)
                co_return;
            _showSuccessSnackBar();
            close();
        } else {
            // A rejection is sent to the service too, not just dropped here. The scanner page
            // stays open afterwards, whereas an approval closes it.
            co_await _qrAuthService().rejectQRAuth(sessionId);
            if (!self)
                co_return;
            _showErrorSnackBar(QStringLiteral("QR giriş reddedildi"));
        }
    } catch (const std::exception &e) {
        if (self)
            _showErrorSnackBar(QStringLiteral("QR işlemi başarısız: ") + failureText(e));
    }
}

QCoro::Task<bool> QRScannerScreenState::_showApprovalDialog(QString sessionId)
{
    const QVariantMap properties{
        {QStringLiteral("sessionIdPreview"), sessionId.left(16) + QStringLiteral("...")},
        {QStringLiteral("timeText"), core::scheduler().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
    };
    core::DialogOptions options;
    // A tap beside the dialog must not decide the request.
    options.barrierDismissible = false;
    const QVariant answer = co_await core::OverlayHost::instance().showDialog(
        core::Screen::type(QStringLiteral("QRApprovalDialog"), properties), options);
    // Closed any other way than "Onayla": a rejection.
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}

// Nothing is done after the dialog closes and no member is touched, so no guard is needed.
QCoro::Task<> QRScannerScreenState::_showHelpDialog()
{
    co_await core::OverlayHost::instance().showDialog(core::Screen::type(QStringLiteral("QRScannerHelpDialog")));
}

// ---- view helpers ------------------------------------------------------------------------------

void QRScannerScreenState::showErrorView(const QString &message)
{
    m_errorMessage = message;
    // The error view hides the camera picture, so the camera stops too ("Tekrar Dene" opens a new one).
    if (m_controller)
        m_controller->stop();
    emit changed();
}

void QRScannerScreenState::releaseController()
{
    if (!m_controller)
        return;
    // Disconnected first, so nothing the controller emits while it is being destroyed reaches this
    // object. The change is announced after the reset, when controller() already returns null.
    m_controller->disconnect(this);
    m_controller.reset();
    emit changed();
}

void QRScannerScreenState::clearProcessingLater()
{
    // Never cancelled; with this object as its context it does nothing once the screen is gone.
    core::scheduler().singleShot(processingClearMs, this, [this] {
        m_isProcessing = false;
        emit changed();
    });
}

void QRScannerScreenState::_showErrorSnackBar(const QString &text)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    snackBar.background = core::Theme::instance().error();
    snackBar.floating = true;
    core::OverlayHost::instance().showSnackBar(snackBar);
}

void QRScannerScreenState::_showSuccessSnackBar()
{
    core::SnackBar snackBar;
    snackBar.text = QStringLiteral("QR giriş onaylandı");
    snackBar.background = core::Theme::green();
    snackBar.floating = true;
    core::OverlayHost::instance().showSnackBar(snackBar);
}
