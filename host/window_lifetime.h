#pragma once

// The process ends with its last window, however the window goes:
// - a close request (a window manager's close button): Qt quits when the last window closes;
// - the window destroyed from outside (some tools and desktops destroy a client's window instead of
//   asking it to close): Qt would keep its window open on an X window that is gone, with the event
//   loop idle for ever, so the window is closed as by a close request;
// - SIGTERM, SIGINT or SIGHUP: the windows are closed as by a close request and the application
//   ends the same way (a second signal ends it at once).
// Call once, after the application object is made.
void endWithTheLastWindow();
