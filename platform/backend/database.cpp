/*
 * Connects the document API to the store thread. Reads, writes and queries run there as jobs that
 * authenticate the caller and apply the rules, and the awaited results become snapshots here;
 * counts, newest lists and creation times are open to trusted databases only. SnapshotHub holds
 * the document listeners: a write brings verdicts for the listeners of its own document, while
 * outside changes, changed rights and failed judgements make the hub read every listened document
 * again. Sequence numbers keep a listener from getting a state older than the one it has.
 */
#include "database.h"

#include <QSet>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include "backend/credentials.h"
#include "backend/document_path.h"
#include "backend/document_values.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "backend/secure_random.h"

// Every job future is made in a statement of its own before the co_await: GCC 12 destroys the
// captures of a lambda created inside a co_await expression twice.
namespace backend::detail {
namespace {

constexpr qint64 firstRetryMs = 100;
constexpr qint64 lastRetryMs = 5000;

// Throws when the rules do not let the caller see this document.
void admitRead(DocumentStore &documents, const Caller &caller, const DocumentRead &read)
{
    // The caller is authenticated inside the job, so a credential revoked since the caller was
    // captured no longer counts. A missing document is judged too, with no data in its state.
    checkRead(
        authenticated(documents, caller), read.segments,
        StoredState{read.document.exists ? std::optional(read.document.data) : std::nullopt, read.document.owner});
}

} // namespace

// Pairs each listener with the read of its path and judges it by its own caller; a listener
// without a matching read gets no verdict. With storeFailuresUnjudged, as write() uses it, a store
// failure marks one listener for a later refresh. Without it, as in fetchAll(), the failure is
// thrown and the whole round is tried again.
QList<Verdict> judgeDeliveries(DocumentStore &documents, const QList<Audience> &audience,
                               const QList<DocumentRead> &reads, bool storeFailuresUnjudged)
{
    QList<Verdict> verdicts;
    for (const Audience &listener : audience) {
        const auto read = std::find_if(reads.cbegin(), reads.cend(), [&](const DocumentRead &candidate) {
            return candidate.segments == listener.segments;
        });
        if (read == reads.cend())
            continue;
        Verdict verdict;
        verdict.id = listener.id;
        // The verdict holds a position in reads, not a copy, so deliverJudged() must be given the
        // same list in the same order.
        verdict.read = int(read - reads.cbegin());
        // A failed read is not judged, as deliverJudged() looks at the read's failure before it
        // looks at the outcome.
        if (!read->failure) {
            try {
                admitRead(documents, listener.caller, *read);
            } catch (const BackendFailure &failure) {
                // Only this code is a decision of the rules. Other codes mean that the judging
                // itself failed, which must not end the listener as if it had been refused.
                if (failure.code() == QLatin1String("permission-denied")) {
                    verdict.outcome = Verdict::Refused;
                    verdict.refusal = failure;
                } else if (storeFailuresUnjudged) {
                    verdict.outcome = Verdict::Unjudged;
                } else {
                    throw;
                }
            } catch (...) {
                if (!storeFailuresUnjudged)
                    throw;
                verdict.outcome = Verdict::Unjudged;
            }
        }
        verdicts << verdict;
    }
    return verdicts;
}

// One registration, from add() until remove(). It holds back reads until its first one is
// admitted, then compares each new read with what it delivered last, and takes nothing more once
// ended. Its segments are empty when it was made from an invalid reference and waits only for its
// error.
struct SnapshotHub::Listener
{
    // Weak, so that a listener does not keep its database alive. Once the database is gone,
    // deliver() calls no handler.
    std::weak_ptr<Database> database;
    QStringList segments;
    QPointer<const QObject> context;
    // A QPointer is null both when no context was given and when the context was destroyed. This
    // flag tells the two apart.
    bool hasContext = false;
    DocumentReference::SnapshotHandler onNext;
    DocumentReference::ErrorHandler onError;
    QMetaObject::Connection contextWatch;
    bool ended = false; // refused or failed: its failure is on its way, nothing else reaches it
    // What was delivered last, so a stale or repeated state is never delivered.
    bool delivered = false;
    bool lastExists = false;
    // The document's own sequence tells whether its content changed, while lastSeen holds the
    // store-wide one, which tells which of two reads is newer.
    qint64 lastDocumentSeq = 0;
    qint64 lastSeen = 0;
    // A read that came before the listener's first one (a refresh taken before the listener was
    // added may be older than that first read, a write of this process newer).
    bool admitted = false;
    std::optional<DocumentRead> early;
};

BackendFailure detachedFailure()
{
    return BackendFailure(QStringLiteral("failed-precondition"),
                          QStringLiteral("The reference belongs to no database."));
}

SnapshotHub::SnapshotHub(std::shared_ptr<StoreThread> store) : m_store(std::move(store))
{
    m_store->onExternalChange = [this] { refreshAll(); };
}

SnapshotHub::~SnapshotHub()
{
    // The store is shared and may outlive the hub, so the callback that holds a bare this is taken
    // away first.
    m_store->onExternalChange = {};
    clear();
}

quint64 SnapshotHub::add(std::weak_ptr<Database> database, QStringList segments, const QObject *context,
                         DocumentReference::SnapshotHandler onNext, DocumentReference::ErrorHandler onError,
                         ReadCheck admit)
{
    // Ids are not handed out again, so a queued call for a removed listener finds nothing instead
    // of reaching a newer one.
    const quint64 id = m_nextId++;
    auto listener = std::make_unique<Listener>();
    listener->database = std::move(database);
    listener->segments = segments;
    listener->context = context;
    listener->hasContext = context != nullptr;
    listener->onNext = std::move(onNext);
    listener->onError = std::move(onError);
    // The connection is kept so that remove() can cut it. Otherwise a long-lived context would
    // gather one connection for each listener it ever had.
    if (context)
        listener->contextWatch = connect(context, &QObject::destroyed, this, [this, id] { remove(id); });
    // The listener is registered before its first read starts, so a write or refresh finishing in
    // the meantime reaches it and is held as its early read.
    m_listeners.emplace(id, std::move(listener));
    updatePolling();
    if (!segments.isEmpty())
        fetchInitial(this, m_store, id, segments, std::move(admit));
    return id;
}

// The registration, the context's destruction and a failure can each remove the same listener, so
// an unknown id is simply ignored. Erasing destroys the Listener: references into it must not be
// used afterwards.
void SnapshotHub::remove(quint64 id)
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return;
    disconnect(it->second->contextWatch);
    m_listeners.erase(it);
    updatePolling();
}

void SnapshotHub::clear()
{
    for (auto &[id, listener] : m_listeners)
        disconnect(listener->contextWatch);
    m_listeners.clear();
    updatePolling();
}

// The store is told to poll when the first listener arrives and to stop when the last one leaves.
// Changes in between do not reach it.
void SnapshotHub::updatePolling()
{
    const bool wanted = !m_listeners.empty();
    if (wanted != m_polling) {
        m_polling = wanted;
        m_store->setPolling(wanted);
    }
}

// The listener is marked ended at once, so no snapshot can follow the failure, but its handler
// runs from the event loop, after the current call has returned. It is removed before the handler
// runs, so a second failure queued for it finds nothing.
void SnapshotHub::failLater(quint64 id, const BackendFailure &failure)
{
    if (auto it = m_listeners.find(id); it != m_listeners.end())
        it->second->ended = true;
    QMetaObject::invokeMethod(
        this,
        [this, id, failure] {
            auto it = m_listeners.find(id);
            if (it == m_listeners.end())
                return;
            // The handler and the state of its context are taken out first, because remove()
            // destroys the listener that holds them.
            auto onError = it->second->onError;
            const bool contextGone = it->second->hasContext && !it->second->context;
            remove(id);
            if (onError && !contextGone)
                onError(failure);
        },
        Qt::QueuedConnection);
}

// Brings one admitted read to one listener, on the hub's side. Reads can arrive out of order from
// writes, refreshes and the first fetch, so this decides by sequence numbers whether the read is
// held back, dropped, noted without a call or delivered.
void SnapshotHub::deliver(quint64 id, const DocumentRead &given, bool initial)
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return;
    Listener &listener = *it->second;
    if (listener.ended)
        return;
    if (listener.hasContext && !listener.context) {
        remove(id);
        return;
    }
    // Of several reads that arrive before the first one, the newest is kept and the others are
    // dropped.
    if (!initial && !listener.admitted) {
        if (!listener.early || given.globalSeq > listener.early->globalSeq)
            listener.early = given;
        return;
    }
    // With an early read at sequence 12 and the initial one at 10, the early one is delivered.
    // With the early one at 9, the initial read wins. The early read was already judged on its way
    // here, so it can take the other's place.
    const DocumentRead read = initial && listener.early && listener.early->globalSeq > given.globalSeq
        ? *std::exchange(listener.early, std::nullopt)
        : given;
    listener.admitted = true;
    listener.early.reset();
    if (listener.delivered && read.globalSeq <= listener.lastSeen)
        return; // older than (or the same as) what this listener already has
    // This moves on even when the document did not change. After a read at 20 that brought no
    // news, a late one at 15 is still recognised as old.
    listener.lastSeen = read.globalSeq;
    // The document's sequence matters only while it exists, so two reads of a missing document
    // count as equal. The first read always differs, which lets a listener learn that its document
    // is missing.
    const bool differs = !listener.delivered || read.document.exists != listener.lastExists
        || (read.document.exists && read.document.seq != listener.lastDocumentSeq);
    if (!differs)
        return;
    // What is delivered is noted before the handler runs, because the handler may remove this
    // listener and leave the reference dangling.
    listener.delivered = true;
    listener.lastExists = read.document.exists;
    listener.lastDocumentSeq = read.document.seq;
    std::shared_ptr<Database> database = listener.database.lock();
    if (!database)
        return;
    // The handler may remove this or any other listener: it gets its own copy to run.
    const auto onNext = listener.onNext;
    if (onNext)
        onNext(database->snapshot(read.segments, read.document));
}

// Copies what a store job needs to judge the listeners: id, path and the caller as it stands now.
// The job then works on values and never touches the listeners, which belong to this side.
QList<Audience> SnapshotHub::audience(const std::function<bool(const QStringList &)> &listens) const
{
    QList<Audience> audience;
    for (const auto &[id, listener] : m_listeners) {
        if (listener->ended || listener->segments.isEmpty() || !listens(listener->segments))
            continue;
        if (std::shared_ptr<Database> database = listener->database.lock())
            audience << Audience{id, listener->segments, database->caller()};
    }
    return audience;
}

QList<Audience> SnapshotHub::audienceOf(const QStringList &segments) const
{
    return audience([&](const QStringList &listened) { return listened == segments; });
}

void SnapshotHub::deliverJudged(const QList<DocumentRead> &reads, const QList<Verdict> &verdicts)
{
    bool judgeAgain = false;
    // A handler may add or remove listeners: each verdict finds its listener anew.
    for (const Verdict &verdict : verdicts) {
        auto it = m_listeners.find(verdict.id);
        if (it == m_listeners.end() || it->second->ended)
            continue;
        // The read's own failure is looked at first, since such a verdict was never judged.
        const DocumentRead &read = reads[verdict.read];
        if (read.failure)
            failLater(verdict.id, *read.failure); // only this document's listeners end
        else if (verdict.outcome == Verdict::Refused)
            failLater(verdict.id, *verdict.refusal); // its caller may no longer read it
        else if (verdict.outcome == Verdict::Unjudged)
            judgeAgain = true;
        else
            deliver(verdict.id, read);
    }
    // One refresh after the loop serves every listener left unjudged, however many there are.
    if (judgeAgain)
        refreshAll();
}

void SnapshotHub::refreshAll()
{
    if (m_listeners.empty())
        return;
    // Requests made while a refresh runs collapse into a single further one, started when the
    // current one succeeds. That one is needed because the running job may have read the store
    // before the change.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    fetchAll(this, m_store);
}

// The hub is held weakly and the store strongly, both as parameters copied into the coroutine, so
// the hub may be destroyed while the read is pending.
QCoro::Task<void> SnapshotHub::fetchInitial(QPointer<SnapshotHub> hub, std::shared_ptr<StoreThread> store, quint64 id,
                                            QStringList segments, ReadCheck admit)
{
    try {
        QFuture<DocumentRead> pending = store->run<DocumentRead>([segments, admit](DocumentStore &documents) {
            DocumentRead read = documents.read(segments);
            if (admit) // the first snapshot decides: a refused listener ends before it sees anything
                admit(documents, read);
            return read;
        });
        const DocumentRead read = co_await pending;
        // The read may already be done when awaited: the first snapshot still never arrives inside
        // snapshots() itself, before the caller holds its registration.
        if (hub)
            QMetaObject::invokeMethod(
                hub,
                [hub, id, read] {
                    // The third argument marks this as the listener's first read, the one that
                    // opens it to later deliveries.
                    if (hub)
                        hub->deliver(id, read, true);
                },
                Qt::QueuedConnection);
    } catch (const BackendFailure &failure) {
        // A refusal thrown by admit arrives here through the future. Any failure of the first read
        // ends the listener, while fetchAll() tries again after a failed round.
        if (hub)
            hub->failLater(id, failure);
    } catch (const std::exception &e) {
        if (hub)
            hub->failLater(id, BackendFailure(QStringLiteral("internal"), QString::fromUtf8(e.what())));
    } catch (...) {
        if (hub)
            hub->failLater(id, BackendFailure(QStringLiteral("internal"), QStringLiteral("unknown failure")));
    }
}

QCoro::Task<void> SnapshotHub::fetchAll(QPointer<SnapshotHub> hub, std::shared_ptr<StoreThread> store)
{
    // Set before the first suspension, so a refreshAll() that comes while the job is pending does
    // not start a second one.
    hub->m_refreshing = true;
    // Every listener is judged again with what it gets, by its caller's rights as they stand now.
    const QList<Audience> audience = hub->audience([](const QStringList &) { return true; });
    // Several listeners of one document share a single read, and each still gets a verdict of its
    // own.
    QList<QStringList> paths;
    for (const Audience &listener : audience)
        if (!paths.contains(listener.segments))
            paths << listener.segments;
    std::optional<QString> failure;
    try {
        using Judged = std::pair<QList<DocumentRead>, QList<Verdict>>;
        QFuture<Judged> pending = store->run<Judged>([paths, audience](DocumentStore &documents) {
            QList<DocumentRead> reads = documents.readMany(paths);
            QList<Verdict> verdicts = judgeDeliveries(documents, audience, reads, false);
            return Judged{std::move(reads), std::move(verdicts)};
        });
        const Judged judged = co_await pending;
        // The hub may have been destroyed during the await, so it is checked before each further
        // use.
        if (!hub)
            co_return;
        hub->deliverJudged(judged.first, judged.second);
    } catch (const Failure &error) {
        failure = error.toString(); // the store was busy or closing: look again a little later
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!hub)
        co_return;
    // Cleared only after the deliveries. A refreshAll() called by a handler or for an unjudged
    // listener therefore just sets m_refreshAgain, which is acted on below.
    hub->m_refreshing = false;
    if (failure) {
        // Said once per streak; each further try waits twice as long, up to a few seconds.
        if (hub->m_retryDelayMs == 0)
            core::log(QStringLiteral("⚠️ Backend snapshot refresh failed, retrying: ") + *failure);
        // The delays of a streak run 100, 200, 400, 800, 1600, 3200 and then 5000 ms, as 6400 is
        // capped. A success sets the delay back to 0, which also lets the next streak be logged.
        hub->m_retryDelayMs = hub->m_retryDelayMs == 0 ? firstRetryMs : std::min(hub->m_retryDelayMs * 2, lastRetryMs);
        QPointer<SnapshotHub> again = hub;
        core::scheduler().singleShot(hub->m_retryDelayMs, hub, [again] {
            if (again)
                again->refreshAll();
        });
    } else {
        hub->m_retryDelayMs = 0;
        // The flag is cleared before the call, so requests made during the new round are noted
        // afresh.
        if (std::exchange(hub->m_refreshAgain, false))
            hub->refreshAll();
    }
}

Database::Database(std::shared_ptr<StoreThread> store, std::shared_ptr<SnapshotHub> hub, CallerSource caller,
                   bool trusted)
    : m_store(std::move(store)), m_hub(std::move(hub)), m_caller(std::move(caller)), m_trusted(trusted)
{
}

// The source is asked on each call, so a change of user takes effect for later operations. Whether
// the caller is trusted comes from this database alone and overrides what the source says.
Caller Database::caller() const
{
    Caller caller = m_caller ? m_caller() : Caller();
    caller.trusted = m_trusted;
    return caller;
}

DocumentReference Database::reference(QStringList segments, QString error)
{
    // The Database must be owned by a shared_ptr, or shared_from_this() throws.
    return DocumentReference(shared_from_this(), std::move(segments), std::move(error));
}

CollectionReference Database::collection(QStringList segments, QString error)
{
    return CollectionReference(shared_from_this(), std::move(segments), std::move(error));
}

DocumentSnapshot Database::snapshot(const QStringList &segments, const StoredDocument &document)
{
    return DocumentSnapshot(reference(segments), document.exists, document.data);
}

QString Database::newDocumentId()
{
    return randomAlphanumeric(20);
}

// The shared pointer is a parameter by value, so the database lives until the coroutine ends. An
// error found while the reference was built is carried inside it and surfaces here.
QCoro::Task<DocumentSnapshot> Database::get(std::shared_ptr<Database> database, DocumentReference reference)
{
    if (!database)
        throw detachedFailure();
    if (!reference.m_error.isEmpty())
        throw BackendFailure::invalidArgument(reference.m_error);
    const QStringList segments = reference.m_segments;
    QFuture<DocumentRead> pending =
        database->m_store->run<DocumentRead>([segments, caller = database->caller()](DocumentStore &documents) {
            // The rules judge the document's content, so it is read first. If they refuse, the
            // exception leaves the job in place of the data and comes out of the co_await.
            DocumentRead read = documents.read(segments);
            admitRead(documents, caller, read);
            return read;
        });
    const DocumentRead read = co_await pending;
    co_return database->snapshot(read.segments, read.document);
}

QCoro::Task<void> Database::write(std::shared_ptr<Database> database, DocumentReference reference, WriteMode mode,
                                  QVariantMap data)
{
    if (!database)
        throw detachedFailure();
    if (!reference.m_error.isEmpty())
        throw BackendFailure::invalidArgument(reference.m_error);
    WriteRequest request;
    request.segments = reference.m_segments;
    request.mode = mode;
    // Each mode has its own rules for the values it accepts, such as where a field may be deleted.
    // The data given with a delete is ignored.
    switch (mode) {
    case WriteMode::Set:
        request.data = normalizeWrite(data, WriteKind::Set);
        break;
    case WriteMode::Merge:
        request.data = normalizeWrite(data, WriteKind::Merge);
        break;
    case WriteMode::Update:
        request.data = normalizeWrite(data, WriteKind::Update);
        break;
    case WriteMode::Delete:
        break;
    }
    request.caller = database->caller();
    // The document's listeners get the new state at once, each judged in the write's own job.
    const QList<Audience> audience = database->m_hub->audienceOf(request.segments);
    using Judged = std::pair<WriteOutcome, QList<Verdict>>;
    QFuture<Judged> pending = database->m_store->run<Judged>([request, audience](DocumentStore &documents) mutable {
        // The caller captured outside is only a claim until its credential is looked up, so this
        // must come before the write judges it.
        request.caller = authenticated(documents, request.caller);
        WriteOutcome outcome = documents.write(request);
        // The write stands: a failure while judging its listeners only leaves them to a refresh.
        QList<Verdict> verdicts;
        if (outcome.changed)
            verdicts = judgeDeliveries(documents, audience, {outcome.read}, true);
        return Judged{std::move(outcome), std::move(verdicts)};
    });
    const Judged judged = co_await pending;
    // The listeners of this process are served before the coroutine finishes, so their handlers
    // can run before the code awaiting the write goes on.
    if (judged.first.changed)
        database->m_hub->deliverJudged({judged.first.read}, judged.second);
    // Callers' rights changed (an administrator's document): every listener is judged again.
    if (judged.first.changed && changesRights(request.segments))
        database->m_hub->refreshAll();
}

QCoro::Task<DocumentReference> Database::add(std::shared_ptr<Database> database, CollectionReference collection,
                                             QVariantMap data)
{
    DocumentReference reference = collection.doc();
    // A missing database or an invalid path is reported by write(), whose failure comes through
    // the co_await; the reference is returned only once the document is stored.
    QCoro::Task<void> writing = write(database, reference, WriteMode::Set, std::move(data));
    co_await writing;
    co_return reference;
}

QCoro::Task<QuerySnapshot> Database::query(std::shared_ptr<Database> database, QStringList collection, QString error,
                                           QList<QueryFilter> filters, QList<QueryOrder> orders,
                                           std::optional<int> limit, bool longTextsAsUtf8)
{
    if (!database)
        throw detachedFailure();
    if (!error.isEmpty())
        throw BackendFailure::invalidArgument(error);
    // No limit means no bound on the rows, so 0 is refused instead of being taken for that.
    if (limit && *limit <= 0)
        throw BackendFailure::invalidArgument(
            QStringLiteral("Invalid query: a limit must be positive, not %1").arg(*limit));
    QueryRequest request;
    request.collection = collection;
    request.limit = limit;
    request.longTextsAsUtf8 = longTextsAsUtf8;
    // The filter is a copy because its value is replaced by the normalized form. Arguments are
    // checked before a job is queued, so an invalid query never reaches the store.
    for (QueryFilter filter : filters) {
        if (const ParsedPath path = parseFieldPath(filter.field); !path.ok())
            throw BackendFailure::invalidArgument(QStringLiteral("Invalid query: %1").arg(path.error));
        filter.value = normalizeValue(filter.value, filter.field);
        request.filters << filter;
    }
    for (const QueryOrder &order : orders) {
        if (const ParsedPath path = parseFieldPath(order.field); !path.ok())
            throw BackendFailure::invalidArgument(QStringLiteral("Invalid query: %1").arg(path.error));
        request.orders << order;
    }
    QFuture<QList<QueryRow>> pending =
        database->m_store->run<QList<QueryRow>>([request, caller = database->caller()](DocumentStore &documents) {
            // The right to a query is decided once, from the collection and the filters, before
            // any row is read. The rows themselves are not judged one by one.
            checkQuery(authenticated(documents, caller), request.collection, request.filters);
            return documents.query(request);
        });
    const QList<QueryRow> rows = co_await pending;
    QuerySnapshot result;
    result.m_docs.reserve(rows.size());
    // A row carries only its document's id, so the full path is the collection's segments with
    // that id appended.
    for (const QueryRow &row : rows)
        result.m_docs << DocumentSnapshot(database->reference(collection + QStringList{row.id}), true, row.data);
    co_return result;
}

namespace {

// Trusted callers only; an equality filter with its value in canonical form.
std::optional<QueryFilter> checkedEquality(const std::shared_ptr<Database> &database, bool trusted,
                                           std::optional<QueryFilter> equalTo)
{
    if (!database)
        throw detachedFailure();
    // Tested before the filter, so a caller that is not trusted gets the same refusal whatever its
    // arguments. Without a filter the checks up to here are all that is done, which is what
    // createTime() uses.
    if (!trusted)
        throw BackendFailure::permissionDenied();
    if (!equalTo)
        return std::nullopt;
    if (equalTo->op != Op::Equal)
        throw BackendFailure::invalidArgument(
            QStringLiteral("Invalid query: only an equality filter is supported here"));
    if (const ParsedPath path = parseFieldPath(equalTo->field); !path.ok())
        throw BackendFailure::invalidArgument(QStringLiteral("Invalid query: %1").arg(path.error));
    equalTo->value = normalizeValue(equalTo->value, equalTo->field);
    return equalTo;
}

} // namespace

QCoro::Task<DocumentCount> Database::count(std::shared_ptr<Database> database, QStringList pattern,
                                           QList<qint64> createdAfterMs, std::optional<QueryFilter> equalTo)
{
    const std::optional<QueryFilter> filter =
        checkedEquality(database, database && database->m_trusted, std::move(equalTo));
    if (filter && !createdAfterMs.isEmpty())
        throw BackendFailure::invalidArgument(QStringLiteral("Invalid count: times and a filter cannot be combined"));
    // The job applies no access rules of its own, so the check above must stay in front of it.
    QFuture<DocumentCount> pending =
        database->m_store->run<DocumentCount>([pattern, createdAfterMs, filter](DocumentStore &documents) {
            return documents.count(pattern, createdAfterMs, filter);
        });
    const DocumentCount counted = co_await pending;
    co_return counted;
}

QCoro::Task<QList<TimedDocument>> Database::newest(std::shared_ptr<Database> database, QStringList pattern,
                                                   std::optional<QueryFilter> equalTo, qint64 offset, int limit)
{
    const std::optional<QueryFilter> filter =
        checkedEquality(database, database && database->m_trusted, std::move(equalTo));
    // An offset of 0 starts at the first row, while a limit of 0 is refused.
    if (limit <= 0 || offset < 0)
        throw BackendFailure::invalidArgument(
            QStringLiteral("Invalid query: a limit must be positive and an offset not negative"));
    QFuture<QList<NewestRow>> pending =
        database->m_store->run<QList<NewestRow>>([pattern, filter, offset, limit](DocumentStore &documents) {
            return documents.newest(pattern, filter, offset, limit);
        });
    const QList<NewestRow> rows = co_await pending;
    QList<TimedDocument> result;
    result.reserve(rows.size());
    for (const NewestRow &row : rows) {
        const DocumentReference reference = database->reference(row.segments);
        // A row without data still keeps its place in the list, as a snapshot of no document
        // together with the row's failure.
        result << TimedDocument{DocumentSnapshot(reference, row.data.has_value(), row.data.value_or(QVariantMap())),
                                Timestamp(row.createTimeMs), row.failure};
    }
    co_return result;
}

QCoro::Task<std::optional<Timestamp>> Database::createTime(std::shared_ptr<Database> database, QStringList segments)
{
    checkedEquality(database, database && database->m_trusted, std::nullopt);
    QFuture<std::optional<qint64>> pending = database->m_store->run<std::optional<qint64>>(
        [segments](DocumentStore &documents) { return documents.createTime(segments); });
    const std::optional<qint64> created = co_await pending;
    // A path without a creation time gives none, not a Timestamp of 0, which would read as a
    // moment in 1970.
    co_return created ? std::optional<Timestamp>(Timestamp(*created)) : std::nullopt;
}

ListenerRegistration Database::listen(const DocumentReference &reference, const QObject *context,
                                      DocumentReference::SnapshotHandler onNext,
                                      DocumentReference::ErrorHandler onError)
{
    std::weak_ptr<SnapshotHub> hub = m_hub;
    // An invalid reference does not throw here. It gets a listener without a path, whose error
    // handler is called later from the event loop, so the caller holds its registration first
    // either way.
    const quint64 id = reference.m_error.isEmpty()
        ? m_hub->add(weak_from_this(), reference.m_segments, context, std::move(onNext), std::move(onError),
                     [caller = caller()](DocumentStore &documents, const DocumentRead &read) {
                         admitRead(documents, caller, read);
                     })
        : m_hub->add(weak_from_this(), {}, context, {}, std::move(onError));
    if (!reference.m_error.isEmpty())
        m_hub->failLater(id, BackendFailure::invalidArgument(reference.m_error));
    // The registration holds the hub weakly and may outlive it. Removing after the hub is gone, or
    // after the listener has ended, does nothing.
    return ListenerRegistration([hub, id] {
        if (auto alive = hub.lock())
            alive->remove(id);
    });
}

} // namespace backend::detail
