#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QList>
#include <functional>
#include <optional>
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

    struct NewPaymentRequest
    {
        double amount = 0;
        QString phone;
        QString requesterUid; // whose limit it counts against
        QString description;
    };
    // Stores a pending request and gives its id, unless its requester already made maxPerMinute in
    // the minute before nowMs (none then): the count and the insert are one transaction, so that
    // servers on the same records cannot both let one more through.
    std::optional<QString> addPaymentRequest(const NewPaymentRequest &request, qint64 nowMs, int maxPerMinute);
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
    // Another server deciding at the same time is waited for (within busyTimeoutMs): one of them
    // decides, the other finds it decided.
    Decision decide(const QString &id, bool approve, qint64 nowMs, const std::function<bool(double)> &amountAllowed);

    // sentMs: when the deleted message was sent; none when it did not say.
    void recordMessageDeletion(const QString &path, const QString &reason, qint64 nowMs, std::optional<qint64> sentMs);
    // The deleted messages: all of them, and per time asked those sent after it (as the store
    // counts the messages it still holds, so each message count can take the deleted ones in).
    struct DeletedMessages
    {
        qint64 total = 0;
        QList<qint64> sentAfter;
    };
    DeletedMessages deletedMessages(const QList<qint64> &sentAfterMs);

    // How long a write waits for another server's write on the same records before it fails.
    static constexpr int busyTimeoutMs = 5000;

private:
    // Runs work in a transaction that holds the write lock from its start, so that what it reads
    // cannot change before it writes; rolls back when work throws or returns false.
    bool inWriteTransaction(const std::function<bool(QSqlDatabase &)> &work);

    QString m_connection;
};
