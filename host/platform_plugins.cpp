#include "platform_plugins.h"

#include "scanner/barcode_scanner.h"
#include "scanner/camera_permission.h"
#include "media/capture_sources.h"
#include "contacts/device_contacts.h"
#include "images/image_picker.h"
#include "preferences/ini_preferences.h"
#include "media/microphone_permission.h"
#include "auth/phone_verification.h"
#include "positioning/positioning.h"
#include "images/qr_image.h"
#include "camera/qt_camera_capture.h"
#include "sound/qt_audio_playback.h"
#include "foundation/registry.h"
#include "camera/test_camera_capture.h"

#include <optional>

namespace {

// The hosted backend (document database, phone authentication, application options) is linked
// into App itself; its plug-ins only say whether the platform offers phone verification.

void audioPlayback()
{
    // One kind serves the sounds, the ringtone and the chat's second player.
    platform::provide<platform::AudioPlayback>([] { return std::make_unique<platform::QtAudioPlayback>(); });
}

void fileSelection()
{
    platform::provide<platform::ImagePicker>([] { return std::make_unique<platform::QuickImagePicker>(); });
    platform::provide<platform::ImageCropper>([] { return std::make_unique<platform::QuickImageCropper>(); });
}

void phoneAuthentication()
{
    // Phone verification is served by the backend stand-in on this system.
    platform::provide<platform::PhoneVerificationSupport>(
        [] { return std::make_unique<platform::PhoneVerificationOffered>(); });
}

// TOLVIX_TEST_CAMERAS: how many test cameras (moving test patterns) stand in for the machine's, for
// the chat's camera page and for calls alike, on a machine without a camera.
std::optional<int> testCameraCount()
{
    bool counted = false;
    const int testCameras = qEnvironmentVariableIntValue("TOLVIX_TEST_CAMERAS", &counted);
    return counted && testCameras >= 0 ? std::optional<int>(testCameras) : std::nullopt;
}

void webRtc()
{
    // Calls and voice channels: the machine's microphone, cameras (or the test cameras) and display.
    platform::provide<media::CaptureSources>([]() -> std::unique_ptr<media::CaptureSources> {
        if (const std::optional<int> testCameras = testCameraCount())
            return std::make_unique<media::DeviceCaptureSources>(*testCameras);
        return std::make_unique<media::DeviceCaptureSources>();
    });
    // Photos and videos from the chat: the machine's cameras, or the test cameras.
    platform::provide<platform::CameraCapture>([]() -> std::unique_ptr<platform::CameraCapture> {
        if (const std::optional<int> testCameras = testCameraCount()) {
            platform::TestCameraOptions options;
            options.cameraCount = *testCameras;
            return std::make_unique<platform::TestCameraCapture>(options);
        }
        return std::make_unique<platform::QtCameraCapture>();
    });
    // The location picker: GeoClue, or the NMEA source of TOLVIX_NMEA_SOURCE.
    platform::provide<platform::Positioning>(
        []() -> std::unique_ptr<platform::Positioning> { return platform::QtPositionSource::fromEnvironment(); });
    platform::provide<media::MicrophonePermission>([] { return std::make_unique<media::LinuxMicrophonePermission>(); });
}

void barcodeScanning()
{
    platform::provide<platform::CameraPermission>([] { return std::make_unique<platform::LinuxCameraPermission>(); });
    platform::provide<platform::BarcodeScanner>([] { return std::make_unique<platform::LinuxBarcodeScanner>(); });
}

void preferences()
{
    platform::provide<platform::Preferences>([] { return std::make_unique<platform::IniPreferences>(); });
}

void deviceContacts()
{
    // Linux has no address book service, so access is reported as not granted.
    platform::provide<platform::DeviceContacts>([] { return std::make_unique<platform::UnavailableDeviceContacts>(); });
}

void qrImage()
{
    platform::provide<platform::QrImage>([] { return std::make_unique<platform::QrcodegenImage>(); });
}

} // namespace

const std::vector<PlatformPlugin> &platformPlugins()
{
    static const std::vector<PlatformPlugin> plugins = {
        {"audio playback", audioPlayback},
        {"file selection", fileSelection},
        {"phone authentication", phoneAuthentication},
        {"webrtc", webRtc},
        {"barcode scanning", barcodeScanning},
        {"preferences", preferences},
        {"qr image", qrImage},
        {"device contacts", deviceContacts},
    };
    return plugins;
}

void registerPlatformPlugins()
{
    for (const PlatformPlugin &plugin : platformPlugins())
        plugin.registerKinds();
}
