#pragma once
#include <QtQml/qqmlregistration.h>

#include "screens/admin/moderation_list_state.h"

// The message activity log: messages sent, edited and deleted, narrowed by type, community,
// channel and user; the message of any entry can be deleted.
class MessageModerationScreenState : public ModerationListState
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MessageModerationScreenState(QObject *parent = nullptr);

    QVariantList statCards() const override;

    QCoro::Task<void> _showDeleteConfirmation(Json entry);
    // reasonText as typed in the dialog.
    QCoro::Task<void> _deleteMessage(QString messageId, QString reasonText);

protected:
    QString logsPath() const override;
    QStringList filterKeys() const override;
    const char *statsSection() const override { return "messages"; }
    QString loadFailureLeadIn() const override;
    QVariantMap cardFor(const Json &entry) const override;
    QVariantMap filterDialogProperties() const override;
    void menuTriggered(const Json &entry, const QString &key) override;
};
