#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class CommunitySelection;

// The members sheet of the selected community: member cards with their actions, roles, the
// invite and bulk-action dialogs.
class CommunityMembers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the community screen")

public:
    CommunityMembers(CommunitySelection &selection, QObject *parent);

    // The role sheet: the selected roles after ticking (checked) or unticking role.
    Q_INVOKABLE static QStringList toggleRole(const QStringList &selected, const QString &role, bool checked);
    // The member card's menu values for a role.
    Q_INVOKABLE static QStringList memberMenu(const QString &role);
    Q_INVOKABLE static QVariantList roleTable();
    Q_INVOKABLE static QColor roleColor(const QString &role);

    Q_INVOKABLE void showMemberManagement();
    Q_INVOKABLE void roleFilterTapped(const QString &label);
    Q_INVOKABLE void handleMemberAction(const QString &value, const QVariantMap &member);
    Q_INVOKABLE void showInviteMemberDialog();
    Q_INVOKABLE void showBulkMemberActions();
    QCoro::Task<> _showMemberManagement();

private:
    QCoro::Task<> _showInviteMemberDialog();
    QCoro::Task<> _showBulkMemberActions();
    QCoro::Task<> _showAdvancedRoleManagement(QVariantMap member);
    QCoro::Task<> _confirmMemberDialog(QString type, QVariantMap member);

    CommunitySelection &m_selection;
};
