#pragma once
#include <QString>

// Holds the write lock of a store's SQLite file from a connection of its own, as another process
// in the middle of a long write would: the store's writes wait (within its busy timeout) until
// release(), and reads go on. A test that needs a write to be still running while it acts takes
// the lock first:
//
//   StoreWriteLock lock(f->backend->databaseFile());
//   state->save();          // the write is queued behind the lock
//   state.reset();          // ... closed while it runs
//   lock.release();         // the write finishes now
class StoreWriteLock
{
public:
    explicit StoreWriteLock(const QString &databaseFile);
    ~StoreWriteLock();
    StoreWriteLock(const StoreWriteLock &) = delete;
    StoreWriteLock &operator=(const StoreWriteLock &) = delete;

    // Whether the lock was taken.
    bool isHeld() const { return m_held; }
    void release();

private:
    QString m_connection;
    bool m_held = false;
};
