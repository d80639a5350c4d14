/*
 * Keeps shared records newest first, each under a token counted up from 1, and turns entries into
 * maps for the views.
 */
#include "screens/messages/messages_entries.h"

namespace messages {

Record EntryList::find(quint64 token) const
{
    for (const Entry &entry : m_entries)
        if (entry.token == token)
            return entry.record;
    return nullptr;
}

void EntryList::prepend(Record record)
{
    m_entries.insert(m_entries.begin(), Entry{m_nextToken++, std::move(record)});
}

QVariantMap itemOf(const Entry &entry)
{
    QVariantMap item = entry.record->toVariantMap();
    // Inserted last, so it replaces any "token" key of the record.
    item.insert(QStringLiteral("token"), entry.token);
    return item;
}

} // namespace messages
