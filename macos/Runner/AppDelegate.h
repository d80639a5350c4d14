#import <Cocoa/Cocoa.h>

// The application's delegate: closing the one window ends the application (every store is
// written when it changes, so there is nothing to save).
@interface AppDelegate : NSObject <NSApplicationDelegate>
@end
