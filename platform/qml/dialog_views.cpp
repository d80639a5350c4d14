// The dialogs' library holds their compiled views; the camera dialog shows a VideoFrameView from
// the Tolvix.Video module. That module registers itself when its library loads, but nothing here
// calls into it, and a linker that links only what is used would leave the library out: this
// reference keeps it among the libraries loaded with this one.
#include "media/view/video_frame_view.h"

[[gnu::used]] static const QMetaObject *const videoViews = &VideoFrameView::staticMetaObject;
