/*
 * Runs the backend in folders under a temporary root, which it names through two environment
 * variables, and puts the environment back at the end. The constructor saves the old values before
 * start() sets new ones; useInstallation() calls start() again with another installation folder
 * while the backend folder stays. The sign-in helpers build on each other, down to
 * signInWithPhone(), which takes its code from the SMS outbox file.
 */
#include "temp_backend.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>

#include "await_task.h"
#include "desktop/folders.h"
#include "foundation/registry.h"
#include "backend/server_clock_seam.h"
#include "foundation/scheduler.h"

TempBackend::TempBackend()
{
    // Kept apart from the values because qgetenv returns an empty array for an unset variable and
    // an empty one alike, and the destructor must tell them apart.
    m_hadBackendDir = qEnvironmentVariableIsSet("TOLVIX_BACKEND_DIR");
    m_hadInstallationDir = qEnvironmentVariableIsSet("TOLVIX_INSTALLATION_DIR");
    m_previousBackendDir = qgetenv("TOLVIX_BACKEND_DIR");
    m_previousInstallationDir = qgetenv("TOLVIX_INSTALLATION_DIR");
    qputenv("TOLVIX_BACKEND_DIR", backendDir().toUtf8());
    // The server and this machine agree on the time unless a test says otherwise; the store reads
    // this clock on its own thread while the test waits for the write.
    m_pinnedServerTime = std::make_shared<std::atomic<qint64>>(std::numeric_limits<qint64>::min());
    // The lambda holds its own share of the atomic, so a call from the store's thread never
    // depends on this object being alive.
    backend::test_seam::setServerClock([pinned = m_pinnedServerTime] {
        const qint64 value = pinned->load();
        return value == std::numeric_limits<qint64>::min() ? core::scheduler().nowMs() : value;
    });
    start();
}

void TempBackend::setServerTime(std::optional<qint64> msSinceEpoch)
{
    // The smallest integer stands for "not pinned", which leaves 0 usable as a real time.
    m_pinnedServerTime->store(msSinceEpoch.value_or(std::numeric_limits<qint64>::min()));
}

QString TempBackend::databaseFile() const
{
    return platform::folders::backendDatabaseFile();
}

bool TempBackend::storeRawDocument(const QString &parent, const QString &id, const QByteArray &text,
                                   bool exactBytes) const
{
    const QString connection = QStringLiteral("raw");
    bool stored = false;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        raw.setDatabaseName(databaseFile());
        raw.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QSqlQuery query(raw);
        // The write lock comes first, so no other writer gets between the two updates. If
        // write_seq was 41 it becomes 42, and the document is stamped with 42 in the same
        // transaction.
        stored = raw.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE"))
            && query.exec(QStringLiteral("UPDATE meta SET value = value + 1 WHERE name = 'write_seq'"))
            && query.prepare(QStringLiteral("UPDATE documents SET data = ?, seq = (SELECT value FROM meta WHERE "
                                            "name = 'write_seq') WHERE parent = ? AND id = ?"));
        if (stored) {
            // A QByteArray is bound as a blob, which keeps every byte; a QString is bound as text.
            query.addBindValue(exactBytes ? QVariant(text) : QVariant(QString::fromUtf8(text)));
            query.addBindValue(parent);
            query.addBindValue(id);
            // An unknown parent or id updates no row, which counts as failure, and the rollback
            // then takes back the step of write_seq too.
            stored = query.exec() && query.numRowsAffected() == 1;
        }
        // Reported before the rollback, because the next exec() replaces the query's last error.
        if (!stored)
            qWarning("storeRawDocument: %s", qPrintable(query.lastError().text() + raw.lastError().text()));
        stored = stored ? query.exec(QStringLiteral("COMMIT")) : (query.exec(QStringLiteral("ROLLBACK")), false);
    }
    // Possible only after the block above has ended the handle and the query.
    QSqlDatabase::removeDatabase(connection);
    // Announced on the database file as the store's own commits are, so that listeners hear of it
    // at once rather than at their slow safety-net look.
    if (stored)
        ::utimensat(AT_FDCWD, QFile::encodeName(databaseFile()).constData(), nullptr, 0);
    return stored;
}

TempBackend::~TempBackend()
{
    // The backend goes down first, while its clock, folders and environment are still in place.
    // The temporary folder is a member and goes after this body.
    backend::BackendApp::reset();
    backend::test_seam::setServerClock({});
    m_preferences.reset();
    if (m_hadBackendDir)
        qputenv("TOLVIX_BACKEND_DIR", m_previousBackendDir);
    else
        qunsetenv("TOLVIX_BACKEND_DIR");
    if (m_hadInstallationDir)
        qputenv("TOLVIX_INSTALLATION_DIR", m_previousInstallationDir);
    else
        qunsetenv("TOLVIX_INSTALLATION_DIR");
}

backend::BackendOptions TempBackend::testOptions()
{
    backend::BackendOptions options;
    options.apiKey = QStringLiteral("test-api-key-0000000000000000000000000");
    options.appId = QStringLiteral("1:000000000000:macos:0000000000000000000000");
    options.messagingSenderId = QStringLiteral("000000000000");
    options.projectId = QStringLiteral("tolvix-test");
    options.storageBucket = QStringLiteral("tolvix-test.appspot.com");
    options.iosBundleId = QStringLiteral("com.tolvix.tolvix2");
    return options;
}

QString TempBackend::backendDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("backend"));
}

QString TempBackend::installationDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("installations/") + m_installationName);
}

void TempBackend::start()
{
    // Set before the app is initialised and the preferences path is asked for, so that both belong
    // to the current installation.
    qputenv("TOLVIX_INSTALLATION_DIR", installationDir().toUtf8());
    test_support::awaitTask(backend::BackendApp::initializeApp(testOptions()));
    m_preferences = std::make_shared<platform::IniPreferences>(platform::folders::preferencesFile());
    platform::provideInstance<platform::Preferences>(m_preferences);
}

void TempBackend::useInstallation(const QString &name)
{
    // The old app is reset before the name changes. The table of phone numbers is kept, so a uid
    // has the same number on each installation.
    backend::BackendApp::reset();
    m_installationName = name;
    start();
}

QString TempBackend::latestSmsCode(const QString &phoneNumber)
{
    QFile outbox(platform::folders::smsOutboxFile());
    if (!outbox.open(QIODevice::ReadOnly))
        return {};
    QString code;
    // A line counts only with three tab-separated parts, the number second and the code third; the
    // empty piece after the last line end drops out. Later matches overwrite earlier ones, so the
    // newest code wins.
    for (const QByteArray &line : outbox.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 3 && QString::fromUtf8(parts[1]) == phoneNumber)
            code = QString::fromUtf8(parts[2]);
    }
    return code;
}

backend::User TempBackend::signInWithPhone(const QString &phoneNumber)
{
    QString verificationId;
    QString failure;
    backend::PhoneVerificationCallbacks callbacks;
    callbacks.codeSent = [&](const QString &id, std::optional<int>) { verificationId = id; };
    callbacks.verificationFailed = [&](const backend::AuthFailure &error) { failure = error.toString(); };
    // The callbacks write to locals by reference, so the task is awaited here before they are
    // read.
    test_support::awaitTask(backend::Auth::instance().verifyPhoneNumber(phoneNumber, callbacks, -1));
    if (verificationId.isEmpty())
        throw Failure(QStringLiteral("no code was sent to %1: %2").arg(phoneNumber, failure));
    const backend::UserCredential credential = test_support::awaitTask(backend::Auth::instance().signInWithCredential(
        backend::PhoneAuthProvider::credential(verificationId, latestSmsCode(phoneNumber))));
    return credential.user;
}

backend::User TempBackend::signInAs(const QString &uid)
{
    QString phone = m_phoneOfAccount.value(uid);
    if (phone.isEmpty()) {
        // The table's size makes the numbers distinct: the first account gets +15551000000, the
        // second +15551000001.
        phone = QStringLiteral("+1555%1").arg(1000000 + m_phoneOfAccount.size());
        test_support::awaitTask(backend::Auth::instance().operatorCreateUser(uid, phone));
        m_phoneOfAccount.insert(uid, phone);
    }
    return signInWithPhone(phone);
}

backend::User TempBackend::signInAsAdministrator(const QString &uid)
{
    backend::User user = signInAs(uid);
    // Written through the operator console, since the access rules do not apply there.
    test_support::awaitTask(console().doc(QStringLiteral("admins/") + uid).set({{QStringLiteral("isActive"), true}}));
    return user;
}
