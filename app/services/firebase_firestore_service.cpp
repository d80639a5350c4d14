/*
 * Wraps reads and writes of m_firestore in coroutines that log their outcome. The success line is
 * written only after the await, and a std exception is logged and rethrown unchanged, so callers
 * still have to handle it.
 */
#include "services/firebase_firestore_service.h"

#include "backend/backend_app.h"
#include "foundation/log.h"

FirebaseFirestoreService::FirebaseFirestoreService(core::SingletonKey) : m_firestore(backend::Firestore::instance()) {}

QCoro::Task<std::optional<QVariantMap>> FirebaseFirestoreService::getUserData(QString uid)
{
    try {
        QCoro::Task<backend::DocumentSnapshot> reading = m_firestore.collection(QStringLiteral("users")).doc(uid).get();
        const backend::DocumentSnapshot user = co_await reading;
        // A missing document is an answer and not a failure: the caller gets no value, and can
        // tell this from a failed read, which throws.
        if (!user.exists()) {
            core::log(QStringLiteral("⚠️ User not found: ") + uid);
            co_return std::nullopt;
        }
        core::log(QStringLiteral("✅ User data retrieved: ") + uid);
        co_return user.data();
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Get user data error: ") + failureText(e));
        throw;
    }
}

QCoro::Task<backend::DocumentReference> FirebaseFirestoreService::addDocument(QString collectionPath, QVariantMap data)
{
    try {
        QCoro::Task<backend::DocumentReference> adding = m_firestore.collection(collectionPath).add(data);
        // The reference carries the new document's id, which the log line below needs and
        // conversations::save returns.
        const backend::DocumentReference added = co_await adding;
        core::log(QStringLiteral("✅ Document added: ") + collectionPath + QLatin1Char('/') + added.id());
        co_return added;
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Add document error: ") + failureText(e));
        throw;
    }
}

QCoro::Task<backend::QuerySnapshot> FirebaseFirestoreService::queryCollectionWithOrder(QString collectionPath,
                                                                                       bool longTextsAsUtf8)
{
    const QString field = QStringLiteral("createdAt");
    try {
        // Ascending order with the limit keeps the earliest 50: of 60 documents, the 10 newest are
        // not returned. Firestore also leaves out documents that lack the field it orders by.
        backend::Query query = m_firestore.collection(collectionPath).orderBy(field).limit(50);
        if (longTextsAsUtf8)
            query = query.longTextsAsUtf8();
        QCoro::Task<backend::QuerySnapshot> querying = query.get();
        const backend::QuerySnapshot result = co_await querying;
        core::log(QStringLiteral("✅ Ordered query completed: %1 ordered by %2 (%3 results)")
                      .arg(collectionPath, field)
                      .arg(result.size()));
        co_return result;
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Ordered query error: ") + failureText(e));
        throw;
    }
}
