/*
 * Loads user entries through AdminService, filters them in memory, shows them as cards and runs
 * ban, unban or delete on one of them. start() waits for admitAdministrator, then _loadUsers fills
 * m_users, _filterUsers derives m_filteredUsers from it, and publish() hands the cards to the list
 * model. An action starts in handleUserAction, which opens a dialog and keeps the entry's id; a
 * confirm call passes that id to runAction, which closes the dialog and reloads on success. The
 * coroutines run detached, so after waiting they test a QPointer to the object before touching its
 * members.
 */
#include "user_management_screen.h"

#include "screens/admin/admin_gate.h"

#include <chrono>
#include <optional>

#include "core/overlay_host.h"
#include "core/screen.h"
#include "core/shown_text.h"
#include "core/turkish_text.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "backend/backend_values.h"
#include "backend/user_ban_fields.h"

namespace user_bans = backend::user_bans;

namespace {

// The literals hold Turkish letters as UTF-8; read as Latin-1, a letter such as "ı" would come out
// as two wrong characters.
QString txt(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A field's text, or none when the entry lacks it or holds null.
std::optional<QString> fieldText(const AdminUserEntry &entry, const char *key)
{
    const QVariant value = entry.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// The fallback replaces a missing or null field, not an empty text, which is returned as it is.
QString fieldOr(const AdminUserEntry &entry, const char *key, const char *fallback)
{
    return fieldText(entry, key).value_or(txt(fallback));
}

// Day and month are not padded: 5 March 2024 reads "5/3/2024".
QString dayMonthYear(const QDate &date)
{
    return txt("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// Only texts take part in the search: a number or a missing field matches nothing.
bool textContains(const AdminUserEntry &entry, const char *key, const QString &query)
{
    const QVariant value = entry.value(QString::fromLatin1(key));
    if (value.metaType().id() != QMetaType::QString)
        return false;
    // The query must already be in lower case by the same function; _filterUsers does that once
    // for the whole list.
    return core::turkishLower(value.toString()).contains(query);
}

// The menu keys that handleUserAction compares with; the unban and delete keys also travel into
// the dialog as its "action" property.
const QString viewAction = QStringLiteral("view");
const QString editAction = QStringLiteral("edit");
const QString banAction = QStringLiteral("ban");
const QString unbanAction = QStringLiteral("unban");
const QString deleteAction = QStringLiteral("delete");

} // namespace

// The model is a child of this object and is freed with it. Its records are told apart by "id", so
// cards() has to put that key into each map.
UserManagementScreenState::UserManagementScreenState(QObject *parent)
    : QObject(parent), m_cardList(new RecordListModel({}, txt("id"), this))
{
    m_notifier.notifyChanged();
}

// Builds the cards anew from m_filteredUsers and the other members, so those must hold their new
// values before this is called.
void UserManagementScreenState::publish()
{
    m_cardList->setRecords(cards());
    m_notifier.notifyChanged();
}

UserManagementScreenState::~UserManagementScreenState()
{
    // A confirmation left open would act for a screen that is gone.
    if (m_dialog)
        core::OverlayHost::instance().finish(m_dialog.data());
}

// ---- texts of an entry ----

bool UserManagementScreenState::isBanned(const AdminUserEntry &entry)
{
    // Only a real boolean true counts as banned. A text "true" or a number 1 does not, and such a
    // user is shown and counted as active.
    const QVariant value = entry.value(user_bans::keyIsBanned);
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

QString UserManagementScreenState::nameLine(const AdminUserEntry &entry)
{
    // A missing half is left out rather than printed as "null".
    QStringList parts;
    for (const char *key : {"firstName", "lastName"}) {
        const std::optional<QString> part = fieldText(entry, key);
        // A half made of spaces is dropped too, so "Ayşe" with a blank last name gives "Ayşe" with
        // no trailing space. With both halves missing the line is empty, which callers must allow
        // for.
        if (part && !part->trimmed().isEmpty())
            parts << *part;
    }
    return parts.join(u' ');
}

// "Ali" and "Veli" give "AV", a single name gives one letter, and no name at all gives "U".
// Trimming comes first, since a leading space would otherwise be taken as the initial.
QString UserManagementScreenState::_getInitials(const AdminUserEntry &entry)
{
    QString initials;
    for (const char *key : {"firstName", "lastName"}) {
        const std::optional<QString> part = fieldText(entry, key);
        if (part)
            initials += core::turkishUpper(core::firstCharacter(part->trimmed()));
    }
    return initials.isEmpty() ? txt("U") : initials;
}

// A value that is no text and a text the parser throws on both end as "Bilinmiyor". The date is
// shown as parsed, with no change to local time here.
QString UserManagementScreenState::joinDateText(const QVariant &joinDate)
{
    if (joinDate.metaType().id() != QMetaType::QString)
        return txt("Bilinmiyor");
    try {
        return dayMonthYear(parseIsoDateTime(joinDate.toString()).date());
    } catch (const std::exception &) {
        return txt("Bilinmiyor");
    }
}

// The stored type picks the reading: a backend timestamp, a QDateTime, or else a text. A QDateTime
// is moved to local time before its day is taken, because 22:30 UTC on 4 March is already 5 March
// at UTC+3.
QString UserManagementScreenState::_formatTimestamp(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<backend::Timestamp>())
        return dayMonthYear(value.value<backend::Timestamp>().toDateTime().date());
    if (value.metaType().id() == QMetaType::QDateTime)
        return dayMonthYear(value.toDateTime().toLocalTime().date());
    // An unreadable text is unknown, as on the card: today's date would be a wrong date.
    return joinDateText(value);
}

// ---- list ----

QVariantList UserManagementScreenState::cards() const
{
    QVariantList list;
    for (const AdminUserEntry &entry : m_filteredUsers) {
        const bool banned = isBanned(entry);
        QVariantMap card{
            {txt("id"), entry.value(txt("id")).toString()},
            {txt("nameLine"), nameLine(entry)},
            {txt("initials"), _getInitials(entry)},
            {txt("username"), txt("@") + fieldOr(entry, "username", "bilinmiyor")},
            {txt("phone"), fieldOr(entry, "phoneNumber", "Telefon yok")},
            {txt("uid"), fieldOr(entry, "uid", "Bilinmiyor")},
            {txt("joinDate"), joinDateText(entry.value(txt("joinDate")))},
            {txt("banned"), banned},
            {txt("status"), banned ? txt("Banlı") : txt("Aktif")},
        };
        // The ban keys exist on banned cards only. data() drops a key's length and fromLatin1
        // reads up to the closing zero, so the key constants must cover whole literals.
        if (banned) {
            card.insert(user_bans::keyBanReason,
                        txt("Sebep: ") + fieldOr(entry, user_bans::keyBanReason.data(), "Belirtilmemiş"));
            // A missing date adds no key to the card, whereas a missing reason is still shown, as
            // "Belirtilmemiş".
            for (const auto &[key, label] : {std::pair{user_bans::keyBannedAt.data(), "Tarih: "},
                                             std::pair{user_bans::keyBanExpiresAt.data(), "Bitiş: "}}) {
                const QVariant value = entry.value(QString::fromLatin1(key));
                if (value.isValid() && !value.isNull())
                    card.insert(QString::fromLatin1(key), txt(label) + _formatTimestamp(value));
            }
        }
        list << card;
    }
    return list;
}

// Counts over m_users, not the filtered list, so the figures stay the same while the administrator
// searches.
int UserManagementScreenState::bannedCount() const
{
    int banned = 0;
    for (const AdminUserEntry &entry : m_users)
        banned += isBanned(entry) ? 1 : 0;
    return banned;
}

// Taken as the remainder so that both counts always add up to the total: 10 users with 3 banned
// leave 7 active.
int UserManagementScreenState::activeCount() const
{
    return totalCount() - bannedCount();
}

void UserManagementScreenState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    _filterUsers();
}

// An unknown status is ignored, because no condition in _filterUsers would match it and the list
// would turn up empty.
void UserManagementScreenState::setFilterStatus(const QString &status)
{
    if (status != QLatin1String("all") && status != QLatin1String("active") && status != QLatin1String("banned"))
        return;
    m_filterStatus = status;
    _filterUsers();
}

void UserManagementScreenState::setSortBy(const QString &field)
{
    // The field goes into the query: only the three offered ones.
    if (field != QLatin1String("joinDate") && field != QLatin1String("firstName") && field != QLatin1String("lastName"))
        return;
    if (field == m_sortBy)
        return;
    // Stored before the reload, since _loadUsers reads m_sortBy for its request.
    m_sortBy = field;
    reload();
}

// Starts from the full m_users each time, so the server's order is kept and a loosened filter
// brings entries back. An entry has to pass both tests: "ali" with "banned" leaves the banned
// users that have "ali" in one of the four fields.
void UserManagementScreenState::_filterUsers()
{
    const QString query = core::turkishLower(m_searchText);
    m_filteredUsers.clear();
    for (const AdminUserEntry &entry : m_users) {
        const bool textMatches = query.isEmpty() || textContains(entry, "firstName", query)
            || textContains(entry, "lastName", query) || textContains(entry, "username", query)
            || textContains(entry, "phoneNumber", query);
        const bool banned = isBanned(entry);
        const bool statusMatches = m_filterStatus == QLatin1String("all")
            || (m_filterStatus == QLatin1String("banned") && banned)
            || (m_filterStatus == QLatin1String("active") && !banned);
        if (textMatches && statusMatches)
            m_filteredUsers << entry;
    }
    publish();
}

void UserManagementScreenState::start()
{
    // The flag is set as it is read, so a second call returns even while the first one is still
    // waiting for the administrator check.
    if (std::exchange(m_started, true))
        return;
    // A QCoro task starts at once and runs on after its Task object is destroyed, so dropping it
    // here does not stop the load.
    QCoro::Task<void> loading = _checkAdminAndLoad();
    Q_UNUSED(loading);
}

QCoro::Task<void> UserManagementScreenState::_checkAdminAndLoad()
{
    QPointer<UserManagementScreenState> self(this);
    const bool admin = co_await admitAdministrator(QPointer<QObject>(this), QStringLiteral("UserManagementScreen"));
    if (!self || !admin)
        co_return;
    co_await _loadUsers();
}

// May be called while a load is running: the generation count in _loadUsers makes the older load
// give way.
void UserManagementScreenState::reload()
{
    QCoro::Task<void> loading = _loadUsers();
    Q_UNUSED(loading);
}

QCoro::Task<void> UserManagementScreenState::_loadUsers()
{
    QPointer<UserManagementScreenState> self(this);
    // With a joinDate load as number 1 and a switch to firstName as number 2, the answer to 1
    // finds the counter at 2 and is dropped.
    const quint64 generation = ++m_loadGeneration;
    m_isLoading = true;
    publish();
    QList<AdminUserEntry> loaded;
    try {
        QCoro::Task<QList<AdminUserEntry>> reading = AdminService::instance().getAllUsers(m_sortBy);
        loaded = co_await reading;
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to load users: ") + failureText(e));
        // A stale failure must not end the loading state, as the newer load is still running.
        // m_users is left alone, so the former list stays on show.
        if (self && generation == m_loadGeneration) {
            m_isLoading = false;
            publish();
        }
        co_return;
    } catch (...) {
        if (self && generation == m_loadGeneration) {
            m_isLoading = false;
            publish();
        }
        co_return;
    }
    // The order matters: m_loadGeneration may be read only once self has shown that the object
    // still exists.
    if (!self || generation != m_loadGeneration)
        co_return;
    m_users = loaded;
    // The search text and the status choice outlive the reload: the new list is filtered by them.
    _filterUsers();
    // Cleared after filtering, so the new cards are in place when isLoading turns false.
    m_isLoading = false;
    publish();
}

// ---- actions ----

const AdminUserEntry *UserManagementScreenState::entryById(const QString &id) const
{
    // The pointer leads into m_users and is good only until the next load replaces that list. All
    // loaded users are searched, not just the filtered ones.
    for (const AdminUserEntry &entry : m_users)
        if (entry.value(QStringLiteral("id")).toString() == id)
            return &entry;
    return nullptr;
}

// The dialog's result is not awaited; the decision comes back through the confirm methods.
// topOverlay must be read right after showDialog, or an overlay opened in between would be
// remembered instead.
void UserManagementScreenState::openDialog(const core::Screen &content, const AdminUserEntry &entry)
{
    core::OverlayHost &overlays = core::OverlayHost::instance();
    QCoro::Task<QVariant> showing = overlays.showDialog(content);
    Q_UNUSED(showing);
    m_dialog = overlays.topOverlay();
    m_dialogUserId = entry.value(QStringLiteral("id")).toString();
}

void UserManagementScreenState::handleUserAction(const QString &value, const QString &id)
{
    const AdminUserEntry *found = entryById(id);
    if (!found)
        return;
    // A copy, so that nothing below depends on m_users keeping its entries.
    const AdminUserEntry entry = *found;
    // The name leads dialog titles and questions: shown as one bounded line.
    const QString name = core::lineText(nameLine(entry));
    const QVariant self = QVariant::fromValue(static_cast<QObject *>(this));
    // Titles and questions start with the name line, which may be empty.
    const auto lead = [&name](const QString &rest) { return name.isEmpty() ? rest.trimmed() : name + rest; };

    if (value == viewAction) {
        const auto row = [](const char *label, const QString &shown) {
            return QVariantMap{{txt("label"), txt(label) + u':'}, {txt("value"), shown}};
        };
        QVariantList rows{
            row("UID", fieldOr(entry, "uid", "Bilinmiyor")),
            row("Kullanıcı Adı", fieldOr(entry, "username", "Bilinmiyor")),
            row("Telefon", fieldOr(entry, "phoneNumber", "Bilinmiyor")),
            row("Email", fieldOr(entry, "email", "Bilinmiyor")),
            row("Kayıt Tarihi", _formatTimestamp(entry.value(txt("joinDate")))),
            row("Durum", isBanned(entry) ? txt("Banlı") : txt("Aktif")),
        };
        if (const std::optional<QString> bio = fieldText(entry, "bio"))
            rows << row("Bio", *bio);
        // This dialog gets a title and rows but no screenState, so it bypasses openDialog and
        // leaves m_dialogUserId as it is.
        QCoro::Task<QVariant> showing = core::OverlayHost::instance().showDialog(
            core::Screen::type(txt("UserDetailsDialog"), {{txt("title"), name}, {txt("rows"), rows}}));
        Q_UNUSED(showing);
    } else if (value == editAction) {
        core::SnackBar soon;
        soon.text = txt("Kullanıcı düzenleme özelliği yakında eklenecek");
        core::OverlayHost::instance().showSnackBar(soon);
    } else if (value == banAction) {
        // For "Ali Veli" the title is "Ali Veli Banla"; with no name it is "Banla", the leading
        // space trimmed.
        openDialog(
            core::Screen::type(txt("UserBanDialog"), {{txt("screenState"), self}, {txt("title"), lead(txt(" Banla"))}}),
            entry);
    } else if (value == unbanAction) {
        openDialog(core::Screen::type(
                       txt("UserActionDialog"),
                       {{txt("screenState"), self},
                        {txt("action"), unbanAction},
                        {txt("title"), txt("Banı Kaldır")},
                        {txt("message"), lead(txt(" kullanıcısının banını kaldırmak istediğinizden emin misiniz?"))},
                        {txt("verb"), txt("Banı Kaldır")}}),
                   entry);
    } else if (value == deleteAction) {
        // The same dialog type as for the unban, told apart by "action"; "warning" and
        // "destructive" are passed for the delete alone.
        openDialog(core::Screen::type(
                       txt("UserActionDialog"),
                       {{txt("screenState"), self},
                        {txt("action"), deleteAction},
                        {txt("title"), txt("Kullanıcıyı Sil")},
                        {txt("message"), lead(txt(" kullanıcısını kalıcı olarak silmek istediğinizden emin misiniz?"))},
                        {txt("warning"), txt("Bu işlem geri alınamaz!")},
                        {txt("verb"), txt("Sil")},
                        {txt("destructive"), true}}),
                   entry);
    }
}

void UserManagementScreenState::confirmBan(int days, const QString &reason)
{
    confirm(Action::Ban, days, reason);
}
void UserManagementScreenState::confirmUnban()
{
    // The 0 and the empty reason are fillers, which runAction reads only for a ban.
    confirm(Action::Unban, 0, {});
}
void UserManagementScreenState::confirmDelete()
{
    confirm(Action::Delete, 0, {});
}

void UserManagementScreenState::confirm(Action action, int days, const QString &reason)
{
    // One decision per press: a second press while the call runs does nothing.
    if (m_actionRunning || !m_dialog)
        return;
    // runAction runs up to its first wait within this call, so m_actionRunning is already set on
    // return. The m_dialog test above also keeps the id of a closed dialog from being used.
    QCoro::Task<void> running = runAction(action, m_dialogUserId, days, reason.trimmed());
    Q_UNUSED(running);
}

// The id and reason are taken by value, because the coroutine outlives its caller and
// m_dialogUserId can change when another dialog opens.
QCoro::Task<void> UserManagementScreenState::runAction(Action action, QString userId, int days, QString reason)
{
    QPointer<UserManagementScreenState> self(this);
    // Remembers the dialog this action came from, so that one opened during the call is not closed
    // in its place.
    const QPointer<core::OverlayEntry> dialog = m_dialog;
    m_actionRunning = true;
    publish();
    QString done;
    try {
        AdminService &service = AdminService::instance();
        if (action == Action::Ban) {
            // Left empty for 0 days or less, which stands for an indefinite ban; 7 days become
            // 604,800,000 milliseconds.
            std::optional<std::chrono::milliseconds> duration;
            if (days > 0)
                duration = std::chrono::days(days);
            co_await service.banUser(userId, duration, reason);
            done = txt("Kullanıcı banlandı");
        } else if (action == Action::Unban) {
            co_await service.unbanUser(userId);
            done = txt("Ban kaldırıldı");
        } else {
            co_await service.deleteUser(userId);
            done = txt("Kullanıcı silindi");
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_actionRunning = false;
        publish();
        // The dialog stays open so the action can be repeated or cancelled.
        core::SnackBar failed;
        failed.text = txt("Hata: ") + failureText(e);
        core::OverlayHost::instance().showSnackBar(failed);
        co_return;
    } catch (...) {
        if (self) {
            m_actionRunning = false;
            publish();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_actionRunning = false;
    if (dialog)
        core::OverlayHost::instance().finish(dialog.data());
    // The new state is fetched from the server rather than patched into m_users. The load runs on
    // its own, so the message below does not wait for it.
    reload();
    core::SnackBar succeeded;
    succeeded.text = done;
    core::OverlayHost::instance().showSnackBar(succeeded);
}
