/*
 * Drives the administrator's dashboard: it confirms the administrator right, loads the figures and
 * lists, opens the management screens and runs the maintenance actions. The methods QML calls
 * start coroutines and drop the returned task, which does not cancel the work. The page can
 * therefore be destroyed while a request is pending, so the coroutines that use it watch it
 * through a QPointer and test that after a wait before they touch a member. State reaches QML
 * through the single changed() signal, while the actions report their outcome in a snack bar.
 */
#include "admin_dashboard_screen.h"

#include "screens/admin/admin_gate.h"

#include <QPointer>
#include <utility>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/screen.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "services/admin_service.h"

namespace {

// The literals hold Turkish letters, so they are decoded as UTF-8; Latin-1 would garble them.
QString txt(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Turns records into variant maps that QML can read, in the same order.
QVariantList toList(const QList<OrderedRecord> &records)
{
    QVariantList list;
    for (const OrderedRecord &record : records)
        list << record.toVariantMap();
    return list;
}

// One maintenance action: key is what QML passes in and what m_running holds, label begins the
// snack bar's text, as in "Sistem yedeği tamamlandı".
struct QuickAction
{
    const char *key;
    const char *label;
};
constexpr QuickAction quickActions[] = {{"backup", "Sistem yedeği"},
                                        {"cleanup", "Sistem temizliği"},
                                        {"scan", "Güvenlik taraması"},
                                        {"update", "Güncelleme kontrolü"}};

} // namespace

namespace {

// The result of a pushed screen is not used; a screen that cannot be built is only logged.
QCoro::Task<void> openPage(QString typeName)
{
    // The callers drop the task, so an exception leaving it would reach nobody: it has to end
    // here.
    try {
        co_await core::Navigator::instance().push(core::Screen::type(typeName));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Failed to open ") + typeName + QStringLiteral(": ") + failureText(e));
    } catch (...) {
    }
}

} // namespace

AdminDashboardScreenState::AdminDashboardScreenState(QObject *parent) : QObject(parent) {}

QVariantList AdminDashboardScreenState::statisticCards() const
{
    // A missing key reads as an invalid variant and becomes "0", so before the first load the
    // cards show zeros.
    const auto count = [this](const char *key) {
        return QString::number(m_statistics.value(QString::fromLatin1(key)).toLongLong());
    };
    const auto card = [](const QString &title, const QString &value, const QString &badge, const char *icon,
                         const char *colour) {
        return QVariantMap{{txt("title"), title},
                           {txt("value"), value},
                           {txt("badge"), badge},
                           {txt("icon"), txt(icon)},
                           {txt("colour"), txt(colour)}};
    };
    // Each badge joins a second figure to its unit: a joinsToday of 5 gives "5 bugün".
    return {
        card(txt("Toplam Kullanıcı"), count("totalUsers"), count("joinsToday") + txt(" bugün"), "people", "blue"),
        card(txt("Toplam Topluluk"), count("totalCommunities"), count("totalChannels") + txt(" kanal"), "groups",
             "green"),
        card(txt("Günlük Mesaj"), count("dailyMessages"), count("weeklyMessages") + txt(" haftalık"), "message",
             "orange"),
        card(txt("Toplam Mesaj"), count("totalMessages"), count("totalEdits") + txt(" düzenleme"), "chat", "purple"),
        card(txt("Toplam Üye"), count("totalMembers"), count("totalJoins") + txt(" katılım"), "person_add", "teal"),
        card(txt("Ayrılanlar"), count("totalLeaves"), count("leavesToday") + txt(" bugün"), "person_remove", "red"),
    };
}

void AdminDashboardScreenState::start()
{
    // The exchange sets the flag and returns its old value, so only the first call goes on to the
    // check and the watch.
    if (std::exchange(m_started, true))
        return; // coming back from a screen pushed above it

    QCoro::Task<void> task = _checkAdminAndLoad();
    Q_UNUSED(task);
}

void AdminDashboardScreenState::reload()
{
    // m_isLoading starts out true and falls only when a load ends. A reload asked for before the
    // administrator check has passed, or during a load, is therefore dropped.
    if (m_isLoading)
        return;
    QCoro::Task<void> task = _loadDashboardData();
    Q_UNUSED(task);
}

QCoro::Task<void> AdminDashboardScreenState::_checkAdminAndLoad()
{
    QPointer<AdminDashboardScreenState> self(this);
    try {
        // The profile's row is no proof: the status is asked again whenever the page opens.
        const bool admin = co_await AdminService::instance().isAdmin();
        if (!self)
            co_return;
        if (!admin) {
            core::log(txt("❌ Admin dashboard closed: the signed-in user is not an administrator"));
            m_closed = true;
            closeWithoutAdminRights(this);
            co_return;
        }
        // Watched before the load begins, so that a right withdrawn while the figures are still on
        // their way closes the page too.
        followAdminRight();
        co_await _loadDashboardData();
    } catch (...) {
        // isAdmin and the loads give neutral results; nothing else may escape a detached task.
    }
}

// A right withdrawn while the page is open closes it (and what was opened from it) as one never
// given does when it opens.
void AdminDashboardScreenState::followAdminRight()
{
    AdminService::instance().watchAdminStatus(this, [this](bool admin) {
        // A "yes" stops at the first test and leaves m_closed alone. The first "no" sets it, and
        // later ones return here instead of popping further pages.
        if (admin || std::exchange(m_closed, true))
            return;
        core::log(txt("❌ Admin dashboard closed: the administrator right was withdrawn"));
        closeWithoutAdminRights(this);
    });
}

// Makes the three requests one after the other. A failure skips those still to come and keeps
// their old values: if the activities fail, the statistics are new, while activities and alerts
// stay as they were.
QCoro::Task<void> AdminDashboardScreenState::_loadDashboardData()
{
    QPointer<AdminDashboardScreenState> self(this);
    m_isLoading = true;
    emit changed();
    try {
        AdminService &service = AdminService::instance();
        const DashboardStatistics statistics = co_await service.getDashboardStatistics();
        if (!self)
            co_return;
        m_statistics = statistics.toVariantMap();
        const QList<ActivityItem> activities = co_await service.getRecentActivities();
        if (!self)
            co_return;
        m_recentActivities = toList(activities);
        const QList<SystemAlert> alerts = co_await service.getSystemAlerts();
        if (!self)
            co_return;
        m_systemAlerts = toList(alerts);
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to load dashboard data: ") + failureText(e));
    } catch (...) {
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; without it the page would stay in its loading state
    // and reload() would refuse from then on.
    m_isLoading = false;
    emit changed();
}

void AdminDashboardScreenState::navigateToScreen(const QString &key)
{
    static const QHash<QString, QString> screens{
        {txt("users"), txt("UserManagementScreen")},       {txt("communities"), txt("CommunityManagementScreen")},
        {txt("messages"), txt("MessageModerationScreen")}, {txt("marketplace"), txt("MarketplaceAdminScreen")},
        {txt("wallet"), txt("WalletAdminScreen")},         {txt("notifications"), txt("NotificationManagementScreen")},
        {txt("analytics"), txt("AnalyticsScreen")},        {txt("security"), txt("SecurityManagementScreen")},
        {txt("backup"), txt("BackupRestoreScreen")},       {txt("settings"), txt("SystemSettingsScreen")},
    };
    const auto found = screens.constFind(key);
    // An unknown key opens nothing.
    if (found == screens.cend())
        return;
    QCoro::Task<void> pushing = openPage(*found);
    Q_UNUSED(pushing);
}

void AdminDashboardScreenState::runQuickAction(const QString &key)
{
    // Stops a second run of the same action, while different actions may run side by side. The
    // test is enough because a QCoro task runs at once up to its first wait, and the key is
    // inserted before that.
    if (m_running.contains(key))
        return;
    QCoro::Task<void> task = _runQuickAction(key);
    Q_UNUSED(task);
}

// The key is taken by value: the coroutine can outlive the caller's string, and a reference would
// then dangle.
QCoro::Task<void> AdminDashboardScreenState::_runQuickAction(QString key)
{
    QPointer<AdminDashboardScreenState> self(this);
    // Points into the constant table, so it stays valid across the waits below.
    const QuickAction *action = nullptr;
    for (const QuickAction &candidate : quickActions)
        if (key == QLatin1String(candidate.key))
            action = &candidate;
    // An unknown key leaves before anything is marked as running, so the last else below can only
    // mean "update".
    if (!action)
        co_return;
    m_running.insert(key);
    emit changed();
    try {
        if (key == QLatin1String("cleanup")) {
            // The cleanup deletes documents: it asks first.
            core::Confirmation confirmation;
            confirmation.title = txt("Sistem Temizliği");
            confirmation.message = txt("30 günden eski güvenlik kayıtları ve 7 günden uzun süredir kullanılmayan "
                                       "oturumlar silinecek. Devam etmek istiyor musunuz?");
            confirmation.verb = txt("Temizle");
            confirmation.destructive = true;
            const bool confirmed = co_await core::OverlayHost::instance().confirm(confirmation);
            if (!self)
                co_return;
            if (!confirmed) {
                // A refusal returns before the shared ending, so the key is released here;
                // otherwise the cleanup would stay blocked.
                m_running.remove(key);
                emit changed();
                co_return;
            }
        }
        AdminService &service = AdminService::instance();
        if (key == QLatin1String("backup"))
            co_await service.createBackup();
        else if (key == QLatin1String("cleanup"))
            co_await service.cleanupSystem();
        else if (key == QLatin1String("scan"))
            co_await service.runSecurityScan();
        else
            co_await service.checkForUpdates();
        if (!self)
            co_return;
        core::SnackBar done;
        done.text = QString::fromUtf8(action->label) + txt(" tamamlandı");
        done.background = core::Theme::instance().green();
        core::OverlayHost::instance().showSnackBar(done);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        core::SnackBar failed;
        failed.text = QString::fromUtf8(action->label) + txt(" başarısız: ") + failureText(e);
        failed.background = core::Theme::instance().red();
        core::OverlayHost::instance().showSnackBar(failed);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Success and failure meet here, and the action can be started again.
    m_running.remove(key);
    emit changed();
}

namespace {

// Coroutine parameters live in the frame (a capturing lambda's captures would not).
QCoro::Task<void> confirmLogout(QPointer<AdminDashboardScreenState> self)
{
    try {
        core::Confirmation confirmation;
        confirmation.title = txt("Çıkış Yap");
        confirmation.message = txt("Admin panelinden çıkış yapmak istediğinizden emin misiniz?");
        confirmation.verb = txt("Çıkış Yap");
        const bool leave = co_await core::OverlayHost::instance().confirm(confirmation);
        // Only the page is left; nothing here signs the user out. If the page went away while the
        // question stood open, a pop would take another page off the stack.
        if (self && leave)
            core::Navigator::instance().pop();
    } catch (...) {
    }
}

} // namespace

void AdminDashboardScreenState::logout()
{
    QCoro::Task<void> task = confirmLogout(QPointer<AdminDashboardScreenState>(this));
    Q_UNUSED(task);
}
