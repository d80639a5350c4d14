#pragma once

// Chooses how Qt Quick draws before the first window exists: on a machine without a GPU (no DRM
// render node, so the only OpenGL is Mesa's software rasteriser, as under Xvfb here), Qt Quick's
// own software renderer draws the same screens faster and with much less memory; with a GPU,
// OpenGL stays. A renderer chosen through QT_QUICK_BACKEND is left alone. Frames are also drawn as
// soon as they are requested, without Qt's 5 ms wait (unless QT_QPA_UPDATE_IDLE_TIME says otherwise).
void chooseSceneGraphBackend();

// Called before the application object exists. Under the software renderer on X11 each frame
// reaches the X server as a shared-memory image whose completion the server reports back: two
// more wake-ups for every frame, also for an idle screen's once-a-second countdown. Sent as plain
// image requests, a frame costs a copy and no answer. (QT_XCB_NO_MITSHM set already is kept.)
void chooseWindowSystemOptions();
