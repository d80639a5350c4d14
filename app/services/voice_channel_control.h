#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace voice {
Q_NAMESPACE

enum class VoiceChannelState { disconnected, connecting, connected, failed };
Q_ENUM_NS(VoiceChannelState)

} // namespace voice

using voice::VoiceChannelState;

// What a screen asks of the voice channel it joins: where the channel stands, joining, leaving,
// muting and push-to-talk. VoiceChannelService is the application's; a test hands a screen part
// one of its own.
class VoiceChannelControl : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit VoiceChannelControl(QObject *parent = nullptr) : QObject(parent) {}

    virtual VoiceChannelState channelState() const = 0;
    // The channel's name as text, or null when no channel is joined.
    virtual QVariant currentChannelName() const = 0;
    // The id given to the join under way or done, or null.
    virtual QVariant currentChannelId() const = 0;
    virtual bool isAudioMuted() const = 0;
    virtual bool pushToTalkEnabled() const = 0;

    // Rethrows its failure after the state became failed.
    virtual QCoro::Task<void> joinChannel(QString channelId, QString channelName, QString communityName) = 0;
    // Never throws; always ends disconnected.
    virtual QCoro::Task<void> leaveChannel() = 0;
    virtual QCoro::Task<void> toggleAudioMute() = 0;
    virtual void handlePushToTalk(bool pressed) = 0;

signals:
    void audioMuteStream(bool muted);
};
