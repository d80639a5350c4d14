#pragma once

// The fifteen audio preferences in the preferences store: their keys, types and defaults. The audio
// settings screen writes all of them; the voice-channel service reads the first fourteen. Numbers
// are doubles on a 0-100 scale, switches booleans, the push-to-talk key a string.
namespace audio_preferences {

inline constexpr const char *outputVolume = "audio_output_volume";
inline constexpr const char *inputVolume = "audio_input_volume";
inline constexpr const char *bassLevel = "audio_bass_level";
inline constexpr const char *trebleLevel = "audio_treble_level";
inline constexpr const char *pushToTalk = "audio_push_to_talk";
inline constexpr const char *voiceActivation = "audio_voice_activation";
inline constexpr const char *continuousMode = "audio_continuous_mode";
inline constexpr const char *voiceThreshold = "audio_voice_threshold";
inline constexpr const char *noiseSuppression = "audio_noise_suppression";
inline constexpr const char *echoCancellation = "audio_echo_cancellation";
inline constexpr const char *autoGainControl = "audio_auto_gain_control";
inline constexpr const char *spatialAudio = "audio_spatial_audio";
inline constexpr const char *voiceEnhancement = "audio_voice_enhancement";
inline constexpr const char *microphoneSensitivity = "audio_microphone_sensitivity";
inline constexpr const char *pushToTalkKey = "audio_push_to_talk_key";

inline constexpr double defaultOutputVolume = 50;
inline constexpr double defaultInputVolume = 50;
inline constexpr double defaultBassLevel = 50;
inline constexpr double defaultTrebleLevel = 50;
inline constexpr bool defaultPushToTalk = false;
inline constexpr bool defaultVoiceActivation = true;
inline constexpr bool defaultContinuousMode = false;
inline constexpr double defaultVoiceThreshold = 30;
inline constexpr bool defaultNoiseSuppression = true;
inline constexpr bool defaultEchoCancellation = true;
inline constexpr bool defaultAutoGainControl = true;
inline constexpr bool defaultSpatialAudio = false;
inline constexpr bool defaultVoiceEnhancement = true;
inline constexpr double defaultMicrophoneSensitivity = 50;
inline constexpr const char *defaultPushToTalkKey = "Space";

// The keys the push-to-talk key may hold; the last is the backquote.
inline constexpr const char *pushToTalkKeys[] = {"Space", "Ctrl", "Alt", "Shift", "Tab", "F1", "F2", "F3", "F4", "`"};

enum class Type { Double, Bool, String };

struct Entry
{
    const char *key;
    Type type;
    double number;    // default of a Double
    bool flag;        // default of a Bool
    const char *text; // default of a String
};

// All fifteen, in the order the settings screen writes them.
inline constexpr Entry all[] = {
    {outputVolume, Type::Double, defaultOutputVolume, false, nullptr},
    {inputVolume, Type::Double, defaultInputVolume, false, nullptr},
    {bassLevel, Type::Double, defaultBassLevel, false, nullptr},
    {trebleLevel, Type::Double, defaultTrebleLevel, false, nullptr},
    {pushToTalk, Type::Bool, 0, defaultPushToTalk, nullptr},
    {voiceActivation, Type::Bool, 0, defaultVoiceActivation, nullptr},
    {continuousMode, Type::Bool, 0, defaultContinuousMode, nullptr},
    {voiceThreshold, Type::Double, defaultVoiceThreshold, false, nullptr},
    {noiseSuppression, Type::Bool, 0, defaultNoiseSuppression, nullptr},
    {echoCancellation, Type::Bool, 0, defaultEchoCancellation, nullptr},
    {autoGainControl, Type::Bool, 0, defaultAutoGainControl, nullptr},
    {spatialAudio, Type::Bool, 0, defaultSpatialAudio, nullptr},
    {voiceEnhancement, Type::Bool, 0, defaultVoiceEnhancement, nullptr},
    {microphoneSensitivity, Type::Double, defaultMicrophoneSensitivity, false, nullptr},
    {pushToTalkKey, Type::String, 0, false, defaultPushToTalkKey},
};

} // namespace audio_preferences
