#pragma once
#include <QObject>
#include <QPointF>
#include <QQmlEngine>

#include "core/singleton.h"

namespace core {

// Whether the pointer has moved since the last button press (or since the start), in any window of
// the application. Tooltips wait for such a move: what slides under a pointer at rest (a panel or
// page opened by the click, a window opened under it) is not what the person points at, and a
// click hides the tip of what was clicked until the pointer moves again.
class PointerActivity : public QObject, public Singleton<PointerActivity>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool movedSincePress READ movedSincePress NOTIFY movedSincePressChanged)
public:
    explicit PointerActivity(SingletonKey);
    ~PointerActivity() override;

    bool movedSincePress() const { return m_moved; }

signals:
    void movedSincePressChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMoved(bool moved);

    bool m_moved = false;
    QPointF m_pressPosition;
};

} // namespace core
