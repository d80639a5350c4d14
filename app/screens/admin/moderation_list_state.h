#pragma once
#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <qcoro/qcorotask.h>
#include <vector>

#include "core/property_notifier.h"
#include "core/record_list_model.h"

// The shared frame of the paged moderation lists: one page of an activity log from the
// administration server with its filters, paging and error state, a counter section of the
// administration statistics, and the entry actions (delete, suspend) that end in a snack bar and a
// reload of the page. A screen says which log, which filters, which counters and how a card reads.
//
// The lists make their own administration calls through AdminService's shared HTTP helpers.
class ModerationListState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY totalPagesChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY totalCountChanged)
    // The cards of the page on show, by their entries' ids.
    Q_PROPERTY(RecordListModel *cards READ cardList CONSTANT)
    Q_PROPERTY(QVariantList statCards READ statCards NOTIFY statCardsChanged)
    Q_PROPERTY(QStringList runningIds READ runningIds NOTIFY runningIdsChanged)

public:
    using Json = nlohmann::ordered_json;
    static constexpr int pageSize = 20;
    // How much of a failed reply's body a failure text carries.
    static constexpr int bodyTextLimit = 200;

    // One kind of log entry: its type, its card's badge and its label in the filters dialog.
    struct EntryType
    {
        const char *type;
        const char *badge;
        const char *icon;
        const char *colour;
        const char *filterLabel;
    };

    explicit ModerationListState(QObject *parent = nullptr);
    ~ModerationListState() override;

    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    QString errorMessage() const { return m_errorMessage; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    qint64 totalCount() const { return m_totalCount; }
    const std::vector<Json> &logs() const { return m_logs; }
    const Json &stats() const { return m_stats; }
    // One card per entry, in reply order: badge {label, icon, colour}, time, blocks (the body:
    // {kind "line", text, style} | {kind "content", text} | {kind "edit", ...}) and menu items.
    QVariantList cards() const { return m_cards; }
    RecordListModel *cardList() const { return m_cardList; }
    // title, value, icon, colour of each counter card.
    virtual QVariantList statCards() const = 0;
    QStringList runningIds() const { return QStringList(m_running.begin(), m_running.end()); }

    // A filter by its query key ("type", "communityId", ...); "" = none.
    Q_INVOKABLE QString filter(const QString &key) const;
    // Changes a filter without loading (the filters dialog writes each change straight in).
    Q_INVOKABLE void setFilter(const QString &key, const QString &value);

    // The screen is shown: the page and the statistics load together (once).
    Q_INVOKABLE void start();
    // Page and statistics.
    Q_INVOKABLE void refresh();
    // The error view's retry: the same page with the same filters.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void showFilterDialog();
    // A card's menu item (its key) for the entry at index of the page on show.
    Q_INVOKABLE void triggerMenu(int index, const QString &key);

    // The query of a page load, keys in order, values percent-encoded ("+" included).
    QString pageQuery() const;
    QCoro::Task<void> _checkAdminAndLoad();
    QCoro::Task<void> _loadLogs();
    QCoro::Task<void> _loadStats();
    QCoro::Task<void> _showFilterDialog();
    QCoro::Task<void> _clearFilters();

    // The text form of a JSON value as a card or counter shows it (a text as is).
    static QString valueText(const Json &value);
    // A key that is present and not null.
    static bool has(const Json &entry, const char *key);
    // The entry's value as text, or fallback when it is missing.
    static QString field(const Json &entry, const char *key, const QString &fallback = {});
    // "d/M/yyyy HH:mm" of the entry's timestamp as written (no zone conversion); now when it is
    // missing or unreadable.
    static QString entryTime(const Json &entry);

signals:
    void isLoadingChanged();
    void hasErrorChanged();
    void errorMessageChanged();
    void currentPageChanged();
    void totalPagesChanged();
    void totalCountChanged();
    void statCardsChanged();
    void runningIdsChanged();

protected:
    // ---- what a screen says about itself
    virtual QString logsPath() const = 0;          // "/admin/communities"
    virtual QStringList filterKeys() const = 0;    // query keys after page and limit, in order
    virtual const char *statsSection() const = 0;  // "communities"
    virtual QString loadFailureLeadIn() const = 0; // "Topluluk kayıtları yüklenirken hata: "
    virtual QVariantMap cardFor(const Json &entry) const = 0;
    virtual QVariantMap filterDialogProperties() const = 0;
    virtual void menuTriggered(const Json &entry, const QString &key) = 0;

    // ---- helpers for the screens
    QString statText(const char *key) const;
    static QVariantMap statCard(const QString &title, const QString &value, const char *icon, const char *colour);
    static QVariantMap line(const QString &text, const char *style = "normal");
    static QVariantMap menuItem(const char *key, const QString &label, const char *icon, const char *colour);

    static const EntryType *findType(std::span<const EntryType> types, const QString &type);
    // The badge {label, icon, colour} of an entry of type: an unknown type's is "Bilinmeyen" in
    // grey with unknownIcon.
    static QVariantMap badgeFor(std::span<const EntryType> types, const QString &type, const char *unknownIcon);
    // The filters dialog's type choices: "Tümü" (no filter), then each type.
    static QVariantList typeOptions(std::span<const EntryType> types);

    // One entry action: sent once, the id as one path segment (an id that cannot be one sends
    // nothing), 200 = done unless the body says success false; then a snack bar and, when done, a
    // reload of the current page.
    struct Action
    {
        QString id;
        QByteArray method;
        QString pathPrefix; // "/admin/messages/"
        QString pathSuffix; // "/suspend" or ""
        bool onSuspendBase = false;
        Json body;
        QString invalidIdMessage; // "Geçersiz mesaj kimliği"
        QString statusFailure;    // "Failed to delete message"
        QString successText;
        QColor successColour;
        QString failureLeadIn; // "Mesaj silinirken hata: "
    };
    QCoro::Task<void> runAction(Action action);

    // The filters dialog's answer "apply": first page, then load.
    static constexpr const char *applyAnswer = "apply";

private:
    void rebuildCards();
    // Shows a change: the cards that changed and the properties whose values did.
    void publish();
    void snack(const QString &text, const QColor &colour);
    void startLoad();
    void startStats();

    bool m_started = false;
    std::vector<Json> m_logs;
    bool m_isLoading = false;
    bool m_hasError = false;
    QString m_errorMessage;
    int m_currentPage = 1;
    int m_totalPages = 1;
    qint64 m_totalCount = 0;
    QHash<QString, QString> m_filters;
    Json m_stats = Json::object();
    QVariantList m_cards;
    QSet<QString> m_running;
    RecordListModel *m_cardList;
    // The screens' classes add no properties; the list's are read once the object is whole.
    PropertyNotifier m_notifier{this, &ModerationListState::staticMetaObject,
                                PropertyNotifier::FirstReading::Signalled};
};
