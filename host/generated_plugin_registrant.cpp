#include "generated_plugin_registrant.h"

#include "barcode_scanner.h"
#include "camera_permission.h"
#include "capture_sources.h"
#include "device_contacts.h"
#include "image_picker.h"
#include "ini_preferences.h"
#include "microphone_permission.h"
#include "phone_verification.h"
#include "qr_image.h"
#include "qt_audio_playback.h"
#include "registry.h"

void registerGeneratedPlugins()
{
    platform::provide<platform::Preferences>([] { return std::make_unique<platform::IniPreferences>(); });
    platform::provide<platform::AudioPlayback>([] { return std::make_unique<platform::QtAudioPlayback>(); });
    platform::provide<platform::QrImage>([] { return std::make_unique<platform::QrcodegenImage>(); });
    platform::provide<platform::ImagePicker>([] { return std::make_unique<platform::QuickImagePicker>(); });
    platform::provide<platform::ImageCropper>([] {
        return std::make_unique<platform::QuickImageCropper>(QUrl(QStringLiteral("qrc:/Tolvix/ui/ImageCropDialog.qml")));
    });
    platform::provide<platform::CameraPermission>([] { return std::make_unique<platform::LinuxCameraPermission>(); });
    platform::provide<platform::BarcodeScanner>([] { return std::make_unique<platform::LinuxBarcodeScanner>(); });
    // Phone verification is served by the backend stand-in on this system.
    platform::provide<platform::PhoneVerificationSupport>([] { return std::make_unique<platform::PhoneVerificationOffered>(); });
    // Device contacts: Linux has no address book service, so access is reported as not granted.
    platform::provide<platform::DeviceContacts>([] { return std::make_unique<platform::UnavailableDeviceContacts>(); });
    // Calls and voice channels: the machine's microphone, cameras and display.
    platform::provide<media::CaptureSources>([] { return std::make_unique<media::DeviceCaptureSources>(); });
    platform::provide<media::MicrophonePermission>([] { return std::make_unique<media::LinuxMicrophonePermission>(); });
}
