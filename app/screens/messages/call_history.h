#pragma once
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The calls tab: the call history and its call buttons, and the new call dialog.
class CallHistory : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the messages screen")
    Q_PROPERTY(QVariantList callHistory READ callHistory NOTIFY callHistoryChanged)

public:
    explicit CallHistory(QObject *parent);

    QVariantList callHistory() const { return m_callHistory; }

    Q_INVOKABLE void callButtonPressed(int index);
    Q_INVOKABLE void _showNewCallDialog();

signals:
    void callHistoryChanged();

private:
    QVariantList m_callHistory;
};
