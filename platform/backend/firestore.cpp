/*
 * Builds references and queries as plain values and leaves the reading and writing to
 * detail::Database. A reference carries the shared database, its path as segments, and an error
 * text. A bad id or path is noted in that text while a chain is built and handed on to what is
 * derived from it, so it reaches the database only with the operation. The pattern and create-time
 * calls of Firestore have no reference to carry an error, so they throw instead.
 */
#include "firestore.h"

#include "backend/backend_app.h"
#include "backend/database.h"
#include "backend/document_path.h"
#include "backend/document_values.h"

namespace backend {

bool isValidDocumentId(const QString &id)
{
    return detail::segmentError(id).isEmpty();
}
namespace {

// The parent's error wins, so the message names the first bad segment of a chain: after doc(".."),
// a further collection("x/y") still reports the "..".
QString childError(const QString &parentError, const QString &id, const char *kind)
{
    if (!parentError.isEmpty())
        return parentError;
    // The three-argument arg() fills all places in one pass, so an id that itself contains "%3" is
    // shown unchanged.
    if (QString problem = detail::segmentError(id); !problem.isEmpty())
        return QStringLiteral("Invalid %1 id \"%2\": %3").arg(QLatin1String(kind), id, problem);
    return {};
}

} // namespace

// DocumentReference

DocumentReference::DocumentReference(std::shared_ptr<detail::Database> database, QStringList segments, QString error)
    : m_database(std::move(database)), m_segments(std::move(segments)), m_error(std::move(error))
{
}

QString DocumentReference::id() const
{
    // A default-constructed reference has no segments, and last() may not be called on an empty
    // list.
    return m_segments.isEmpty() ? QString() : m_segments.last();
}
QString DocumentReference::path() const
{
    return m_segments.join(QLatin1Char('/'));
}

CollectionReference DocumentReference::parent() const
{
    // mid() takes a length of -1 as "up to the end", so the length is held at 0 for an empty
    // reference. The error goes along even when the bad segment is the one dropped.
    return CollectionReference(m_database, m_segments.mid(0, std::max<qsizetype>(0, m_segments.size() - 1)), m_error);
}

CollectionReference DocumentReference::collection(const QString &collectionId) const
{
    // A default-constructed document reference has an empty m_error, so the missing path is made
    // an error here; otherwise the result would look like a valid top-level collection.
    return CollectionReference(
        m_database, m_segments + QStringList{collectionId},
        childError(m_segments.isEmpty() ? QStringLiteral("An empty document reference") : m_error, collectionId,
                   "collection"));
}

QCoro::Task<DocumentSnapshot> DocumentReference::get() const
{
    return detail::Database::get(m_database, *this);
}

// set(), update() and remove() share one write call and differ only in the mode and fields they
// pass; default options replace the document.
QCoro::Task<void> DocumentReference::set(const QVariantMap &data, SetOptions options) const
{
    return detail::Database::write(m_database, *this, options.merge ? detail::WriteMode::Merge : detail::WriteMode::Set,
                                   data);
}

QCoro::Task<void> DocumentReference::update(const QVariantMap &fields) const
{
    return detail::Database::write(m_database, *this, detail::WriteMode::Update, fields);
}

QCoro::Task<void> DocumentReference::remove() const
{
    return detail::Database::write(m_database, *this, detail::WriteMode::Delete, {});
}

ListenerRegistration DocumentReference::snapshots(const QObject *context, SnapshotHandler onNext,
                                                  ErrorHandler onError) const
{
    // Listening is a call on the database object, so a detached reference must stop here. onError
    // then runs before this returns, and the caller gets an inactive registration.
    if (!m_database) {
        if (onError)
            onError(detail::detachedFailure());
        return {};
    }
    return m_database->listen(*this, context, std::move(onNext), std::move(onError));
}

// Query

Query::Query(std::shared_ptr<detail::Database> database, QStringList segments, QString error)
    : m_database(std::move(database)), m_segments(std::move(segments)), m_error(std::move(error))
{
}

Query Query::where(const QString &field, Op op, const QVariant &value) const
{
    // Works on a copy, so a base query can be refined in several ways. Filters add up in call
    // order, as do the orders of orderBy().
    Query query = *this;
    query.m_filters << QueryFilter{field, op, value};
    return query;
}

Query Query::orderBy(const QString &field, bool descending) const
{
    Query query = *this;
    query.m_orders << QueryOrder{field, descending};
    return query;
}

Query Query::limit(int count) const
{
    Query query = *this;
    // A later limit replaces an earlier one: limit(50).limit(10) asks for 10.
    query.m_limit = count;
    return query;
}

Query Query::longTextsAsUtf8() const
{
    Query query = *this;
    query.m_longTextsAsUtf8 = true;
    return query;
}

QCoro::Task<QuerySnapshot> Query::get() const
{
    return detail::Database::query(m_database, m_segments, m_error, m_filters, m_orders, m_limit, m_longTextsAsUtf8);
}

// CollectionReference

QString CollectionReference::id() const
{
    return m_segments.isEmpty() ? QString() : m_segments.last();
}
QString CollectionReference::path() const
{
    return m_segments.join(QLatin1Char('/'));
}

std::optional<DocumentReference> CollectionReference::parent() const
{
    // "chats" has no parent document, while "chats/c1/messages" gives "chats/c1".
    if (m_segments.size() < 2)
        return std::nullopt;
    return DocumentReference(m_database, m_segments.mid(0, m_segments.size() - 1), m_error);
}

DocumentReference CollectionReference::doc(const QString &documentId) const
{
    return DocumentReference(m_database, m_segments + QStringList{documentId},
                             childError(m_error, documentId, "document"));
}

DocumentReference CollectionReference::doc() const
{
    // The id is made before anything is written, so a caller can use it in other documents first.
    return doc(detail::Database::newDocumentId());
}

QCoro::Task<DocumentReference> CollectionReference::add(const QVariantMap &data) const
{
    return detail::Database::add(m_database, *this, data);
}

// DocumentSnapshot

QVariant DocumentSnapshot::get(const QString &fieldPath) const
{
    // "userData.uid" is looked up as "userData", then "uid", so a key that itself contains a dot
    // cannot be reached this way.
    return detail::valueAt(m_data, fieldPath.split(QLatin1Char('.'))).value_or(QVariant());
}

bool DocumentSnapshot::contains(const QString &fieldPath) const
{
    // Asks whether a value was found, not what it is.
    return detail::valueAt(m_data, fieldPath.split(QLatin1Char('.'))).has_value();
}

// Firestore

Firestore::Firestore(BackendApp &app, std::shared_ptr<detail::Database> database)
    : m_app(app), m_database(std::move(database))
{
}

Firestore &Firestore::instance()
{
    return BackendApp::app().firestore();
}

BackendApp &Firestore::app() const
{
    return m_app;
}

CollectionReference Firestore::collection(const QString &collectionPath) const
{
    detail::ParsedPath path = detail::parseCollectionPath(collectionPath);
    return m_database->collection(path.segments, path.error);
}

DocumentReference Firestore::doc(const QString &documentPath) const
{
    detail::ParsedPath path = detail::parseDocumentPath(documentPath);
    return m_database->reference(path.segments, path.error);
}

Firestore &Firestore::operatorConsole()
{
    // Without a console of its own, the object answers for itself.
    return m_console ? *m_console : *this;
}

namespace {

// A collection path whose document-id segments may be "*": checked as a path would be, with the
// wildcards put back afterwards.
QStringList collectionPattern(const QString &pattern)
{
    QStringList segments = pattern.split(QLatin1Char('/'));
    QList<int> wildcards;
    for (int i = 0; i < segments.size(); ++i) {
        if (segments[i] != QLatin1String("*"))
            continue;
        if (i % 2 == 0)
            throw BackendFailure::invalidArgument(
                QStringLiteral("Invalid collection pattern \"%1\": only a document id may be \"*\"").arg(pattern));
        wildcards << i;
        // An ordinary word stands in for the wildcard, so the path check judges only the other
        // segments and their number.
        segments[i] = QStringLiteral("any");
    }
    detail::ParsedPath path = detail::parseCollectionPath(segments.join(QLatin1Char('/')));
    // Thrown inside the calling coroutine, so the failure reaches whoever awaits its task.
    if (!path.ok())
        throw BackendFailure::invalidArgument(path.error);
    // A valid path keeps its segments in place, so the noted positions still fit.
    for (int i : wildcards)
        path.segments[i] = QStringLiteral("*");
    return path.segments;
}

} // namespace

// The parameters are taken by value because the coroutine outlives the call expression: references
// to a caller's temporaries could dangle after the first suspension.
QCoro::Task<DocumentCount> Firestore::countDocuments(QString pattern, QList<qint64> createdAfterMs,
                                                     std::optional<QueryFilter> equalTo) const
{
    // The pattern is checked while the arguments are evaluated, so a bad one fails before the
    // count starts.
    QCoro::Task<DocumentCount> counting =
        detail::Database::count(m_database, collectionPattern(pattern), std::move(createdAfterMs), std::move(equalTo));
    DocumentCount counted = co_await counting;
    co_return counted;
}

QCoro::Task<std::optional<Timestamp>> Firestore::documentCreateTime(QString documentPath) const
{
    const detail::ParsedPath path = detail::parseDocumentPath(documentPath);
    if (!path.ok())
        throw BackendFailure::invalidArgument(path.error);
    // The parsed path is a local of the coroutine, so its segments last until the read has
    // finished.
    QCoro::Task<std::optional<Timestamp>> reading = detail::Database::createTime(m_database, path.segments);
    const std::optional<Timestamp> created = co_await reading;
    co_return created;
}

QCoro::Task<QList<TimedDocument>> Firestore::newestDocuments(QString pattern, std::optional<QueryFilter> equalTo,
                                                             qint64 offset, int limit) const
{
    QCoro::Task<QList<TimedDocument>> reading =
        detail::Database::newest(m_database, collectionPattern(pattern), std::move(equalTo), offset, limit);
    QList<TimedDocument> documents = co_await reading;
    co_return documents;
}

} // namespace backend
