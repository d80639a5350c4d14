#pragma once
#include <QtGlobal>

// The entry point the host resolves after loading App at run time. It starts the application's
// start-up (which shows the window when it is done) and returns at once; the host then runs the
// event loop.
extern "C" Q_DECL_EXPORT int tolvix_app_main();
