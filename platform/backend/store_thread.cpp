#include "store_thread.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QTimer>
#include <atomic>

#include "backend/document_store.h"
#include "foundation/log.h"

namespace backend::detail {
namespace {

// Where the database files cannot be watched, another process's commit is found by this poll.
constexpr int unwatchedPollMs = 100;
// The WAL file's events can come before the writer has published its commit in the WAL index:
// one more look this long after the event finds it. Our own writers also touch the database file
// once the commit is visible, an event that never comes early.
constexpr int settleMs = 100;
// The safety net while the files are watched, for a change that slipped past the watch (a
// writer that does not touch the file, a lost event): each look is a wake-up of an idle program.
std::atomic<int> watchedFallbackMs{30000};

} // namespace

BackendFailure closedFailure()
{
    return BackendFailure(QStringLiteral("unavailable"), QStringLiteral("The backend has been closed."));
}

StoreThread::StoreThread(QString filePath)
    : m_filePath(filePath), m_store(std::make_unique<DocumentStore>(std::move(filePath)))
{
    m_thread.setObjectName(QStringLiteral("tolvix-backend-store"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            m_pollTimer = new QTimer(m_worker);
            QObject::connect(m_pollTimer, &QTimer::timeout, m_worker, [this] { poll(); });
            m_settleTimer = new QTimer(m_worker);
            m_settleTimer->setSingleShot(true);
            m_settleTimer->setInterval(settleMs);
            QObject::connect(m_settleTimer, &QTimer::timeout, m_worker, [this] { poll(); });
        },
        Qt::QueuedConnection);
}

int StoreThread::fallbackPollMs()
{
    return watchedFallbackMs.load();
}
void StoreThread::setFallbackPollMs(int ms)
{
    watchedFallbackMs.store(ms);
}

StoreThread::~StoreThread()
{
    shutdown();
}

void StoreThread::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_worker, std::move(task), Qt::QueuedConnection);
}

void StoreThread::setPolling(bool active)
{
    if (m_stopped)
        return;
    post([this, active] {
        if (active)
            startWatching();
        else
            stopWatching();
    });
}

void StoreThread::startWatching()
{
    if (!m_watch) {
        m_watch = new QFileSystemWatcher(m_worker);
        // The WAL file takes other processes' commits; the database file takes checkpoints and
        // the touch that follows each commit; the folder tells when either file is made again.
        QObject::connect(m_watch, &QFileSystemWatcher::fileChanged, m_worker, [this] { onFileEvent(); });
        QObject::connect(m_watch, &QFileSystemWatcher::directoryChanged, m_worker, [this] {
            watchExistingFiles();
            onFileEvent();
        });
        watchExistingFiles();
    }
    const bool watched = m_watch->files().contains(m_filePath);
    m_pollTimer->setInterval(watched ? watchedFallbackMs.load() : unwatchedPollMs);
    if (!m_pollTimer->isActive())
        m_pollTimer->start();
}

void StoreThread::stopWatching()
{
    // Nobody listens: no wake-ups at all, not even for this process's own writes.
    delete std::exchange(m_watch, nullptr);
    m_pollTimer->stop();
    m_settleTimer->stop();
}

void StoreThread::watchExistingFiles()
{
    QStringList wanted;
    const QFileInfo database(m_filePath);
    for (const QString &path : {database.absolutePath(), m_filePath, m_filePath + QStringLiteral("-wal")})
        if (QFileInfo::exists(path) && !m_watch->files().contains(path) && !m_watch->directories().contains(path))
            wanted << path;
    if (!wanted.isEmpty())
        m_watch->addPaths(wanted);
    // A watch that could not be set (no such file yet, no file watching here) falls back to the
    // fast poll until the folder says the file exists.
    if (m_pollTimer->isActive())
        m_pollTimer->setInterval(m_watch->files().contains(m_filePath) ? watchedFallbackMs.load() : unwatchedPollMs);
}

void StoreThread::onFileEvent()
{
    poll();
    if (!m_settleTimer->isActive())
        m_settleTimer->start();
}

void StoreThread::poll()
{
    if (!m_store->isOpen())
        return;
    bool changed = false;
    try {
        changed = m_store->changedElsewhere();
        m_pollFailing = false;
    } catch (const BackendFailure &failure) {
        // A busy moment; the next poll looks again. Said once per streak, not ten times a second.
        if (!std::exchange(m_pollFailing, true))
            core::log(QStringLiteral("⚠️ Backend change poll failed: ") + failure.toString());
        // The change that woke the watch must not wait for the slow fallback.
        if (m_watch && !m_settleTimer->isActive())
            m_settleTimer->start();
        return;
    }
    if (changed)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onExternalChange)
                    onExternalChange();
            },
            Qt::QueuedConnection);
}

void StoreThread::shutdown()
{
    if (m_stopped)
        return;
    m_stopped = true;
    // Every job already given runs first; then the store closes on its own thread.
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            if (m_pollTimer)
                stopWatching();
            m_store.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace backend::detail
