#pragma once
#include <QColor>

#include "screens/calls/call_screen_state.h"

// The full-window screen of an audio call: the other party's avatar and name, the call's status
// and duration and the call controls, all from the call engine. Leaving it does not end the call.
class AudioCallScreenState : public CallScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)

public:
    explicit AudioCallScreenState(QObject *parent = nullptr);

    QString statusText() const;
    QColor statusColor() const;

    Q_INVOKABLE void addParticipant();
    Q_INVOKABLE void sendMessage();
    Q_INVOKABLE void _showMoreOptions();

protected:
    void onSheetAnswer(const QString &answer) override;
};
