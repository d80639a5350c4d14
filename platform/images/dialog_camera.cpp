/*
 * Drives one camera through coroutines that nobody has to await. run() starts start() and shoot()
 * and turns their exceptions into failed(), while close() is awaited by its caller, who gets its
 * exceptions directly. Once m_closed is set, pictures and failures that arrive late are dropped,
 * and m_ready gates takePicture().
 */
#include "images/dialog_camera.h"

#include <QPointer>

#include "foundation/failure.h"

namespace platform {

DialogCamera::DialogCamera(std::unique_ptr<CameraController> controller) : m_controller(std::move(controller))
{
    // Started on the next turn of the event loop, once the dialog that shows it listens: a camera
    // that fails at once would otherwise tell nobody.
    QMetaObject::invokeMethod(
        this, [this] { run(start()); }, Qt::QueuedConnection);
}

void DialogCamera::run(QCoro::Task<> task)
{
    // Guard and task are parameters, not captures: the lambda object dies with this statement,
    // while its coroutine's frame lives on.
    [](QPointer<DialogCamera> self, QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const Failure &failure) {
            if (self && !self->m_closed)
                emit self->failed(failure.message());
        } catch (const std::exception &error) {
            if (self && !self->m_closed)
                emit self->failed(QString::fromUtf8(error.what()));
        }
    }(QPointer(this), std::move(task));
}

QCoro::Task<> DialogCamera::start()
{
    if (m_closed)
        co_return;
    co_await m_controller->initialize();
    setReady(!m_closed);
}

void DialogCamera::takePicture()
{
    if (m_ready)
        run(shoot());
}

QCoro::Task<> DialogCamera::shoot()
{
    setReady(false);
    const QString path = co_await m_controller->takePicture();
    if (!m_closed)
        emit pictureTaken(path);
}

QCoro::Task<> DialogCamera::close()
{
    if (m_closed)
        co_return;
    // Set before the await, so a start() or shoot() still suspended sees it on resuming.
    m_closed = true;
    setReady(false);
    co_await m_controller->dispose();
}

void DialogCamera::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

} // namespace platform
