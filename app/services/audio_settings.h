#pragma once
#include <QObject>
#include <QString>

#include "core/singleton.h"
#include "services/audio_preferences.h"

// The fifteen audio settings of this installation, held once: the audio settings page edits them
// and the voice-channel service works with them, both through this object. They come from the
// preferences store (load) and go back to it (save); changed() follows every change of a value.
struct AudioSettingsValues
{
    double outputVolume = audio_preferences::defaultOutputVolume;
    double inputVolume = audio_preferences::defaultInputVolume;
    double bassLevel = audio_preferences::defaultBassLevel;
    double trebleLevel = audio_preferences::defaultTrebleLevel;
    bool pushToTalk = audio_preferences::defaultPushToTalk;
    bool voiceActivation = audio_preferences::defaultVoiceActivation;
    bool continuousMode = audio_preferences::defaultContinuousMode;
    double voiceThreshold = audio_preferences::defaultVoiceThreshold;
    bool noiseSuppression = audio_preferences::defaultNoiseSuppression;
    bool echoCancellation = audio_preferences::defaultEchoCancellation;
    bool autoGainControl = audio_preferences::defaultAutoGainControl;
    bool spatialAudio = audio_preferences::defaultSpatialAudio;
    bool voiceEnhancement = audio_preferences::defaultVoiceEnhancement;
    double microphoneSensitivity = audio_preferences::defaultMicrophoneSensitivity;
    QString pushToTalkKey = QLatin1String(audio_preferences::defaultPushToTalkKey);

    bool operator==(const AudioSettingsValues &) const = default;
};

class AudioSettings : public QObject, public core::Singleton<AudioSettings>
{
    Q_OBJECT

public:
    explicit AudioSettings(core::SingletonKey) {}

    const AudioSettingsValues &values() const { return m_values; }
    // The values from now on: a later ensureLoaded keeps them.
    void setValues(const AudioSettingsValues &values);

    // Reads all fifteen from the preferences store. A stored value is outside input: a number out
    // of 0-100 is clamped, NaN, a value of another type or a key name outside the list counts as
    // absent, and an absent one takes its default. Throws without a preferences store.
    void load();
    // Loads unless the settings were loaded already: after that these values are the current
    // ones (a change the store refused included), and reading the store again would undo them.
    void ensureLoaded();
    // Writes all fifteen in the order of the table, each before the next; throws at the first
    // write that fails (the ones after it are not written).
    void save() const;

    // The names the push-to-talk key may hold.
    static QStringList keyNames();

signals:
    void changed();

private:
    AudioSettingsValues m_values;
    bool m_loaded = false;
};
