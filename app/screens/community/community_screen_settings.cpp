// The community information panel, the settings sheet with its dialogs, and member management.
#include "community_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "build_settings.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

using namespace Qt::StringLiterals;

namespace {

// Supplies the information panel, the settings sheet and the member tools of the selected
// community. Reading methods turn records into rows of display values and fill gaps with
// placeholder texts; the editing methods check ownership, trim the input, change the shared record
// and emit changed(). Text entry goes through _showTextDialog(), which waits for the dialog and
// hands the answer to a callback. Member actions, invitations and bulk actions stop early for
// anyone but the owner, while the member sheet also opens for others, with canManage set to false.
const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;

// The value is what callers compare the answer with; the other fields are for display. The colour
// key is present even when no colour is given, so rows have the same keys.
QVariantMap row(const char *value, const char *icon, const char *title, const char *subtitle, const char *colour = "")
{
    return {{u"value"_s, QString::fromUtf8(value)}, {u"icon"_s, QString::fromUtf8(icon)},
            {u"title"_s, QString::fromUtf8(title)}, {u"subtitle"_s, QString::fromUtf8(subtitle)},
            {u"colour"_s, QString::fromUtf8(colour)}};
}

// The arguments are the opening, smallest and largest fraction, in that order. Callers keep the
// opening one between the other two, as in 0.8, 0.6, 0.9.
core::SheetOptions tallSheet(double start, double min, double max)
{
    core::SheetOptions options;
    options.heightFraction = start;
    options.minHeightFraction = min;
    options.maxHeightFraction = max;
    return options;
}

// _showInviteMemberDialog() branches on the values "link", "temporary" and "search"; a renamed
// value has to be changed in both places.
core::Screen inviteMemberChoices()
{
    return core::Screen::type(
            u"ChoiceDialog"_s,
            {{u"title"_s, u"Üye Davet Et"_s},
             {u"rows"_s, QVariantList{row("link", "link", "Davet Bağlantısı Oluştur", "Kalıcı davet bağlantısı"),
                                                   row("temporary", "schedule", "Geçici Davet", "Süreli davet bağlantısı"),
                                                   row("search", "person_search", "Kullanıcı Ara", "Kullanıcı adı ile davet gönder")}}});
}

// The values are matched again in _showBulkMemberActions().
core::Screen bulkActionChoices()
{
    return core::Screen::type(
            u"ChoiceDialog"_s,
            {{u"title"_s, u"Toplu İşlemler"_s},
             {u"rows"_s, QVariantList{row("roles", "group_add", "Toplu Rol Ata", "Seçili üyelere rol ata"),
                                                   row("message", "campaign", "Toplu Mesaj", "Tüm üyelere mesaj gönder"),
                                                   row("export", "download", "Üye Listesi Dışa Aktar", "CSV formatında üye listesi")}}});
}

} // namespace

// ---- information panel

QVariantMap CommunityScreenState::panelCommunity() const
{
    // Without a selected community the panel still gets a map with placeholder values. It has no
    // description key, and found is false so that the two cases can be told apart.
    const CommunityPtr record = selectedCommunity();
    if (!record)
        return {{u"name"_s, u"Bilinmeyen Topluluk"_s},
                {u"memberCount"_s, 0},
                {u"channelCount"_s, 0},
                {u"owner"_s, u"Başka Kullanıcı"_s},
                {u"found"_s, false}};
    // A record with an empty name gets a shorter placeholder than a missing record, and an unset
    // description becomes an empty string. The channel count is taken from the list itself, so it
    // follows additions and deletions.
    return {{u"name"_s, record->name.isEmpty() ? u"Bilinmeyen"_s : record->name},
            {u"memberCount"_s, record->memberCount},
            {u"channelCount"_s, int(record->channels.size())},
            {u"owner"_s, record->isOwner ? u"Sen"_s : u"Başka Kullanıcı"_s},
            {u"description"_s, record->description.value_or(QString())},
            {u"found"_s, true}};
}

// Placeholders go into the rows only, and the records keep their empty fields. A channel counts as
// voice only if its type is exactly "voice". With no channel selected, no row is marked: the
// optional is tested before it is read.
QVariantList CommunityScreenState::panelChannels() const
{
    QVariantList rows;
    for (const ChannelPtr &channel : _selectedServerChannels())
        rows.append(QVariantMap{{u"id"_s, channel->id},
                                {u"name"_s, channel->name.isEmpty() ? u"Bilinmeyen"_s : channel->name},
                                {u"icon"_s, channel->icon.isEmpty() ? u"tag"_s : channel->icon},
                                {u"isVoice"_s, channel->type == QLatin1String("voice")},
                                {u"memberCount"_s, channel->memberCount},
                                {u"selected"_s, _selectedChannelId && *_selectedChannelId == channel->id}});
    return rows;
}

// Gives each member a name and an avatar that can be shown: an empty name becomes the placeholder
// and an empty avatar a question mark.
QVariantList CommunityScreenState::activeMembers() const
{
    QVariantList rows;
    for (const VoiceMemberRecord &member : _getAllActiveMembers())
        rows.append(QVariantMap{{u"name"_s, member.name.isEmpty() ? u"Bilinmeyen"_s : member.name},
                                {u"avatar"_s, member.avatar.isEmpty() ? u"?"_s : member.avatar}});
    return rows;
}

QString CommunityScreenState::_generateRandomInviteCode(qint64 nowMs)
{
    // The second modulo lifts a negative remainder into range, so at() gets an index from 0 to 35.
    // For -1 the remainder is -1, and (-1 + 36) % 36 is 35, the last character.
    const int i = int(((nowMs % 36) + 36) % 36);
    return QString(8, alphabet.at(i));
}

// Joins the parts as plain text, so the configured base must not end in a slash, or the link would
// have two. The code is not percent-encoded and should consist of characters that are valid in a
// URL path.
QString CommunityScreenState::inviteLink(const QString &code)
{
    return QString::fromUtf8(build_settings::inviteLinkBaseUrl) + u"/invite/"_s + code;
}

// QUrl finds no host in a base written without a scheme, since it reads the text as a path. The
// configured text is then shown as it is.
QString CommunityScreenState::inviteLinkHost()
{
    const QUrl url(QString::fromUtf8(build_settings::inviteLinkBaseUrl));
    return url.host().isEmpty() ? QString::fromUtf8(build_settings::inviteLinkBaseUrl) : url.host();
}

void CommunityScreenState::copyText(const QString &text, const QString &notice)
{
    QGuiApplication::clipboard()->setText(text);
    snack(notice);
}

// ---- settings sheet

void CommunityScreenState::showCommunitySettings()
{
    _showCommunitySettings();
}

// Tests the selection itself because it can be started from the community menu as well as from the
// view. Nothing reads a member after the wait, so no QPointer is held.
QCoro::Task<> CommunityScreenState::_showCommunitySettings()
{
    try {
        if (!selectedCommunity()) {
            snack(u"Topluluk bilgileri bulunamadı"_s, u"red"_s);
            co_return;
        }
        co_await core::OverlayHost::instance().showBottomSheet(
            core::Screen::type(u"CommunitySettingsSheet"_s, screenArgs()), tallSheet(0.8, 0.6, 0.9));
    } catch (...) {
        core::log(u"❌ Topluluk ayarları açılamadı: "_s + failureText(std::current_exception()));
    }
}

// Both arguments are taken by value, because a caller such as showInviteDialog() returns while the
// dialog is still open. The callback gets the text untrimmed, so trimming and blank tests are its
// own task. An exception thrown by the callback ends in the catch block here.
QCoro::Task<> CommunityScreenState::_showTextDialog(QVariantMap options, std::function<void(const QString &)> onConfirm)
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant result = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"TextFieldDialog"_s, screenArgs(options)));
        // An empty text is not a null answer: it reaches the callback, which is how a description
        // can be cleared.
        if (!self || result.isNull() || !result.isValid())
            co_return;
        onConfirm(result.toString());
    } catch (...) {
        core::log(u"❌ İletişim kutusu hatası: "_s + failureText(std::current_exception()));
    }
}

// Changes nothing and returns false if no community is selected, the user does not own it or the
// name is blank. Ownership is tested here although the dialog tested it before opening, because
// the selection can change while the dialog is up.
bool CommunityScreenState::renameSelectedCommunity(const QString &name)
{
    const CommunityPtr record = selectedCommunity();
    const QString trimmed = name.trimmed();
    if (!record || !record->isOwner || trimmed.isEmpty())
        return false;
    record->name = trimmed;
    emit changed();
    snack(u"Topluluk adı güncellendi"_s, u"green"_s);
    return true;
}

// Unlike a name, a description may be blank. It is then stored as an empty string, so the optional
// counts as set from then on.
void CommunityScreenState::setSelectedDescription(const QString &description)
{
    const CommunityPtr record = selectedCommunity();
    if (!record || !record->isOwner)
        return;
    record->description = description.trimmed();
    emit changed();
    snack(u"Açıklama güncellendi"_s, u"green"_s);
}

void CommunityScreenState::showEditCommunityNameDialog()
{
    _showEditCommunityNameDialog();
}

QCoro::Task<> CommunityScreenState::_showEditCommunityNameDialog()
{
    const CommunityPtr record = selectedCommunity();
    if (!record || !record->isOwner)
        co_return;
    QPointer<CommunityScreenState> self(this);
    const QVariantMap options = props("title", u"Topluluk Adını Değiştir"_s, "label", u"Yeni topluluk adı"_s, "text", record->name, "maxLength", 50, "confirmLabel", u"Kaydet"_s);
    // The callback runs later, from the coroutine of _showTextDialog(), so it captures the
    // QPointer and not a bare this.
    const auto apply = [self](const QString &text) {
        if (self)
            self->renameSelectedCommunity(text);
    };
    co_await _showTextDialog(options, apply);
}

void CommunityScreenState::showEditDescriptionDialog()
{
    _showEditDescriptionDialog();
}

QCoro::Task<> CommunityScreenState::_showEditDescriptionDialog()
{
    const CommunityPtr record = selectedCommunity();
    if (!record || !record->isOwner)
        co_return;
    QPointer<CommunityScreenState> self(this);
    // allowBlank goes with setSelectedDescription(), which accepts empty text; the name dialog
    // leaves it out because a blank name is refused.
    const QVariantMap options = props("title", u"Açıklama Düzenle"_s, "label", u"Topluluk açıklaması"_s, "text", record->description.value_or(QString()), "maxLength", 200, "lines", 3, "allowBlank", true, "confirmLabel", u"Kaydet"_s);
    const auto apply = [self](const QString &text) {
        if (self)
            self->setSelectedDescription(text);
    };
    co_await _showTextDialog(options, apply);
}

void CommunityScreenState::showChangeAvatarDialog()
{
    // No answer is read, so the call is not awaited and the method returns while the dialog is
    // open.
    core::OverlayHost::instance().showDialog(core::Screen::type(
        u"InfoDialog"_s,
        {{u"title"_s, u"Avatar Değiştir"_s},
         {u"message"_s, u"Bu özellik yakında eklenecek."_s},
         {u"note"_s, u"Şu anda emoji veya metin avatarları kullanılmaktadır."_s}}));
}

void CommunityScreenState::showPrivacySettings()
{
    core::OverlayHost::instance().showDialog(core::Screen::type(
        u"InfoDialog"_s,
        {{u"title"_s, u"Gizlilik Ayarları"_s},
         {u"heading"_s, u"Topluluk Türü:"_s},
         {u"radios"_s, QVariantList{row("public", "", "Herkese Açık", "Herkes katılabilir"),
                                                 row("invite", "", "Davete Özel", "Sadece davet ile katılım"),
                                                 row("private", "", "Özel", "Admin onayı gerekli")}}}));
}

void CommunityScreenState::showDefaultRoleSettings()
{
    core::OverlayHost::instance().showDialog(core::Screen::type(
        u"InfoDialog"_s,
        {{u"title"_s, u"Varsayılan Rol"_s},
         {u"message"_s, u"Yeni üyelerin varsayılan rolü:"_s},
         {u"radios"_s, QVariantList{row("member", "", "Member", "Temel izinler"),
                                                 row("guest", "", "Guest", "Sınırlı izinler")}}}));
}

void CommunityScreenState::generateInviteLink()
{
    const QString link = inviteLink(_generateRandomInviteCode(core::scheduler().nowMs()));
    core::OverlayHost::instance().showDialog(
        core::Screen::type(u"InviteLinkDialog"_s, screenArgs({{u"link"_s, link}})));
}

void CommunityScreenState::showInviteDialog()
{
    QPointer<CommunityScreenState> self(this);
    const QVariantMap options = props("title", u"Üye Davet Et"_s, "label", u"E-posta veya kullanıcı adı"_s, "note", u"Davet linki: "_s + inviteLinkHost() + u"/invite/abc123"_s, "allowBlank", true, "confirmLabel", u"Davet Gönder"_s);
    const auto sent = [self](const QString &) {
        if (self)
            self->snack(u"Davet gönderildi!"_s);
    };
    // Started without waiting. The options and the callback are copied into the coroutine, so
    // these locals may end with the method.
    _showTextDialog(options, sent);
}

// ---- members

QVariantList CommunityScreenState::roleTable()
{
    // The values are the role names that roleColor(), toggleRole() and memberMenu() compare with,
    // letter case included. A changed spelling has to be carried into those methods.
    return {row("Member", "person", "Member", "Temel üye yetkileri"),
            row("VIP", "star", "VIP", "Özel ayrıcalıklar"),
            row("Moderator", "security", "Moderator", "Moderasyon yetkileri"),
            row("Admin", "admin_panel_settings", "Admin", "Tüm yetkilere sahip")};
}

// Member has no branch of its own: it gets grey, and so does a role name that is not known here.
QColor CommunityScreenState::roleColor(const QString &role)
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

// Works on a copy and returns the new list; the caller's list is untouched. From {Member}, ticking
// VIP gives {Member, VIP}, and unticking it gives {Member} again. Ticking a role that is already
// present adds no second entry.
QStringList CommunityScreenState::toggleRole(const QStringList &selected, const QString &role, bool checked)
{
    if (role == QLatin1String("Member"))
        return selected; // the base role cannot be toggled
    QStringList roles = selected;
    if (checked && !roles.contains(role))
        roles.append(role);
    else if (!checked)
        roles.removeAll(role);
    // Restores the base role if the incoming list lacked it: an empty list with VIP ticked becomes
    // {VIP, Member}.
    if (!roles.contains(u"Member"_s))
        roles.append(u"Member"_s);
    return roles;
}

// Returns values that handleMemberAction() understands. An Admin gets the first three, and other
// roles get all six, so timeout, kick and ban are not offered for an Admin.
QStringList CommunityScreenState::memberMenu(const QString &role)
{
    QStringList values{u"message"_s, u"role"_s, u"permissions"_s};
    if (role != QLatin1String("Admin"))
        values << u"timeout"_s << u"kick"_s << u"ban"_s;
    return values;
}

void CommunityScreenState::showMemberManagement()
{
    _showMemberManagement();
}

// The sheet receives the name, members and rights as they are before it opens; later changes to
// the record do not reach these arguments. Members can be unset, as after joining a community, and
// then become an empty list. With no community selected the sheet opens with an empty name and
// without management rights.
QCoro::Task<> CommunityScreenState::_showMemberManagement()
{
    try {
        const CommunityPtr record = selectedCommunity();
        const QVariantList members = record ? record->members.value_or(QVariantList()) : QVariantList();
        co_await core::OverlayHost::instance().showBottomSheet(
            core::Screen::type(u"MemberManagementSheet"_s,
                               screenArgs(props("communityName", record ? record->name : QString(), "members", members,
                                                 "canManage", bool(record && record->isOwner)))),
            tallSheet(0.8, 0.6, 0.9));
    } catch (...) {
        core::log(u"❌ Üye yönetimi açılamadı: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::roleFilterTapped(const QString &label)
{
    snack(label + u" filtresi uygulandı"_s);
}

// Takes the values listed by memberMenu(). Four of them share the confirmation coroutine, and a
// value that is not known does nothing. Ownership is tested on each call, whatever the sheet was
// told when it opened.
void CommunityScreenState::handleMemberAction(const QString &value, const QVariantMap &member)
{
    if (!isOwner())
        return; // member tools are the owner's
    const QString name = member.value(u"name"_s).toString();
    if (value == QLatin1String("message"))
        snack(name + u" ile mesajlaşma başlatıldı"_s);
    else if (value == QLatin1String("role"))
        _showAdvancedRoleManagement(member);
    else if (value == QLatin1String("permissions") || value == QLatin1String("timeout") || value == QLatin1String("kick")
             || value == QLatin1String("ban"))
        _confirmMemberDialog(value, member);
}

// The member map is copied into the coroutine, since it is read again after the sheet has closed.
QCoro::Task<> CommunityScreenState::_showAdvancedRoleManagement(QVariantMap member)
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant saved = co_await core::OverlayHost::instance().showBottomSheet(
            core::Screen::type(u"RoleSheet"_s, screenArgs(props("member", member))),
            tallSheet(0.7, 0.5, 0.9));
        // A null answer converts to false, so closing the sheet without saving shows no message.
        if (self && saved.toBool())
            snack(member.value(u"name"_s).toString() + u" roller güncellendi"_s, u"green"_s);
    } catch (...) {
        core::log(u"❌ Rol yönetimi hatası: "_s + failureText(std::current_exception()));
    }
}

// Kick asks through the standard confirmation, the other actions through MemberActionDialog, which
// is told the action by name. Both ways end in one bool, so the test after them and the choice of
// message are written once.
QCoro::Task<> CommunityScreenState::_confirmMemberDialog(QString type, QVariantMap member)
{
    QPointer<CommunityScreenState> self(this);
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
                u"MemberActionDialog"_s,
                screenArgs(props("member", member, "action", type))));
            confirmed = answer.toBool();
        }
        // One test covers both kinds of dialog. It has to come before snack(), which belongs to a
        // screen that may be gone by now.
        if (!self || !confirmed)
            co_return;
        if (type == QLatin1String("permissions"))
            snack(name + u" yetkileri güncellendi"_s, u"green"_s);
        else if (type == QLatin1String("timeout"))
            snack(name + u" geçici olarak susturuldu"_s, u"orange"_s);
        else if (type == QLatin1String("kick"))
            snack(name + u" sunucudan atıldı"_s);
        else if (type == QLatin1String("ban"))
            snack(name + u" yasaklandı"_s, u"red"_s);
    } catch (...) {
        core::log(u"❌ Üye işlemi hatası: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::showInviteMemberDialog()
{
    // Tested before the coroutine starts, so anyone but the owner sees no dialog at all.
    if (!isOwner())
        return;
    _showInviteMemberDialog();
}

// Up to two dialogs follow one another, the second depending on the first answer. A null answer
// becomes an empty string and matches no branch.
QCoro::Task<> CommunityScreenState::_showInviteMemberDialog()
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant choice = co_await core::OverlayHost::instance().showDialog(inviteMemberChoices());
        if (!self)
            co_return;
        const QString value = choice.toString();
        if (value == QLatin1String("link")) {
            snack(u"Davet bağlantısı oluşturuldu: "_s + inviteLink(u"tlvx2024"_s),
                  u"green"_s, 3000);
        } else if (value == QLatin1String("temporary")) {
            const QVariant created = co_await core::OverlayHost::instance().showDialog(
                core::Screen::type(u"TemporaryInviteDialog"_s, screenArgs()));
            // The second wait gave the screen another chance to go, so the earlier test no longer
            // holds.
            if (self && created.toBool())
                snack(u"Geçici davet oluşturuldu"_s, u"green"_s);
        } else if (value == QLatin1String("search")) {
            const QVariantMap options = props("title", u"Kullanıcı Ara ve Davet Et"_s, "label", u"Kullanıcı Adı"_s, "hint", u"Örn: @kullaniciadi"_s, "icon", u"search"_s, "note", u"Kullanıcı adını girerek direkt davet gönderebilirsiniz."_s, "confirmLabel", u"Davet Gönder"_s);
            const auto invited = [self](const QString &text) {
                // Trimming is for the test only: a blank name ends quietly, while the message
                // repeats the name as it was typed.
                if (self && !text.trimmed().isEmpty())
                    self->snack(text + u" kullanıcısına davet gönderildi"_s, u"green"_s);
            };
            co_await _showTextDialog(options, invited);
        }
    } catch (...) {
        core::log(u"❌ Davet hatası: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::showBulkMemberActions()
{
    if (!isOwner())
        return;
    _showBulkMemberActions();
}

// Only the "message" choice opens a further dialog; the other two answer at once. The values must
// match those in bulkActionChoices().
QCoro::Task<> CommunityScreenState::_showBulkMemberActions()
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant choice = co_await core::OverlayHost::instance().showDialog(bulkActionChoices());
        if (!self)
            co_return;
        const QString value = choice.toString();
        if (value == QLatin1String("roles")) {
            snack(u"Toplu rol atama özelliği geliştiriliyor..."_s);
        } else if (value == QLatin1String("export")) {
            snack(u"Üye listesi dışa aktarılıyor..."_s, u"blue"_s);
        } else if (value == QLatin1String("message")) {
            const QVariantMap options = props("title", u"Toplu Mesaj Gönder"_s, "label", u"Mesaj"_s, "hint", u"Tüm üyelere gönderilecek mesaj..."_s, "lines", 3, "checkLabel", u"Sadece Çevrimiçi Üyelere"_s, "confirmLabel", u"Gönder"_s);
            const auto sent = [self](const QString &text) {
                // _showTextDialog() passes on whatever was confirmed, so the blank test has to be
                // made here.
                if (self && !text.trimmed().isEmpty())
                    self->snack(u"Mesaj tüm üyelere gönderildi"_s, u"green"_s);
            };
            co_await _showTextDialog(options, sent);
        }
    } catch (...) {
        core::log(u"❌ Toplu işlem hatası: "_s + failureText(std::current_exception()));
    }
}
