#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <optional>

#include "backend/backend_app.h"
#include "preferences/ini_preferences.h"

// A private backend for one test case: the backend and installation folders point into a temporary
// folder, the backend app is initialised there and the real INI preferences of the installation are
// registered. Make one per case (in init()) and destroy it in cleanup(); destroy services that hold
// backend clients (core::resetSingletons()) before it.
//
//   TempBackend backend;
//   backend::User user = backend.signInWithPhone("+905551112233");
//   backend.useInstallation("phone");   // a second installation of the same machine
class TempBackend
{
public:
    TempBackend();
    ~TempBackend();
    TempBackend(const TempBackend &) = delete;
    TempBackend &operator=(const TempBackend &) = delete;

    static backend::BackendOptions testOptions();

    QString rootDir() const { return m_root.path(); }
    QString backendDir() const;
    QString installationDir() const;
    backend::Firestore &firestore() const { return backend::Firestore::instance(); }
    // Writes without the access rules (seeding `admins`, fixtures).
    backend::Firestore &console() const { return backend::Firestore::instance().operatorConsole(); }
    backend::Auth &auth() const { return backend::Auth::instance(); }
    platform::IniPreferences &preferences() const { return *m_preferences; }

    // The backend's clock follows the test's scheduler unless pinned here: a server time of its own,
    // apart from the app's clock (std::nullopt follows the scheduler again).
    void setServerTime(std::optional<qint64> msSinceEpoch);
    // The path of the store's SQLite file, for tests that damage stored documents directly.
    QString databaseFile() const;
    // Replaces the stored text of document parent/id through a connection of its own, as a damaged
    // file or another process's commit would: the write sequence moves on, so listeners look again.
    // False (with a warning) when the file cannot be written or holds no such document.
    // The text is stored as UTF-8 text (bytes that are not UTF-8 become U+FFFD), or with
    // exactBytes as the very bytes given, as a program that never checked them would leave them.
    bool storeRawDocument(const QString &parent, const QString &id, const QByteArray &text,
                          bool exactBytes = false) const;

    // Switches to another installation (folder <root>/installations/<name>) on the same backend:
    // the backend app is initialised again, with that installation's signed-in user and preferences.
    void useInstallation(const QString &name);

    // The last code the SMS outbox holds for phoneNumber, empty when none.
    static QString latestSmsCode(const QString &phoneNumber);
    // Signs phoneNumber in on the current installation through the real code road (also in helper
    // processes that run on a test's backend folder without a TempBackend of their own).
    static backend::User signInWithPhone(const QString &phoneNumber);
    // Signs the current installation in as uid: the operator creates the account (with a phone
    // number of its own) on first use, then the installation signs in through the code road. For a
    // second account, switch installations first:
    //   backend.signInAs("uid9");  backend.useInstallation("other");  backend.signInAs("mehmet");
    backend::User signInAs(const QString &uid);
    // Signs uid in as an active administrator (`admins/<uid>` written through the console).
    backend::User signInAsAdministrator(const QString &uid);

private:
    void start();
    QTemporaryDir m_root;
    QString m_installationName = QStringLiteral("desktop");
    QByteArray m_previousBackendDir;
    QByteArray m_previousInstallationDir;
    bool m_hadBackendDir = false;
    bool m_hadInstallationDir = false;
    std::shared_ptr<platform::IniPreferences> m_preferences;
    QHash<QString, QString> m_phoneOfAccount;                // uid -> the phone number signInAs gave it
    std::shared_ptr<std::atomic<qint64>> m_pinnedServerTime; // INT64_MIN: follow the scheduler
};
