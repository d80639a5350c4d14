#include "generated_plugin_registrant.h"

#include "ini_preferences.h"
#include "qr_image.h"
#include "qt_audio_playback.h"
#include "registry.h"

void registerGeneratedPlugins()
{
    platform::provide<platform::Preferences>([] { return std::make_unique<platform::IniPreferences>(); });
    platform::provide<platform::AudioPlayback>([] { return std::make_unique<platform::QtAudioPlayback>(); });
    platform::provide<platform::QrImage>([] { return std::make_unique<platform::QrcodegenImage>(); });
}
