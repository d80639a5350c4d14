/*
 * Holds the state of the search field; opening it or setting its text signals only when the value
 * really changes.
 */
#include "screens/messages/conversation_search.h"

#include <utility>

ConversationSearch::ConversationSearch(QObject *parent) : QObject(parent) {}

void ConversationSearch::startSearch()
{
    if (m_isSearching)
        return;
    m_isSearching = true;
    emit stateChanged();
    emit isSearchingChanged();
}

void ConversationSearch::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit stateChanged();
    emit searchQueryChanged();
}

void ConversationSearch::clearSearch()
{
    // Both fields are reset before the first signal, so a listener that reads the query already
    // gets the empty text.
    const bool wasSearching = std::exchange(m_isSearching, false);
    const bool hadQuery = !m_searchQuery.isEmpty();
    m_searchQuery.clear();
    emit stateChanged();
    if (wasSearching)
        emit isSearchingChanged();
    if (hadQuery)
        emit searchQueryChanged();
}
