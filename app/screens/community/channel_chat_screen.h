#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "core/record_list_model.h"

// The text chat of a community channel: messages live only in this object, all from one fixed
// sender. Embedded in the community screen for a text channel, or pushed as a page of its own.
class ChannelChatScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName NOTIFY channelNameChanged)
    // The messages in the order sent, by id (a row is added, the shown ones stay).
    Q_PROPERTY(RecordListModel *messages READ messageList CONSTANT)
    Q_PROPERTY(QString inputHint READ inputHint NOTIFY channelNameChanged)

public:
    static const QStringList emojis;
    static constexpr int scrollDelayMs = 100;

    explicit ChannelChatScreenState(QObject *parent = nullptr);

    QString channelName() const { return m_channelName; }
    void setChannelName(const QString &name);
    QVariantList messages() const { return m_messages; }
    RecordListModel *messageList() const { return m_messageList; }
    QString inputHint() const
    {
        return m_channelName + QStringLiteral(" kanalında mesaj gönder... (Enter ile gönder)");
    }

    // Sends the field's text; true when it was sent (the view then clears the field).
    Q_INVOKABLE bool _sendMessage(const QString &text);
    Q_INVOKABLE void showAttachNotice();
    // Opens the emoji panel; a chosen emoji arrives through emojiChosen.
    Q_INVOKABLE void _showEmojiPicker();
    Q_INVOKABLE static QString appendEmoji(const QString &fieldText, const QString &emoji) { return fieldText + emoji; }
    // The part of the timestamp's standard text after the first blank: 14:05:09.123.
    static QString timeText(const QDateTime &timestamp);

signals:
    void channelNameChanged();
    void scrollToEndRequested();
    void emojiChosen(const QString &emoji);

private:
    QCoro::Task<> pickEmoji();
    QString m_channelName;
    QVariantList m_messages;
    RecordListModel *m_messageList;
};
