/*
 * Holds what is typed and picked in three sheets while they are open, then closes each sheet with
 * the result. Setters and remove methods store the new value first and call the notifier after it,
 * so bindings that read back see the new state. The closing action checks canCreate or canSend
 * again, then passes this and a QVariantMap to OverlayHost::finish.
 */
#include "screens/messages/group_sheets.h"

#include "core/overlay_host.h"
#include "core/theme.h"
#include "core/turkish_text.h"
#include "screens/messages/messages_notices.h"

namespace {
struct SampleMember
{
    const char *name;
    bool online;
};
// The name doubles as the member's identity in m_selected, so two entries with one name would be
// selected and removed together.
const SampleMember sampleMemberList[] = {
    {"Ahmet Yılmaz", true}, {"Ayşe Demir", false},   {"Mehmet Kaya", true},  {"Fatma Şahin", false},
    {"Can Öztürk", true},   {"Zeynep Arslan", true}, {"Burak Aydın", false},
};
} // namespace

GroupSheetState::GroupSheetState(QObject *parent) : QObject(parent)
{
    m_notifier.notifyChanged();
}

QStringList GroupSheetState::sampleMembers()
{
    QStringList names;
    for (const SampleMember &member : sampleMemberList)
        names << QString::fromUtf8(member.name);
    return names;
}

void GroupSheetState::setGroupName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_notifier.notifyChanged();
}

void GroupSheetState::setDescription(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    m_notifier.notifyChanged();
}

// Rows are built afresh on each read, with the selected flag looked up in m_selected, so there is
// no second copy of the selection to keep in step.
QVariantList GroupSheetState::members() const
{
    QVariantList rows;
    for (const SampleMember &member : sampleMemberList) {
        const QString name = QString::fromUtf8(member.name);
        rows << QVariantMap{{QStringLiteral("name"), name},
                            {QStringLiteral("avatar"), core::firstCharacter(name)},
                            {QStringLiteral("isOnline"), member.online},
                            {QStringLiteral("selected"), m_selected.contains(name)}};
    }
    return rows;
}

// A member picked again goes to the end: picking Ahmet, Ayşe, then Ahmet twice more leaves Ayşe,
// Ahmet.
void GroupSheetState::toggle(const QString &member)
{
    if (m_selected.contains(member))
        m_selected.removeAll(member);
    else
        m_selected.append(member);
    m_notifier.notifyChanged();
}

// A name that is not selected removes nothing and so notifies nobody.
void GroupSheetState::remove(const QString &member)
{
    if (m_selected.removeAll(member) > 0)
        m_notifier.notifyChanged();
}

void GroupSheetState::create()
{
    // QML can call this whatever the button shows. With a name but one member, size 1 is below 2
    // and the sheet stays open.
    if (!canCreate())
        return;
    core::OverlayHost::instance().finish(this,
                                         QVariantMap{{QStringLiteral("name"), m_name},
                                                     {QStringLiteral("description"), m_description},
                                                     {QStringLiteral("members"), m_selected}});
}

void BroadcastSheetState::setListName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_notifier.notifyChanged();
}

void BroadcastSheetState::setRecipients(const QStringList &recipients)
{
    m_recipients = recipients;
    m_notifier.notifyChanged();
}

void BroadcastSheetState::remove(const QString &recipient)
{
    if (m_recipients.removeAll(recipient) > 0)
        m_notifier.notifyChanged();
}

void BroadcastSheetState::create()
{
    if (!canCreate())
        return;
    core::OverlayHost::instance().finish(
        this, QVariantMap{{QStringLiteral("name"), m_name}, {QStringLiteral("recipients"), m_recipients}});
}

void BulkMessageSheetState::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    m_notifier.notifyChanged();
}

void BulkMessageSheetState::setRecipients(const QStringList &recipients)
{
    m_recipients = recipients;
    m_notifier.notifyChanged();
}

void BulkMessageSheetState::remove(const QString &recipient)
{
    if (m_recipients.removeAll(recipient) > 0)
        m_notifier.notifyChanged();
}

// The text is trimmed both for the check and in the result: "  Merhaba " goes out as "Merhaba",
// while blanks alone keep the sheet open.
void BulkMessageSheetState::send()
{
    if (!canSend())
        return;
    core::OverlayHost::instance().finish(
        this,
        QVariantMap{{QStringLiteral("message"), m_message.trimmed()}, {QStringLiteral("recipients"), m_recipients}});
}

void BulkMessageSheetState::attachFile()
{
    messages::showNotice(QStringLiteral("Dosya seçme özelliği simülasyonu"), core::Theme::purple());
}

void BulkMessageSheetState::attachPhoto()
{
    messages::showNotice(QStringLiteral("Fotoğraf seçme özelliği simülasyonu"), core::Theme::purple());
}
