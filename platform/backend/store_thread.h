#pragma once
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

#include "backend/backend_failure.h"

class QFileSystemWatcher;
class QTimer;

namespace backend::detail {

class DocumentStore;

// The store's thread. Jobs run one after another, in the order they were given.
class StoreThread : public QObject
{
    Q_OBJECT
public:
    explicit StoreThread(QString filePath);
    ~StoreThread() override;

    template<class T> QFuture<T> run(std::function<T(DocumentStore &)> work);

    // While active, looks for other processes' commits and calls onExternalChange on this
    // object's thread. It looks when the database files change (a file watch), shortly after that
    // once more, and every fallbackPollMs() in case a change slipped past the watch; where the
    // files cannot be watched it polls every 100 ms instead.
    void setPolling(bool active);
    std::function<void()> onExternalChange;

    // The slow look while the files are watched; tests make it long so that only the watch can
    // deliver. Read when listening starts.
    static int fallbackPollMs();
    static void setFallbackPollMs(int ms);

    // Runs what was given so far, then stops the thread; later jobs fail with "unavailable".
    void shutdown();

private:
    template<class T> struct Job;
    void post(std::function<void()> task);
    void poll();
    // Store thread only: the file watch and its timers.
    void startWatching();
    void stopWatching();
    void watchExistingFiles();
    void onFileEvent();

    QString m_filePath;
    QThread m_thread;
    QObject *m_worker = nullptr;           // lives on m_thread
    QTimer *m_pollTimer = nullptr;         // lives on m_thread: the fallback poll
    QTimer *m_settleTimer = nullptr;       // lives on m_thread: the second look after a file event
    QFileSystemWatcher *m_watch = nullptr; // lives on m_thread
    std::unique_ptr<DocumentStore> m_store;
    bool m_stopped = false;
    bool m_pollFailing = false; // store thread only
};

BackendFailure closedFailure();

template<class T> struct StoreThread::Job
{
    QPromise<T> promise;
    std::function<T(DocumentStore &)> work;
    bool done = false;

    ~Job()
    {
        if (!done) {
            promise.setException(std::make_exception_ptr(closedFailure()));
            promise.finish();
        }
    }
    void run(DocumentStore &store)
    {
        try {
            if constexpr (std::is_void_v<T>)
                work(store);
            else
                promise.addResult(work(store));
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
        done = true;
    }
};

template<class T> QFuture<T> StoreThread::run(std::function<T(DocumentStore &)> work)
{
    auto job = std::make_shared<Job<T>>();
    job->work = std::move(work);
    job->promise.start();
    QFuture<T> future = job->promise.future();
    if (m_stopped)
        return future; // the job's destructor fails it
    DocumentStore *store = m_store.get();
    post([job, store] { job->run(*store); });
    return future;
}

} // namespace backend::detail
