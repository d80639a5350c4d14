/*
 * Feeds the community information panel and opens the settings sheet and its dialogs. The panel's
 * data is read afresh from the shared selection: sync() turns channels and voice members into
 * model rows, and panelCommunity() builds a map on demand. Edits go the other way: a dialog
 * returns text to a callback, which changes the selected community's record and then calls
 * notifyChanged() on the selection. Dialogs run as coroutines that nobody waits for, so their
 * callbacks first check that this object still exists.
 */
#include "screens/community/community_settings.h"

#include "core/record_list_model.h"
#include "screens/community/community_selection.h"
#include "screens/community/community_sheet_rows.h"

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

// The 36 characters an invite code can use; the modulus in _generateRandomInviteCode() must stay
// equal to this length, or at() could be given an index past the end.
const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;

using community_sheets::row;
using community_sheets::tallSheet;

} // namespace

// The selection is held by reference and must outlive this object. Both models are created with
// this object as parent, so they need no delete of their own.
CommunitySettings::CommunitySettings(CommunitySelection &selection, QObject *parent)
    : QObject(parent), m_selection(selection),
      m_panelChannels(new RecordListModel(
          {u"id"_s, u"name"_s, u"icon"_s, u"isVoice"_s, u"memberCount"_s, u"selected"_s}, u"id"_s, this)),
      m_activeMembers(new RecordListModel({u"name"_s, u"avatar"_s}, u"name"_s, this))
{
}

void CommunitySettings::sync()
{
    // Both models are refilled before the notifier runs, so whatever it wakes reads lists that
    // already match the selection.
    m_panelChannels->setRecords(panelChannelRows());
    m_activeMembers->setRecords(activeMemberRows());
    m_notifier.notifyChanged();
}

// ---- information panel

QVariantMap CommunitySettings::panelCommunity() const
{
    const CommunityPtr record = m_selection.selectedCommunity();
    // With no community selected the panel still gets a complete-looking map; "found" is the key
    // that tells this case from a community whose name is merely blank.
    if (!record)
        return {{u"name"_s, u"Bilinmeyen Topluluk"_s},
                {u"memberCount"_s, 0},
                {u"channelCount"_s, 0},
                {u"owner"_s, u"Başka Kullanıcı"_s},
                {u"found"_s, false}};
    return {{u"name"_s, record->name.isEmpty() ? u"Bilinmeyen"_s : record->name},
            {u"memberCount"_s, record->memberCount},
            {u"channelCount"_s, int(record->channels.size())},
            {u"owner"_s, record->isOwner ? u"Sen"_s : u"Başka Kullanıcı"_s},
            {u"description"_s, record->description.value_or(QString())},
            {u"found"_s, true}};
}

// One row per channel of the selected community, in the community's own order. A blank name or
// icon gets a fallback here, so the record itself stays unchanged.
QVariantList CommunitySettings::panelChannelRows() const
{
    QVariantList rows;
    const std::optional<QString> shown = m_selection.shownChannelId();
    // The optional is tested before it is read, so with no shown channel every row has "selected"
    // false.
    for (const ChannelPtr &channel : m_selection._selectedServerChannels())
        rows.append(QVariantMap{{u"id"_s, channel->id},
                                {u"name"_s, channel->name.isEmpty() ? u"Bilinmeyen"_s : channel->name},
                                {u"icon"_s, channel->icon.isEmpty() ? u"tag"_s : channel->icon},
                                {u"isVoice"_s, channel->type == QLatin1String("voice")},
                                {u"memberCount"_s, channel->memberCount},
                                {u"selected"_s, shown && *shown == channel->id}});
    return rows;
}

QVariantList CommunitySettings::activeMemberRows() const
{
    QVariantList rows;
    // The selection lists a person once even if they are in several channels, so a name gives one
    // row here.
    for (const VoiceMemberRecord &member : m_selection._getAllActiveMembers())
        rows.append(QVariantMap{{u"name"_s, member.name.isEmpty() ? u"Bilinmeyen"_s : member.name},
                                {u"avatar"_s, member.avatar.isEmpty() ? u"?"_s : member.avatar}});
    return rows;
}

QString CommunitySettings::_generateRandomInviteCode(qint64 nowMs)
{
    // In C++ the remainder of a negative number is negative, so 36 is added and the remainder
    // taken again to keep the index within 0 to 35. For -1 the steps are -1, 35, 35, which picks
    // "9"; for 37 they are 1, 37, 1, which picks "B".
    const int i = int(((nowMs % 36) + 36) % 36);
    return QString(8, alphabet.at(i));
}

QString CommunitySettings::inviteLink(const QString &code)
{
    // The slash before "invite" is added here, so the configured base address is expected to end
    // without one.
    return QString::fromUtf8(build_settings::inviteLinkBaseUrl) + u"/invite/"_s + code;
}

QString CommunitySettings::inviteLinkHost()
{
    const QUrl url(QString::fromUtf8(build_settings::inviteLinkBaseUrl));
    // QUrl finds a host only when the address has a scheme; a bare name is parsed as a path and
    // leaves the host blank, and then the configured text is shown whole.
    return url.host().isEmpty() ? QString::fromUtf8(build_settings::inviteLinkBaseUrl) : url.host();
}

void CommunitySettings::copyText(const QString &text, const QString &notice)
{
    QGuiApplication::clipboard()->setText(text);
    m_selection.snack(notice);
}

// ---- settings sheet

void CommunitySettings::showCommunitySettings()
{
    _showCommunitySettings();
}

// The caller drops the returned task, so a failure is caught and logged here. Nothing of this
// object is used once the sheet has been awaited, so the sheet may outlast it.
QCoro::Task<> CommunitySettings::_showCommunitySettings()
{
    try {
        if (!m_selection.selectedCommunity()) {
            m_selection.snack(u"Topluluk bilgileri bulunamadı"_s, u"red"_s);
            co_return;
        }
        // The arguments of tallSheet() are start, minimum and maximum: the sheet opens at 0.8 of
        // the height and stays between 0.6 and 0.9.
        co_await core::OverlayHost::instance().showBottomSheet(
            core::Screen::type(u"CommunitySettingsSheet"_s, m_selection.dialogArgs()), tallSheet(0.8, 0.6, 0.9));
    } catch (...) {
        core::log(u"❌ Topluluk ayarları açılamadı: "_s + failureText(std::current_exception()));
    }
}

bool CommunitySettings::renameSelectedCommunity(const QString &name)
{
    // The community is looked up at the moment of the call, so this works on whichever one is
    // selected then.
    const CommunityPtr record = m_selection.selectedCommunity();
    const QString trimmed = name.trimmed();
    if (!record || trimmed.isEmpty())
        return false;
    // The record is changed before notifyChanged(), because the parts reread the name from it when
    // they are told.
    record->name = trimmed;
    m_selection.notifyChanged();
    m_selection.snack(u"Topluluk adı güncellendi"_s, u"green"_s);
    return true;
}

void CommunitySettings::setSelectedDescription(const QString &description)
{
    const CommunityPtr record = m_selection.selectedCommunity();
    if (!record)
        return;
    // Unlike a name, a description may be blank: it is then stored as empty text, which the panel
    // shows the same way as a community that never had one.
    record->description = description.trimmed();
    m_selection.notifyChanged();
    m_selection.snack(u"Açıklama güncellendi"_s, u"green"_s);
}

void CommunitySettings::showEditCommunityNameDialog()
{
    _showEditCommunityNameDialog();
}

QCoro::Task<> CommunitySettings::_showEditCommunityNameDialog()
{
    const CommunityPtr record = m_selection.selectedCommunity();
    if (!record)
        co_return;
    // The dialog can still be open when this object goes; the guarded pointer then turns null and
    // the callback does nothing.
    QPointer<CommunitySettings> self(this);
    // The 50-character limit is handed to the dialog; renameSelectedCommunity() itself trims the
    // text and refuses a blank one.
    const QVariantMap options = props("title", u"Topluluk Adını Değiştir"_s, "label", u"Yeni topluluk adı"_s, "text",
                                      record->name, "maxLength", 50, "confirmLabel", u"Kaydet"_s);
    const auto apply = [self](const QString &text) {
        if (self)
            self->renameSelectedCommunity(text);
    };
    co_await m_selection.showTextDialog(options, apply);
}

void CommunitySettings::showEditDescriptionDialog()
{
    _showEditDescriptionDialog();
}

QCoro::Task<> CommunitySettings::_showEditDescriptionDialog()
{
    const CommunityPtr record = m_selection.selectedCommunity();
    if (!record)
        co_return;
    QPointer<CommunitySettings> self(this);
    // "allowBlank" lets the person confirm an empty field, which is how a description is removed.
    const QVariantMap options = props("title", u"Açıklama Düzenle"_s, "label", u"Topluluk açıklaması"_s, "text",
                                      record->description.value_or(QString()), "maxLength", 200, "lines", 3,
                                      "allowBlank", true, "confirmLabel", u"Kaydet"_s);
    const auto apply = [self](const QString &text) {
        if (self)
            self->setSelectedDescription(text);
    };
    co_await m_selection.showTextDialog(options, apply);
}

void CommunitySettings::showChangeAvatarDialog()
{
    core::OverlayHost::instance().showDialog(
        core::Screen::type(u"InfoDialog"_s,
                           {{u"title"_s, u"Avatar Değiştir"_s},
                            {u"message"_s, u"Bu özellik yakında eklenecek."_s},
                            {u"note"_s, u"Şu anda emoji veya metin avatarları kullanılmaktadır."_s}}));
}

void CommunitySettings::showPrivacySettings()
{
    core::OverlayHost::instance().showDialog(
        core::Screen::type(u"InfoDialog"_s,
                           {{u"title"_s, u"Gizlilik Ayarları"_s},
                            {u"heading"_s, u"Topluluk Türü:"_s},
                            {u"radios"_s,
                             QVariantList{row("public", "", "Herkese Açık", "Herkes katılabilir"),
                                          row("invite", "", "Davete Özel", "Sadece davet ile katılım"),
                                          row("private", "", "Özel", "Admin onayı gerekli")}}}));
}

void CommunitySettings::showDefaultRoleSettings()
{
    core::OverlayHost::instance().showDialog(core::Screen::type(
        u"InfoDialog"_s,
        {{u"title"_s, u"Varsayılan Rol"_s},
         {u"message"_s, u"Yeni üyelerin varsayılan rolü:"_s},
         {u"radios"_s,
          QVariantList{row("member", "", "Member", "Temel izinler"), row("guest", "", "Guest", "Sınırlı izinler")}}}));
}

void CommunitySettings::generateInviteLink()
{
    // The time is read here and passed in, so the code depends on nothing but its argument.
    const QString link = inviteLink(_generateRandomInviteCode(core::scheduler().nowMs()));
    core::OverlayHost::instance().showDialog(
        core::Screen::type(u"InviteLinkDialog"_s, m_selection.dialogArgs({{u"link"_s, link}})));
}

void CommunitySettings::showInviteDialog()
{
    QPointer<CommunitySettings> self(this);
    // The note shows a sample address with the host alone, so it stays short whatever scheme the
    // configured base has.
    const QVariantMap options = props("title", u"Üye Davet Et"_s, "label", u"E-posta veya kullanıcı adı"_s, "note",
                                      u"Davet linki: "_s + inviteLinkHost() + u"/invite/abc123"_s, "allowBlank", true,
                                      "confirmLabel", u"Davet Gönder"_s);
    const auto sent = [self](const QString &) {
        if (self)
            self->m_selection.snack(u"Davet gönderildi!"_s);
    };
    // A QCoro task starts running when it is called and goes on after the returned object is
    // dropped, so this method returns at once while the dialog stays open.
    m_selection.showTextDialog(options, sent);
}
