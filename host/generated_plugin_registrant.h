#pragma once

// Registers the platform plug-ins (one implementation per platform kind) before App is loaded.
void registerGeneratedPlugins();
