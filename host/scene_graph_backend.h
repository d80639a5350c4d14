#pragma once

// Chooses how Qt Quick draws before the first window exists: on a machine without a GPU (no DRM
// render node, so the only OpenGL is Mesa's software rasteriser, as under Xvfb here), Qt Quick's
// own software renderer draws the same screens faster and with much less memory; with a GPU,
// OpenGL stays. A renderer chosen through QT_QUICK_BACKEND is left alone. Frames are also drawn as
// soon as they are requested, without Qt's 5 ms wait (unless QT_QPA_UPDATE_IDLE_TIME says otherwise).
void chooseSceneGraphBackend();
