#pragma once
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/singleton.h"
#include "backend/firestore.h"

// Three database operations for the screens, with uniform logging; every failure is logged and
// passed on unchanged. Made on first use from the default backend app.
class FirebaseFirestoreService : public QObject, public core::Singleton<FirebaseFirestoreService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FirebaseFirestoreService(core::SingletonKey);

    // users/<uid>, or none when the document does not exist.
    QCoro::Task<std::optional<QVariantMap>> getUserData(QString uid);
    // A new document with a generated id in collectionPath (may name a sub-collection).
    QCoro::Task<backend::DocumentReference> addDocument(QString collectionPath, QVariantMap data);
    // The first 50 documents of collectionPath by `createdAt`, oldest first; with longTextsAsUtf8,
    // their long texts as backend::Utf8Text (a reader that shows only the start of each).
    QCoro::Task<backend::QuerySnapshot> queryCollectionWithOrder(QString collectionPath, bool longTextsAsUtf8 = false);

    backend::Firestore &firestore() const { return m_firestore; }

private:
    backend::Firestore &m_firestore;
};
