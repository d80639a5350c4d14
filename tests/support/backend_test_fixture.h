#pragma once
#include <QDateTime>
#include <memory>

#ifdef TOLVIX_TEST_WITH_APP
#include "core/singleton.h"
#endif
#include "log_capture.h"
#include "foundation/scheduler.h"
#include "temp_backend.h"

// What a backend or sign-in test case starts from, made and ended in the order that matters: the
// manual clock first, fresh services, a private backend in a temporary folder, then the log
// capture. On the way out the services go before the backend they hold clients of. One per case:
//
//   std::unique_ptr<BackendTestFixture> f;
//   void init() { f = std::make_unique<BackendTestFixture>(); }
//   void cleanup() { f.reset(); }
//   ... f->clock.advance(1000); f->backend->firestore() ...; f->log.contains("...")
//
// A suite may keep plain pointers to the parts (m_clock = &f->clock, m_backend = f->backend.get())
// set in init(); they are valid until cleanup().
// The application's services hold backend clients: they go before the backend does. A suite of
// the backend alone has none.
inline void resetClientSingletons()
{
#ifdef TOLVIX_TEST_WITH_APP
    core::resetSingletons();
#endif
}

struct BackendTestFixture
{
    explicit BackendTestFixture(QDateTime start = QDateTime(QDate(2025, 1, 15), QTime(12, 0))) : clock(std::move(start))
    {
        resetClientSingletons();
        backend = std::make_unique<TempBackend>();
    }
    ~BackendTestFixture()
    {
        resetClientSingletons();
        backend.reset();
    }
    BackendTestFixture(const BackendTestFixture &) = delete;
    BackendTestFixture &operator=(const BackendTestFixture &) = delete;

    core::ScopedManualScheduler clock;
    std::unique_ptr<TempBackend> backend;
    LogCapture log;
};
