#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The administrator's start page: counters, recent activity and alerts from AdminService, the
// sidebar's screens and the four maintenance actions. It checks the administrator status itself
// when it is made and closes when the answer is no, or when the right is withdrawn while it is open.
class AdminDashboardScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariantList statisticCards READ statisticCards NOTIFY changed)
    Q_PROPERTY(QVariantList recentActivities READ recentActivities NOTIFY changed)
    Q_PROPERTY(QVariantList systemAlerts READ systemAlerts NOTIFY changed)
    Q_PROPERTY(QStringList runningActions READ runningActions NOTIFY changed)

public:
    explicit AdminDashboardScreenState(QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    // The six cards: title, value, badge, icon, colour key, in grid order.
    QVariantList statisticCards() const;
    QVariantList recentActivities() const { return m_recentActivities; }
    QVariantList systemAlerts() const { return m_systemAlerts; }
    QStringList runningActions() const { return QStringList(m_running.begin(), m_running.end()); }

    // The page is on the stack: check the administrator status, then load (once).
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void navigateToScreen(const QString &key);
    // "backup", "cleanup", "scan", "update"
    Q_INVOKABLE void runQuickAction(const QString &key);
    Q_INVOKABLE void logout();

    QCoro::Task<void> _checkAdminAndLoad();
    QCoro::Task<void> _loadDashboardData();
    QCoro::Task<void> _runQuickAction(QString key);

signals:
    void changed();

private:
    void followAdminRight();

    bool m_started = false;
    bool m_closed = false;
    bool m_isLoading = true;
    QVariantMap m_statistics;
    QVariantList m_recentActivities;
    QVariantList m_systemAlerts;
    QSet<QString> m_running;
};
