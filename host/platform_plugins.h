#pragma once
#include <vector>

// The platform plug-ins (one implementation per platform kind), in the order the hosts register
// them. This one list serves both the Linux host (host/main.cpp) and the macOS host
// (macos/Runner/GeneratedPluginRegistrant.mm), so the two cannot drift apart.
struct PlatformPlugin
{
    const char *name;        // what the plug-in serves, for logs and tests
    void (*registerKinds)(); // provides its platform kinds to the registry
};

const std::vector<PlatformPlugin> &platformPlugins();

// Registers every plug-in of platformPlugins(), in order, before App is loaded.
void registerPlatformPlugins();
