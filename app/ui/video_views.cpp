// The call and camera screens show VideoFrameView from the Tolvix.Video module, which registers
// itself when its library loads. Nothing in the application's C++ calls into it, and a linker
// that links only what is used would leave the library out: this reference keeps it among the
// libraries loaded with the application.
#include "media/view/video_frame_view.h"

[[gnu::used]] static const QMetaObject *const videoViews = &VideoFrameView::staticMetaObject;
