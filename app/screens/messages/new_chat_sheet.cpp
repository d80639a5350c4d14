/*
 * Builds the rows of the new chat sheet from either the loaded contacts or a live search, and
 * turns a tap into a result map that closes the sheet. Rows are computed at each read and taps
 * look up the same list again, so an index is valid only for the query in force. Loading is
 * asynchronous and may outlast the sheet.
 */
#include "screens/messages/new_chat_sheet.h"

#include <QPointer>

#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "screens/messages/messages_notices.h"

namespace {
// Replaces a missing or null value only: a stored empty name stays empty rather than becoming
// "Unknown".
QVariant valueOr(const ContactRecord &contact, const QString &key, const QVariant &fallback)
{
    const QVariant value = contact->value(key);
    return !value.isValid() || value.isNull() ? fallback : value;
}
} // namespace

NewChatSheetState::NewChatSheetState(QObject *parent) : QObject(parent)
{
    m_notifier.notifyChanged();
}

void NewChatSheetState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_notifier.notifyChanged();
}

ContactList NewChatSheetState::shownContacts() const
{
    // Each call asks the service again, so a search reads its present contacts, not m_contacts.
    if (!m_query.isEmpty())
        return ContactService::instance().searchContacts(m_query);
    return m_contacts;
}

QVariantList NewChatSheetState::rows() const
{
    QVariantList rows;
    // The row order must stay that of shownContacts(), because rowResult and invite use the row
    // number as an index into it.
    for (const ContactRecord &contact : shownContacts()) {
        rows << QVariantMap{
            {QStringLiteral("name"), valueOr(contact, QStringLiteral("name"), QStringLiteral("Unknown"))},
            {QStringLiteral("avatar"), valueOr(contact, QStringLiteral("avatar"), QStringLiteral("?"))},
            {QStringLiteral("hasApp"), contact->value(QStringLiteral("hasApp")).toBool()},
            {QStringLiteral("isOnline"), contact->value(QStringLiteral("isOnline")).toBool()},
            {QStringLiteral("lastSeen"), valueOr(contact, QStringLiteral("lastSeen"), QStringLiteral("Unknown"))},
        };
    }
    return rows;
}

void NewChatSheetState::load()
{
    messages::runGuarded(_load(), QStringLiteral("contact load"));
}

QCoro::Task<> NewChatSheetState::_load()
{
    // Taken before the first suspension; afterwards members may be touched only once this pointer
    // is found non-null.
    QPointer<NewChatSheetState> self(this);
    m_loading = true;
    m_notifier.notifyChanged();
    try {
        co_await ContactService::instance().initialize();
        // A load that ends after the sheet has closed changes nothing.
        if (!self)
            co_return;
        m_contacts = ContactService::instance().getCombinedContacts();
    } catch (const std::exception &e) {
        // A failed load keeps the previous m_contacts and goes on below, so the loading flag is
        // cleared in this case too.
        core::log(QStringLiteral("❌ Failed to load contacts: ") + failureText(e));
    }
    // Checked again because the catch can also be reached after the sheet is gone.
    if (!self)
        co_return;
    m_loading = false;
    m_notifier.notifyChanged();
}

void NewChatSheetState::closeWith(const QVariantMap &result)
{
    // The state object itself tells the host which overlay to finish.
    core::OverlayHost::instance().finish(this, result);
}

QVariantMap NewChatSheetState::rowResult(int index) const
{
    // A local copy keeps the record reference below valid until the result is built.
    const ContactList shown = shownContacts();
    if (index < 0 || index >= shown.size())
        return {};
    const ContactRecord &contact = shown.at(index);
    // Only people who use the system can be talked to; the others are invited.
    if (!contact->value(QStringLiteral("hasApp")).toBool())
        return {};
    return {{QStringLiteral("action"), QStringLiteral("chat")},
            {QStringLiteral("contactName"), valueOr(contact, QStringLiteral("name"), QStringLiteral("Unknown"))},
            {QStringLiteral("contactAvatar"), valueOr(contact, QStringLiteral("avatar"), QStringLiteral("?"))},
            {QStringLiteral("isOnline"), contact->value(QStringLiteral("isOnline")).toBool()}};
}

// An empty result means there is nothing to open, and the sheet stays as it is.
void NewChatSheetState::rowTapped(int index)
{
    const QVariantMap result = rowResult(index);
    if (!result.isEmpty())
        closeWith(result);
}

// Unlike rowResult, this does not look at hasApp, and it hands over the whole contact record
// rather than chosen fields.
void NewChatSheetState::invite(int index)
{
    const ContactList shown = shownContacts();
    if (index < 0 || index >= shown.size())
        return;
    closeWith({{QStringLiteral("action"), QStringLiteral("invite")},
               {QStringLiteral("contact"), QVariant::fromValue(shown.at(index))}});
}

void NewChatSheetState::newGroup()
{
    closeWith({{QStringLiteral("action"), QStringLiteral("group")}});
}

void NewChatSheetState::newBroadcast()
{
    closeWith({{QStringLiteral("action"), QStringLiteral("broadcast")}});
}

void NewChatSheetState::addByPhone()
{
    closeWith({{QStringLiteral("action"), QStringLiteral("addByPhone")}});
}
