#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "services/contact_service.h"

class ConversationList;

// The flows that start a conversation: the new chat sheet (a chat, an invitation, or on to a
// group or a broadcast), the new group and broadcast sheets and the bulk message.
class ConversationSheets : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the messages screen")

public:
    ConversationSheets(ConversationList &conversations, QObject *parent);

    Q_INVOKABLE void _showNewChatDialog();
    Q_INVOKABLE void _showNewGroupDialog();
    Q_INVOKABLE void _showNewBroadcastDialog();
    Q_INVOKABLE void _showBulkMessageDialog();
    QCoro::Task<> showNewChatSheet();
    QCoro::Task<> showNewGroupSheet();
    QCoro::Task<> showNewBroadcastSheet();
    QCoro::Task<> showBulkMessageSheet();
    // Stores an invitation and tells how it went (green when stored, red otherwise).
    QCoro::Task<> inviteContact(ContactRecord contact);
    void _createGroup(const QString &name, const QString &description, const QStringList &members);
    void _createBroadcast(const QString &name, const QStringList &recipients);
    void _sendBulkMessage(const QString &message, const QStringList &recipients);

    // The avatar letter of a conversation: its first character, upper-cased (an emoji stays whole).
    static QString avatarLetter(const QString &name);

signals:
    // Something the screen shows changed.
    void stateChanged();

private:
    // A new conversation is shown first.
    void addConversation(std::shared_ptr<OrderedRecord> record);

    ConversationList &m_conversations;
    ContactService &m_contactService;
};
