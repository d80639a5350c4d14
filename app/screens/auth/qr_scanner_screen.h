#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "scanner/barcode_scanner.h"

class QRAuthService;

// The approving side of the QR login: on a signed-in device it runs the camera scanner, reads a
// desktop's login code, has QRAuthService check it, asks the user and approves or rejects the
// request. QRScannerScreen.qml creates it and only lays out what it holds.
class QRScannerScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool isFlashOn READ isFlashOn NOTIFY changed)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY changed)
    Q_PROPERTY(bool isInitializing READ isInitializing NOTIFY changed)
    Q_PROPERTY(bool showsTorchButton READ showsTorchButton NOTIFY changed)
    Q_PROPERTY(QObject *controller READ controller NOTIFY changed)

public:
    static constexpr qint64 processingClearMs = 3000;

    explicit QRScannerScreenState(QObject *parent = nullptr);
    ~QRScannerScreenState() override;

    // Which body the view shows: "checking", "permission", "error" or "scanner".
    QString body() const;
    bool isProcessing() const { return m_isProcessing; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    bool isFlashOn() const { return m_isFlashOn; }
    bool hasPermission() const { return m_hasPermission; }
    bool isInitializing() const { return m_isInitializing; }
    bool showsTorchButton() const { return m_hasPermission && m_controller; }
    QObject *controller() const { return m_controller.get(); }
    platform::ScannerController *scannerController() const { return m_controller.get(); }

    // The view's actions.
    Q_INVOKABLE void start() { _checkPermissionAndInitialize(); }
    Q_INVOKABLE void requestPermission() { _requestPermission(); }
    Q_INVOKABLE void retryInitialization() { _retryInitialization(); }
    Q_INVOKABLE void toggleFlash() { _toggleFlash(); }
    Q_INVOKABLE void showHelpDialog() { _showHelpDialog(); }
    // "İptal", and the end of an approval: closes this screen's page.
    Q_INVOKABLE void close();

    // The steps, awaitable by tests. None of them throws.
    QCoro::Task<> _checkPermissionAndInitialize();
    QCoro::Task<> _requestPermission();
    QCoro::Task<> _initializeScanner();
    QCoro::Task<> _retryInitialization();
    QCoro::Task<> _toggleFlash();
    QCoro::Task<> _onQRCodeDetected(platform::BarcodeCapture report);
    QCoro::Task<> _handleValidQRCode(QVariantMap result);
    QCoro::Task<bool> _showApprovalDialog(QString sessionId);
    QCoro::Task<> _showHelpDialog();

    // The first 50 characters of a scanned text, whole characters only, session ids masked after
    // their first 8.
    static QString scannedTextPreview(const QString &text);

signals:
    void changed();

private:
    // Whether the navigator's top page is the one showing this state.
    bool isOnTopPage() const;
    void showErrorView(const QString &message);
    void releaseController();
    void clearProcessingLater();
    void _showErrorSnackBar(const QString &text);
    void _showSuccessSnackBar();

    std::unique_ptr<platform::ScannerController> m_controller;
    bool m_isProcessing = false;
    std::optional<QString> m_errorMessage;
    bool m_isFlashOn = false;
    bool m_hasPermission = false;
    bool m_isInitializing = true;
    // The service is taken when first needed: it cannot be made before the backend is.
    static QRAuthService &_qrAuthService();
};
