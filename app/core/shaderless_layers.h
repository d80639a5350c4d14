#pragma once

class QQuickWindow;

namespace core {

// Qt Quick's software renderer draws no shader effects, and the Material style draws a raised
// control's background (buttons, combo boxes, menus, dialogs, drawers) through one: its elevation
// shadow, a layer effect. There that background would vanish. In a window drawn by the software
// renderer, such backgrounds are drawn without their effect instead: flat, but there. Other
// renderers are left alone. The same holds for a switch's handle (raised through the same effect)
// and for the style's press ripple, which that renderer draws at the wrong place.
void drawControlBackgroundsWithoutShaders(QQuickWindow *window);

} // namespace core
