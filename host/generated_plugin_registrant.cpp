#include "generated_plugin_registrant.h"

void registerGeneratedPlugins()
{
}
