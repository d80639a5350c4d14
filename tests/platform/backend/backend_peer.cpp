// A second process on the same backend folder (the environment's TOLVIX_BACKEND_DIR and
// TOLVIX_INSTALLATION_DIR), for the tests and the benchmark:
//   backend_peer write <document path> <field> <text>      sets the document to {field: text}
//   backend_peer await <document path> <field> <text>      prints "ready" once listening, exits 0
//                                                          when the field holds the text (1 after 10 s)
//   backend_peer writes <document path> <count> <interval ms>  sets {t: now in ms, i: n} count times
// BACKEND_PEER_FALLBACK_POLL_MS sets the store's slow fallback look (tests make it long so that
// only the file watch can deliver another process's write).
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "await_task.h"
#include "backend/backend_app.h"
#include "backend/document_store.h"
#include "temp_backend.h"

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 5)
        return 2;
    const QString mode = args[1], path = args[2], field = args[3], text = args[4];
    if (const int fallbackMs = qEnvironmentVariableIntValue("BACKEND_PEER_FALLBACK_POLL_MS"); fallbackMs > 0)
        backend::detail::StoreThread::setFallbackPollMs(fallbackMs);
    try {
        test_support::awaitTask(backend::BackendApp::initializeApp(TempBackend::testOptions()));
        backend::DocumentReference ref = backend::Firestore::instance().operatorConsole().doc(path);
        if (mode == QLatin1String("write")) {
            test_support::awaitTask(ref.set({{field, text}}));
            return 0;
        }
        if (mode == QLatin1String("writes")) {
            const int count = field.toInt(), intervalMs = text.toInt();
            for (int i = 0; i < count; ++i) {
                QThread::msleep(intervalMs);
                test_support::awaitTask(ref.set({{"t", QDateTime::currentMSecsSinceEpoch()}, {"i", i}}));
            }
            return 0;
        }
        bool listening = false;
        backend::ListenerRegistration sub = ref.snapshots(&application, [&](const backend::DocumentSnapshot &snapshot) {
            if (!listening) {
                listening = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
            if (snapshot.get(field).toString() == text)
                QCoreApplication::exit(0);
        });
        QTimer::singleShot(10000, &application, [] { QCoreApplication::exit(1); });
        return application.exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(failureText(e)));
        return 3;
    }
}
