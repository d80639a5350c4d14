#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

#include "access_rules.h"
#include "document_store.h"
#include "firestore.h"

// The database client behind the public references: it checks what a caller asks, runs it on the
// store's thread and delivers snapshots to this process's listeners. One SnapshotHub serves every
// client of a store, so a write through the operator's console reaches the application's listeners.
namespace backend::detail {

class SnapshotHub : public QObject
{
    Q_OBJECT
public:
    explicit SnapshotHub(std::shared_ptr<StoreThread> store);
    ~SnapshotHub() override;

    // Runs on the store's thread with the first read; throwing refuses the listener.
    using ReadCheck = std::function<void(DocumentStore &, const DocumentRead &)>;
    quint64 add(std::weak_ptr<Database> database, QStringList segments, const QObject *context,
                DocumentReference::SnapshotHandler onNext, DocumentReference::ErrorHandler onError,
                ReadCheck admit = {});
    void remove(quint64 id);
    // A write of this process: its listeners get the new state at once.
    void deliverWrite(const DocumentRead &read);
    // Reports a failure to a listener on the next turn of the event loop and ends it.
    void failLater(quint64 id, const BackendFailure &failure);
    void clear();

private:
    struct Listener;
    // initial: the listener's own first read, checked against the rules. Before it nothing else
    // reaches the listener; the newest read that came meanwhile is kept and delivered in its stead
    // when it is newer.
    void deliver(quint64 id, const DocumentRead &read, bool initial = false);
    void refreshAll();
    static QCoro::Task<void> fetchInitial(QPointer<SnapshotHub> hub, std::shared_ptr<StoreThread> store,
                                          quint64 id, QStringList segments, ReadCheck admit);
    static QCoro::Task<void> fetchAll(QPointer<SnapshotHub> hub, std::shared_ptr<StoreThread> store);
    void updatePolling();

    std::shared_ptr<StoreThread> m_store;
    std::map<quint64, std::unique_ptr<Listener>> m_listeners;
    quint64 m_nextId = 1;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_polling = false;
    qint64 m_retryDelayMs = 0; // while refreshes fail: the wait before the next try
};

class Database : public std::enable_shared_from_this<Database>
{
public:
    using CallerSource = std::function<Caller()>;
    Database(std::shared_ptr<StoreThread> store, std::shared_ptr<SnapshotHub> hub, CallerSource caller, bool trusted);

    DocumentReference reference(QStringList segments, QString error = {});
    CollectionReference collection(QStringList segments, QString error = {});

    static QCoro::Task<DocumentSnapshot> get(std::shared_ptr<Database> database, DocumentReference reference);
    static QCoro::Task<void> write(std::shared_ptr<Database> database, DocumentReference reference, WriteMode mode,
                                   QVariantMap data);
    static QCoro::Task<DocumentReference> add(std::shared_ptr<Database> database, CollectionReference collection,
                                              QVariantMap data);
    static QCoro::Task<QuerySnapshot> query(std::shared_ptr<Database> database, QStringList collection, QString error,
                                            QList<QueryFilter> filters, QList<QueryOrder> orders, std::optional<int> limit,
                                            bool longTextsAsUtf8 = false);
    // Trusted callers only; pattern segments "*" match any id.
    static QCoro::Task<DocumentCount> count(std::shared_ptr<Database> database, QStringList pattern,
                                            QList<qint64> createdAfterMs, std::optional<QueryFilter> equalTo);
    static QCoro::Task<QList<TimedDocument>> newest(std::shared_ptr<Database> database, QStringList pattern,
                                                    std::optional<QueryFilter> equalTo, qint64 offset, int limit);
    ListenerRegistration listen(const DocumentReference &reference, const QObject *context,
                                DocumentReference::SnapshotHandler onNext, DocumentReference::ErrorHandler onError);

    DocumentSnapshot snapshot(const QStringList &segments, const StoredDocument &document);
    static QString newDocumentId();

private:
    Caller caller() const;
    std::shared_ptr<StoreThread> m_store;
    std::shared_ptr<SnapshotHub> m_hub;
    CallerSource m_caller;
    bool m_trusted;
};

// The failure for an operation on a reference that belongs to no database.
BackendFailure detachedFailure();

} // namespace backend::detail
