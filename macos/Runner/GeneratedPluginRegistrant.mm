#import "GeneratedPluginRegistrant.h"

#include "platform_plugins.h"

void RegisterGeneratedPlugins(NSViewController *registry)
{
    // The platform layer keeps one registry per process; the view controller's engine reads it
    // when it loads App.
    (void)registry;
    registerPlatformPlugins();
}
