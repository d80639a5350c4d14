/*
 * Keeps the stored conversations and derives the visible tiles from them. The entries hold the
 * stored order; _filteredConversations picks from them by search text or by pin, tileItems turns
 * the picks into rows, and refresh hands the rows to the model. A change of the query runs refresh
 * by itself, but a changed record or a changed order reaches the tiles only through a call to
 * refresh. Tiles name their conversation by token, and an action whose token finds no record does
 * nothing.
 */
#include "screens/messages/conversation_list.h"

#include <QPointer>
#include <algorithm>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "screens/messages/conversation_search.h"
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

// The search is held by reference, so it must outlive the list. The tile model is a child of the
// list and is destroyed with it.
ConversationList::ConversationList(const ConversationSearch &search, QObject *parent)
    : QObject(parent), m_search(search),
      m_tiles(new RecordListModel({QStringLiteral("token")}, QStringLiteral("token"), this))
{
    connect(&search, &ConversationSearch::searchQueryChanged, this, &ConversationList::refresh);
}

std::vector<ConversationList::Entry> ConversationList::_filteredConversations() const
{
    std::vector<Entry> shown;
    const QString searchQuery = m_search.searchQuery();
    // While a query is set, pins do not count: matches come in stored order. Both sides are
    // lowercased and a hit in either text is enough, so "AY" finds a partner named "Ayla".
    if (!searchQuery.isEmpty()) {
        // Not trimmed: a blank in the query is a blank to find.
        const QString query = searchQuery.toLower();
        for (const Entry &entry : entries()) {
            if (entry.record->value(keyName).toString().toLower().contains(query)
                || entry.record->value(keyLastMessage).toString().toLower().contains(query))
                shown.push_back(entry);
        }
        return shown;
    }
    // Two passes keep the stored order inside both groups: A, B (pinned), C, D (pinned) is shown
    // as B, D, A, C.
    for (const Entry &entry : entries())
        if (entry.record->value(keyIsPinned).toBool())
            shown.push_back(entry);
    for (const Entry &entry : entries())
        if (!entry.record->value(keyIsPinned).toBool())
            shown.push_back(entry);
    return shown;
}

QVariantList ConversationList::tileItems() const
{
    QVariantList items;
    for (const Entry &entry : _filteredConversations())
        items << messages::itemOf(entry);
    return items;
}

void ConversationList::refresh()
{
    m_tiles->setRecords(tileItems());
}

void ConversationList::prepend(Record record)
{
    m_entries.prepend(std::move(record));
}

// Finds the record by identity, not by its contents, and leaves the list alone when it is absent.
// Like prepend, it neither signals nor refreshes; the caller does that once after its last change.
void ConversationList::moveToFront(const Record &record)
{
    std::vector<Entry> &list = m_entries.entries();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const Entry &entry) { return entry.record == record; });
    if (found == list.end())
        return;
    // Rotating just the range up to the found entry keeps the others in order: A, B, C, D with C
    // moved becomes C, A, B, D.
    std::rotate(list.begin(), found, found + 1);
}

// Removal goes by id, so entries that share an id go together. Ids must therefore differ between
// conversations.
void ConversationList::removeConversations(const QString &id)
{
    std::erase_if(m_entries.entries(), [&](const Entry &entry) { return entry.record->value(keyId).toString() == id; });
    emit stateChanged();
    refresh();
}

void ConversationList::openChat(const QString &name, const QString &avatar, bool isOnline)
{
    core::Navigator::instance().push(core::Screen::type(QStringLiteral("ChatScreen"),
                                                        {{QStringLiteral("contactName"), name},
                                                         {QStringLiteral("contactAvatar"), avatar},
                                                         {QStringLiteral("isOnline"), isOnline}}));
}

void ConversationList::openConversation(quint64 token)
{
    if (const Record record = conversation(token))
        openChat(record->value(keyName).toString(), record->value(keyAvatar).toString(),
                 record->value(keyIsOnline).toBool());
}

// Deletes at once, without the question that the options sheet asks first.
void ConversationList::swipeDelete(quint64 token)
{
    const Record record = conversation(token);
    if (!record)
        return;
    const QString name = record->value(keyName).toString();
    removeConversations(record->value(keyId).toString());
    messages::showNotice(name + QStringLiteral(" silindi"));
}

void ConversationList::swipeArchive(quint64 token)
{
    // There is no archive list: the conversation stays where it is.
    if (const Record record = conversation(token))
        messages::showNotice(record->value(keyName).toString() + QStringLiteral(" arşivlendi"));
}

void ConversationList::_showConversationOptions(quint64 token)
{
    messages::runGuarded(showConversationOptions(token), QStringLiteral("conversation options"));
}

QCoro::Task<> ConversationList::showConversationOptions(quint64 token)
{
    // The list may be destroyed while the sheet is open, so self is tested before members are used
    // again. The local record handle stays usable across the wait.
    QPointer<ConversationList> self(this);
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
        // Flips the value held now, not the one the sheet was opened with.
        record->insert(key, !record->value(key).toBool());
        emit stateChanged();
        refresh();
    } else if (action == QLatin1String("archive")) {
        messages::showNotice(record->value(keyName).toString() + QStringLiteral(" arşivlendi"));
    } else if (action == QLatin1String("delete")) {
        co_await _showDeleteConfirmation(record);
    }
}

// The record is taken by value so that the coroutine owns its handle while the question is open; a
// reference could dangle by then.
QCoro::Task<> ConversationList::_showDeleteConfirmation(Record record)
{
    QPointer<ConversationList> self(this);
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
