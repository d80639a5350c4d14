/*
 * Switches on the X server's detectable auto-repeat through Xkb and keeps the answer for later
 * calls.
 */
#include "desktop/held_keys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#endif

namespace platform {

bool reportHeldKeysWithOneRelease()
{
#if QT_CONFIG(xcb)
    // Stays -1 while no X11 display is available, so an early call does not fix the answer at
    // false.
    static int answer = -1; // not asked yet
    if (answer >= 0)
        return answer == 1;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false; // offscreen, Wayland: ask again when a display exists
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
    answer = supported ? 1 : 0;
    return supported;
#else
    return false;
#endif
}

} // namespace platform
