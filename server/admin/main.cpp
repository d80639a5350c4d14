// tolvix-admin-server: the administration HTTP API on loopback, or, with --grant / --revoke, the
// one road by which an account becomes (or stops being) an administrator.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "admin_server.h"
#include "backend/backend_app.h"
#include "backend/backend_values.h"
#include "build_settings.h"
#include "foundation/failure.h"
#include "backend/firestore.h"
#include "foundation/log.h"
#include "foundation/unexpected_failure.h"

namespace {

// Successes and failures alike go to stderr. The converted bytes live until fprintf returns, which
// keeps constData() valid.
void print(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Ends the program with code once its event loop runs. A failure can come before the first await,
// before main() has started the loop: QCoreApplication::exit() alone would be lost then, and the
// program would stay alive doing nothing.
void finish(int code)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

// Writes one administrator record and ends the program with the result. uid is taken by value
// because the coroutine still needs it after its awaits; exitCode is a pointer, so its target must
// outlive the task, as the variable in main() does.
QCoro::Task<void> setAdmin(QString uid, bool active, int *exitCode)
{
    try {
        co_await backend::BackendApp::initializeApp(backend::BackendOptions{});
        const backend::DocumentReference admin =
            backend::Firestore::instance().operatorConsole().collection(QStringLiteral("admins")).doc(uid);
        // Revoking keeps the record and marks it: for uid "u1" it sends isActive false and
        // revokedAt, with no grantedAt among the fields.
        QVariantMap fields;
        fields.insert(QStringLiteral("uid"), uid);
        fields.insert(QStringLiteral("isActive"), active);
        fields.insert(active ? QStringLiteral("grantedAt") : QStringLiteral("revokedAt"),
                      backend::FieldValue::serverTimestamp());
        QCoro::Task<void> writing = admin.set(fields, backend::SetOptions{true});
        co_await writing;
        print((active ? QStringLiteral("✅ Administrator granted: ") : QStringLiteral("✅ Administrator revoked: "))
              + uid);
        *exitCode = 0;
    } catch (const std::exception &e) {
        // Errors have to be handled here: main() never awaits the task, so an exception leaving it
        // would go unseen and finish() would not run.
        print(QStringLiteral("❌ ") + failureText(e));
        *exitCode = 1;
    } catch (...) {
        core::logUnexpected(QStringLiteral("changing an administrator"));
        *exitCode = 1;
    }
    finish(*exitCode);
}

// Starts the server and then returns; the listening goes on in the event loop after this coroutine
// is done.
QCoro::Task<void> serve(AdminServer::Options options)
{
    try {
        co_await backend::BackendApp::initializeApp(backend::BackendOptions{});
        // Parented to the application object, so the server outlives this coroutine and is
        // destroyed with the application, also when start() fails.
        auto *server = new AdminServer(options, QCoreApplication::instance());
        QString error;
        if (!server->start(&error)) {
            print(QStringLiteral("❌ ") + error);
            finish(1);
            co_return;
        }
        // The ports printed are those actually bound: with --port 0 the system picks a free one
        // and that number appears here. A suspension port of 0 is printed as 0.
        print(QStringLiteral("🔄 Administration server listening on %1:%2 (suspension on %3)")
                  .arg(options.host.toString())
                  .arg(server->port())
                  .arg(server->suspendPort()));
    } catch (const std::exception &e) {
        print(QStringLiteral("❌ ") + failureText(e));
        finish(1);
    } catch (...) {
        core::logUnexpected(QStringLiteral("the admin server"));
        finish(1);
    }
}

} // namespace

// Runs in one of two modes, changing an administrator or serving, each a coroutine started here
// and carried on by app.exec(). The exit code is 0 after a successful change, 1 when the change or
// the server's start fails, and 2 for an address or port that cannot be parsed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvix-admin-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tolvix administration server (loopback only)"));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Loopback address to listen on."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Administration API port."),
                                  QStringLiteral("port"), QStringLiteral("3001"));
    const QCommandLineOption suspendPort(QStringLiteral("suspend-port"), QStringLiteral("Community suspension port."),
                                         QStringLiteral("port"), QStringLiteral("3000"));
    const QCommandLineOption grant(QStringLiteral("grant"), QStringLiteral("Make uid an administrator and exit."),
                                   QStringLiteral("uid"));
    const QCommandLineOption revoke(QStringLiteral("revoke"), QStringLiteral("Take administration from uid and exit."),
                                    QStringLiteral("uid"));
    parser.addOptions({host, port, suspendPort, grant, revoke});
    parser.process(app);

    // The server is an installation of its own: its identity and records never mix with the app's.
    const QString dataFolder = qEnvironmentVariableIsSet("TOLVIX_ADMIN_SERVER_DIR")
        ? qEnvironmentVariable("TOLVIX_ADMIN_SERVER_DIR")
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/tolvix-admin-server");
    // A value already in the environment wins. Otherwise a data folder of /srv/admin gives
    // /srv/admin/installation. This has to come before setAdmin() and serve(), since each begins
    // initialising the backend as soon as it is called, before the event loop runs.
    if (!qEnvironmentVariableIsSet("TOLVIX_INSTALLATION_DIR"))
        qputenv("TOLVIX_INSTALLATION_DIR", QDir(dataFolder).filePath(QStringLiteral("installation")).toLocal8Bit());

    int exitCode = 0;
    // With both options given, --grant is carried out and the value of --revoke is not read.
    if (parser.isSet(grant) || parser.isSet(revoke)) {
        const bool granting = parser.isSet(grant);
        QCoro::Task<void> task = setAdmin(parser.value(granting ? grant : revoke), granting, &exitCode);
        Q_UNUSED(task);
        // exec() returns the code that finish() passes to exit(), so the result reaches the shell
        // through the event loop.
        return app.exec();
    }

    AdminServer::Options options;
    options.host = QHostAddress(parser.value(host));
    // toUShort() clears its flag for text that is no number and for values above 65535, so "70000"
    // is rejected while "0" is accepted.
    bool portOk = false, suspendOk = false;
    options.port = parser.value(port).toUShort(&portOk);
    options.suspendPort = parser.value(suspendPort).toUShort(&suspendOk);
    // Only the form of the address is checked here; a valid one that is not loopback gets as far
    // as start(), which refuses it. Nothing has been started yet, so returning directly is enough
    // and finish() is not needed.
    if (options.host.isNull() || !portOk || !suspendOk) {
        print(QStringLiteral("❌ Invalid address or port"));
        return 2;
    }
    options.dataFolder = dataFolder;
    QCoro::Task<void> task = serve(options);
    Q_UNUSED(task);
    return app.exec();
}
