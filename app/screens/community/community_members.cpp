/*
 * Opens the dialogs and sheets for the members of the selected community and reports their outcome
 * as short messages through CommunitySelection. Beyond its reference to that selection the object
 * keeps no state of its own, and the role helpers touch no member data. The show methods start a
 * coroutine of the same name with a leading underscore, which awaits the answer and compares its
 * text with the row values; an empty or unknown answer ends without a message. Exceptions are
 * logged inside the coroutines, since their callers do not await them.
 */
#include "screens/community/community_members.h"

#include "screens/community/community_selection.h"
#include "screens/community/community_settings.h"
#include "screens/community/community_sheet_rows.h"

#include "build_settings.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

using namespace Qt::StringLiterals;

namespace {

using community_sheets::row;
using community_sheets::tallSheet;

// The first word of a row is the value _showInviteMemberDialog() compares the answer with, so a
// renamed value must change in both places. The other texts are only for display.
core::Screen inviteMemberChoices()
{
    return core::Screen::type(
        u"ChoiceDialog"_s,
        {{u"title"_s, u"Üye Davet Et"_s},
         {u"rows"_s,
          QVariantList{row("link", "link", "Davet Bağlantısı Oluştur", "Kalıcı davet bağlantısı"),
                       row("temporary", "schedule", "Geçici Davet", "Süreli davet bağlantısı"),
                       row("search", "person_search", "Kullanıcı Ara", "Kullanıcı adı ile davet gönder")}}});
}

// As with the invitation rows, the first words "roles", "message" and "export" must match the
// comparisons in _showBulkMemberActions().
core::Screen bulkActionChoices()
{
    return core::Screen::type(
        u"ChoiceDialog"_s,
        {{u"title"_s, u"Toplu İşlemler"_s},
         {u"rows"_s,
          QVariantList{row("roles", "group_add", "Toplu Rol Ata", "Seçili üyelere rol ata"),
                       row("message", "campaign", "Toplu Mesaj", "Tüm üyelere mesaj gönder"),
                       row("export", "download", "Üye Listesi Dışa Aktar", "CSV formatında üye listesi")}}});
}

} // namespace

// The selection is kept by reference and must outlive this object.
CommunityMembers::CommunityMembers(CommunitySelection &selection, QObject *parent)
    : QObject(parent), m_selection(selection)
{
}

// ---- members

QVariantList CommunityMembers::roleTable()
{
    // The first word of each row is the role's key. toggleRole(), roleColor() and memberMenu()
    // compare against these exact spellings, including upper and lower case.
    return {row("Member", "person", "Member", "Temel üye yetkileri"), row("VIP", "star", "VIP", "Özel ayrıcalıklar"),
            row("Moderator", "security", "Moderator", "Moderasyon yetkileri"),
            row("Admin", "admin_panel_settings", "Admin", "Tüm yetkilere sahip")};
}

// The colour is read from the theme at each call. "Member" and any unknown role come out grey.
QColor CommunityMembers::roleColor(const QString &role)
{
    const core::Theme &theme = core::Theme::instance();
    if (role == QLatin1String("VIP"))
        return theme.purple();
    if (role == QLatin1String("Moderator"))
        return theme.orange();
    if (role == QLatin1String("Admin"))
        return theme.red();
    return theme.grey();
}

// Returns a new list and leaves the given one alone. From ["Member"], checking "VIP" gives
// ["Member", "VIP"], and unchecking it again gives ["Member"]. Checking a role that is already
// there adds no second entry, while unchecking removes all its occurrences.
QStringList CommunityMembers::toggleRole(const QStringList &selected, const QString &role, bool checked)
{
    if (role == QLatin1String("Member"))
        return selected; // the base role cannot be toggled
    QStringList roles = selected;
    if (checked && !roles.contains(role))
        roles.append(role);
    else if (!checked)
        roles.removeAll(role);
    // Any other change restores a missing base role at the end: checking "VIP" on an empty list
    // gives ["VIP", "Member"].
    if (!roles.contains(u"Member"_s))
        roles.append(u"Member"_s);
    return roles;
}

// An admin gets three entries; every other role, an empty or unknown one included, gets six, with
// timeout, kick and ban last. The values are the ones handleMemberAction() tells apart.
QStringList CommunityMembers::memberMenu(const QString &role)
{
    QStringList values{u"message"_s, u"role"_s, u"permissions"_s};
    if (role != QLatin1String("Admin"))
        values << u"timeout"_s << u"kick"_s << u"ban"_s;
    return values;
}

void CommunityMembers::showMemberManagement()
{
    _showMemberManagement();
}

// Without a selected community, or when its member list is not set, the sheet opens with empty
// data instead of failing. There is no QPointer check as in the other coroutines, because nothing
// of this object is used once the sheet has closed.
QCoro::Task<> CommunityMembers::_showMemberManagement()
{
    try {
        const CommunityPtr record = m_selection.selectedCommunity();
        const QVariantList members = record ? record->members.value_or(QVariantList()) : QVariantList();
        // Made before the await: GCC 12 destroys a temporary of a conditional inside a co_await
        // twice, which here released the community's name under the view.
        const QString name = record ? record->name : QString();
        const core::Screen sheet = core::Screen::type(
            u"MemberManagementSheet"_s, m_selection.dialogArgs(props("communityName", name, "members", members)));
        // Starting the sheet and awaiting it are separate statements, so the temporaries of the
        // call are destroyed before the coroutine suspends. The task is then moved into the await.
        QCoro::Task<QVariant> showing = core::OverlayHost::instance().showBottomSheet(sheet, tallSheet(0.8, 0.6, 0.9));
        co_await std::move(showing);
    } catch (...) {
        core::log(u"❌ Üye yönetimi açılamadı: "_s + failureText(std::current_exception()));
    }
}

void CommunityMembers::roleFilterTapped(const QString &label)
{
    m_selection.snack(label + u" filtresi uygulandı"_s);
}

// Sends a menu value to its handler: "role" has its own sheet, and the four actions that need a
// confirmation share one coroutine. An unknown value does nothing.
void CommunityMembers::handleMemberAction(const QString &value, const QVariantMap &member)
{
    const QString name = member.value(u"name"_s).toString();
    if (value == QLatin1String("message"))
        m_selection.snack(name + u" ile mesajlaşma başlatıldı"_s);
    else if (value == QLatin1String("role"))
        _showAdvancedRoleManagement(member);
    else if (value == QLatin1String("permissions") || value == QLatin1String("timeout")
             || value == QLatin1String("kick") || value == QLatin1String("ban"))
        _confirmMemberDialog(value, member);
}

// The member map is taken by value, so the name is still there for the message after the sheet has
// closed, whatever became of the caller's map. An answer that does not convert to true, such as a
// null one, counts as not saved.
QCoro::Task<> CommunityMembers::_showAdvancedRoleManagement(QVariantMap member)
{
    QPointer<CommunityMembers> self(this);
    try {
        const QVariant saved = co_await core::OverlayHost::instance().showBottomSheet(
            core::Screen::type(u"RoleSheet"_s, m_selection.dialogArgs(props("member", member))),
            tallSheet(0.7, 0.5, 0.9));
        if (self && saved.toBool())
            m_selection.snack(member.value(u"name"_s).toString() + u" roller güncellendi"_s, u"green"_s);
    } catch (...) {
        core::log(u"❌ Rol yönetimi hatası: "_s + failureText(std::current_exception()));
    }
}

// Both arguments are copies, since they are read again after the await. "kick" asks through the
// common yes/no confirmation; "permissions", "timeout" and "ban" share MemberActionDialog, which
// learns from "action" which one it is showing. Both ways end in one flag, so the check and the
// messages below serve all four.
QCoro::Task<> CommunityMembers::_confirmMemberDialog(QString type, QVariantMap member)
{
    QPointer<CommunityMembers> self(this);
    try {
        const QString name = member.value(u"name"_s).toString();
        bool confirmed = false;
        if (type == QLatin1String("kick")) {
            core::Confirmation question;
            question.title = u"Üyeyi Sunucudan At"_s;
            question.message = name + u" kişisini sunucudan atmak istediğinizden emin misiniz?"_s;
            question.verb = u"At"_s;
            question.destructive = true;
            confirmed = co_await core::OverlayHost::instance().confirm(question);
        } else {
            const QVariant answer = co_await core::OverlayHost::instance().showDialog(core::Screen::type(
                u"MemberActionDialog"_s, m_selection.dialogArgs(props("member", member, "action", type))));
            confirmed = answer.toBool();
        }
        // The object may have gone while the dialog was open, so it is checked before the
        // selection is used; a refusal ends here too.
        if (!self || !confirmed)
            co_return;
        if (type == QLatin1String("permissions"))
            m_selection.snack(name + u" yetkileri güncellendi"_s, u"green"_s);
        else if (type == QLatin1String("timeout"))
            m_selection.snack(name + u" geçici olarak susturuldu"_s, u"orange"_s);
        else if (type == QLatin1String("kick"))
            m_selection.snack(name + u" sunucudan atıldı"_s);
        else if (type == QLatin1String("ban"))
            m_selection.snack(name + u" yasaklandı"_s, u"red"_s);
    } catch (...) {
        core::log(u"❌ Üye işlemi hatası: "_s + failureText(std::current_exception()));
    }
}

void CommunityMembers::showInviteMemberDialog()
{
    _showInviteMemberDialog();
}

// Up to two dialogs follow each other: the choice, then for "temporary" or "search" one more. Each
// wait can outlast this object, so one check after the first dialog is not enough.
QCoro::Task<> CommunityMembers::_showInviteMemberDialog()
{
    QPointer<CommunityMembers> self(this);
    try {
        const QVariant choice = co_await core::OverlayHost::instance().showDialog(inviteMemberChoices());
        if (!self)
            co_return;
        const QString value = choice.toString();
        if (value == QLatin1String("link")) {
            m_selection.snack(u"Davet bağlantısı oluşturuldu: "_s + CommunitySettings::inviteLink(u"tlvx2024"_s),
                              u"green"_s, 3000);
        } else if (value == QLatin1String("temporary")) {
            const QVariant created = co_await core::OverlayHost::instance().showDialog(
                core::Screen::type(u"TemporaryInviteDialog"_s, m_selection.dialogArgs()));
            // A second check, because the earlier one only covered the time up to the opening of
            // this dialog.
            if (self && created.toBool())
                m_selection.snack(u"Geçici davet oluşturuldu"_s, u"green"_s);
        } else if (value == QLatin1String("search")) {
            const QVariantMap options =
                props("title", u"Kullanıcı Ara ve Davet Et"_s, "label", u"Kullanıcı Adı"_s, "hint",
                      u"Örn: @kullaniciadi"_s, "icon", u"search"_s, "note",
                      u"Kullanıcı adını girerek direkt davet gönderebilirsiniz."_s, "confirmLabel", u"Davet Gönder"_s);
            // The callback captures the QPointer instead of this, since it runs later, when the
            // object may be gone. Text of blanks only sends no message; other text is shown as
            // typed, without trimming.
            const auto invited = [self](const QString &text) {
                if (self && !text.trimmed().isEmpty())
                    self->m_selection.snack(text + u" kullanıcısına davet gönderildi"_s, u"green"_s);
            };
            co_await m_selection.showTextDialog(options, invited);
        }
    } catch (...) {
        core::log(u"❌ Davet hatası: "_s + failureText(std::current_exception()));
    }
}

void CommunityMembers::showBulkMemberActions()
{
    _showBulkMemberActions();
}

// Follows the pattern of the invitation: wait for a choice, check the object, branch on the row's
// value. Only "message" opens a second dialog; the other values are answered with a message
// straight away.
QCoro::Task<> CommunityMembers::_showBulkMemberActions()
{
    QPointer<CommunityMembers> self(this);
    try {
        const QVariant choice = co_await core::OverlayHost::instance().showDialog(bulkActionChoices());
        if (!self)
            co_return;
        const QString value = choice.toString();
        if (value == QLatin1String("roles")) {
            m_selection.snack(u"Toplu rol atama özelliği geliştiriliyor..."_s);
        } else if (value == QLatin1String("export")) {
            m_selection.snack(u"Üye listesi dışa aktarılıyor..."_s, u"blue"_s);
        } else if (value == QLatin1String("message")) {
            // The list alternates names and values, so an entry must be added or removed as a
            // pair.
            const QVariantMap options = props("title", u"Toplu Mesaj Gönder"_s, "label", u"Mesaj"_s, "hint",
                                              u"Tüm üyelere gönderilecek mesaj..."_s, "lines", 3, "checkLabel",
                                              u"Sadece Çevrimiçi Üyelere"_s, "confirmLabel", u"Gönder"_s);
            // Guarded like the invitation callback: it does nothing if the object is gone or the
            // text is blank. Nothing of the object is used after the await below, so no further
            // check is needed there.
            const auto sent = [self](const QString &text) {
                if (self && !text.trimmed().isEmpty())
                    self->m_selection.snack(u"Mesaj tüm üyelere gönderildi"_s, u"green"_s);
            };
            co_await m_selection.showTextDialog(options, sent);
        }
    } catch (...) {
        core::log(u"❌ Toplu işlem hatası: "_s + failureText(std::current_exception()));
    }
}
