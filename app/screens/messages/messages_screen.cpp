#include "screens/messages/messages_screen.h"

#include <algorithm>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/turkish_text.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "screens/messages/messages_notices.h"

namespace {
const QString keyId = QStringLiteral("id");
const QString keyName = QStringLiteral("name");
const QString keyLastMessage = QStringLiteral("lastMessage");
const QString keyAvatar = QStringLiteral("avatar");
const QString keyIsOnline = QStringLiteral("isOnline");
const QString keyIsPinned = QStringLiteral("isPinned");
const QString keyIsMuted = QStringLiteral("isMuted");
} // namespace

MessagesScreenState::MessagesScreenState(QObject *parent)
    : QObject(parent),
      _contactService(ContactService::instance()),
      m_conversationList(new RecordListModel({QStringLiteral("token")}, QStringLiteral("token"), this)),
      m_recentStatusList(new RecordListModel({QStringLiteral("token")}, QStringLiteral("token"), this))
{
    connect(this, &MessagesScreenState::conversationsChanged, this,
            [this] { m_conversationList->setRecords(conversationItems()); });
    connect(this, &MessagesScreenState::statusesChanged, this,
            [this] { m_recentStatusList->setRecords(recentStatusItems()); });
    rebuild();
}

MessagesScreenState::~MessagesScreenState() = default;

void MessagesScreenState::rebuild()
{
    // Each build of the screen chooses the action button by the tab shown.
    core::log(QStringLiteral("Current tab index: %1").arg(_currentTab));
}

void MessagesScreenState::setCurrentTab(int index)
{
    if (index < 0 || index > 2 || index == _currentTab)
        return;
    _currentTab = index;
    rebuild();
    emit currentTabChanged();
}

QString MessagesScreenState::fabIcon() const
{
    switch (_currentTab) {
    case 1:
        return QStringLiteral("add");
    case 2:
        return QStringLiteral("add_call");
    default:
        return QStringLiteral("message");
    }
}

void MessagesScreenState::pressFloatingActionButton()
{
    switch (_currentTab) {
    case 0:
        core::log(QStringLiteral("Chats FAB pressed"));
        _showNewChatDialog();
        break;
    case 1:
        core::log(QStringLiteral("Status FAB pressed"));
        _showAddStatusDialog();
        break;
    default:
        core::log(QStringLiteral("Calls FAB pressed"));
        _showNewCallDialog();
        break;
    }
}

QString MessagesScreenState::avatarLetter(const QString &name)
{
    return core::firstCharacter(name).toUpper();
}

MessagesScreenState::Entry MessagesScreenState::makeEntry(Record record)
{
    return Entry{_nextToken++, std::move(record)};
}

QVariantMap MessagesScreenState::itemOf(const Entry &entry)
{
    QVariantMap item = entry.record->toVariantMap();
    item.insert(QStringLiteral("token"), entry.token);
    return item;
}

// ---- app bar and search

void MessagesScreenState::startSearch()
{
    if (_isSearching)
        return;
    _isSearching = true;
    rebuild();
    emit searchChanged();
}

void MessagesScreenState::setSearchQuery(const QString &query)
{
    if (query == _searchQuery)
        return;
    _searchQuery = query;
    rebuild();
    emit searchChanged();
    emit conversationsChanged();
}

void MessagesScreenState::clearSearch()
{
    _isSearching = false;
    _searchQuery.clear();
    rebuild();
    emit searchChanged();
    emit conversationsChanged();
}

void MessagesScreenState::menuSelected(const QString &value)
{
    if (value == QLatin1String("new_group"))
        _showNewGroupDialog();
    else if (value == QLatin1String("new_broadcast"))
        _showNewBroadcastDialog();
    else if (value == QLatin1String("bulk_message"))
        _showBulkMessageDialog();
    else if (value == QLatin1String("settings"))
        _showSettingsDialog();
}

// ---- conversations

std::vector<MessagesScreenState::Entry> MessagesScreenState::_filteredConversations() const
{
    std::vector<Entry> shown;
    if (!_searchQuery.isEmpty()) {
        // Not trimmed: a blank in the query is a blank to find.
        const QString query = _searchQuery.toLower();
        for (const Entry &entry : _conversations) {
            if (entry.record->value(keyName).toString().toLower().contains(query)
                || entry.record->value(keyLastMessage).toString().toLower().contains(query))
                shown.push_back(entry);
        }
        return shown;
    }
    for (const Entry &entry : _conversations)
        if (entry.record->value(keyIsPinned).toBool())
            shown.push_back(entry);
    for (const Entry &entry : _conversations)
        if (!entry.record->value(keyIsPinned).toBool())
            shown.push_back(entry);
    return shown;
}

QVariantList MessagesScreenState::conversationItems() const
{
    QVariantList items;
    for (const Entry &entry : _filteredConversations())
        items << itemOf(entry);
    return items;
}

MessagesScreenState::Record MessagesScreenState::conversation(quint64 token) const
{
    for (const Entry &entry : _conversations)
        if (entry.token == token)
            return entry.record;
    return nullptr;
}

void MessagesScreenState::insertConversation(Record record)
{
    _conversations.insert(_conversations.begin(), makeEntry(std::move(record)));
}

void MessagesScreenState::removeConversations(const QString &id)
{
    std::erase_if(_conversations, [&](const Entry &entry) { return entry.record->value(keyId).toString() == id; });
    rebuild();
    emit conversationsChanged();
}

void MessagesScreenState::openChat(const QString &name, const QString &avatar, bool isOnline)
{
    core::Navigator::instance().push(core::Screen::type(
        QStringLiteral("ChatScreen"),
        {{QStringLiteral("contactName"), name}, {QStringLiteral("contactAvatar"), avatar}, {QStringLiteral("isOnline"), isOnline}}));
}

void MessagesScreenState::openConversation(quint64 token)
{
    if (const Record record = conversation(token))
        openChat(record->value(keyName).toString(), record->value(keyAvatar).toString(),
                 record->value(keyIsOnline).toBool());
}

void MessagesScreenState::swipeDelete(quint64 token)
{
    const Record record = conversation(token);
    if (!record)
        return;
    const QString name = record->value(keyName).toString();
    removeConversations(record->value(keyId).toString());
    messages::showNotice(name + QStringLiteral(" silindi"));
}

void MessagesScreenState::swipeArchive(quint64 token)
{
    // There is no archive list: the conversation stays where it is.
    if (const Record record = conversation(token))
        messages::showNotice(record->value(keyName).toString() + QStringLiteral(" arşivlendi"));
}

void MessagesScreenState::_showConversationOptions(quint64 token)
{
    messages::runGuarded(showConversationOptions(token), QStringLiteral("conversation options"));
}

QCoro::Task<> MessagesScreenState::showConversationOptions(quint64 token)
{
    QPointer<MessagesScreenState> self(this);
    const Record record = conversation(token);
    if (!record)
        co_return;
    QVariantMap properties;
    properties.insert(QStringLiteral("isPinned"), record->value(keyIsPinned).toBool());
    properties.insert(QStringLiteral("isMuted"), record->value(keyIsMuted).toBool());
    const QVariant choice = co_await core::OverlayHost::instance().showBottomSheet(
        core::Screen::type(QStringLiteral("ConversationOptionsSheet"), properties));
    if (!self)
        co_return;
    const QString action = choice.toString();
    if (action == QLatin1String("pin") || action == QLatin1String("mute")) {
        const QString &key = action == QLatin1String("pin") ? keyIsPinned : keyIsMuted;
        record->insert(key, !record->value(key).toBool());
        rebuild();
        emit conversationsChanged();
    } else if (action == QLatin1String("archive")) {
        messages::showNotice(record->value(keyName).toString() + QStringLiteral(" arşivlendi"));
    } else if (action == QLatin1String("delete")) {
        co_await _showDeleteConfirmation(record);
    }
}

QCoro::Task<> MessagesScreenState::_showDeleteConfirmation(Record record)
{
    QPointer<MessagesScreenState> self(this);
    const QString name = record->value(keyName).toString();
    core::Confirmation question;
    question.title = QStringLiteral("Sohbeti Sil");
    question.message = name + QStringLiteral(" ile olan sohbeti silmek istediğinizden emin misiniz?");
    question.verb = QStringLiteral("Sil");
    question.destructive = true;
    const bool confirmed = co_await core::OverlayHost::instance().confirm(question);
    if (!self || !confirmed)
        co_return;
    removeConversations(record->value(keyId).toString());
    messages::showNotice(name + QStringLiteral(" silindi"));
}

// ---- calls

void MessagesScreenState::callButtonPressed(int index)
{
    if (index < 0 || index >= _callHistory.size())
        return;
    const QVariantMap entry = _callHistory.at(index).toMap();
    const QString name = entry.value(keyName).toString();
    if (entry.value(QStringLiteral("callType")).toString() == QLatin1String("video"))
        messages::showNotice(name + QStringLiteral(" ile görüntülü arama başlatılıyor..."));
    else
        messages::showNotice(name + QStringLiteral(" ile sesli arama başlatılıyor..."));
}

void MessagesScreenState::_showNewCallDialog()
{
    core::Confirmation question;
    question.title = QStringLiteral("Yeni Arama");
    question.message = QStringLiteral("Kişi seçerek arama yapmak istediğinizden emin misiniz?");
    question.verb = QStringLiteral("Ara");
    messages::runGuarded(messages::askOnly(question), QStringLiteral("new call dialog"));
}

void MessagesScreenState::_showSettingsDialog()
{
    core::Confirmation question;
    question.title = QStringLiteral("Ayarlar");
    question.message = QStringLiteral("Ayarlar sayfasına gitmek istediğinizden emin misiniz?");
    question.verb = QStringLiteral("Git");
    messages::runGuarded(messages::askOnly(question), QStringLiteral("settings dialog"));
}
