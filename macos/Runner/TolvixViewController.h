#import <Cocoa/Cocoa.h>

// The UI engine's view controller: it starts Qt inside the running AppKit application and, once
// the platform plug-ins are registered, loads the application library App from the bundle and
// shows App's root window as its view's content.
@interface TolvixViewController : NSViewController
@end
