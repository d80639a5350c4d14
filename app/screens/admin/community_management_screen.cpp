/*
 * Turns community log entries into cards and carries out the two actions offered on them, suspend
 * and delete. The base class loads a page of entries and calls cardFor on each; a menu press comes
 * back through menuTriggered, which opens a dialog as a detached coroutine. The dialog's answer
 * supplies the reason (and for a suspension the duration), from which an Action is built and
 * handed to runAction for sending, reporting and reloading. Entries are passed by value into the
 * coroutines because the page they came from may be replaced while a dialog is open.
 */
#include "community_management_screen.h"

#include <QJSValue>
#include <QPointer>

#include "core/overlay_host.h"
#include "core/screen.h"
#include "core/theme.h"

using Json = ModerationListState::Json;

namespace {

QString txt(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The order here is the order of the filter options built by typeOptions. A type added to this
// table without its own branch in cardFor is drawn as a membership entry, because the last branch
// there takes every known type not handled before it.
constexpr ModerationListState::EntryType communityTypes[] = {
    {"community_created", "Oluşturuldu", "add_circle", "green", "Oluşturulan"},
    {"community_updated", "Güncellendi", "edit", "blue", "Güncellenen"},
    {"community_deleted", "Silindi", "delete", "red", "Silinen"},
    {"member_joined", "Üye Katıldı", "person_add", "purple", "Üye Katıldı"},
    {"member_left", "Üye Ayrıldı", "exit_to_app", "orange", "Üye Ayrıldı"},
};

// The grey box of both dialogs.
QVariantMap communityBox(const Json &entry)
{
    // entryId is the community's id, not the log entry's own id: the actions run under that id, so
    // it has to match what runAction records as running.
    return {{txt("communityName"), ModerationListState::field(entry, "communityName", txt("Bilinmeyen"))},
            {txt("communityId"), ModerationListState::field(entry, "communityId")},
            {txt("entryId"), ModerationListState::field(entry, "communityId")}};
}

} // namespace

CommunityManagementScreenState::CommunityManagementScreenState(QObject *parent) : ModerationListState(parent) {}

QString CommunityManagementScreenState::logsPath() const
{
    return txt("/admin/communities");
}

QStringList CommunityManagementScreenState::filterKeys() const
{
    // setFilter accepts just these keys, and pageQuery writes them into the URL in this order.
    return {txt("communityId"), txt("type")};
}

QString CommunityManagementScreenState::loadFailureLeadIn() const
{
    return txt("Topluluk kayıtları yüklenirken hata: ");
}

QVariantList CommunityManagementScreenState::statCards() const
{
    return {statCard(txt("Toplam Topluluk"), statText("totalCommunities"), "groups", "blue"),
            statCard(txt("Son 24s Katılım"), statText("joinsLast24h"), "trending_up", "green"),
            statCard(txt("Toplam Katılım"), statText("totalJoins"), "group_add", "purple"),
            statCard(txt("Toplam Ayrılma"), statText("totalLeaves"), "group_remove", "red")};
}

QVariantMap CommunityManagementScreenState::cardFor(const Json &entry) const
{
    // The type decides both the text lines and the menu. Missing values get a visible fallback, so
    // an incomplete entry still yields a card.
    const QString type = field(entry, "type");
    const QString community = txt("Topluluk: ") + field(entry, "communityName", txt("Bilinmeyen"));
    const QString id = txt("ID: ") + field(entry, "communityId", txt("N/A"));
    QVariantList blocks;
    QVariantList menu;
    // Unknown types must be caught first, otherwise they would fall through to the membership
    // branch at the end and be shown as somebody leaving.
    if (!findType(communityTypes, type)) {
        blocks << line(txt("Bilinmeyen etkinlik türü: ") + type, "grey");
    } else if (type == QLatin1String("community_created")) {
        // The type check comes before get<bool>, which throws on anything but a boolean. A
        // missing, null or textual value therefore counts as not private, so "true" in quotes
        // shows "Hayır".
        const bool isPrivate =
            has(entry, "isPrivate") && entry["isPrivate"].is_boolean() && entry["isPrivate"].get<bool>();
        blocks << line(community, "heading") << line(id, "small")
               << line(txt("Oluşturan: ") + field(entry, "ownerId", txt("N/A")), "small")
               << line(txt("Özel: ") + (isPrivate ? txt("Evet") : txt("Hayır")));
    } else if (type == QLatin1String("community_updated")) {
        blocks << line(community, "heading") << line(id, "small")
               << line(txt("Güncelleyen: ") + field(entry, "updatedBy", txt("N/A")), "small");
        // The changes may be a whole object; field flattens it, so {"name":"Yeni"} appears as
        // {name: Yeni}.
        if (has(entry, "changes"))
            blocks << line(txt("Değişiklikler: ") + field(entry, "changes"));
    } else if (type == QLatin1String("community_deleted")) {
        blocks << line(community, "heading") << line(id, "small")
               << line(txt("Silen: ") + field(entry, "deletedBy", txt("N/A")), "small");
        if (has(entry, "reason"))
            blocks << line(txt("Sebep: ") + field(entry, "reason"), "red");
        blocks << line(txt("Üye Sayısı: ") + field(entry, "memberCount", txt("0")), "small");
    } else {
        // Just member_joined and member_left arrive here, which is why the inner test needs no
        // third case.
        blocks << line(community, "heading") << line(txt("Kullanıcı: ") + field(entry, "username", txt("Bilinmeyen")))
               << line(txt("Kullanıcı ID: ") + field(entry, "userId", txt("N/A")), "small");
        if (type == QLatin1String("member_joined")) {
            if (has(entry, "invitedBy"))
                blocks << line(txt("Davet Eden: ") + field(entry, "invitedBy"), "small");
            if (has(entry, "inviteCode"))
                blocks << line(txt("Davet Kodu: ") + field(entry, "inviteCode"), "small");
        } else {
            // A departure has two optional details that do not depend on each other: the reason,
            // and who removed the member.
            if (has(entry, "reason"))
                blocks << line(txt("Sebep: ") + field(entry, "reason"), "orange");
            if (has(entry, "kickedBy"))
                blocks << line(txt("Atan: ") + field(entry, "kickedBy"), "red");
        }
    }
    // The menu stays empty for deletions and membership entries. menuTriggered repeats this
    // condition, so both must change together.
    if (type == QLatin1String("community_created") || type == QLatin1String("community_updated"))
        menu << menuItem("suspend", txt("Askıya Al"), "pause", "orange")
             << menuItem("delete", txt("Sil"), "delete", "red");
    const QVariantMap badge = badgeFor(communityTypes, type, "info");
    // The log entry's own id is left out on purpose of this map: publish adds it under "id" when
    // the card becomes a row.
    return {{txt("badge"), badge},
            {txt("time"), entryTime(entry)},
            {txt("blocks"), blocks},
            {txt("menu"), menu},
            {txt("entryId"), field(entry, "communityId")}};
}

QVariantMap CommunityManagementScreenState::filterDialogProperties() const
{
    const QVariantList options = typeOptions(communityTypes);
    // typeValue is the filter now in force; when it is empty it equals the value of the "Tümü"
    // option that typeOptions puts first.
    return {{txt("typeLabel"), txt("Etkinlik Türü")},
            {txt("typeOptions"), options},
            {txt("typeValue"), filter(txt("type"))},
            {txt("textFields"),
             QVariantList{QVariantMap{{txt("label"), txt("Topluluk ID")}, {txt("key"), txt("communityId")}}}}};
}

void CommunityManagementScreenState::menuTriggered(const Json &entry, const QString &key)
{
    const QString type = field(entry, "type");
    // The same two types for which cardFor offers a menu; a key arriving for another type does
    // nothing.
    if (type != QLatin1String("community_created") && type != QLatin1String("community_updated"))
        return;
    if (key == QLatin1String("suspend")) {
        // A QCoro task starts running at once and carries on after its handle is dropped, so
        // nobody waits for the dialog here. That is also why the coroutine has to catch its own
        // exceptions.
        QCoro::Task<void> task = _showSuspendDialog(entry);
        Q_UNUSED(task);
    } else if (key == QLatin1String("delete")) {
        QCoro::Task<void> task = _showDeleteConfirmation(entry);
        Q_UNUSED(task);
    }
}

std::optional<qint64> CommunityManagementScreenState::durationHours(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Text that is not entirely a number, or does not fit 64 bits, clears ok and gives no
    // duration. For example " 48 " is trimmed to "48" and gives 48, while "2 gün" and "1.5" give
    // none.
    const qint64 hours = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(hours) : std::nullopt;
}

QCoro::Task<void> CommunityManagementScreenState::_showSuspendDialog(Json entry)
{
    // The page can be destroyed while the dialog is open; this pointer then turns null and is
    // tested before any member is used again.
    QPointer<CommunityManagementScreenState> self(this);
    try {
        QVariantMap properties = communityBox(entry);
        properties.insert(txt("frame"), QVariant::fromValue<QObject *>(this));
        QVariant answer = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(txt("CommunitySuspendDialog"), properties));
        // QML may hand over a JavaScript object wrapped in a QJSValue. It is unwrapped first,
        // since the check below accepts nothing but a plain map.
        if (answer.metaType() == QMetaType::fromType<QJSValue>())
            answer = answer.value<QJSValue>().toVariant();
        // An answer that is not a map, such as the empty one of a dismissed dialog, means no
        // suspension.
        if (!self || answer.metaType().id() != QMetaType::QVariantMap)
            co_return;
        const QVariantMap fields = answer.toMap();
        co_await _suspendCommunity(field(entry, "communityId"), fields.value(txt("reason")).toString(),
                                   fields.value(txt("duration")).toString());
    } catch (...) {
    }
}

QCoro::Task<void> CommunityManagementScreenState::_showDeleteConfirmation(Json entry)
{
    QPointer<CommunityManagementScreenState> self(this);
    try {
        QVariantMap properties = communityBox(entry);
        properties.insert(txt("frame"), QVariant::fromValue<QObject *>(this));
        properties.insert(txt("title"), txt("Topluluğu Sil"));
        properties.insert(txt("question"), txt("Bu topluluğu silmek istediğinizden emin misiniz?"));
        properties.insert(txt("boldQuestion"), true);
        const QVariant answer = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(txt("ModerationDeleteDialog"), properties));
        // Here the answer is the typed reason itself. An empty string is still a string and so
        // confirms the deletion; an answer of another type cancels it.
        if (!self || answer.metaType().id() != QMetaType::QString)
            co_return;
        co_await _deleteCommunity(field(entry, "communityId"), answer.toString());
    } catch (...) {
    }
}

QCoro::Task<void> CommunityManagementScreenState::_suspendCommunity(QString communityId, QString reasonText,
                                                                    QString durationText)
{
    const QString reason = reasonText.trimmed();
    // A reason of nothing but spaces counts as empty and is replaced by the default text, so the
    // request always carries one.
    Json body = {{"reason", (reason.isEmpty() ? txt("Admin tarafından askıya alındı") : reason).toStdString()}};
    // The key is left out when there is no usable number. Otherwise the hours travel as text: " 48
    // " in the dialog becomes "duration": "48".
    if (const std::optional<qint64> hours = durationHours(durationText))
        body["duration"] = std::to_string(*hours);
    Action action;
    action.id = communityId;
    action.method = "POST";
    action.pathPrefix = txt("/admin/communities/");
    action.pathSuffix = txt("/suspend");
    // Makes runAction build the address with communitySuspendUrl instead of apiUrl. Together with
    // prefix and suffix, the path is /admin/communities/<id>/suspend.
    action.onSuspendBase = true;
    action.body = std::move(body);
    action.invalidIdMessage = txt("Geçersiz topluluk kimliği");
    action.statusFailure = txt("Failed to suspend community");
    action.successText = txt("Topluluk başarıyla askıya alındı");
    action.successColour = core::Theme::instance().orange();
    action.failureLeadIn = txt("Topluluk askıya alınırken hata: ");
    co_await runAction(std::move(action));
}

QCoro::Task<void> CommunityManagementScreenState::_deleteCommunity(QString communityId, QString reasonText)
{
    const QString reason = reasonText.trimmed();
    Action action;
    action.id = communityId;
    action.method = "DELETE";
    action.pathPrefix = txt("/admin/communities/");
    // The double braces make a JSON object with one key; the reason is sent as the body of the
    // DELETE request.
    action.body = {{"reason", (reason.isEmpty() ? txt("Admin tarafından silindi") : reason).toStdString()}};
    action.invalidIdMessage = txt("Geçersiz topluluk kimliği");
    action.statusFailure = txt("Failed to delete community");
    action.successText = txt("Topluluk başarıyla silindi");
    action.successColour = core::Theme::instance().green();
    action.failureLeadIn = txt("Topluluk silinirken hata: ");
    co_await runAction(std::move(action));
}
