#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

// One signed-in device: id, name, type ("mobile", "web", "desktop"), platform, lastActive (ms),
// isActive (active now), isCurrent, location, browser; and path, the document that keeps it
// signed in (empty for this device when it has none yet).
using DeviceSessionRecord = QVariantMap;

// The devices on which the account is signed in: this installation, the user's other active
// user_sessions documents and the desktops the user let in through QR login. Signing a device out
// marks its document inactive; that installation then signs itself out (it follows its document).
class ConnectedDevicesScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
    Q_PROPERTY(int deviceCount READ deviceCount NOTIFY changed)

public:
    explicit ConnectedDevicesScreenState(QObject *parent = nullptr);
    ~ConnectedDevicesScreenState() override;

    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    // The records, each with its shown status line added (statusText).
    QVariantList devices() const;
    int deviceCount() const { return int(m_connectedDevices.size()); }

    // "5 dakika önce", "2 saat önce", "1 gün önce" for a time in ms since the epoch.
    static QString _formatTimeAgo(qint64 timeMs, qint64 nowMs);
    QString _formatTimeAgo(qint64 timeMs) const;
    // This platform's name ("Linux", "macOS", "Windows").
    static QString platformName();

    // ---- the view's actions
    Q_INVOKABLE void reload() { _loadConnectedDevices(); }
    Q_INVOKABLE void handleDeviceAction(const QString &action, const QString &deviceId);
    Q_INVOKABLE void showLogoutAllDialog() { _showLogoutAllDialog(); }
    Q_INVOKABLE void showConnectNewDeviceDialog() { _showConnectNewDeviceDialog(); }
    Q_INVOKABLE void showHelpDialog() { _showHelpDialog(); }

    // ---- the steps, awaitable by tests; none throws
    QCoro::Task<> _loadConnectedDevices();
    QCoro::Task<> _showDeviceDetails(DeviceSessionRecord device);
    QCoro::Task<> _showLogoutDeviceDialog(DeviceSessionRecord device);
    QCoro::Task<> _logoutDevice(DeviceSessionRecord device);
    QCoro::Task<> _showLogoutAllDialog();
    QCoro::Task<> _logoutAllDevices();
    QCoro::Task<> _showConnectNewDeviceDialog();
    void _openQRScanner();
    QCoro::Task<> _showQRCode();
    QCoro::Task<> _showHelpDialog();

signals:
    void changed();

private:
    std::optional<DeviceSessionRecord> deviceById(const QString &id) const;
    void showSnackBar(const QString &text, bool success);

    QList<DeviceSessionRecord> m_connectedDevices;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    // A newer load makes an older one's answer stale.
    quint64 m_loadAttempt = 0;
};
