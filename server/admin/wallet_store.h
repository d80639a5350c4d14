#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

// The administration server's own records in admin_server.sqlite: payment requests, wallet
// transactions and message deletions. The folder and its files (the -wal and -shm files too) are
// the owner's alone: the requests carry phone numbers.
class WalletStore
{
public:
    WalletStore();
    ~WalletStore();
    WalletStore(const WalletStore &) = delete;
    WalletStore &operator=(const WalletStore &) = delete;

    // Makes the folder private (0700, files 0600), opens (or creates) the database in it and
    // prepares its tables.
    bool open(const QString &folder, QString *error);
    QSqlDatabase database() const;

    // Payment requests made since sinceMs: from one phone number, or from all of them.
    qint64 paymentRequestsSince(const QString &phone, qint64 sinceMs);
    qint64 paymentRequestsSince(qint64 sinceMs);
    // Stores a pending request and gives its id.
    QString addPaymentRequest(double amount, const QString &phone, const QString &description, qint64 nowMs);
    qint64 paymentRequestCount();
    // Newest first: id, amount, status, phoneNumber, description, createdAt.
    nlohmann::ordered_json paymentRequests(qint64 offset, int limit);
    // Newest first: id, amount, type, fromPhone, toPhone, description, createdAt.
    nlohmann::ordered_json walletTransactions();
    // totalBalance, pendingRequests, completedTransactions, dailyVolume (the last 24 hours).
    nlohmann::ordered_json walletStats(qint64 nowMs);

    enum class Decision { Decided, NotFound, AlreadyDecided, InvalidAmount };
    // Decides a pending request once; an approval adds its deposit. amountAllowed vets the stored
    // amount before it reaches the balance.
    Decision decide(const QString &id, bool approve, qint64 nowMs, const std::function<bool(double)> &amountAllowed);

    void recordMessageDeletion(const QString &path, const QString &reason, qint64 nowMs);

private:
    QString m_connection;
};
