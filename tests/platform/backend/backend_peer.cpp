// A second process on the same backend folder (the environment's TOLVIX_BACKEND_DIR and
// TOLVIX_INSTALLATION_DIR), for the tests and the benchmark:
//   backend_peer write <document path> <field> <text>      sets the document to {field: text}
//   backend_peer await <document path> <field> <text>      prints "ready" once listening, exits 0
//                                                          when the field holds the text (1 after 10 s)
//   backend_peer writes <document path> <count> <interval ms>  sets {t: now in ms, i: n} count times
//   backend_peer sms <phone number>                        asks for a code; prints "sent" or the failure's code
//   backend_peer guess <verification id> <code> <times>   signs in with code times; prints each outcome's code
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
    const QString mode = args.value(1);
    if (args.size() != (mode == QLatin1String("sms") ? 3 : 5))
        return 2;
    const QString path = args.value(2), field = args.value(3), text = args.value(4);
    if (const int fallbackMs = qEnvironmentVariableIntValue("BACKEND_PEER_FALLBACK_POLL_MS"); fallbackMs > 0)
        backend::detail::StoreThread::setFallbackPollMs(fallbackMs);
    try {
        test_support::awaitTask(backend::BackendApp::initializeApp(TempBackend::testOptions()));
        backend::Auth &auth = backend::Auth::instance();
        if (mode == QLatin1String("sms")) {
            QString outcome;
            backend::PhoneVerificationCallbacks callbacks;
            callbacks.codeSent = [&](const QString &, std::optional<int>) { outcome = QStringLiteral("sent"); };
            callbacks.verificationFailed = [&](const backend::AuthFailure &failure) { outcome = failure.code(); };
            test_support::awaitTask(auth.verifyPhoneNumber(path, callbacks, -1));
            std::printf("%s\n", qPrintable(outcome));
            return 0;
        }
        if (mode == QLatin1String("guess")) {
            for (int i = 0; i < text.toInt(); ++i) {
                QString outcome = QStringLiteral("signed-in");
                try {
                    test_support::awaitTask(
                        auth.signInWithCredential(backend::PhoneAuthProvider::credential(path, field)));
                } catch (const backend::AuthFailure &failure) {
                    outcome = failure.code();
                }
                std::printf("%s\n", qPrintable(outcome));
            }
            return 0;
        }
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
