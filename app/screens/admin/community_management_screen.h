#pragma once
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "screens/admin/moderation_list_state.h"

// The community activity log: creations, updates and deletions of communities, members joining
// and leaving. Communities can be suspended (on the suspension base URL) or deleted from the entry
// that created or updated them.
class CommunityManagementScreenState : public ModerationListState
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CommunityManagementScreenState(QObject *parent = nullptr);

    QVariantList statCards() const override;

    QCoro::Task<void> _showSuspendDialog(Json entry);
    QCoro::Task<void> _showDeleteConfirmation(Json entry);
    // reasonText and durationText as typed in the dialog.
    QCoro::Task<void> _suspendCommunity(QString communityId, QString reasonText, QString durationText);
    QCoro::Task<void> _deleteCommunity(QString communityId, QString reasonText);

    // The hours of a suspension: a whole number, or none for an empty or other text.
    static std::optional<qint64> durationHours(const QString &text);

protected:
    QString logsPath() const override;
    QStringList filterKeys() const override;
    const char *statsSection() const override { return "communities"; }
    QString loadFailureLeadIn() const override;
    QVariantMap cardFor(const Json &entry) const override;
    QVariantMap filterDialogProperties() const override;
    void menuTriggered(const Json &entry, const QString &key) override;
};
