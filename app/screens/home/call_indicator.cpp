/*
 * Turns a snapshot of call and voice channel state into the texts and icon of the call pill, and
 * into the request that reopens the call screen. Both functions work only from their arguments,
 * and both pass nullable names and avatars through the same fallback helper.
 */
#include "call_indicator.h"

namespace {
// The fallback is used for a null value or another type; an empty string is still text and is
// kept.
QString textOr(const QVariant &value, const QString &fallback)
{
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}
} // namespace

CallIndicator describeCallIndicator(const CallIndicatorInput &input, const QString &unnamedTitle)
{
    CallIndicator indicator;
    indicator.visible = input.callState == CallState::connected || input.callState == CallState::connecting
        || input.callState == CallState::outgoing;
    // A joined voice channel does not make the pill visible by itself: without a matching call
    // state the result stays at its defaults.
    if (!indicator.visible)
        return indicator;
    if (input.inVoiceChannel) {
        indicator.showsVoiceChannel = true;
        indicator.badge = QStringLiteral("🎤");
        indicator.title = textOr(input.channelName, QStringLiteral("Sesli Kanal"));
        indicator.subtitle = QStringLiteral("Sesli Kanalda");
        indicator.icon = QStringLiteral("group");
        return indicator;
    }
    indicator.badge = textOr(input.remoteUserAvatar, QStringLiteral("U"));
    indicator.title = textOr(input.remoteUserName, unnamedTitle);
    indicator.icon = input.callType == CallType::video ? QStringLiteral("videocam") : QStringLiteral("phone");
    // The visibility check let three states through, so the last branch is connecting.
    if (input.callState == CallState::connected)
        indicator.subtitle = input.formattedDuration;
    else if (input.callState == CallState::outgoing)
        indicator.subtitle = QStringLiteral("Aranıyor...");
    else
        indicator.subtitle = QStringLiteral("Bağlanıyor...");
    return indicator;
}

CallScreenRequest callScreenFor(CallType callType, const QVariant &remoteUserName, const QVariant &remoteUserAvatar,
                                const QString &unknownAvatar)
{
    // The property names must match those the call screens declare.
    return {
        callType == CallType::video ? QStringLiteral("VideoCallScreen") : QStringLiteral("AudioCallScreen"),
        {
            {QStringLiteral("contactName"), textOr(remoteUserName, QStringLiteral("Bilinmeyen"))},
            {QStringLiteral("contactAvatar"), textOr(remoteUserAvatar, unknownAvatar)},
            {QStringLiteral("isOutgoing"), false},
        },
    };
}
