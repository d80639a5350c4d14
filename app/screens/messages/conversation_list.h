#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <vector>

#include "core/record_list_model.h"
#include "screens/messages/messages_entries.h"

class ConversationSearch;

// The conversations tab: the conversations, newest first, the tiles shown for them (pinned first,
// or the search's matches) and what a tile does: open, options, swipe to delete or archive. It is
// the one owner of the area's conversations: the sheets add and move them through it.
class ConversationList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the messages screen")
    // Tile data of _filteredConversations, each with its record's "token".
    Q_PROPERTY(RecordListModel *tiles READ tiles CONSTANT)

public:
    using Record = messages::Record;
    using Entry = messages::Entry;

    ConversationList(const ConversationSearch &search, QObject *parent);

    RecordListModel *tiles() const { return m_tiles; }
    const std::vector<Entry> &entries() const { return m_entries.entries(); }
    std::vector<Entry> _filteredConversations() const;
    QVariantList tileItems() const;
    // The record behind a token, or null when it is gone.
    Record conversation(quint64 token) const { return m_entries.find(token); }
    // Shows the records as they are now: only the tiles whose rows changed are redrawn.
    void refresh();

    // A new conversation goes first.
    void prepend(Record record);
    // Moves a conversation to the front.
    void moveToFront(const Record &record);
    // The first conversation that matches, or null.
    template<class Match> Record findFirst(Match match) const
    {
        for (const Entry &entry : entries())
            if (match(*entry.record))
                return entry.record;
        return nullptr;
    }

    Q_INVOKABLE void openConversation(quint64 token);
    Q_INVOKABLE void _showConversationOptions(quint64 token);
    Q_INVOKABLE void swipeDelete(quint64 token);
    Q_INVOKABLE void swipeArchive(quint64 token);
    QCoro::Task<> showConversationOptions(quint64 token);
    QCoro::Task<> _showDeleteConfirmation(Record record);
    // Opens ChatScreen for a partner.
    static void openChat(const QString &name, const QString &avatar, bool isOnline);

signals:
    // Something the screen shows changed.
    void stateChanged();

private:
    void removeConversations(const QString &id);

    const ConversationSearch &m_search;
    messages::EntryList m_entries;
    RecordListModel *m_tiles;
};
