#import <Cocoa/Cocoa.h>

// Registers the platform plug-ins for the engine behind registry. The list itself is the one the
// Linux host uses (host/platform_plugins.cpp).
void RegisterGeneratedPlugins(NSViewController *registry);
