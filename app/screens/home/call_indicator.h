#pragma once
#include <QString>
#include <QVariant>

#include "services/webrtc_service.h"

// What the shell's floating call indicator shows, from the call engine's and the voice channel's
// state at one moment.
struct CallIndicatorInput
{
    CallState callState = CallState::none;
    CallType callType = CallType::audio;
    QVariant remoteUserName;   // text or null
    QVariant remoteUserAvatar; // text or null
    QString formattedDuration; // the engine's "MM:SS"
    bool inVoiceChannel = false;
    QVariant channelName; // text or null
};

struct CallIndicator
{
    bool visible = false;
    bool showsVoiceChannel = false;
    QString badge;
    QString title;
    QString subtitle;
    QString icon; // "group", "videocam" or "phone"
};

// Shown while a call is dialling, connecting or connected; a joined voice channel then takes the
// pill's texts and its end button.
// unnamedTitle is the title of a call without a remote name (the chat's pill says "Arama").
CallIndicator describeCallIndicator(const CallIndicatorInput &input,
                                    const QString &unnamedTitle = QStringLiteral("Bilinmeyen"));

// The call screen the pill opens again: its type name and constructor properties.
struct CallScreenRequest
{
    QString typeName;
    QVariantMap properties;
};
CallScreenRequest callScreenFor(CallType callType, const QVariant &remoteUserName, const QVariant &remoteUserAvatar,
                                const QString &unknownAvatar = QStringLiteral("U"));
