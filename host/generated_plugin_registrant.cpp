#include "generated_plugin_registrant.h"

#include "qr_image.h"
#include "registry.h"

void registerGeneratedPlugins()
{
    platform::provide<platform::QrImage>([] { return std::make_unique<platform::QrcodegenImage>(); });
}
