#pragma once
#include <QVariantMap>
#include <memory>
#include <vector>

#include "core/ordered_record.h"

namespace messages {

// Records are shared objects: every holder (a tile, an options sheet, a viewer) acts on the one
// record it was opened for, found by its token, never on a copy.
using Record = std::shared_ptr<OrderedRecord>;

struct Entry
{
    quint64 token = 0;
    Record record;
};

// A list of shared records, newest first, each with a token of its own.
class EntryList
{
public:
    const std::vector<Entry> &entries() const { return m_entries; }
    std::vector<Entry> &entries() { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    // The record behind a token, or null when it is gone.
    Record find(quint64 token) const;
    void prepend(Record record);

private:
    std::vector<Entry> m_entries;
    quint64 m_nextToken = 1;
};

// A record's map for the views, with its token.
QVariantMap itemOf(const Entry &entry);

} // namespace messages
