#include "core/pointer_activity.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace core {

PointerActivity::PointerActivity(SingletonKey)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

PointerActivity::~PointerActivity()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool PointerActivity::eventFilter(QObject *watched, QEvent *event)
{
    // Each pointer event reaches its window first; the items it is delivered to later are not counted.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressPosition = static_cast<QMouseEvent *>(event)->globalPosition();
        setMoved(false);
        break;
    case QEvent::MouseMove:
        // Some systems repeat the press position as a move: only a new position is a move.
        if (static_cast<QMouseEvent *>(event)->globalPosition() != m_pressPosition)
            setMoved(true);
        break;
    default:
        break;
    }
    return false;
}

void PointerActivity::setMoved(bool moved)
{
    if (m_moved == moved)
        return;
    m_moved = moved;
    emit movedSincePressChanged();
}

} // namespace core
