// The new chat sheet's outcomes and the group, broadcast and bulk-message flows.
#include "screens/messages/conversation_sheets.h"

#include <QPointer>
#include <algorithm>

#include "screens/messages/conversation_list.h"

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "core/turkish_text.h"
#include "foundation/scheduler.h"
#include "screens/messages/messages_notices.h"

namespace {

const QString keyName = QStringLiteral("name");

bool isTrue(const OrderedRecord &record, const QString &key)
{
    return record.value(key).toBool();
}

// A stable hash of a name in decimal (the process's own qHash is seeded afresh on every start).
QString nameHash(const QString &name)
{
    // FNV-1a in 32 bits, fed with UTF-16 code units instead of bytes. The unsigned product wraps
    // modulo 2^32 by design, and an empty name returns the start value, "2166136261". Changing a
    // constant or the order of the two steps changes the hash of existing names.
    quint32 hash = 2166136261u;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return QString::number(hash);
}

// The fraction sets how tall the sheet is: 0.7 for a new chat, 0.8 for a broadcast, 0.85 for a
// group or a bulk message.
core::SheetOptions sheetOfHeight(double fraction)
{
    core::SheetOptions options;
    options.heightFraction = fraction;
    options.transparentBackground = true;
    return options;
}

QStringList textList(const QVariant &value)
{
    // A key missing from a sheet's answer arrives here as an invalid value and gives an empty
    // list.
    QStringList list;
    for (const QVariant &item : value.toList())
        list << item.toString();
    return list;
}

} // namespace

// The conversation list is kept by reference and must outlive this object.
ConversationSheets::ConversationSheets(ConversationList &conversations, QObject *parent)
    : QObject(parent), m_conversations(conversations), m_contactService(ContactService::instance())
{
}

QString ConversationSheets::avatarLetter(const QString &name)
{
    return core::firstCharacter(name).toUpper();
}

// Changes the stored list only. Callers emit stateChanged and refresh afterwards, so a bulk
// message that adds many conversations rebuilds the tiles once.
void ConversationSheets::addConversation(std::shared_ptr<OrderedRecord> record)
{
    m_conversations.prepend(std::move(record));
}

// The view calls these plain void methods; the coroutine behind each one is handed to runGuarded
// with a label that names the flow.
void ConversationSheets::_showNewChatDialog()
{
    messages::runGuarded(showNewChatSheet(), QStringLiteral("new chat sheet"));
}

void ConversationSheets::_showNewGroupDialog()
{
    messages::runGuarded(showNewGroupSheet(), QStringLiteral("new group sheet"));
}

void ConversationSheets::_showNewBroadcastDialog()
{
    messages::runGuarded(showNewBroadcastSheet(), QStringLiteral("new broadcast sheet"));
}

void ConversationSheets::_showBulkMessageDialog()
{
    messages::runGuarded(showBulkMessageSheet(), QStringLiteral("bulk message sheet"));
}

// The sheet answers with a map whose "action" picks the next step. A null answer turns into an
// empty map and an empty action, which matches no branch, so no separate null test is needed here.
QCoro::Task<> ConversationSheets::showNewChatSheet()
{
    QPointer<ConversationSheets> self(this);
    const QVariant answer = co_await core::OverlayHost::instance().showBottomSheet(
        core::Screen::type(QStringLiteral("NewChatSheet")), sheetOfHeight(0.7));
    if (!self)
        co_return;
    // The sheet has closed by now: each of its actions closes it first.
    const QVariantMap result = answer.toMap();
    const QString action = result.value(QStringLiteral("action")).toString();
    if (action == QLatin1String("chat")) {
        ConversationList::openChat(result.value(QStringLiteral("contactName")).toString(),
                                   result.value(QStringLiteral("contactAvatar")).toString(),
                                   result.value(QStringLiteral("isOnline")).toBool());
    } else if (action == QLatin1String("group")) {
        co_await showNewGroupSheet();
    } else if (action == QLatin1String("broadcast")) {
        co_await showNewBroadcastSheet();
    } else if (action == QLatin1String("addByPhone")) {
        messages::showNotice(QStringLiteral("Telefon numarası ile kişi ekleme yakında gelecek"));
    } else if (action == QLatin1String("invite")) {
        co_await inviteContact(result.value(QStringLiteral("contact")).value<ContactRecord>());
    }
}

// The contact is taken by value because it must last through the wait for the service. A contact
// missing from the sheet's answer arrives as null and ends the flow without a notice.
QCoro::Task<> ConversationSheets::inviteContact(ContactRecord contact)
{
    QPointer<ConversationSheets> self(this);
    if (!contact)
        co_return;
    const QString name = contact->value(keyName).toString();
    try {
        // There are three outcomes: true shows the green notice, false the red one about a missing
        // signed-in user, and an exception the red one with the failure's text.
        const bool sent = co_await m_contactService.sendInvitation(contact);
        if (!self)
            co_return;
        if (sent)
            messages::showNotice(name + QStringLiteral(" kişisine davet gönderildi"), core::Theme::green());
        else
            messages::showNotice(QStringLiteral("Davet gönderilemedi: oturum açmış kullanıcı bulunamadı"),
                                 core::Theme::red());
    } catch (const std::exception &e) {
        // A failure can also arrive after the wait, when this object is already gone, so the guard
        // is needed on this path too.
        if (!self)
            co_return;
        messages::showNotice(QStringLiteral("Davet gönderilemedi: ") + failureText(e), core::Theme::red());
    }
}

QCoro::Task<> ConversationSheets::showNewGroupSheet()
{
    QPointer<ConversationSheets> self(this);
    const QVariant answer = co_await core::OverlayHost::instance().showBottomSheet(
        core::Screen::type(QStringLiteral("NewGroupSheet")), sheetOfHeight(0.85));
    // A null answer means there is nothing to create. Without this test the empty map would go on
    // to make a group with an empty name.
    if (!self || answer.isNull())
        co_return;
    const QVariantMap result = answer.toMap();
    _createGroup(result.value(QStringLiteral("name")).toString(),
                 result.value(QStringLiteral("description")).toString(),
                 textList(result.value(QStringLiteral("members"))));
}

QCoro::Task<> ConversationSheets::showNewBroadcastSheet()
{
    QPointer<ConversationSheets> self(this);
    const QVariant answer = co_await core::OverlayHost::instance().showBottomSheet(
        core::Screen::type(QStringLiteral("NewBroadcastSheet")), sheetOfHeight(0.8));
    if (!self || answer.isNull())
        co_return;
    const QVariantMap result = answer.toMap();
    _createBroadcast(result.value(QStringLiteral("name")).toString(),
                     textList(result.value(QStringLiteral("recipients"))));
}

QCoro::Task<> ConversationSheets::showBulkMessageSheet()
{
    QPointer<ConversationSheets> self(this);
    const QVariant answer = co_await core::OverlayHost::instance().showBottomSheet(
        core::Screen::type(QStringLiteral("BulkMessageSheet")), sheetOfHeight(0.85));
    if (!self || answer.isNull())
        co_return;
    const QVariantMap result = answer.toMap();
    // Only the message is trimmed. Recipient names are passed on unchanged because
    // _sendBulkMessage compares them exactly with the stored names.
    _sendBulkMessage(result.value(QStringLiteral("message")).toString().trimmed(),
                     textList(result.value(QStringLiteral("recipients"))));
}

namespace {
// The keys every producer sets first, in record order.
std::shared_ptr<OrderedRecord> conversationRecord(const QString &id, const QString &name, const QString &lastMessage,
                                                  const QString &avatar)
{
    // ConversationList reads several of these keys by the same spelling, such as "id",
    // "lastMessage" and "isPinned", so a key renamed here must be renamed there as well.
    auto record = std::make_shared<OrderedRecord>();
    record->insert(QStringLiteral("id"), id);
    record->insert(QStringLiteral("name"), name);
    record->insert(QStringLiteral("lastMessage"), lastMessage);
    record->insert(QStringLiteral("time"), QStringLiteral("Şimdi"));
    record->insert(QStringLiteral("unreadCount"), 0);
    record->insert(QStringLiteral("avatar"), avatar);
    record->insert(QStringLiteral("isOnline"), true);
    record->insert(QStringLiteral("lastSeen"), QStringLiteral("Çevrimiçi"));
    record->insert(QStringLiteral("messageType"), QStringLiteral("text"));
    record->insert(QStringLiteral("isTyping"), false);
    // Unpinned, so a new conversation stands first in the stored list but its tile comes after the
    // pinned ones.
    record->insert(QStringLiteral("isPinned"), false);
    record->insert(QStringLiteral("isMuted"), false);
    return record;
}
} // namespace

void ConversationSheets::_createGroup(const QString &name, const QString &description, const QStringList &members)
{
    const QString avatar = avatarLetter(name);
    // The id is the current time in milliseconds, written in decimal.
    auto record = conversationRecord(QString::number(core::scheduler().nowMs()), name,
                                     QStringLiteral("Grup oluşturuldu"), avatar);
    record->insert(QStringLiteral("isGroup"), true);
    record->insert(QStringLiteral("members"), members);
    record->insert(QStringLiteral("description"), description);
    addConversation(record);
    emit stateChanged();
    m_conversations.refresh();
    // The notice's button can be pressed long after this method has returned, so the lambda copies
    // name and avatar. It calls a static method and does not capture this object.
    messages::showNotice(name + QStringLiteral(" grubu oluşturuldu"), core::Theme::green(), 4000, QStringLiteral("Aç"),
                         [name, avatar] { ConversationList::openChat(name, avatar, true); });
}

void ConversationSheets::_createBroadcast(const QString &name, const QStringList &recipients)
{
    // A broadcast list shows a fixed symbol where groups and single partners get the letter from
    // avatarLetter.
    const QString avatar = QStringLiteral("📢");
    auto record = conversationRecord(QString::number(core::scheduler().nowMs()), name,
                                     QStringLiteral("Yayın listesi oluşturuldu"), avatar);
    record->insert(QStringLiteral("isBroadcast"), true);
    record->insert(QStringLiteral("recipients"), recipients);
    addConversation(record);
    emit stateChanged();
    m_conversations.refresh();
    // As with a group, the button works on copies and opens the chat under the list's name.
    messages::showNotice(name + QStringLiteral(" yayın listesi oluşturuldu"), core::Theme::orange(), 4000,
                         QStringLiteral("Aç"), [name, avatar] { ConversationList::openChat(name, avatar, true); });
}

// Each recipient is handled in turn and ends up at the front, so the last one named stands first.
// With A, B stored and recipients B, C, the list becomes B, A and then C, B, A.
void ConversationSheets::_sendBulkMessage(const QString &message, const QStringList &recipients)
{
    const QString isGroup = QStringLiteral("isGroup");
    const QString isBroadcast = QStringLiteral("isBroadcast");
    ConversationList &conversations = m_conversations;
    for (const QString &recipient : recipients) {
        // Only one-to-one conversations qualify: a group or broadcast list that happens to have
        // the recipient's name is passed over. A name given twice finds the record its first pass
        // added or updated, so no second conversation is made.
        const auto found = conversations.findFirst([&](const OrderedRecord &record) {
            return record.value(keyName).toString() == recipient && !isTrue(record, isGroup)
                && !isTrue(record, isBroadcast);
        });
        if (found) {
            // The found handle refers to the stored record itself, so these inserts change the
            // conversation in place and keep its id, pin and mute.
            found->insert(QStringLiteral("lastMessage"), message);
            found->insert(QStringLiteral("time"), QStringLiteral("Şimdi"));
            found->insert(QStringLiteral("unreadCount"), 0);
            conversations.moveToFront(found);
        } else {
            // Several records can be made within one millisecond, so the time alone would repeat.
            // The appended name hash tells them apart; with equal ids, deleting one conversation
            // would remove the others too.
            auto record = conversationRecord(QString::number(core::scheduler().nowMs()) + nameHash(recipient),
                                             recipient, message, avatarLetter(recipient));
            record->insert(isGroup, false);
            record->insert(isBroadcast, false);
            addConversation(record);
        }
    }
    emit stateChanged();
    conversations.refresh();
    // The number shown is the length of the recipient list, so a name given twice counts twice.
    messages::showNotice(QStringLiteral("Mesaj %1 kişiye başarıyla gönderildi").arg(recipients.size()),
                         core::Theme::purple(), 3000, QStringLiteral("Tamam"));
    // The dialog gets its own copy of the message and the names, and its answer is not used.
    QVariantMap properties;
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("recipients"), recipients);
    core::OverlayHost::instance().showDialog(core::Screen::type(QStringLiteral("BulkMessageSentDialog"), properties));
}
