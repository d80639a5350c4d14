/*
 * Moves the audio values between the preferences store and one struct held in memory, and signals
 * when they change. load() fills a fresh AudioSettingsValues from the store and passes it to
 * setValues, the one place that replaces m_values and emits changed(). The property setters go
 * through edit(), which sends a modified copy the same way and then emits edited(). No setter
 * writes to the store: an edit stays in memory until save() is called. m_loaded records that the
 * held values are current, so that ensureLoaded does not replace them.
 */
#include "audio_settings.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/failure.h"
#include "foundation/registry.h"
#include "preferences/preferences.h"

namespace keys = audio_preferences;

namespace {

// A stored 130 comes back as 100 and a stored -5 as 0. The try surrounds a single read, so one
// unreadable entry costs only its own setting and the others still load.
double storedNumber(const platform::Preferences &preferences, const char *key, double fallback)
{
    try {
        const std::optional<double> value = preferences.getDouble(QLatin1String(key));
        // NaN has to be caught before the clamp: it compares false with both bounds and would pass
        // through unchanged. Held in m_values it would also never equal itself, so setValues would
        // emit changed() on every call.
        if (!value || std::isnan(*value))
            return fallback;
        return std::clamp(*value, 0.0, 100.0);
    } catch (...) {
        return fallback;
    }
}

bool storedFlag(const platform::Preferences &preferences, const char *key, bool fallback)
{
    try {
        // Only an absent entry takes the fallback; a stored false is kept even where the default
        // is true.
        return preferences.getBool(QLatin1String(key)).value_or(fallback);
    } catch (...) {
        return fallback;
    }
}

QString storedKeyName(const platform::Preferences &preferences)
{
    try {
        // A name outside the list would match no key at all.
        const std::optional<QString> stored = preferences.getString(QLatin1String(keys::pushToTalkKey));
        // The comparison is case-sensitive: a stored "space" is not in the list and gives "Space".
        // An absent name, an unlisted one and a failed read all end at the return below.
        if (stored && AudioSettings::keyNames().contains(*stored))
            return *stored;
    } catch (...) {
    }
    return QLatin1String(keys::defaultPushToTalkKey);
}

} // namespace

void AudioSettings::setValues(const AudioSettingsValues &values)
{
    m_loaded = true; // what is set here is current from now on
    if (values == m_values)
        return;
    // Replaced before the signal, so a slot that reads the properties sees the new values.
    m_values = values;
    emit changed();
}

// The member pointer lets one body serve both levels and switches. Call ensureLoaded before the
// first edit: setValues marks the settings as loaded, so the untouched fields would otherwise keep
// their defaults, and save() would write those over the stored values.
template<class T> void AudioSettings::edit(T AudioSettingsValues::*field, T value)
{
    // Works on a copy because setValues compares against m_values; a field changed in place would
    // compare equal and changed() would be lost.
    AudioSettingsValues values = m_values;
    values.*field = value;
    setValues(values);
    emit edited();
}

namespace {
// For edited values, where NaN becomes 0; storedNumber gives the setting's default instead.
double level(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
}
} // namespace

void AudioSettings::setOutputVolume(double value)
{
    edit(&AudioSettingsValues::outputVolume, level(value));
}
void AudioSettings::setInputVolume(double value)
{
    edit(&AudioSettingsValues::inputVolume, level(value));
}
void AudioSettings::setBassLevel(double value)
{
    edit(&AudioSettingsValues::bassLevel, level(value));
}
void AudioSettings::setTrebleLevel(double value)
{
    edit(&AudioSettingsValues::trebleLevel, level(value));
}
void AudioSettings::setVoiceThreshold(double value)
{
    edit(&AudioSettingsValues::voiceThreshold, level(value));
}
void AudioSettings::setMicrophoneSensitivity(double value)
{
    edit(&AudioSettingsValues::microphoneSensitivity, level(value));
}
void AudioSettings::setNoiseSuppression(bool value)
{
    edit(&AudioSettingsValues::noiseSuppression, value);
}
void AudioSettings::setEchoCancellation(bool value)
{
    edit(&AudioSettingsValues::echoCancellation, value);
}
void AudioSettings::setAutoGainControl(bool value)
{
    edit(&AudioSettingsValues::autoGainControl, value);
}
void AudioSettings::setSpatialAudio(bool value)
{
    edit(&AudioSettingsValues::spatialAudio, value);
}
void AudioSettings::setVoiceEnhancement(bool value)
{
    edit(&AudioSettingsValues::voiceEnhancement, value);
}

void AudioSettings::load()
{
    // Looked up outside any try, so a failure here leaves the held values and m_loaded as they
    // were.
    const platform::Preferences &preferences = platform::require<platform::Preferences>();
    AudioSettingsValues v;
    v.outputVolume = storedNumber(preferences, keys::outputVolume, keys::defaultOutputVolume);
    v.inputVolume = storedNumber(preferences, keys::inputVolume, keys::defaultInputVolume);
    v.bassLevel = storedNumber(preferences, keys::bassLevel, keys::defaultBassLevel);
    v.trebleLevel = storedNumber(preferences, keys::trebleLevel, keys::defaultTrebleLevel);
    v.pushToTalk = storedFlag(preferences, keys::pushToTalk, keys::defaultPushToTalk);
    v.voiceActivation = storedFlag(preferences, keys::voiceActivation, keys::defaultVoiceActivation);
    v.continuousMode = storedFlag(preferences, keys::continuousMode, keys::defaultContinuousMode);
    v.voiceThreshold = storedNumber(preferences, keys::voiceThreshold, keys::defaultVoiceThreshold);
    v.noiseSuppression = storedFlag(preferences, keys::noiseSuppression, keys::defaultNoiseSuppression);
    v.echoCancellation = storedFlag(preferences, keys::echoCancellation, keys::defaultEchoCancellation);
    v.autoGainControl = storedFlag(preferences, keys::autoGainControl, keys::defaultAutoGainControl);
    v.spatialAudio = storedFlag(preferences, keys::spatialAudio, keys::defaultSpatialAudio);
    v.voiceEnhancement = storedFlag(preferences, keys::voiceEnhancement, keys::defaultVoiceEnhancement);
    v.microphoneSensitivity =
        storedNumber(preferences, keys::microphoneSensitivity, keys::defaultMicrophoneSensitivity);
    v.pushToTalkKey = storedKeyName(preferences);
    m_loaded = true;
    // A whole load gives at most one changed(), and no edited(), so reading the store does not
    // count as a person's edit.
    setValues(v);
}

void AudioSettings::ensureLoaded()
{
    if (!m_loaded)
        load();
}

// A refused write leaves the store mixed: if the fourth fails, the first three entries are new and
// the rest old. m_values is not touched, so another call writes the full set again.
void AudioSettings::save() const
{
    platform::Preferences &preferences = platform::require<platform::Preferences>();
    const auto refused = [](const char *key) {
        return Failure(QStringLiteral("%1 could not be stored").arg(QLatin1String(key)));
    };
    const auto number = [&](const char *key, double value) {
        if (!preferences.setDouble(QLatin1String(key), value))
            throw refused(key);
    };
    const auto flag = [&](const char *key, bool value) {
        if (!preferences.setBool(QLatin1String(key), value))
            throw refused(key);
    };
    const AudioSettingsValues &v = m_values;
    number(keys::outputVolume, v.outputVolume);
    number(keys::inputVolume, v.inputVolume);
    number(keys::bassLevel, v.bassLevel);
    number(keys::trebleLevel, v.trebleLevel);
    flag(keys::pushToTalk, v.pushToTalk);
    flag(keys::voiceActivation, v.voiceActivation);
    flag(keys::continuousMode, v.continuousMode);
    number(keys::voiceThreshold, v.voiceThreshold);
    flag(keys::noiseSuppression, v.noiseSuppression);
    flag(keys::echoCancellation, v.echoCancellation);
    flag(keys::autoGainControl, v.autoGainControl);
    flag(keys::spatialAudio, v.spatialAudio);
    flag(keys::voiceEnhancement, v.voiceEnhancement);
    number(keys::microphoneSensitivity, v.microphoneSensitivity);
    if (!preferences.setString(QLatin1String(keys::pushToTalkKey), v.pushToTalkKey))
        throw refused(keys::pushToTalkKey);
}

QStringList AudioSettings::keyNames()
{
    QStringList names;
    for (const char *name : keys::pushToTalkKeys)
        names << QString::fromUtf8(name);
    return names;
}
