#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "core/property_notifier.h"
#include "core/record_list_model.h"
#include "services/admin_service.h"

namespace core {
class OverlayEntry;
struct Screen;
} // namespace core

// The administrator's user list: at most 100 `users` documents in the server's order for the
// chosen field, filtered here by a search text and a status, with details, ban, unban and delete
// per user. Every action addresses a user by the document id of its entry.
class UserManagementScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString sortBy READ sortBy WRITE setSortBy NOTIFY sortByChanged)
    Q_PROPERTY(QString filterStatus READ filterStatus WRITE setFilterStatus NOTIFY filterStatusChanged)
    // The cards of m_filteredUsers, by document id.
    Q_PROPERTY(RecordListModel *cards READ cardList CONSTANT)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(int bannedCount READ bannedCount NOTIFY bannedCountChanged)
    Q_PROPERTY(bool actionRunning READ actionRunning NOTIFY actionRunningChanged)

public:
    explicit UserManagementScreenState(QObject *parent = nullptr);
    ~UserManagementScreenState() override;

    bool isLoading() const { return m_isLoading; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString sortBy() const { return m_sortBy; }
    // "joinDate", "firstName" or "lastName"; a change reloads from the server.
    void setSortBy(const QString &field);
    QString filterStatus() const { return m_filterStatus; }
    // "all", "active" or "banned".
    void setFilterStatus(const QString &status);

    const QList<AdminUserEntry> &users() const { return m_users; }
    const QList<AdminUserEntry> &filteredUsers() const { return m_filteredUsers; }
    // What each card of m_filteredUsers shows, in order (texts ready to show).
    QVariantList cards() const;
    RecordListModel *cardList() const { return m_cardList; }
    int totalCount() const { return int(m_users.size()); }
    int activeCount() const;
    int bannedCount() const;
    // A ban, unban or delete is on its way: the dialog's confirming button waits for it.
    bool actionRunning() const { return m_actionRunning; }

    // The page is built: the administrator check, then the first load (once).
    Q_INVOKABLE void start();
    // Starts a load (the "Yenile" button).
    Q_INVOKABLE void reload();
    QCoro::Task<void> _checkAdminAndLoad();
    QCoro::Task<void> _loadUsers();
    void _filterUsers();

    // The card menu: "view", "edit", "ban", "unban", "delete" for the entry with this document id.
    Q_INVOKABLE void handleUserAction(const QString &value, const QString &id);
    // The confirming buttons of the open dialog. days 0: an indefinite ban.
    Q_INVOKABLE void confirmBan(int days, const QString &reason);
    Q_INVOKABLE void confirmUnban();
    Q_INVOKABLE void confirmDelete();

    // Texts of an entry, as the card and the dialogs show them.
    static bool isBanned(const AdminUserEntry &entry);
    static QString nameLine(const AdminUserEntry &entry);
    static QString _getInitials(const AdminUserEntry &entry);
    static QString joinDateText(const QVariant &joinDate);
    static QString _formatTimestamp(const QVariant &value);

signals:
    void isLoadingChanged();
    void searchTextChanged();
    void sortByChanged();
    void filterStatusChanged();
    void totalCountChanged();
    void activeCountChanged();
    void bannedCountChanged();
    void actionRunningChanged();

private:
    enum class Action { Ban, Unban, Delete };
    QCoro::Task<void> runAction(Action action, QString userId, int days, QString reason);
    void openDialog(const core::Screen &content, const AdminUserEntry &entry);
    void confirm(Action action, int days, const QString &reason);
    const AdminUserEntry *entryById(const QString &id) const;
    // Shows a change: the cards that changed and the properties whose values did.
    void publish();

    QString m_searchText;
    QList<AdminUserEntry> m_users;
    QList<AdminUserEntry> m_filteredUsers;
    bool m_isLoading = true;
    QString m_sortBy = QStringLiteral("joinDate");
    QString m_filterStatus = QStringLiteral("all");

    // Only the latest load stores its result: an older one (another sort field) would otherwise
    // overwrite it when it arrives later.
    quint64 m_loadGeneration = 0;
    bool m_started = false;
    bool m_actionRunning = false;
    // The open ban / unban / delete dialog and the document id it acts on.
    QPointer<core::OverlayEntry> m_dialog;
    QString m_dialogUserId;
    RecordListModel *m_cardList;
    PropertyNotifier m_notifier{this};
};
