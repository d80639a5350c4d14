/*
 * Builds the stored document of a new status and adds it to the Firestore collection. The saving
 * coroutine turns the status into a map, waits for the add to finish and returns the id from the
 * reference it gets.
 */
#include "services/status_service.h"

#include "backend/backend_values.h"
#include "services/firebase_firestore_service.h"

namespace statuses {

QString collectionPath()
{
    return QStringLiteral("stories");
}

QVariantMap documentOf(const NewStatus &status)
{
    QVariantMap story;
    story.insert(QStringLiteral("userId"), status.userId);
    story.insert(QStringLiteral("name"), status.name);
    story.insert(QStringLiteral("avatar"), status.avatar);
    story.insert(QStringLiteral("contentType"), status.contentType);
    story.insert(QStringLiteral("content"), status.content);
    // A value that was not given leaves its key out of the document; no null is stored for it.
    if (status.mediaUrl)
        story.insert(QStringLiteral("mediaUrl"), *status.mediaUrl);
    if (status.backgroundColor)
        story.insert(QStringLiteral("backgroundColor"), *status.backgroundColor);
    if (status.textColor)
        story.insert(QStringLiteral("textColor"), *status.textColor);
    story.insert(QStringLiteral("isMyStatus"), true);
    story.insert(QStringLiteral("viewCount"), 0);
    story.insert(QStringLiteral("createdAt"), backend::FieldValue::serverTimestamp());
    story.insert(QStringLiteral("expiresAt"), QVariant::fromValue(backend::Timestamp(status.expiresAtMs)));
    return story;
}

// The status is taken by value, so the coroutine owns it however long the add takes. Nothing is
// caught here: a failed add reaches whoever awaits the task.
QCoro::Task<QString> save(NewStatus status)
{
    QCoro::Task<backend::DocumentReference> adding =
        FirebaseFirestoreService::instance().addDocument(collectionPath(), documentOf(status));
    const backend::DocumentReference added = co_await adding;
    co_return added.id();
}

} // namespace statuses
