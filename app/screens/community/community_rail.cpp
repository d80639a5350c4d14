/*
 * Keeps the rail of joined communities and carries out what adds one to it or takes one out. The
 * records live in the shared CommunitySelection; the dialog coroutines collect an answer and pass
 * it to plain methods that build a record, add it and select it. After a change the selection is
 * notified, and CommunityScreenState answers its changed signal by calling sync(), which rebuilds
 * the rows for the view. Coroutines that use the rail after a dialog hold a QPointer to it and
 * check it on resuming, because the screen may be destroyed while the dialog is open.
 */
#include "screens/community/community_rail.h"

#include "core/record_list_model.h"
#include "screens/community/community_selection.h"

#include <QClipboard>
#include <QGuiApplication>

#include "build_settings.h"
#include "core/ordered_record.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

using namespace Qt::StringLiterals;

namespace {

// Holds 36 characters, 26 letters and 10 digits, matching the modulus in _generateInviteCode().
// Change both together, or at() could be asked for a position past the end.
const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;

ChannelPtr makeChannel(QString id, QString name, QString type, int memberCount)
{
    auto channel = std::make_shared<ChannelRecord>();
    channel->id = std::move(id);
    channel->name = std::move(name);
    // Copied rather than moved like id and name, because the icon choice on the next line still
    // reads type.
    channel->type = type;
    channel->icon = type == QLatin1String("text") ? u"tag"_s : u"volume_up"_s;
    channel->memberCount = memberCount;
    return channel;
}

// The starting channels of a created or joined community. Ids are derived from the community's id,
// so "public1" gets "public1_general" and "public1_voice" and two communities with different ids
// don't share a channel id.
ChannelPtr defaultChannel(const QString &communityId, bool text, int memberCount)
{
    auto channel = std::make_shared<ChannelRecord>();
    channel->id = communityId + (text ? u"_general"_s : u"_voice"_s);
    channel->name = text ? u"genel"_s : u"sesli-sohbet"_s;
    channel->type = text ? u"text"_s : u"voice"_s;
    channel->icon = text ? u"tag"_s : u"volume_up"_s;
    channel->memberCount = memberCount;
    return channel;
}

// The keys are a contract with _addPublicCommunity(), which reads id, name, avatar and memberCount
// back out of the map. Renaming one here would give the joined record an empty or zero value
// there, without an error.
QVariantMap publicEntry(const char *id, const char *name, const char *description, int count, const char *category,
                        bool verified, const char *avatar)
{
    return {{u"id"_s, QString::fromUtf8(id)},
            {u"name"_s, QString::fromUtf8(name)},
            {u"description"_s, QString::fromUtf8(description)},
            {u"memberCount"_s, count},
            {u"category"_s, QString::fromUtf8(category)},
            {u"isVerified"_s, verified},
            {u"avatar"_s, QString::fromUtf8(avatar)}};
}

struct PrivateEntry
{
    const char *id;
    const char *name;
    const char *icon;
    int memberCount;
};
// Position matters: the first configured invite code opens private1 and the second opens private2.
// The loop in _joinCommunityWithCode() and the padding in privateInviteCodes() both count to 2, so
// a further entry needs all three changed.
const PrivateEntry privateEntries[] = {{"private1", "🔒 Özel Grup", "🔒", 25}, {"private2", "🎮 VIP Oyuncular", "🎮", 156}};

// Built in a plain function because its braced lists of string literals can't stand in a coroutine
// body under GCC 12; see props(). The row values "create" and "join" are the answers
// _showAddCommunityDialog() compares against.
core::Screen addCommunityChoices()
{
    const QVariantList rows{QVariantMap{{u"value"_s, u"create"_s},
                                        {u"icon"_s, u"add_circle"_s},
                                        {u"title"_s, u"Yeni Topluluk Oluştur"_s},
                                        {u"subtitle"_s, u"Kendi topluluğunu oluştur ve yönet"_s}},
                            QVariantMap{{u"value"_s, u"join"_s},
                                        {u"icon"_s, u"vpn_key"_s},
                                        {u"title"_s, u"Davet Koduyla Katıl"_s},
                                        {u"subtitle"_s, u"Davet kodun varsa topluluğa katıl"_s}}};
    return core::Screen::type(u"ChoiceDialog"_s, {{u"title"_s, u"Topluluk Ekle"_s}, {u"rows"_s, rows}});
}

} // namespace

// The role names given to the model have to match the keys railRows() writes, with id as the key
// role. The model is a child of the rail and is deleted with it. The home record is added without
// a notification; the screen's constructor calls refresh() once all parts exist, and that fills
// the rows.
CommunityRail::CommunityRail(CommunitySelection &selection, VoiceChannelControl &voiceChannel, QObject *parent)
    : QObject(parent), m_selection(selection), m_voiceChannel(&voiceChannel),
      m_communities(
          new RecordListModel({u"id"_s, u"icon"_s, u"name"_s, u"selected"_s, u"hasNotification"_s}, u"id"_s, this))
{
    auto home = std::make_shared<CommunityRecord>();
    home->id = u"main_server"_s;
    home->name = u"Tolvix"_s;
    home->icon = u"🏠"_s;
    home->memberCount = 1;
    home->isOwner = true;
    home->members = QVariantList();
    home->channels = {makeChannel(u"general_text"_s, u"genel"_s, u"text"_s, 1),
                      makeChannel(u"voice_general"_s, u"sesli-sohbet"_s, u"voice"_s, 0)};
    m_selection.addCommunity(home);
}

// The rows are replaced before the property notification, so whatever reacts to it already finds
// the new list in the model.
void CommunityRail::sync()
{
    m_communities->setRecords(railRows());
    m_notifier.notifyChanged();
}

QVariantList CommunityRail::railRows() const
{
    QVariantList items;
    const QList<CommunityPtr> &communities = m_selection.communities();
    const std::optional<QString> selected = m_selection.selectedCommunityId();
    for (int i = 0; i < communities.size(); ++i) {
        const CommunityPtr &record = communities.at(i);
        items.append(QVariantMap{{u"id"_s, record->id},
                                 {u"icon"_s, record->icon},
                                 {u"name"_s, record->name},
                                 {u"selected"_s, selected && *selected == record->id},
                                 {u"hasNotification"_s, i == 1}});
    }
    return items;
}

// True when nothing is selected, which is when the public directory is shown. Selecting the
// "main_server" record made in the constructor does not count: it is an ordinary community with an
// id.
bool CommunityRail::homeSelected() const
{
    return !m_selection.selectedCommunityId();
}

QString CommunityRail::selectedServerIdText() const
{
    return m_selection.selectedCommunityId().value_or(QString());
}

QString CommunityRail::_selectedServerName() const
{
    return m_selection.selectedCommunityName();
}

bool CommunityRail::isOwner() const
{
    const CommunityPtr record = m_selection.selectedCommunity();
    // With no community selected the record is null, and the answer is false.
    return record && record->isOwner;
}

const QList<CommunityPtr> &CommunityRail::servers() const
{
    return m_selection.communities();
}

CommunityPtr CommunityRail::selectedCommunity() const
{
    return m_selection.selectedCommunity();
}

// The one path by which this class selects a community and announces it; nullopt means the
// directory. _leaveCommunity() bypasses it because it has more to update before announcing.
void CommunityRail::select(std::optional<QString> id)
{
    m_selection.selectCommunity(std::move(id));
    m_selection.notifyChanged();
}

void CommunityRail::selectHome()
{
    select(std::nullopt);
}

void CommunityRail::selectServer(const QString &id)
{
    select(id);
}

// The upper two limits are exclusive and the lowest inclusive: 1200 gives 3 columns, 800 gives 2,
// 600 gives 2 and 599 gives 1.
int CommunityRail::directoryColumns(double width)
{
    if (width > 1200)
        return 4;
    if (width > 800)
        return 3;
    if (width >= 600)
        return 2;
    return 1;
}

// Uses the same limits as directoryColumns(), so each column count has its own card shape. Move a
// limit in both, or cards get the proportions meant for another layout.
double CommunityRail::directoryAspect(double width)
{
    if (width > 1200)
        return 1.2;
    if (width > 800)
        return 1.25;
    if (width >= 600)
        return 1.3;
    return 2.8;
}

QVariantList CommunityRail::publicCommunities()
{
    return {publicEntry("public1", "🌍 Genel Sohbet", "Herkese açık genel sohbet topluluğu", 15420, "Genel", true, "🌍"),
            publicEntry("public2", "💻 Teknoloji Hub", "Yazılım, donanım ve teknoloji tartışmaları", 8934, "Teknoloji",
                        true, "💻"),
            publicEntry("public3", "🎮 Oyuncular Birliği", "Oyun severler için topluluk", 12567, "Oyun", false, "🎮"),
            publicEntry("public4", "📚 Eğitim & Öğrenme", "Öğrenmeyi seven herkes için", 6789, "Eğitim", true, "📚"),
            publicEntry("public5", "🎵 Müzik Severler", "Müzik paylaşımı ve tartışmaları", 4321, "Müzik", false, "🎵"),
            publicEntry("public6", "🏆 Spor Arena", "Spor haberleri ve tartışmaları", 9876, "Spor", true, "🏆")};
}

// Splits the comma-separated build setting and trims each part, so "AB, CD" yields "AB" and "CD".
// Empty parts are kept, since a code's position decides which community it opens.
QStringList CommunityRail::privateInviteCodes()
{
    QStringList codes = QString::fromUtf8(build_settings::privateCommunityInviteCodes).split(QLatin1Char(','));
    for (QString &code : codes)
        code = code.trimmed();
    // Callers index positions 0 and 1 directly, so a shorter list is padded. An empty code is
    // skipped when matching and opens nothing.
    while (codes.size() < 2)
        codes.append(QString());
    return codes;
}

QString CommunityRail::_generateInviteCode(qint64 nowMs)
{
    QString characters;
    for (int i = 0; i < 12; ++i)
        characters.append(alphabet.at(int((nowMs + i) % 36)));
    // Three groups of four with two dashes, 14 characters, the same shape formatInviteCodeInput()
    // gives to typed text.
    return characters.mid(0, 4) + QLatin1Char('-') + characters.mid(4, 4) + QLatin1Char('-') + characters.mid(8, 4);
}

// Strips the dashes and places them afresh, so running it again on its own result changes nothing.
// "abcde" becomes "ABCD-E", while exactly four characters get no trailing dash.
QString CommunityRail::formatInviteCodeInput(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('-'));
    result = result.toUpper(); // language-independent: "i" becomes "I"
    if (result.size() > 4)
        result.insert(4, QLatin1Char('-'));
    // Position 9 already counts the first dash: "ABCD-EFGHI" becomes "ABCD-EFGH-I". This insertion
    // therefore has to come second.
    if (result.size() > 9)
        result.insert(9, QLatin1Char('-'));
    // Cut after the dashes are in, so the limit is 12 characters plus 2 dashes.
    if (result.size() > 14)
        result.truncate(14);
    return result;
}

QString CommunityRail::_formatMemberCount(int count)
{
    if (count < 1000)
        return QString::number(count);
    // Tenths of a thousand, halves upwards, in whole numbers.
    const qint64 tenths = (qint64(count) * 10 + 500) / 1000;
    // 15420 gives (154200 + 500) / 1000 = 154 tenths, shown as "15.4K"; 12567 gives 126, "12.6K";
    // 1000 gives "1.0K". The 64-bit product keeps large counts from overflowing when multiplied by
    // ten.
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) + QLatin1Char('K');
}

void CommunityRail::showAddCommunityDialog()
{
    // The returned task is dropped on purpose: the coroutine runs on by itself, and this call
    // returns as soon as it first suspends.
    _showAddCommunityDialog();
}

QCoro::Task<> CommunityRail::_showAddCommunityDialog()
{
    QPointer<CommunityRail> self(this);
    try {
        core::log(u"🔄 Topluluk Ekle butonu tıklandı"_s);
        core::log(u"📱 Topluluk Ekle dialog açılıyor..."_s);
        const QVariant choice = co_await core::OverlayHost::instance().showDialog(addCommunityChoices());
        if (!self)
            co_return;
        // Any other answer, such as that of a dismissed dialog, does nothing. Both dialogs are
        // awaited here, so an exception from either reaches the catch below; they have none of
        // their own.
        if (choice.toString() == QLatin1String("create"))
            co_await _showCreateCommunityDialog();
        else if (choice.toString() == QLatin1String("join"))
            co_await _showJoinWithCodeDialog();
    } catch (...) {
        core::log(u"❌ Topluluk Ekle hatası: "_s + failureText(std::current_exception()));
    }
}

QCoro::Task<> CommunityRail::_showCreateCommunityDialog()
{
    QPointer<CommunityRail> self(this);
    const QVariant result = co_await core::OverlayHost::instance().showDialog(
        core::Screen::type(u"CreateCommunityDialog"_s, m_selection.dialogArgs()));
    // Only a map counts as a filled-in form; any other result is taken as cancelled.
    if (!self || result.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariantMap values = result.toMap();
    const QString name = values.value(u"name"_s).toString().trimmed();
    if (name.isEmpty())
        co_return;
    _createNewCommunity(name, values.value(u"description"_s).toString().trimmed(),
                        values.value(u"isPrivate"_s).toBool());
}

void CommunityRail::_createNewCommunity(const QString &name, const QString &description, bool isPrivate)
{
    core::log(u"🏗️ Yeni topluluk oluşturuluyor: "_s + name + u" (Gizli: "_s + (isPrivate ? u"true"_s : u"false"_s)
              + u")"_s);
    // One reading of the clock serves both the id and the code.
    const qint64 now = core::scheduler().nowMs();
    const QString id = u"community_"_s + QString::number(now);
    const QString code = _generateInviteCode(now);
    core::log(u"🆔 Topluluk ID: "_s + id + u", Davet Kodu: "_s + code);

    auto record = std::make_shared<CommunityRecord>();
    record->id = id;
    record->name = name;
    record->description = description;
    record->icon = u"📱"_s;
    record->memberCount = 1;
    record->isOwner = true;
    record->isPrivate = isPrivate;
    // An open community keeps inviteCode unset, which is how the record tells the two kinds apart.
    if (isPrivate)
        record->inviteCode = code;
    record->createdAt = isoLocalText(core::scheduler().now());
    record->members = QVariantList();
    record->channels = {defaultChannel(id, true, 1), defaultChannel(id, false, 0)};
    m_selection.addCommunity(record);
    // The record has to be in the selection first, so that the selected id can be resolved when
    // the change is announced.
    select(id);

    if (isPrivate)
        _showInviteCodeDialog(name, code);
    else
        m_selection.snack(name + u" topluluğu başarıyla oluşturuldu!"_s, u"green"_s);
}

// Takes its strings by value because the caller doesn't wait: the coroutine's own copies outlive
// the caller's locals. The rail isn't touched after the dialog closes, so no QPointer is needed.
QCoro::Task<> CommunityRail::_showInviteCodeDialog(QString name, QString code)
{
    try {
        co_await core::OverlayHost::instance().showDialog(core::Screen::type(
            u"InviteCodeDialog"_s, m_selection.dialogArgs(props("communityName", name, "code", code))));
    } catch (...) {
        core::log(u"❌ Davet kodu gösterilemedi: "_s + failureText(std::current_exception()));
    }
}

void CommunityRail::copyInviteCode(const QString &code)
{
    QGuiApplication::clipboard()->setText(code);
    m_selection.snack(u"Davet kodu kopyalandı!"_s);
}

QCoro::Task<> CommunityRail::_showJoinWithCodeDialog()
{
    QPointer<CommunityRail> self(this);
    const QVariant result = co_await core::OverlayHost::instance().showDialog(
        core::Screen::type(u"JoinWithCodeDialog"_s, m_selection.dialogArgs()));
    if (!self || result.isNull())
        co_return;
    const QString code = result.toString().trimmed();
    if (code.isEmpty())
        co_return;
    _joinCommunityWithCode(code);
}

void CommunityRail::_joinCommunityWithCode(const QString &code)
{
    const QStringList codes = privateInviteCodes();
    for (int i = 0; i < 2; ++i) {
        // Case is ignored on both sides, and codes that aren't configured are passed over. If both
        // positions hold the same code, the first wins.
        if (codes.at(i).isEmpty() || codes.at(i).toUpper() != code.toUpper())
            continue;
        const PrivateEntry &entry = privateEntries[i];
        const QString name = QString::fromUtf8(entry.name);
        // The success message is shown only for a new join; when the community is already in the
        // rail, _joinCommunity() has shown its own message and returned false.
        if (_joinCommunity(QString::fromUtf8(entry.id), name, QString::fromUtf8(entry.icon), entry.memberCount, true))
            m_selection.snack(name + u" topluluğuna başarıyla katıldınız!"_s, u"green"_s);
        return;
    }
    m_selection.snack(u"Geçersiz davet kodu. Lütfen kodunuzu kontrol edin."_s, u"red"_s);
}

// Looks the id up in the built-in directory, so the view supplies only an id. An unknown id does
// nothing.
void CommunityRail::joinPublicCommunity(const QString &id)
{
    for (const QVariant &entry : publicCommunities())
        if (entry.toMap().value(u"id"_s).toString() == id) {
            _joinPublicCommunity(entry.toMap());
            return;
        }
}

// The entry is a copy held by the coroutine, since the map passed in is a temporary that is gone
// once joinPublicCommunity() returns.
QCoro::Task<> CommunityRail::_joinPublicCommunity(QVariantMap entry)
{
    QPointer<CommunityRail> self(this);
    try {
        const QVariant result = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"PublicJoinDialog"_s, m_selection.dialogArgs(props("entry", entry))));
        if (!self || result.toBool() != true)
            co_return;
        _addPublicCommunity(entry);
    } catch (...) {
        core::log(u"❌ Topluluğa katılınamadı: "_s + failureText(std::current_exception()));
    }
}

void CommunityRail::_addPublicCommunity(const QVariantMap &entry)
{
    const QString name = entry.value(u"name"_s).toString();
    // Privacy is passed as nullopt, leaving it unset in the record, whereas joining by code stores
    // true.
    if (_joinCommunity(entry.value(u"id"_s).toString(), name, entry.value(u"avatar"_s).toString(),
                       entry.value(u"memberCount"_s).toInt(), std::nullopt))
        m_selection.snack(name + u" topluluğuna katıldınız!"_s, u"green"_s);
}

bool CommunityRail::_joinCommunity(const QString &id, const QString &name, const QString &icon, int memberCount,
                                   std::optional<bool> isPrivate)
{
    // Already in the rail: select it rather than listing it twice, and say so.
    if (const CommunityPtr joined = m_selection.community(id)) {
        selectServer(id);
        m_selection.snack(joined->name + u" topluluğuna zaten katıldınız"_s);
        return false;
    }
    auto record = std::make_shared<CommunityRecord>();
    record->id = id;
    record->name = name;
    record->icon = icon;
    record->memberCount = memberCount;
    record->isOwner = false;
    record->isPrivate = isPrivate;
    // Both channels start with a count of 0, unlike the text channel of a created community, which
    // starts at 1 for its owner.
    record->channels = {defaultChannel(id, true, 0), defaultChannel(id, false, 0)};
    m_selection.addCommunity(record);
    select(id);
    return true;
}

QCoro::Task<> CommunityRail::_leaveCommunity()
{
    QPointer<CommunityRail> self(this);
    try {
        // This shared pointer keeps the record alive after its removal from the selection, for the
        // messages below and for the undo.
        const CommunityPtr record = m_selection.selectedCommunity();
        if (!record) {
            m_selection.snack(u"Topluluk bilgileri bulunamadı"_s, u"red"_s);
            co_return;
        }
        const QVariant answer = co_await core::OverlayHost::instance().showDialog(core::Screen::type(
            u"LeaveCommunityDialog"_s, m_selection.dialogArgs(props("communityName", record->name))));
        if (!self || answer.toBool() != true)
            co_return;

        if (m_selection.joinedVoiceChannelId() && m_voiceChannel) {
            QPointer<VoiceChannelControl> voice(m_voiceChannel);
            // Awaited before anything is removed: if leaving the voice channel throws, the catch
            // is reached with the community still in the rail.
            co_await voice->leaveChannel();
            // Checked again because this was another suspension during which the screen could have
            // gone.
            if (!self)
                co_return;
            core::log(u"🚪 Left voice channel before leaving community"_s);
        }

        // The record, the selection and the voice state are all changed before the single
        // notification, so that a refresh doesn't meet an id whose community is already gone.
        m_selection.removeCommunity(record->id);
        m_selection.selectCommunity(std::nullopt);
        m_selection.forgetVoiceChannels();
        m_selection.notifyChanged();

        core::log(u"🚪 Successfully left community: "_s + record->name);
        core::SnackBar bar;
        bar.text = record->name + u" toplululuğundan ayrıldınız"_s;
        bar.background = core::Theme::instance().orange();
        bar.actionLabel = u"Geri Al"_s;
        // The undo belongs to this screen: a later screen has its own list.
        bar.onAction = [self, record] {
            if (!self)
                return;
            if (self->m_selection.community(record->id))
                return; // joined again meanwhile
            // Puts back the very same record, with its channels and any invite code. The undo
            // doesn't select it.
            self->m_selection.addCommunity(record);
            self->m_selection.notifyChanged();
            self->m_selection.snack(u"Topluluka geri döndünüz"_s, u"green"_s);
        };
        core::OverlayHost::instance().showSnackBar(std::move(bar));
    } catch (...) {
        core::log(u"❌ Topluluktan ayrılma hatası: "_s + failureText(std::current_exception()));
    }
}
