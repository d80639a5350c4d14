#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

#include "backend/access_rules.h"
#include "backend/document_store.h"
#include "backend/firestore.h"

// The database client behind the public references: it checks what a caller asks, runs it on the
// store's thread and delivers snapshots to this process's listeners. One SnapshotHub serves every
// client of a store, so a write through the operator's console reaches the application's listeners.
namespace backend::detail {

// A listener and its caller as they stand when a delivery to it is prepared.
struct Audience
{
    quint64 id = 0;
    QStringList segments;
    Caller caller;
};

// How the rules judged one delivery (reads[read]) to a listener: admitted, refused, or not judged
// because the store failed meanwhile (a refresh judges it again).
struct Verdict
{
    enum Outcome { Admitted, Refused, Unjudged };
    quint64 id = 0;
    int read = 0;
    Outcome outcome = Admitted;
    std::optional<BackendFailure> refusal;
};

// Store thread: judges each listener of audience with the read of its document, by its caller's
// rights at this moment. With storeFailuresUnjudged a failure of the store while judging leaves
// that listener unjudged; otherwise it throws.
QList<Verdict> judgeDeliveries(DocumentStore &documents, const QList<Audience> &audience,
                               const QList<DocumentRead> &reads, bool storeFailuresUnjudged);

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
    // The listeners of the document at segments with their callers as they stand now.
    QList<Audience> audienceOf(const QStringList &segments) const;
    // New states read by the store: each listener judged in verdicts gets its read when admitted,
    // and ends with the refusal when its caller may no longer read it.
    void deliverJudged(const QList<DocumentRead> &reads, const QList<Verdict> &verdicts);
    // Ends a listener at once and reports the failure to it on the next turn of the event loop.
    void failLater(quint64 id, const BackendFailure &failure);
    // Reads every listened document again and judges each listener anew (their callers' rights
    // changed: a sign-in or sign-out, a write to `admins`).
    void refreshAll();
    void clear();

private:
    struct Listener;
    // initial: the listener's own first read, checked against the rules. Before it nothing else
    // reaches the listener; the newest read that came meanwhile is kept and delivered in its stead
    // when it is newer.
    void deliver(quint64 id, const DocumentRead &read, bool initial = false);
    QList<Audience> audience(const std::function<bool(const QStringList &)> &listens) const;
    static QCoro::Task<void> fetchInitial(QPointer<SnapshotHub> hub, std::shared_ptr<StoreThread> store, quint64 id,
                                          QStringList segments, ReadCheck admit);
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

    // The caller of this client as it stands now.
    Caller caller() const;

    static QCoro::Task<DocumentSnapshot> get(std::shared_ptr<Database> database, DocumentReference reference);
    static QCoro::Task<void> write(std::shared_ptr<Database> database, DocumentReference reference, WriteMode mode,
                                   QVariantMap data);
    static QCoro::Task<DocumentReference> add(std::shared_ptr<Database> database, CollectionReference collection,
                                              QVariantMap data);
    static QCoro::Task<QuerySnapshot> query(std::shared_ptr<Database> database, QStringList collection, QString error,
                                            QList<QueryFilter> filters, QList<QueryOrder> orders,
                                            std::optional<int> limit, bool longTextsAsUtf8 = false);
    // Trusted callers only; pattern segments "*" match any id.
    static QCoro::Task<DocumentCount> count(std::shared_ptr<Database> database, QStringList pattern,
                                            QList<qint64> createdAfterMs, std::optional<QueryFilter> equalTo);
    static QCoro::Task<QList<TimedDocument>> newest(std::shared_ptr<Database> database, QStringList pattern,
                                                    std::optional<QueryFilter> equalTo, qint64 offset, int limit);
    // Trusted callers only.
    static QCoro::Task<std::optional<Timestamp>> createTime(std::shared_ptr<Database> database, QStringList segments);
    ListenerRegistration listen(const DocumentReference &reference, const QObject *context,
                                DocumentReference::SnapshotHandler onNext, DocumentReference::ErrorHandler onError);

    DocumentSnapshot snapshot(const QStringList &segments, const StoredDocument &document);
    static QString newDocumentId();

private:
    std::shared_ptr<StoreThread> m_store;
    std::shared_ptr<SnapshotHub> m_hub;
    CallerSource m_caller;
    bool m_trusted;
};

// The failure for an operation on a reference that belongs to no database.
BackendFailure detachedFailure();

} // namespace backend::detail
