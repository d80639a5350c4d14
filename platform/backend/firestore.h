#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/backend_failure.h"
#include "backend/backend_values.h"
#include "backend/listener_registration.h"

// The document database (the hosted Cloud Firestore's stand-in), used from the UI thread:
//
//   backend::Firestore &db = backend::Firestore::instance();
//   backend::DocumentReference ref =
//       co_await db.collection("chats").doc(chatId).collection("messages").add(message);
//   backend::DocumentSnapshot user = co_await db.collection("users").doc(uid).get();
//   co_await db.doc("qr_sessions/" + id).update({{"status", "cancelled"}});
//   backend::QuerySnapshot page = co_await db.collection(path).orderBy("createdAt").limit(50).get();
//   backend::ListenerRegistration sub = ref.snapshots(this, [](const DocumentSnapshot &s) { ... });
//
// Values are QVariant: null, bool, integers (read back as qint64), double, QString, Timestamp
// (QDateTime is written as one), QVariantList, QVariantMap, and the FieldValue markers.
// References are cheap values. A malformed path or value never throws where the reference is made:
// the operation fails with "invalid-argument" instead. Every operation fails with a BackendFailure.
namespace backend {

class BackendApp;
class CollectionReference;
class DocumentSnapshot;
class QuerySnapshot;

namespace detail {
class Database;
} // namespace detail

// Whether id can be a document or collection id: not empty, no "/", not "." or "..", not a
// reserved name "__...__", at most 1,500 bytes.
bool isValidDocumentId(const QString &id);

struct SetOptions
{
    // Merge into an existing document (maps deeply) instead of replacing it.
    bool merge = false;
};

enum class Op { Equal, NotEqual, LessThan, LessThanOrEqual, GreaterThan, GreaterThanOrEqual };

struct QueryFilter
{
    QString field; // a field path: "status", "userData.uid"
    Op op = Op::Equal;
    QVariant value;
};

struct QueryOrder
{
    QString field;
    bool descending = false;
};

class DocumentReference
{
public:
    DocumentReference() = default;

    QString id() const;
    // "chats/c1/messages/m1"
    QString path() const;
    CollectionReference parent() const;
    // A sub-collection; collectionId is one path segment ("messages").
    CollectionReference collection(const QString &collectionId) const;

    QCoro::Task<DocumentSnapshot> get() const;
    QCoro::Task<void> set(const QVariantMap &data, SetOptions options = {}) const;
    // Changes the named fields (keys are field paths, "a.b" reaches into a map); fails with
    // "not-found" when the document does not exist.
    QCoro::Task<void> update(const QVariantMap &fields) const;
    // Deletes the document (deleting a missing document succeeds).
    QCoro::Task<void> remove() const;

    using SnapshotHandler = std::function<void(const DocumentSnapshot &snapshot)>;
    using ErrorHandler = std::function<void(const BackendFailure &failure)>;
    // The document's current state first (also when it does not exist), then every change, on the
    // UI thread. Delivery stops when the registration is removed or destroyed, or context is destroyed.
    ListenerRegistration snapshots(const QObject *context, SnapshotHandler onNext, ErrorHandler onError = {}) const;

    friend bool operator==(const DocumentReference &a, const DocumentReference &b)
    {
        return a.m_segments == b.m_segments && a.m_error == b.m_error;
    }

private:
    friend class Firestore;
    friend class CollectionReference;
    friend class DocumentSnapshot;
    friend class detail::Database;
    DocumentReference(std::shared_ptr<detail::Database> database, QStringList segments, QString error);

    std::shared_ptr<detail::Database> m_database;
    QStringList m_segments;
    QString m_error; // why the path is malformed, empty when it is valid
};

class Query
{
public:
    Query where(const QString &field, Op op, const QVariant &value) const;
    Query orderBy(const QString &field, bool descending = false) const;
    // At most count documents (count > 0).
    Query limit(int count) const;
    // Texts of more than longTextBytes come as Utf8Text rather than QString, for a reader that
    // shows only their start: a long text is then not converted as a whole on every read.
    Query longTextsAsUtf8() const;
    QCoro::Task<QuerySnapshot> get() const;

    const QList<QueryFilter> &filters() const { return m_filters; }
    const QList<QueryOrder> &orders() const { return m_orders; }

protected:
    friend class Firestore;
    friend class DocumentReference;
    friend class detail::Database;
    Query(std::shared_ptr<detail::Database> database, QStringList segments, QString error);

    std::shared_ptr<detail::Database> m_database;
    QStringList m_segments;
    QString m_error;
    QList<QueryFilter> m_filters;
    QList<QueryOrder> m_orders;
    std::optional<int> m_limit;
    bool m_longTextsAsUtf8 = false;
};

class CollectionReference : public Query
{
public:
    CollectionReference() : Query({}, {}, QStringLiteral("An empty collection reference")) {}

    QString id() const;
    // "chats/c1/messages"
    QString path() const;
    // The document that holds this sub-collection, none for a top-level collection.
    std::optional<DocumentReference> parent() const;
    // documentId is one path segment; it may not contain "/".
    DocumentReference doc(const QString &documentId) const;
    // A new document with a generated 20-character id (not written yet).
    DocumentReference doc() const;
    // Writes data as a new document with a generated id.
    QCoro::Task<DocumentReference> add(const QVariantMap &data) const;

private:
    friend class Firestore;
    friend class DocumentReference;
    friend class detail::Database;
    using Query::Query;
};

class DocumentSnapshot
{
public:
    DocumentSnapshot() = default;

    QString id() const { return m_reference.id(); }
    const DocumentReference &reference() const { return m_reference; }
    bool exists() const { return m_exists; }
    // The fields; empty when the document does not exist.
    const QVariantMap &data() const & { return m_data; }
    QVariantMap data() && { return std::move(m_data); }
    // One field by field path ("userData.uid"); an invalid QVariant when it is absent.
    QVariant get(const QString &fieldPath) const;
    bool contains(const QString &fieldPath) const;

private:
    friend class detail::Database;
    DocumentSnapshot(DocumentReference reference, bool exists, QVariantMap data)
        : m_reference(std::move(reference)), m_exists(exists), m_data(std::move(data))
    {
    }
    DocumentReference m_reference;
    bool m_exists = false;
    QVariantMap m_data;
};

class QuerySnapshot
{
public:
    // A temporary snapshot hands its list over, so a range-for over awaitTask(...).docs()
    // never walks a destroyed list.
    const QList<DocumentSnapshot> &docs() const & { return m_docs; }
    QList<DocumentSnapshot> docs() && { return std::move(m_docs); }
    int size() const { return int(m_docs.size()); }
    bool empty() const { return m_docs.isEmpty(); }

private:
    friend class detail::Database;
    QList<DocumentSnapshot> m_docs;
};

// How many documents a set of collections holds, in total and created after given times.
struct DocumentCount
{
    qint64 total = 0;
    QList<qint64> createdAfter; // one count per time asked, in the same order
};

// A document with the store's own create time, for trusted server code; failure is set (and the
// snapshot does not exist) when this one document cannot be read.
struct TimedDocument
{
    DocumentSnapshot snapshot;
    Timestamp createTime;
    std::optional<BackendFailure> failure;
};

class Firestore
{
public:
    // The default backend app's database; throws BackendFailure ("no-app") before initialisation.
    static Firestore &instance();

    // collectionPath has an odd number of segments ("users", "chats/c1/messages").
    CollectionReference collection(const QString &collectionPath) const;
    // documentPath has an even number of segments ("users/u1").
    DocumentReference doc(const QString &documentPath) const;

    BackendApp &app() const;
    // "FirebaseFirestore"
    static QString typeName() { return QStringLiteral("FirebaseFirestore"); }

    // The operator's console: the same database with the access rules switched off, as the hosted
    // service's own console and server tools would write it (seeding `admins`, test fixtures).
    // The application itself never uses it.
    Firestore &operatorConsole();

    // Trusted server code only (the operator's console; anyone else is refused with
    // "permission-denied"): the documents of the collections matching collectionPattern, where a
    // document-id segment may be "*" ("chats/*/messages": every chat's messages, not deeper ones),
    // counted in total and created after each of createdAfterMs (the store's own create time, ms
    // since the epoch). Kept cheap by counters the store maintains: no document is read.
    // With equalTo, only documents whose field equals the value count (read from the field index;
    // createdAfterMs must then be empty).
    QCoro::Task<DocumentCount> countDocuments(QString collectionPattern, QList<qint64> createdAfterMs = {},
                                              std::optional<QueryFilter> equalTo = std::nullopt) const;
    // The same collections' documents newest first (create time, then path), optionally only those
    // whose field equals a value: offset skipped, at most limit (> 0) returned.
    QCoro::Task<QList<TimedDocument>> newestDocuments(QString collectionPattern, std::optional<QueryFilter> equalTo,
                                                      qint64 offset, int limit) const;
    // Trusted server code only: the store's own create time of the document at documentPath (the
    // time countDocuments counts it by); none when it does not exist.
    QCoro::Task<std::optional<Timestamp>> documentCreateTime(QString documentPath) const;

private:
    friend class BackendApp;
    Firestore(BackendApp &app, std::shared_ptr<detail::Database> database);
    BackendApp &m_app;
    std::shared_ptr<detail::Database> m_database;
    std::unique_ptr<Firestore> m_console;
};

} // namespace backend
