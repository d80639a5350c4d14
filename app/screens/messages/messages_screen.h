#pragma once
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/record_list_model.h"
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

#include "core/ordered_record.h"
#include "services/contact_service.h"

// The first area of the shell: conversations, 24-hour statuses and calls in three tabs, with a
// search over the conversations, the new chat / group / broadcast / bulk-message flows and status
// creation. Everything it lists lives in this object only: the area is made afresh on every visit.
//
// Records are shared objects: every holder (a tile, an options sheet, a viewer) acts on the one
// record it was opened for, found by its token, never on a copy.
class MessagesScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QString fabIcon READ fabIcon NOTIFY currentTabChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchChanged)
    // Tile data of _filteredConversations, each with its record's "token".
    Q_PROPERTY(RecordListModel *conversations READ conversationList CONSTANT)
    Q_PROPERTY(QVariantList callHistory READ callHistory NOTIFY callHistoryChanged)
    // The statuses tab.
    Q_PROPERTY(bool statusesEmpty READ statusesEmpty NOTIFY statusesChanged)
    Q_PROPERTY(bool hasOwnStatus READ hasOwnStatus NOTIFY statusesChanged)
    Q_PROPERTY(RecordListModel *recentStatuses READ recentStatusList CONSTANT)

public:
    using Record = std::shared_ptr<OrderedRecord>;
    struct Entry
    {
        quint64 token = 0;
        Record record;
    };

    explicit MessagesScreenState(QObject *parent = nullptr);
    ~MessagesScreenState() override;

    int currentTab() const { return _currentTab; }
    void setCurrentTab(int index);
    QString fabIcon() const;
    bool isSearching() const { return _isSearching; }
    QString searchQuery() const { return _searchQuery; }
    QVariantList conversationItems() const;
    // The shown conversations and status tiles as lists that change only the rows that changed.
    RecordListModel *conversationList() const { return m_conversationList; }
    RecordListModel *recentStatusList() const { return m_recentStatusList; }
    QVariantList callHistory() const { return _callHistory; }
    bool statusesEmpty() const { return _statuses.empty(); }
    bool hasOwnStatus() const;
    QVariantList recentStatusItems() const;

    // The lists themselves, newest first (tests, the sheets' results).
    const std::vector<Entry> &conversations() const { return _conversations; }
    const std::vector<Entry> &statuses() const { return _statuses; }
    std::vector<Entry> _filteredConversations() const;
    // The record behind a token, or null when it is gone.
    Record conversation(quint64 token) const;
    Record status(quint64 token) const;
    // A record's map for the views, with its token.
    static QVariantMap itemOf(const Entry &entry);

    // ---- app bar
    Q_INVOKABLE void startSearch();
    Q_INVOKABLE void setSearchQuery(const QString &query);
    Q_INVOKABLE void clearSearch();
    // A menu entry by its value: "new_group", "new_broadcast", "bulk_message", "settings".
    Q_INVOKABLE void menuSelected(const QString &value);
    Q_INVOKABLE void pressFloatingActionButton();

    // ---- conversations tab
    Q_INVOKABLE void openConversation(quint64 token);
    Q_INVOKABLE void _showConversationOptions(quint64 token);
    Q_INVOKABLE void swipeDelete(quint64 token);
    Q_INVOKABLE void swipeArchive(quint64 token);
    QCoro::Task<> showConversationOptions(quint64 token);
    QCoro::Task<> _showDeleteConfirmation(Record record);

    // ---- calls tab
    Q_INVOKABLE void callButtonPressed(int index);
    Q_INVOKABLE void _showNewCallDialog();
    Q_INVOKABLE void _showSettingsDialog();

    // ---- new chat, groups, broadcasts, bulk messages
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
    // Opens ChatScreen for a partner.
    static void openChat(const QString &name, const QString &avatar, bool isOnline);

    // ---- statuses tab and viewer
    Q_INVOKABLE void ownStatusRowTapped();
    Q_INVOKABLE void _showAddStatusDialog();
    Q_INVOKABLE void _showStatusViewer(quint64 token);
    Q_INVOKABLE void _showViewersList(quint64 token);
    Q_INVOKABLE void _deleteStatus(quint64 token);
    Q_INVOKABLE void _replyToStatus(quint64 token);
    QCoro::Task<> showAddStatusSheet();
    QCoro::Task<> deleteStatus(quint64 token);

    // ---- status creation
    Q_INVOKABLE void _showTextStatusDialog();
    void _takePhotoFromCamera();
    void _selectPhotoFromGallery();
    void _recordVideoFromCamera();
    void _selectVideoFromGallery();
    QCoro::Task<> showTextStatusDialog();
    QCoro::Task<> showMediaOptionsSheet(QString kind);
    QCoro::Task<> _createTextStatus(QString text, QColor background);
    QCoro::Task<> _createImageStatus(QString caption);
    QCoro::Task<> _createVideoStatus(QString caption);

    // The six background swatches of a text status, the first selected at first.
    static QVariantList statusSwatches();
    // "#ff2196f3"
    static QString colourText(const QColor &colour);
    // The avatar letter of a conversation: its first character, upper-cased (an emoji stays whole).
    static QString avatarLetter(const QString &name);

signals:
    void currentTabChanged();
    void searchChanged();
    void conversationsChanged();
    void callHistoryChanged();
    void statusesChanged();

private:
    enum class StatusKind { Text, Image, Video };
    QCoro::Task<> createStatus(StatusKind kind, QString content, QColor background);
    void _simulationNotice(const QString &text, const QColor &colour, StatusKind kind, const QString &caption);
    // A state change that redraws the screen (the action button's log line comes with it).
    void rebuild();
    void insertConversation(Record record);
    void removeConversations(const QString &id);
    Entry makeEntry(Record record);

    int _currentTab = 0;
    bool _isSearching = false;
    QString _searchQuery;
    ContactService &_contactService;
    std::vector<Entry> _conversations;
    std::vector<Entry> _statuses;
    QVariantList _callHistory;
    quint64 _nextToken = 1;
    RecordListModel *m_conversationList;
    RecordListModel *m_recentStatusList;
};
