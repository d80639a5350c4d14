#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/singleton.h"
#include "services/audio_preferences.h"

// The fifteen audio settings of this installation, held once: the audio settings page edits them
// (its view binds to the properties) and the voice-channel service works with them, both through
// this object. They come from the preferences store (load) and go back to it (save); changed()
// follows every change of a value.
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
    QML_ELEMENT
    QML_UNCREATABLE("Held once; the audio settings page hands it out")
    // A write is a person's edit on the settings page: a level is taken into 0-100 (NaN as 0) and
    // edited() follows. The mode and the key are chosen through the page, which keeps them apart.
    Q_PROPERTY(double outputVolume READ outputVolume WRITE setOutputVolume NOTIFY changed)
    Q_PROPERTY(double inputVolume READ inputVolume WRITE setInputVolume NOTIFY changed)
    Q_PROPERTY(double bassLevel READ bassLevel WRITE setBassLevel NOTIFY changed)
    Q_PROPERTY(double trebleLevel READ trebleLevel WRITE setTrebleLevel NOTIFY changed)
    Q_PROPERTY(bool pushToTalk READ pushToTalk NOTIFY changed)
    Q_PROPERTY(bool voiceActivation READ voiceActivation NOTIFY changed)
    Q_PROPERTY(bool continuousMode READ continuousMode NOTIFY changed)
    Q_PROPERTY(double voiceThreshold READ voiceThreshold WRITE setVoiceThreshold NOTIFY changed)
    Q_PROPERTY(bool noiseSuppression READ noiseSuppression WRITE setNoiseSuppression NOTIFY changed)
    Q_PROPERTY(bool echoCancellation READ echoCancellation WRITE setEchoCancellation NOTIFY changed)
    Q_PROPERTY(bool autoGainControl READ autoGainControl WRITE setAutoGainControl NOTIFY changed)
    Q_PROPERTY(bool spatialAudio READ spatialAudio WRITE setSpatialAudio NOTIFY changed)
    Q_PROPERTY(bool voiceEnhancement READ voiceEnhancement WRITE setVoiceEnhancement NOTIFY changed)
    Q_PROPERTY(double microphoneSensitivity READ microphoneSensitivity WRITE setMicrophoneSensitivity NOTIFY changed)
    Q_PROPERTY(QString pushToTalkKey READ pushToTalkKey NOTIFY changed)

public:
    explicit AudioSettings(core::SingletonKey) {}

    const AudioSettingsValues &values() const { return m_values; }

    double outputVolume() const { return m_values.outputVolume; }
    double inputVolume() const { return m_values.inputVolume; }
    double bassLevel() const { return m_values.bassLevel; }
    double trebleLevel() const { return m_values.trebleLevel; }
    bool pushToTalk() const { return m_values.pushToTalk; }
    bool voiceActivation() const { return m_values.voiceActivation; }
    bool continuousMode() const { return m_values.continuousMode; }
    double voiceThreshold() const { return m_values.voiceThreshold; }
    bool noiseSuppression() const { return m_values.noiseSuppression; }
    bool echoCancellation() const { return m_values.echoCancellation; }
    bool autoGainControl() const { return m_values.autoGainControl; }
    bool spatialAudio() const { return m_values.spatialAudio; }
    bool voiceEnhancement() const { return m_values.voiceEnhancement; }
    double microphoneSensitivity() const { return m_values.microphoneSensitivity; }
    QString pushToTalkKey() const { return m_values.pushToTalkKey; }

    void setOutputVolume(double value);
    void setInputVolume(double value);
    void setBassLevel(double value);
    void setTrebleLevel(double value);
    void setVoiceThreshold(double value);
    void setNoiseSuppression(bool value);
    void setEchoCancellation(bool value);
    void setAutoGainControl(bool value);
    void setSpatialAudio(bool value);
    void setVoiceEnhancement(bool value);
    void setMicrophoneSensitivity(double value);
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
    // A setter above was called, whether or not the value moved: the page stores after each edit.
    void edited();

private:
    template<class T> void edit(T AudioSettingsValues::*field, T value);

    AudioSettingsValues m_values;
    bool m_loaded = false;
};
