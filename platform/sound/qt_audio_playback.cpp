#include "sound/qt_audio_playback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <qcoro/qcorofuture.h>

#include "desktop/folders.h"

namespace platform {

// The thread the media objects live on; it stops when its last user is gone, after every job
// given before, or when the application object goes, whichever comes first: left to the exit
// handlers after main, its event loop no longer ran the last job and the process never ended.
class SoundThread
{
public:
    SoundThread()
    {
        m_thread.setObjectName(QStringLiteral("tolvix-sound"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        // The media objects are the context's children: they go with it, on the thread.
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
        const QMutexLocker lock(&runningMutex);
        running().insert(this);
        if (QCoreApplication::instance() && !stopAtExitInstalled) {
            qAddPostRoutine(stopAll);
            stopAtExitInstalled = true;
        }
    }
    ~SoundThread() { stop(); }
    SoundThread(const SoundThread &) = delete;
    SoundThread &operator=(const SoundThread &) = delete;

    // Ends the thread after the jobs given so far; later jobs are dropped.
    void stop()
    {
        {
            const QMutexLocker lock(&runningMutex);
            if (m_stopped)
                return;
            m_stopped = true;
            running().remove(this);
        }
        QMetaObject::invokeMethod(
            m_context, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
        m_thread.wait();
    }

    QObject *context() const { return m_context; }

    // False once the thread is stopped: the job is dropped.
    bool post(std::function<void()> job)
    {
        const QMutexLocker lock(&runningMutex);
        if (m_stopped)
            return false;
        QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
        return true;
    }

    // Runs job there; its text (empty: success) comes back as a future.
    QFuture<QString> run(std::function<QString()> job)
    {
        auto promise = std::make_shared<QPromise<QString>>();
        QFuture<QString> future = promise->future();
        promise->start();
        const bool posted = post([promise, job = std::move(job)] {
            promise->addResult(job());
            promise->finish();
        });
        if (!posted) {
            promise->addResult(QStringLiteral("The sound system has stopped"));
            promise->finish();
        }
        return future;
    }

private:
    // Run on the main thread while the application object is destroyed, before the exit handlers.
    static void stopAll()
    {
        QList<SoundThread *> threads;
        {
            const QMutexLocker lock(&runningMutex);
            threads = running().values();
            stopAtExitInstalled = false;
        }
        for (SoundThread *thread : threads)
            thread->stop();
    }
    // Never destroyed: a thread made without an application object is stopped in the exit handlers.
    static QSet<SoundThread *> &running()
    {
        static auto *threads = new QSet<SoundThread *>;
        return *threads;
    }
    static inline QMutex runningMutex;
    static inline bool stopAtExitInstalled = false;

    QThread m_thread;
    QObject *m_context = nullptr;
    bool m_stopped = false;
};

namespace {

// The player's media objects, made, used and deleted on the sound thread only; a child of the
// thread's context, so a player still alive when the thread stops goes with it.
struct SoundThreadPlayer : QObject
{
    QMediaPlayer player;
    QAudioOutput output;
    explicit SoundThreadPlayer(QObject *context) : QObject(context) { player.setAudioOutput(&output); }
};

class QtAudioPlayer : public AudioPlayer
{
public:
    QtAudioPlayer(std::shared_ptr<SoundThread> thread, QtAudioPlayback::OutputCheck hasAudioOutput)
        : m_thread(std::move(thread)), m_hasAudioOutput(std::move(hasAudioOutput)),
          m_playing(std::make_shared<std::atomic_bool>(false))
    {
        auto media = m_media;
        auto playing = m_playing;
        QObject *context = m_thread->context();
        m_thread->post([media, playing, context] {
            *media = new SoundThreadPlayer(context);
            QObject::connect(
                &(*media)->player, &QMediaPlayer::playbackStateChanged, &(*media)->player,
                [playing](QMediaPlayer::PlaybackState state) { *playing = state == QMediaPlayer::PlayingState; });
        });
    }
    ~QtAudioPlayer() override
    {
        auto media = m_media;
        m_thread->post([media] {
            delete *media;
            *media = nullptr;
        });
    }

    QCoro::Task<void> play(const QString &assetPath) override
    {
        const QString file = QDir(folders::assetsFolder()).filePath(assetPath);
        if (!QFileInfo(file).isFile())
            throw Failure(QStringLiteral("Unable to load asset: \"%1\"").arg(assetPath));
        auto media = m_media;
        const bool looping = m_looping;
        QFuture<QString> starting =
            m_thread->run([media, file, assetPath, looping, check = m_hasAudioOutput]() -> QString {
                if (!check())
                    return QStringLiteral("No audio output device is available");
                QMediaPlayer &player = (*media)->player;
                (*media)->output.setDevice(QMediaDevices::defaultAudioOutput());
                player.stop();
                player.setSource(QUrl::fromLocalFile(file));
                player.setLoops(looping ? QMediaPlayer::Infinite : 1);
                player.play();
                if (player.error() != QMediaPlayer::NoError)
                    return QStringLiteral("The sound \"%1\" cannot be played: %2").arg(assetPath, player.errorString());
                return {};
            });
        const QString failure = co_await starting;
        if (!failure.isEmpty())
            throw Failure(failure);
    }

    QCoro::Task<void> stop() override
    {
        auto media = m_media;
        *m_playing = false;
        QFuture<QString> stopping = m_thread->run([media]() -> QString {
            (*media)->player.stop();
            return {};
        });
        co_await stopping;
    }

    void setLooping(bool looping) override
    {
        m_looping = looping;
        auto media = m_media;
        m_thread->post([media, looping] { (*media)->player.setLoops(looping ? QMediaPlayer::Infinite : 1); });
    }
    bool isLooping() const override { return m_looping; }
    bool isPlaying() const override { return *m_playing; }

private:
    std::shared_ptr<SoundThread> m_thread;
    QtAudioPlayback::OutputCheck m_hasAudioOutput;
    // Set on the sound thread by the first job; every later job runs after it.
    std::shared_ptr<SoundThreadPlayer *> m_media = std::make_shared<SoundThreadPlayer *>(nullptr);
    std::shared_ptr<std::atomic_bool> m_playing;
    bool m_looping = false;
};

} // namespace

QtAudioPlayback::QtAudioPlayback() : QtAudioPlayback([] { return !QMediaDevices::audioOutputs().isEmpty(); }) {}

QtAudioPlayback::QtAudioPlayback(OutputCheck hasAudioOutput)
    : m_thread(std::make_shared<SoundThread>()), m_hasAudioOutput(std::move(hasAudioOutput))
{
}

QtAudioPlayback::~QtAudioPlayback() = default;

std::unique_ptr<AudioPlayer> QtAudioPlayback::createPlayer()
{
    return std::make_unique<QtAudioPlayer>(m_thread, m_hasAudioOutput);
}

} // namespace platform
