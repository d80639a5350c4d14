// tolvix2 on macOS: the process entry hands over to the AppKit application loop, which loads
// MainMenu (the AppDelegate and the MainWindow) and runs until the last window closes.
#import <Cocoa/Cocoa.h>

int main(int argc, const char *argv[])
{
    return NSApplicationMain(argc, argv);
}
