/*
 * Ties the parts of the messages screen together: it creates them so that later ones can use
 * earlier ones, listens for their changes, and passes button and menu presses on to the part that
 * handles them. The tab index is the only state kept here, and both the button's icon and its
 * action are worked out from it. Teardown runs in the reverse order of creation.
 */
#include "screens/messages/messages_screen.h"

#include <utility>

#include "foundation/log.h"
#include "screens/messages/messages_notices.h"

// Members are initialised in the header's declaration order, so m_search exists before
// m_conversations dereferences it, and m_conversations before m_sheets does. Reordering the fields
// would pass on null or unset pointers.
MessagesScreenState::MessagesScreenState(QObject *parent)
    : QObject(parent), m_search(new ConversationSearch(this)), m_conversations(new ConversationList(*m_search, this)),
      m_sheets(new ConversationSheets(*m_conversations, this)), m_statuses(new StatusStrip(this)),
      m_calls(new CallHistory(this))
{
    connect(m_search, &ConversationSearch::stateChanged, this, &MessagesScreenState::rebuild);
    connect(m_conversations, &ConversationList::stateChanged, this, &MessagesScreenState::rebuild);
    connect(m_sheets, &ConversationSheets::stateChanged, this, &MessagesScreenState::rebuild);
    connect(m_statuses, &StatusStrip::stateChanged, this, &MessagesScreenState::rebuild);
    rebuild();
}

MessagesScreenState::~MessagesScreenState()
{
    // The parts go newest first: each may read the ones made before it.
    delete std::exchange(m_calls, nullptr);
    // The exchange clears the member before the delete runs, so a getter called meanwhile returns
    // null instead of a dying object.
    delete std::exchange(m_statuses, nullptr);
    delete std::exchange(m_sheets, nullptr);
    delete std::exchange(m_conversations, nullptr);
    delete std::exchange(m_search, nullptr);
}

void MessagesScreenState::rebuild()
{
    // Each build of the screen chooses the action button by the tab shown.
    core::log(QStringLiteral("Current tab index: %1").arg(m_currentTab));
}

void MessagesScreenState::setCurrentTab(int index)
{
    // Tabs run from 0 to 2; an index such as 3, or the current one, emits no signal.
    if (index < 0 || index > 2 || index == m_currentTab)
        return;
    m_currentTab = index;
    rebuild();
    emit currentTabChanged();
    emit fabIconChanged(); // each tab has an icon of its own
}

QString MessagesScreenState::fabIcon() const
{
    // Tab 0 takes the default here, while in pressFloatingActionButton the default is tab 2.
    switch (m_currentTab) {
    case 1:
        return QStringLiteral("add");
    case 2:
        return QStringLiteral("add_call");
    default:
        return QStringLiteral("message");
    }
}

void MessagesScreenState::pressFloatingActionButton()
{
    switch (m_currentTab) {
    case 0:
        core::log(QStringLiteral("Chats FAB pressed"));
        m_sheets->_showNewChatDialog();
        break;
    case 1:
        core::log(QStringLiteral("Status FAB pressed"));
        m_statuses->_showAddStatusDialog();
        break;
    default:
        core::log(QStringLiteral("Calls FAB pressed"));
        m_calls->_showNewCallDialog();
        break;
    }
}

void MessagesScreenState::menuSelected(const QString &value)
{
    // An unknown value matches no branch and does nothing.
    if (value == QLatin1String("new_group"))
        m_sheets->_showNewGroupDialog();
    else if (value == QLatin1String("new_broadcast"))
        m_sheets->_showNewBroadcastDialog();
    else if (value == QLatin1String("bulk_message"))
        m_sheets->_showBulkMessageDialog();
    else if (value == QLatin1String("settings"))
        _showSettingsDialog();
}

void MessagesScreenState::_showSettingsDialog()
{
    messages::askOnly(QStringLiteral("Ayarlar"),
                      QStringLiteral("Ayarlar sayfasına gitmek istediğinizden emin misiniz?"), QStringLiteral("Git"),
                      QStringLiteral("settings dialog"));
}
