#pragma once
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ProfileScreenState;
namespace core {
class OverlayEntry;
}

// What the profile page's dialog forms share: the page that does their work and the dialog that
// shows them, which cancel closes (the working values go with it).
class ProfileDialogForm : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    QPointer<core::OverlayEntry> entry; // the dialog showing this form
    Q_INVOKABLE void cancel();
    // Shows the form's submit as running or not: its own busy flag, then a change notice.
    virtual void setBusy(bool busy) = 0;

protected:
    explicit ProfileDialogForm(ProfileScreenState *owner);
    QPointer<ProfileScreenState> m_owner;
};
