#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/messages/call_history.h"
#include "screens/messages/conversation_list.h"
#include "screens/messages/conversation_search.h"
#include "screens/messages/conversation_sheets.h"
#include "screens/messages/status_strip.h"

// The first area of the shell: conversations, 24-hour statuses and calls in three tabs, with a
// search over the conversations, the new chat / group / broadcast / bulk-message flows and status
// creation. Each of these is a part of its own that the view binds to; this object owns them,
// keeps the tab shown and routes the action button and the menu. Everything it lists lives in
// these parts only: the area is made afresh on every visit.
class MessagesScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QString fabIcon READ fabIcon NOTIFY fabIconChanged)
    Q_PROPERTY(ConversationSearch *search READ search CONSTANT)
    Q_PROPERTY(ConversationList *conversations READ conversations CONSTANT)
    Q_PROPERTY(ConversationSheets *sheets READ sheets CONSTANT)
    Q_PROPERTY(StatusStrip *statuses READ statuses CONSTANT)
    Q_PROPERTY(CallHistory *calls READ calls CONSTANT)

public:
    explicit MessagesScreenState(QObject *parent = nullptr);
    ~MessagesScreenState() override;

    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int index);
    QString fabIcon() const;
    ConversationSearch *search() const { return m_search; }
    ConversationList *conversations() const { return m_conversations; }
    ConversationSheets *sheets() const { return m_sheets; }
    StatusStrip *statuses() const { return m_statuses; }
    CallHistory *calls() const { return m_calls; }

    // A state change that redraws the screen (the action button's log line comes with it).
    void rebuild();

    // A menu entry by its value: "new_group", "new_broadcast", "bulk_message", "settings".
    Q_INVOKABLE void menuSelected(const QString &value);
    Q_INVOKABLE void pressFloatingActionButton();
    Q_INVOKABLE void _showSettingsDialog();

signals:
    void currentTabChanged();
    void fabIconChanged();

private:
    int m_currentTab = 0;
    ConversationSearch *m_search = nullptr;
    ConversationList *m_conversations = nullptr;
    ConversationSheets *m_sheets = nullptr;
    StatusStrip *m_statuses = nullptr;
    CallHistory *m_calls = nullptr;
};
