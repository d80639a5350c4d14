#import <Cocoa/Cocoa.h>

// The main window of MainMenu.xib: it puts the UI engine's view into itself and registers the
// platform plug-ins.
@interface MainWindow : NSWindow
@end
