#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "helper_process.h"

// A private PulseAudio with one null sink for a suite (never the person's own sound server, and
// none started on demand), or, where the program is not installed or does not start, a sound
// server setting that names no server, so that every sound fails for want of an output.
//
//   PrivateSoundServer sound(PrivateSoundServer::Start);
//   sound.applyTo(host.environment());     // a helper process's sound setting
//   sound.applyToThisProcess();            // before Qt Multimedia first looks
//
// A suite that needs the server skips without it on a person's machine; where one is required
// (CI, or TOLVIX_REQUIRE_SOUND_SERVER=1, which scripts/test sets) the suite fails instead, so a
// server that stopped starting is never a pass:
//
//   if (!sound.isRunning())
//       TOLVIX_SKIP_OR_FAIL_WITHOUT_SOUND_SERVER("PulseAudio is not installed or does not start here");
namespace test_support {

class PrivateSoundServer
{
public:
    enum Choice { Start, None };
    explicit PrivateSoundServer(Choice choice);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // Whether a server runs (false when asked for none or when it could not start).
    bool isRunning() const { return m_server != nullptr; }
    // Whether a server that does not start fails the suite: in CI (CI=true) and wherever
    // TOLVIX_REQUIRE_SOUND_SERVER=1.
    static bool isRequired();

    void applyTo(QProcessEnvironment &environment) const;
    void applyToThisProcess() const;

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<HelperProcess> m_server;
    QString m_serverAddress;
    QString m_clientConfig;
};

} // namespace test_support

// Skips the test (QSKIP) or, where a sound server is required, fails it (QFAIL) with why.
#define TOLVIX_SKIP_OR_FAIL_WITHOUT_SOUND_SERVER(why)                                                                  \
    do {                                                                                                               \
        if (test_support::PrivateSoundServer::isRequired())                                                            \
            QFAIL(qPrintable(QStringLiteral("a sound server is required here and did not start: ") + (why)));          \
        QSKIP(why);                                                                                                    \
    } while (false)
