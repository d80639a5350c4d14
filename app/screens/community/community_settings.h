/*
 * Declares the object that QML reads through one map property and two list models and drives
 * through invokable methods; C++ code creates it with the selection it works on. sync() puts fresh
 * rows into the models and runs the notifier. The editing methods change the selected community's
 * record and announce it through the selection.
 */
#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "core/property_notifier.h"
#include "core/record_list_model.h"

class CommunitySelection;

// The selected community's information panel and its settings sheet with the sheet's dialogs:
// rename, description, avatar, invite link, privacy and default role.
class CommunitySettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the community screen")
    Q_PROPERTY(QVariantMap panelCommunity READ panelCommunity NOTIFY panelCommunityChanged)
    Q_PROPERTY(RecordListModel *panelChannels READ panelChannels CONSTANT)
    Q_PROPERTY(RecordListModel *activeMembers READ activeMembers CONSTANT)

public:
    CommunitySettings(CommunitySelection &selection, QObject *parent);

    QVariantMap panelCommunity() const;
    RecordListModel *panelChannels() const { return m_panelChannels; }
    RecordListModel *activeMembers() const { return m_activeMembers; }
    // The rows as the panel shows them.
    QVariantList panelChannelRows() const;
    QVariantList activeMemberRows() const;
    // Must run after the selection has changed, as the models hold copies of the rows and do not
    // follow it themselves.
    void sync();

    // ---- pure rules
    static QString _generateRandomInviteCode(qint64 nowMs);
    static QString inviteLink(const QString &code);
    static QString inviteLinkHost();

    Q_INVOKABLE void showCommunitySettings();
    Q_INVOKABLE void showInviteDialog();
    Q_INVOKABLE void showEditCommunityNameDialog();
    Q_INVOKABLE void showEditDescriptionDialog();
    Q_INVOKABLE void showChangeAvatarDialog();
    Q_INVOKABLE void generateInviteLink();
    Q_INVOKABLE void showPrivacySettings();
    Q_INVOKABLE void showDefaultRoleSettings();
    Q_INVOKABLE void copyText(const QString &text, const QString &notice);
    // False (nothing changed) for a blank name.
    bool renameSelectedCommunity(const QString &name);
    // Accepts blank text, which clears the description; without a selected community nothing
    // happens.
    void setSelectedDescription(const QString &description);
    QCoro::Task<> _showCommunitySettings();

signals:
    void panelCommunityChanged();

private:
    QCoro::Task<> _showEditCommunityNameDialog();
    QCoro::Task<> _showEditDescriptionDialog();

    // Not owned; it has to live longer than this object.
    CommunitySelection &m_selection;
    // The two models keep the same address for life, which is what lets their properties be
    // CONSTANT: only their rows change.
    RecordListModel *m_panelChannels;
    RecordListModel *m_activeMembers;
    PropertyNotifier m_notifier{this};
};
