// Communities entering and leaving the rail: the add, create, join-with-code and invite-code
// dialogs, the public directory's join and leaving with its undo.
#include "community_screen.h"

#include <QClipboard>
#include <QGuiApplication>

#include "build_settings.h"
#include "core/ordered_record.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "services/voice_channel_service.h"

using namespace Qt::StringLiterals;

namespace {

// Puts communities into the in-memory rail and takes them out again. Creating, joining by code and
// joining from the directory each wait for a dialog, then append a record with one text and one
// voice channel, select it and emit changed(). Both ways of joining meet in _joinCommunity(),
// which selects an entry already present instead of adding a second. Leaving gives up the voice
// channel first, then removes the record and clears the selection, while the undo action keeps the
// record alive so that it can be appended again.
const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;

// Channel ids derive from the community id, so leaving "public1" and joining it again gives the
// same "public1_general" and "public1_voice".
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

// _addPublicCommunity() reads id, name, avatar and memberCount back by these keys, so a renamed
// key must be changed there too. The literals hold emoji and Turkish letters, hence the decoding
// from UTF-8.
QVariantMap publicEntry(const char *id, const char *name, const char *description, int count,
                        const char *category, bool verified, const char *avatar)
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
// Row i belongs to code i of privateInviteCodes(). Reordering this table without reordering the
// configured codes would let a code open the wrong community.
const PrivateEntry privateEntries[] = {{"private1", "🔒 Özel Grup", "🔒", 25},
                                       {"private2", "🎮 VIP Oyuncular", "🎮", 156}};

// The two value strings are the answers that _showAddCommunityDialog() branches on.
core::Screen addCommunityChoices()
{
    const QVariantList rows{
        QVariantMap{{u"value"_s, u"create"_s}, {u"icon"_s, u"add_circle"_s}, {u"title"_s, u"Yeni Topluluk Oluştur"_s},
                    {u"subtitle"_s, u"Kendi topluluğunu oluştur ve yönet"_s}},
        QVariantMap{{u"value"_s, u"join"_s}, {u"icon"_s, u"vpn_key"_s}, {u"title"_s, u"Davet Koduyla Katıl"_s},
                    {u"subtitle"_s, u"Davet kodun varsa topluluğa katıl"_s}}};
    return core::Screen::type(u"ChoiceDialog"_s, {{u"title"_s, u"Topluluk Ekle"_s}, {u"rows"_s, rows}});
}

} // namespace

// The ids serve twice: joinPublicCommunity() looks entries up by them, and they become the record
// ids in the rail, where they decide whether a community is already joined. They must therefore
// stay unique.
QVariantList CommunityScreenState::publicCommunities()
{
    return {publicEntry("public1", "🌍 Genel Sohbet", "Herkese açık genel sohbet topluluğu", 15420, "Genel", true, "🌍"),
            publicEntry("public2", "💻 Teknoloji Hub", "Yazılım, donanım ve teknoloji tartışmaları", 8934, "Teknoloji", true, "💻"),
            publicEntry("public3", "🎮 Oyuncular Birliği", "Oyun severler için topluluk", 12567, "Oyun", false, "🎮"),
            publicEntry("public4", "📚 Eğitim & Öğrenme", "Öğrenmeyi seven herkes için", 6789, "Eğitim", true, "📚"),
            publicEntry("public5", "🎵 Müzik Severler", "Müzik paylaşımı ve tartışmaları", 4321, "Müzik", false, "🎵"),
            publicEntry("public6", "🏆 Spor Arena", "Spor haberleri ve tartışmaları", 9876, "Spor", true, "🏆")};
}

// Splits the comma-separated build setting and pads it to at least two items, so that
// _joinCommunityWithCode() can read positions 0 and 1 without testing the size. "A, B" gives "A"
// and "B"; "A" alone gives "A" and an empty slot. A blank item keeps its place, so the codes after
// it do not move to another community.
QStringList CommunityScreenState::privateInviteCodes()
{
    QStringList codes = QString::fromUtf8(build_settings::privateCommunityInviteCodes).split(QLatin1Char(','));
    for (QString &code : codes)
        code = code.trimmed();
    while (codes.size() < 2)
        codes.append(QString());
    return codes;
}

// Derives the code from the time alone, so the same nowMs gives the same code. nowMs must not be
// negative, because the remainder would then be a negative index.
QString CommunityScreenState::_generateInviteCode(qint64 nowMs)
{
    QString characters;
    for (int i = 0; i < 12; ++i)
        characters.append(alphabet.at(int((nowMs + i) % 36)));
    return characters.mid(0, 4) + QLatin1Char('-') + characters.mid(4, 4) + QLatin1Char('-') + characters.mid(8, 4);
}

// Formats the whole text anew on each call. The hyphens are removed first, so text that is already
// formatted comes out unchanged and can be passed in again after every keystroke.
QString CommunityScreenState::formatInviteCodeInput(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('-'));
    result = result.toUpper(); // language-independent: "i" becomes "I"
    // A hyphen is added only once a fifth character exists, so "abcd" stays "ABCD" and a hyphen
    // deleted at the end does not come straight back.
    if (result.size() > 4)
        result.insert(4, QLatin1Char('-'));
    // Position 9 counts the hyphen inserted above: "ABCD-1234EFGH" becomes "ABCD-1234-EFGH".
    if (result.size() > 9)
        result.insert(9, QLatin1Char('-'));
    // Twelve characters and two hyphens make 14; further input is cut off.
    if (result.size() > 14)
        result.truncate(14);
    return result;
}

// Counts below 1000 are shown as they are. 15420 gives (154200 + 500) / 1000 = 154 tenths, shown
// as "15.4K"; 1950 gives 20 tenths, shown as "2.0K". The product is computed in 64 bits, so a
// large int does not overflow.
QString CommunityScreenState::_formatMemberCount(int count)
{
    if (count < 1000)
        return QString::number(count);
    // Tenths of a thousand, halves upwards, in whole numbers.
    const qint64 tenths = (qint64(count) * 10 + 500) / 1000;
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) + QLatin1Char('K');
}

void CommunityScreenState::showAddCommunityDialog()
{
    _showAddCommunityDialog();
}

// The create and join coroutines have no handler of their own. Awaiting them here brings their
// exceptions into this catch block, so starting them without co_await would lose the log entry.
QCoro::Task<> CommunityScreenState::_showAddCommunityDialog()
{
    QPointer<CommunityScreenState> self(this);
    try {
        core::log(u"🔄 Topluluk Ekle butonu tıklandı"_s);
        core::log(u"📱 Topluluk Ekle dialog açılıyor..."_s);
        const QVariant choice = co_await core::OverlayHost::instance().showDialog(addCommunityChoices());
        if (!self)
            co_return;
        if (choice.toString() == QLatin1String("create"))
            co_await _showCreateCommunityDialog();
        else if (choice.toString() == QLatin1String("join"))
            co_await _showJoinWithCodeDialog();
    } catch (...) {
        core::log(u"❌ Topluluk Ekle hatası: "_s + failureText(std::current_exception()));
    }
}

QCoro::Task<> CommunityScreenState::_showCreateCommunityDialog()
{
    QPointer<CommunityScreenState> self(this);
    const QVariant result = co_await core::OverlayHost::instance().showDialog(
        core::Screen::type(u"CreateCommunityDialog"_s, screenArgs()));
    // A null answer fails the type test too, so a dialog that ends without values creates nothing.
    if (!self || result.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariantMap values = result.toMap();
    const QString name = values.value(u"name"_s).toString().trimmed();
    if (name.isEmpty())
        co_return;
    _createNewCommunity(name, values.value(u"description"_s).toString().trimmed(),
                        values.value(u"isPrivate"_s).toBool());
}

void CommunityScreenState::_createNewCommunity(const QString &name, const QString &description, bool isPrivate)
{
    core::log(u"🏗️ Yeni topluluk oluşturuluyor: "_s + name + u" (Gizli: "_s
              + (isPrivate ? u"true"_s : u"false"_s) + u")"_s);
    // The clock is read once, so the id and the invite code come from the same moment.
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
    // For an open community inviteCode stays unset.
    if (isPrivate)
        record->inviteCode = code;
    record->createdAt = isoLocalText(core::scheduler().now());
    record->members = QVariantList();
    // The creator counts as the one member of the text channel; the voice channel starts empty.
    record->channels = {defaultChannel(id, true, 1), defaultChannel(id, false, 0)};
    _servers.append(record);
    // Set before changed() is emitted, so that listeners find the new record and its selection
    // together.
    _selectedServerId = id;
    emit changed();

    // A private community shows its code in a dialog in place of the success message.
    if (isPrivate)
        _showInviteCodeDialog(name, code);
    else
        snack(name + u" topluluğu başarıyla oluşturuldu!"_s, u"green"_s);
}

// Both strings are taken by value because _createNewCommunity() returns while the dialog is still
// open. Nothing touches the screen after the wait, so no QPointer is needed.
QCoro::Task<> CommunityScreenState::_showInviteCodeDialog(QString name, QString code)
{
    try {
        co_await core::OverlayHost::instance().showDialog(core::Screen::type(
            u"InviteCodeDialog"_s,
            screenArgs(props("communityName", name, "code", code))));
    } catch (...) {
        core::log(u"❌ Davet kodu gösterilemedi: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::copyInviteCode(const QString &code)
{
    QGuiApplication::clipboard()->setText(code);
    snack(u"Davet kodu kopyalandı!"_s);
}

QCoro::Task<> CommunityScreenState::_showJoinWithCodeDialog()
{
    QPointer<CommunityScreenState> self(this);
    const QVariant result = co_await core::OverlayHost::instance().showDialog(
        core::Screen::type(u"JoinWithCodeDialog"_s, screenArgs()));
    if (!self || result.isNull())
        co_return;
    const QString code = result.toString().trimmed();
    // Blank input ends quietly; the red message is kept for a code that was typed and does not
    // match.
    if (code.isEmpty())
        co_return;
    _joinCommunityWithCode(code);
}

// Letter case is ignored on both sides, but hyphens count: the typed code needs them exactly where
// the configured one has them.
void CommunityScreenState::_joinCommunityWithCode(const QString &code)
{
    const QStringList codes = privateInviteCodes();
    for (int i = 0; i < 2; ++i) {
        // An empty slot comes from the padding or from a blank item in the setting and must match
        // nothing.
        if (codes.at(i).isEmpty() || codes.at(i).toUpper() != code.toUpper())
            continue;
        const PrivateEntry &entry = privateEntries[i];
        const QString name = QString::fromUtf8(entry.name);
        // False means the community was in the rail already and has just been selected, so no
        // welcome message follows.
        if (_joinCommunity(QString::fromUtf8(entry.id), name, QString::fromUtf8(entry.icon), entry.memberCount, true))
            snack(name + u" topluluğuna başarıyla katıldınız!"_s, u"green"_s);
        return;
    }
    snack(u"Geçersiz davet kodu. Lütfen kodunuzu kontrol edin."_s, u"red"_s);
}

void CommunityScreenState::joinPublicCommunity(const QString &id)
{
    for (const QVariant &entry : publicCommunities())
        if (entry.toMap().value(u"id"_s).toString() == id) {
            // The map is copied into the coroutine, because the list built for this loop is gone
            // by the time the dialog answers. An id that is not in the directory opens nothing.
            _joinPublicCommunity(entry.toMap());
            return;
        }
}

QCoro::Task<> CommunityScreenState::_joinPublicCommunity(QVariantMap entry)
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant result = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"PublicJoinDialog"_s, screenArgs(props("entry", entry))));
        // A null answer converts to false and so counts as a refusal.
        if (!self || result.toBool() != true)
            co_return;
        _addPublicCommunity(entry);
    } catch (...) {
        core::log(u"❌ Topluluğa katılınamadı: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::_addPublicCommunity(const QVariantMap &entry)
{
    const QString name = entry.value(u"name"_s).toString();
    // Directory entries carry no privacy field, so isPrivate is passed as unset instead of false;
    // joining by code passes true.
    if (_joinCommunity(entry.value(u"id"_s).toString(), name, entry.value(u"avatar"_s).toString(),
                       entry.value(u"memberCount"_s).toInt(), std::nullopt))
        snack(name + u" topluluğuna katıldınız!"_s, u"green"_s);
}

// Returns true only if a record was added, which the callers use to decide on their message.
// Description, members and invite code are left unset, so readers of these optionals must allow
// for a missing value.
bool CommunityScreenState::_joinCommunity(const QString &id, const QString &name, const QString &icon, int memberCount,
                                          std::optional<bool> isPrivate)
{
    // Already in the rail: select it rather than listing it twice.
    for (const CommunityPtr &record : _servers)
        if (record->id == id) {
            selectServer(id);
            return false;
        }
    auto record = std::make_shared<CommunityRecord>();
    record->id = id;
    record->name = name;
    record->icon = icon;
    record->memberCount = memberCount;
    record->isOwner = false;
    record->isPrivate = isPrivate;
    record->channels = {defaultChannel(id, true, 0), defaultChannel(id, false, 0)};
    _servers.append(record);
    _selectedServerId = id;
    emit changed();
    return true;
}

// Asks first, then leaves voice, then removes the record, so a refusal changes nothing. The shared
// pointer taken at the start keeps the record valid across the waits, whatever happens to the list
// or the selection.
QCoro::Task<> CommunityScreenState::_leaveCommunity()
{
    QPointer<CommunityScreenState> self(this);
    try {
        const CommunityPtr record = selectedCommunity();
        if (!record) {
            snack(u"Topluluk bilgileri bulunamadı"_s, u"red"_s);
            co_return;
        }
        const QVariant answer = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"LeaveCommunityDialog"_s, screenArgs(props("communityName", record->name))));
        if (!self || answer.toBool() != true)
            co_return;

        // Voice is left while the community is still in the rail: if leaveChannel() throws, the
        // catch block is reached and the record stays. This second wait needs its own test of
        // self.
        if (_connectedVoiceChannelId) {
            QPointer<VoiceChannelService> voice(&_voiceChannelService);
            co_await voice->leaveChannel();
            if (!self)
                co_return;
            core::log(u"🚪 Left voice channel before leaving community"_s);
        }

        // Removes by the id of the community that was asked about, since the selection may have
        // moved while the dialog was open.
        _servers.removeIf([&](const CommunityPtr &entry) { return entry->id == record->id; });
        // Selection and voice state are cleared together before the single changed(), so listeners
        // do not meet a selection that points at the removed record.
        _selectedServerId.reset();
        _selectedChannelId.reset();
        _connectedVoiceChannelId.reset();
        _connectedVoiceChannelName.reset();
        _voiceChannelMembers.clear();
        _voiceChannelOrder.clear();
        _watchedStreamIds.clear();
        _streamers->clear();
        emit changed();

        core::log(u"🚪 Successfully left community: "_s + record->name);
        core::SnackBar bar;
        bar.text = record->name + u" toplululuğundan ayrıldınız"_s;
        bar.background = core::Theme::instance().orange();
        bar.actionLabel = u"Geri Al"_s;
        // The undo belongs to this screen: a later screen has its own list.
        bar.onAction = [self, record] {
            if (!self)
                return;
            for (const CommunityPtr &entry : self->_servers)
                if (entry->id == record->id)
                    return; // joined again meanwhile
            // The same record returns with its channels, but at the end of the rail and not at its
            // former place. It is not selected, and the voice connection is not restored.
            self->_servers.append(record);
            emit self->changed();
            self->snack(u"Topluluka geri döndünüz"_s, u"green"_s);
        };
        core::OverlayHost::instance().showSnackBar(std::move(bar));
    } catch (...) {
        core::log(u"❌ Topluluktan ayrılma hatası: "_s + failureText(std::current_exception()));
    }
}
