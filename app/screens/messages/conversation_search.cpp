#include "screens/messages/conversation_search.h"

#include <utility>

#include "screens/messages/conversation_list.h"
#include "screens/messages/messages_screen.h"

ConversationSearch::ConversationSearch(MessagesScreenState &screen)
    : QObject(&screen),
      m_screen(screen)
{
}

void ConversationSearch::startSearch()
{
    if (m_isSearching)
        return;
    m_isSearching = true;
    m_screen.rebuild();
    emit isSearchingChanged();
}

void ConversationSearch::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    m_screen.rebuild();
    emit searchQueryChanged();
    m_screen.conversations()->refresh();
}

void ConversationSearch::clearSearch()
{
    const bool wasSearching = std::exchange(m_isSearching, false);
    const bool hadQuery = !m_searchQuery.isEmpty();
    m_searchQuery.clear();
    m_screen.rebuild();
    if (wasSearching)
        emit isSearchingChanged();
    if (hadQuery)
        emit searchQueryChanged();
    m_screen.conversations()->refresh();
}
