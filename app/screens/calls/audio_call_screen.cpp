/*
 * Turns the call engine's state into the status text and colour of an audio call and handles its
 * options sheet. Both values are worked out on each read, so the base class's changed signal is
 * enough to refresh them. An option goes out through the base's openSheet and comes back as a
 * string in onSheetAnswer.
 */
#include "audio_call_screen.h"

#include "core/theme.h"

AudioCallScreenState::AudioCallScreenState(QObject *parent) : CallScreenState(parent) {}

QString AudioCallScreenState::statusText() const
{
    // Direction matters only while connecting. Disconnected and failed take the default text, and
    // the base class tries to close the screen on both.
    switch (callState()) {
    case CallState::connecting:
        return isOutgoing() ? QStringLiteral("Aranıyor...") : QStringLiteral("Gelen arama");
    case CallState::connected:
        return QStringLiteral("Konuşuyor");
    case CallState::reconnecting:
        return QStringLiteral("Yeniden bağlanıyor...");
    default:
        return QStringLiteral("Bekliyor...");
    }
}

QColor AudioCallScreenState::statusColor() const
{
    switch (callState()) {
    case CallState::connecting:
        return core::Theme::orange();
    case CallState::connected:
        return core::Theme::green();
    case CallState::reconnecting:
        return QColor(0xFF, 0xEB, 0x3B); // yellow
    default:
        return QColor::fromRgbF(1, 1, 1, 0.7);
    }
}

void AudioCallScreenState::addParticipant()
{
    showSnackBar(QStringLiteral("Grup araması özelliği yakında!"), core::Theme::blue());
}

void AudioCallScreenState::sendMessage()
{
    showSnackBar(QStringLiteral("Arama sırasında mesaj özelliği yakında!"), core::Theme::green());
}

void AudioCallScreenState::_showMoreOptions()
{
    // The flags are copied into the map, so the sheet gets their values at opening.
    openSheet(QStringLiteral("AudioCallOptionsSheet"),
              {{QStringLiteral("isSpeakerOn"), isSpeakerOn()}, {QStringLiteral("isAudioMuted"), isAudioMuted()}});
}

void AudioCallScreenState::onSheetAnswer(const QString &answer)
{
    if (answer == QLatin1String("speaker"))
        toggleSpeaker();
    else if (answer == QLatin1String("video"))
        showSnackBar(QStringLiteral("Video aramaya geçiş yakında!"), core::Theme::blue());
    else if (answer == QLatin1String("mute"))
        toggleAudioMute();
}
