#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/property_notifier.h"
#include "core/record_list_model.h"
#include "services/admin_service.h"

// The administrator's wallet screen: payment requests with their decisions, the wallet
// transactions, and the wallet statistics with the account users pay into. Everything comes from
// AdminService; the screen stores nothing. Made by WalletAdminScreen.qml and lives with it.
class WalletAdminScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoadingRequests READ isLoadingRequests NOTIFY isLoadingRequestsChanged)
    Q_PROPERTY(bool isLoadingTransactions READ isLoadingTransactions NOTIFY isLoadingTransactionsChanged)
    // Cards as the view draws them (see requestCard / transactionCard).
    Q_PROPERTY(RecordListModel *paymentRequests READ paymentRequestList CONSTANT)
    Q_PROPERTY(RecordListModel *transactions READ transactionList CONSTANT)
    Q_PROPERTY(QString pendingRequestsText READ pendingRequestsText NOTIFY pendingRequestsTextChanged)
    Q_PROPERTY(QString dailyVolumeText READ dailyVolumeText NOTIFY dailyVolumeTextChanged)
    Q_PROPERTY(QString totalBalanceText READ totalBalanceText NOTIFY totalBalanceTextChanged)
    Q_PROPERTY(QString completedTransactionsText READ completedTransactionsText NOTIFY completedTransactionsTextChanged)
    // The page of payment requests on show (from 1) and how many there are.
    Q_PROPERTY(int requestPage READ requestPage NOTIFY requestPageChanged)
    Q_PROPERTY(int requestPageCount READ requestPageCount NOTIFY requestPageCountChanged)
    Q_PROPERTY(QString payeeName READ payeeName CONSTANT)
    Q_PROPERTY(QString payeeBank READ payeeBank CONSTANT)
    Q_PROPERTY(QString payeeIban READ payeeIban CONSTANT)

public:
    explicit WalletAdminScreenState(QObject *parent = nullptr);
    ~WalletAdminScreenState() override;

    // "₺1,234.50" for the number 1234.5 or the text "1234.5"; nullopt when the value is missing or
    // holds no finite number: such a sum is unknown and is never shown as ₺0.00.
    static std::optional<QString> formatAmount(const WalletRecord &value);
    // "dd/MM/yyyy HH:mm" of an ISO-8601 text as written (no zone conversion); "Bilinmiyor" when
    // missing or unreadable.
    static QString formatTime(const WalletRecord &value);
    // Shown text of an outside value: a text as it is, nothing for a missing or null value.
    static QString plainText(const WalletRecord &value);

    // One request card: id, phone, amount (or "—"), colour ("green"/"red"/"orange"), icon,
    // statusText, description, time, canApprove, canReject, deciding.
    QVariantMap requestCard(const WalletRecord &request) const;
    // One transaction card: colour ("green"/"blue"/"grey"), icon, title, subtitle, amount,
    // description, time.
    static QVariantMap transactionCard(const WalletRecord &transaction);

    bool isLoadingRequests() const { return m_isLoadingRequests; }
    bool isLoadingTransactions() const { return m_isLoadingTransactions; }
    int requestPage() const { return m_requestPage; }
    int requestPageCount() const { return m_requestPageCount; }
    QVariantList paymentRequests() const;
    QVariantList transactions() const;
    // The same cards as rows by their record's id, for the view.
    RecordListModel *paymentRequestList() const { return m_paymentRequestList; }
    RecordListModel *transactionList() const { return m_transactionList; }
    QString pendingRequestsText() const;
    QString dailyVolumeText() const;
    QString totalBalanceText() const;
    QString completedTransactionsText() const;
    static QString payeeName();
    static QString payeeBank();
    static QString payeeIban();

    // The screen was first shown: load everything (once).
    Q_INVOKABLE void start();
    // "Yenile" of the transactions tab.
    Q_INVOKABLE void refreshTransactions();
    // The paging row of the requests tab: the page before or after the one on show.
    Q_INVOKABLE void previousRequestPage();
    Q_INVOKABLE void nextRequestPage();
    // "Onayla" / "Reddet" of the request card at index (as listed in paymentRequests).
    Q_INVOKABLE void approvePaymentRequest(int index);
    Q_INVOKABLE void rejectPaymentRequest(int index);

    QCoro::Task<void> _checkAdminAndLoad();
    QCoro::Task<void> _loadData();
    QCoro::Task<void> _loadPaymentRequests();
    QCoro::Task<void> _loadTransactions();
    QCoro::Task<void> _loadWalletStats();
    QCoro::Task<void> _approvePaymentRequest(QString id);
    QCoro::Task<void> _rejectPaymentRequest(QString id);

signals:
    void isLoadingRequestsChanged();
    void isLoadingTransactionsChanged();
    void pendingRequestsTextChanged();
    void dailyVolumeTextChanged();
    void totalBalanceTextChanged();
    void completedTransactionsTextChanged();
    void requestPageChanged();
    void requestPageCountChanged();

private:
    // The request's id when a decision may be sent for it now.
    std::optional<QString> decidableId(int index, bool approving) const;
    // Sends one decision and reports it; the buttons of that request stay off meanwhile.
    QCoro::Task<void> decide(QString id, bool approve);
    void _showSuccess(const QString &text);
    void _showError(const QString &text);
    // Shows a change: the cards that changed and the properties whose values did.
    void publish();

    bool m_started = false;
    QList<WalletRecord> m_paymentRequests;
    bool m_isLoadingRequests = false;
    int m_requestPage = 1;
    int m_requestPageCount = 1;
    QList<WalletRecord> m_transactions;
    bool m_isLoadingTransactions = false;
    WalletRecord m_walletStats;
    // Requests whose decision is on its way (and, after a success, until the list shows it).
    QSet<QString> m_deciding;
    RecordListModel *m_paymentRequestList;
    RecordListModel *m_transactionList;
    PropertyNotifier m_notifier{this};
};
