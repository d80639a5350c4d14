/*
 * Shows payment requests, wallet transactions and statistics to an administrator and sends
 * approvals and rejections. Once admitAdministrator agrees, three loaders run side by side; each
 * stores its answer in members of its own and calls publish(), which rebuilds the cards of both
 * lists. A press passes decidableId, puts the request's id into m_deciding and runs decide(),
 * which reloads the requests after a success and then removes the mark. Record fields may be
 * missing or of another type, so the formatters supply fallbacks. After waiting on the service,
 * the coroutines test a QPointer before touching members.
 */
#include "wallet_admin_screen.h"

#include "screens/admin/admin_gate.h"

#include <QLocale>
#include <QPointer>
#include <cmath>
#include <utility>

#include "build_settings.h"
#include "core/ordered_record.h"
#include "core/overlay_host.h"
#include "core/shown_text.h"
#include "core/theme.h"
#include "foundation/failure.h"

namespace {

QString txt(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The key of a server record, or null when it is missing (or the record is no object).
WalletRecord field(const WalletRecord &record, const char *key)
{
    if (!record.is_object())
        return nullptr;
    // find tells a missing key apart, which operator[] on a const JSON object must not be asked to
    // do. The value is returned as a copy, so it outlives the record it came from.
    const auto found = record.find(key);
    return found == record.end() ? WalletRecord(nullptr) : *found;
}

// A missing or null status counts as "pending"; any other kind of value as an unknown status.
QString statusOf(const WalletRecord &request)
{
    const WalletRecord status = field(request, "status");
    if (status.is_null())
        return txt("pending");
    // "?" equals none of the known names, so such a request can be neither approved nor rejected.
    return status.is_string() ? QString::fromStdString(status.get<std::string>()) : txt("?");
}

// A missing count reads "0", a text is kept as it is, and a number is written as JSON, so 12 gives
// "12".
QString countText(const WalletRecord &value)
{
    if (value.is_null())
        return txt("0");
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Stands for a sum that cannot be read, so that it is not mistaken for a real zero, which reads
// "₺0.00".
const QString unknownAmount = QStringLiteral("—");

} // namespace

// The starting record gives the counters readable values before the first answer: "₺0.00" for the
// sums and "0" for the counts. Both list models are children of this object and are freed with it.
WalletAdminScreenState::WalletAdminScreenState(QObject *parent)
    : QObject(parent),
      m_walletStats(
          {{"totalBalance", 0.0}, {"pendingRequests", 0}, {"completedTransactions", 0}, {"dailyVolume", 0.0}}),
      m_paymentRequestList(new RecordListModel({}, txt("id"), this)),
      m_transactionList(new RecordListModel({}, txt("id"), this))
{
    m_notifier.notifyChanged();
}

WalletAdminScreenState::~WalletAdminScreenState() = default;

// ---- presentation ----

std::optional<QString> WalletAdminScreenState::formatAmount(const WalletRecord &value)
{
    double amount = 0;
    if (value.is_number()) {
        amount = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        amount = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(amount))
        return std::nullopt;
    // The locale is fixed so that the separators do not change with the machine's settings.
    return u'₺' + QLocale(QLocale::English, QLocale::UnitedStates).toString(amount, 'f', 2);
}

QString WalletAdminScreenState::formatTime(const WalletRecord &value)
{
    if (value.is_string()) {
        // A text the parser throws on falls through to the same "Bilinmiyor" as a missing or
        // non-text value.
        try {
            const QDateTime time = parseIsoDateTime(QString::fromStdString(value.get<std::string>()));
            return time.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        } catch (const std::exception &) {
        }
    }
    return txt("Bilinmiyor");
}

QString WalletAdminScreenState::plainText(const WalletRecord &value)
{
    // Null becomes an empty text, since dump() would print the word "null" on the card.
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QVariantMap WalletAdminScreenState::requestCard(const WalletRecord &request) const
{
    const QString status = statusOf(request);
    const std::optional<QString> amount = formatAmount(field(request, "amount"));
    const WalletRecord id = field(request, "id");
    const bool pending = status == QLatin1String("pending");
    // Only a text id can be marked, matching decidableId, which hands out no other kind.
    const bool deciding = id.is_string() && m_deciding.contains(QString::fromStdString(id.get<std::string>()));

    // These values serve both a pending and an unknown status; the two differ in their buttons, as
    // only an exact "pending" switches those on.
    QString colour = txt("orange"), icon = txt("pending"), statusText = txt("Bekliyor");
    if (status == QLatin1String("approved")) {
        colour = txt("green");
        icon = txt("check_circle");
        statusText = txt("Onaylandı");
    } else if (status == QLatin1String("rejected")) {
        colour = txt("red");
        icon = txt("cancel");
        statusText = txt("Reddedildi");
    }
    // canApprove and canReject mirror the tests in decidableId, which runs them again on a press,
    // so both places must change together. A pending request with the amount "abc" shows "—",
    // cannot be approved and can still be rejected.
    return {
        {txt("phone"), core::lineText(plainText(field(request, "phoneNumber")))},
        {txt("amount"), amount.value_or(unknownAmount)},
        {txt("colour"), colour},
        {txt("icon"), icon},
        {txt("statusText"), statusText},
        // The whole description, wrapped on the card: the person's note (their phone number, what
        // the transfer was for) is what the decision rests on.
        {txt("description"), core::bubbleText(plainText(field(request, "description")))},
        {txt("time"), core::lineText(formatTime(field(request, "createdAt")))},
        // An unknown sum can be refused but never approved.
        {txt("canApprove"), pending && amount.has_value()},
        {txt("canReject"), pending},
        {txt("deciding"), deciding},
    };
}

QVariantMap WalletAdminScreenState::transactionCard(const WalletRecord &transaction)
{
    // A missing type counts as a transfer; a value that is no text becomes "?" and ends in the
    // last branch below.
    const WalletRecord typeValue = field(transaction, "type");
    const QString type = typeValue.is_null() ? txt("transfer")
        : typeValue.is_string()              ? QString::fromStdString(typeValue.get<std::string>())
                                             : txt("?");
    // Every text of the record came from outside: one bounded, isolated line each.
    const QString from = core::lineText(plainText(field(transaction, "fromPhone")));
    const QString to = core::lineText(plainText(field(transaction, "toPhone")));

    QVariantMap card{
        {txt("amount"), formatAmount(field(transaction, "amount")).value_or(unknownAmount)},
        {txt("description"), core::lineText(plainText(field(transaction, "description")))},
        {txt("time"), core::lineText(formatTime(field(transaction, "createdAt")))},
    };
    if (type == QLatin1String("deposit")) {
        card.insert(txt("colour"), txt("green"));
        card.insert(txt("icon"), txt("add_circle"));
        card.insert(txt("title"), txt("Bakiye Yükleme"));
        card.insert(txt("subtitle"), txt("Kullanıcı: ") + from);
    } else if (type == QLatin1String("transfer")) {
        card.insert(txt("colour"), txt("blue"));
        card.insert(txt("icon"), txt("swap_horiz"));
        card.insert(txt("title"), txt("Para Transferi"));
        card.insert(txt("subtitle"), from + txt(" → ") + to);
    } else {
        // Any other type keeps the transfer title but is grey and names the fromPhone side alone.
        card.insert(txt("colour"), txt("grey"));
        card.insert(txt("icon"), txt("account_balance_wallet"));
        card.insert(txt("title"), txt("Para Transferi"));
        card.insert(txt("subtitle"), txt("Kullanıcı: ") + from);
    }
    return card;
}

namespace {
// The cards with their records' ids, so that a view keeps each record's row.
template<class Card> QVariantList rowsOf(const QList<WalletRecord> &records, Card card)
{
    QVariantList rows;
    for (const WalletRecord &record : records) {
        QVariantMap row = card(record);
        const WalletRecord id = field(record, "id");
        // A record without a text id still gets a row, with an empty id; decidableId refuses to
        // decide on it.
        row.insert(txt("id"), id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString());
        rows << row;
    }
    return rows;
}
} // namespace

void WalletAdminScreenState::publish()
{
    // Both lists are rebuilt whichever of them changed. requestCard reads m_deciding and so needs
    // this object, while transactionCard is static and can be passed directly.
    m_paymentRequestList->setRecords(
        rowsOf(m_paymentRequests, [this](const WalletRecord &r) { return requestCard(r); }));
    m_transactionList->setRecords(rowsOf(m_transactions, transactionCard));
    m_notifier.notifyChanged();
}

// The cards follow the order of m_paymentRequests, so a card's position is the index that
// approvePaymentRequest and rejectPaymentRequest expect.
QVariantList WalletAdminScreenState::paymentRequests() const
{
    QVariantList cards;
    for (const WalletRecord &request : m_paymentRequests)
        cards << requestCard(request);
    return cards;
}

QVariantList WalletAdminScreenState::transactions() const
{
    QVariantList cards;
    for (const WalletRecord &transaction : m_transactions)
        cards << transactionCard(transaction);
    return cards;
}

QString WalletAdminScreenState::pendingRequestsText() const
{
    return countText(field(m_walletStats, "pendingRequests"));
}
QString WalletAdminScreenState::completedTransactionsText() const
{
    return countText(field(m_walletStats, "completedTransactions"));
}
QString WalletAdminScreenState::dailyVolumeText() const
{
    // A missing or unreadable sum gives the dash, unlike the counts, where a missing value gives
    // "0".
    return formatAmount(field(m_walletStats, "dailyVolume")).value_or(unknownAmount);
}
QString WalletAdminScreenState::totalBalanceText() const
{
    return formatAmount(field(m_walletStats, "totalBalance")).value_or(unknownAmount);
}

// Name, bank and IBAN come from build_settings, not from the service, so they are available before
// anything has loaded.
QString WalletAdminScreenState::payeeName()
{
    return QString::fromUtf8(build_settings::walletPayeeName);
}
QString WalletAdminScreenState::payeeBank()
{
    return QString::fromUtf8(build_settings::walletPayeeBank);
}
QString WalletAdminScreenState::payeeIban()
{
    return QString::fromUtf8(build_settings::walletPayeeIban);
}

// ---- loading ----

void WalletAdminScreenState::start()
{
    // Sets the flag while reading it, so the check and the first load are started once, however
    // often the screen calls this.
    if (std::exchange(m_started, true))
        return;
    QCoro::Task<void> loading = _checkAdminAndLoad();
    Q_UNUSED(loading);
}

QCoro::Task<void> WalletAdminScreenState::_checkAdminAndLoad()
{
    QPointer<WalletAdminScreenState> self(this);
    const bool admin = co_await admitAdministrator(QPointer<QObject>(this), QStringLiteral("WalletAdminScreen"));
    // A refused user gets no load at all; the lists stay empty and the statistics keep their
    // starting values.
    if (!self || !admin)
        co_return;
    co_await _loadData();
}

// Reloads the transactions alone; the requests and the statistics stay as they are.
void WalletAdminScreenState::refreshTransactions()
{
    QCoro::Task<void> loading = _loadTransactions();
    Q_UNUSED(loading);
}

void WalletAdminScreenState::previousRequestPage()
{
    if (m_requestPage <= 1)
        return;
    // Changed before the load starts, because the loader asks for m_requestPage: from page 3 it
    // fetches page 2. Pages count from 1.
    --m_requestPage;
    QCoro::Task<void> loading = _loadPaymentRequests();
    Q_UNUSED(loading);
}

void WalletAdminScreenState::nextRequestPage()
{
    // The page count is the one from the last stored reply, so before the first reply it is still
    // the member's starting value.
    if (m_requestPage >= m_requestPageCount)
        return;
    ++m_requestPage;
    QCoro::Task<void> loading = _loadPaymentRequests();
    Q_UNUSED(loading);
}

QCoro::Task<void> WalletAdminScreenState::_loadData()
{
    // Started together; each loader checks the screen is still there when its answer comes.
    QCoro::Task<void> requests = _loadPaymentRequests();
    QCoro::Task<void> transactions = _loadTransactions();
    QCoro::Task<void> stats = _loadWalletStats();
    // The tasks have been running since they were created, so the whole wait lasts as long as the
    // slowest one and the order of these lines does not matter.
    co_await requests;
    co_await transactions;
    co_await stats;
}

QCoro::Task<void> WalletAdminScreenState::_loadPaymentRequests()
{
    QPointer<WalletAdminScreenState> self(this);
    m_isLoadingRequests = true;
    publish();
    try {
        WalletPage requests = co_await AdminService::instance().getPaymentRequestPage(m_requestPage);
        if (!self)
            co_return;
        // Decisions elsewhere can leave fewer pages than the one on show: the last one is shown.
        if (requests.items.isEmpty() && requests.page == m_requestPage && m_requestPage > requests.totalPages) {
            // If page 4 was the last and its requests are gone, the reply is empty with 3 pages in
            // total, so page 3 is fetched. This is tried once, not in a loop. The page comparison
            // above skips it when the administrator has moved to another page meanwhile.
            m_requestPage = requests.totalPages;
            requests = co_await AdminService::instance().getPaymentRequestPage(m_requestPage);
            if (!self)
                co_return;
        }
        m_paymentRequests = std::move(requests.items);
        // The reply's own page number is kept, so that the page buttons count on from what is
        // really on show.
        m_requestPage = requests.page;
        m_requestPageCount = requests.totalPages;
        publish();
    } catch (...) {
        // The service answers an empty list on failure; nothing else may escape.
    }
    // Reached after a success and after a swallowed exception alike, so the loading flag is
    // cleared in both cases. The pointer is tested again because an exception may arrive when the
    // screen is gone.
    if (!self)
        co_return;
    m_isLoadingRequests = false;
    publish();
}

QCoro::Task<void> WalletAdminScreenState::_loadTransactions()
{
    QPointer<WalletAdminScreenState> self(this);
    m_isLoadingTransactions = true;
    publish();
    try {
        QList<WalletRecord> transactions = co_await AdminService::instance().getWalletTransactions();
        if (!self)
            co_return;
        // An exception skips this line and leaves the former transactions on show.
        m_transactions = std::move(transactions);
        publish();
    } catch (...) {
    }
    if (!self)
        co_return;
    m_isLoadingTransactions = false;
    publish();
}

QCoro::Task<void> WalletAdminScreenState::_loadWalletStats()
{
    QPointer<WalletAdminScreenState> self(this);
    try {
        WalletRecord stats = co_await AdminService::instance().getWalletStats();
        if (!self)
            co_return;
        // Replaces the whole record, so a key the reply lacks falls back to "0" or the dash
        // instead of keeping its old figure.
        m_walletStats = std::move(stats);
        publish();
    } catch (...) {
    }
}

// ---- decisions ----

std::optional<QString> WalletAdminScreenState::decidableId(int index, bool approving) const
{
    // The last gate before a decision, judged by the record and not by what the card shows. With
    // 20 requests, -1 and 20 are both refused. The result is an id, not an index, because the list
    // may be reloaded while the decision is under way.
    if (index < 0 || index >= m_paymentRequests.size())
        return std::nullopt;
    const WalletRecord &request = m_paymentRequests.at(index);
    if (statusOf(request) != QLatin1String("pending"))
        return std::nullopt;
    if (approving && !formatAmount(field(request, "amount")))
        return std::nullopt;
    const WalletRecord id = field(request, "id");
    if (!id.is_string())
        return std::nullopt;
    QString text = QString::fromStdString(id.get<std::string>());
    if (m_deciding.contains(text))
        return std::nullopt; // one decision at a time per request: a double press decides once
    return text;
}

void WalletAdminScreenState::approvePaymentRequest(int index)
{
    const std::optional<QString> id = decidableId(index, true);
    if (!id)
        return;
    // Marked and published before the call goes out, so the card shows the decision as running and
    // decidableId turns a second press away.
    m_deciding.insert(*id);
    publish();
    QCoro::Task<void> deciding = _approvePaymentRequest(*id);
    Q_UNUSED(deciding);
}

void WalletAdminScreenState::rejectPaymentRequest(int index)
{
    // Passing false skips the amount test, so a request with an unreadable sum can still be
    // rejected.
    const std::optional<QString> id = decidableId(index, false);
    if (!id)
        return;
    m_deciding.insert(*id);
    publish();
    QCoro::Task<void> deciding = _rejectPaymentRequest(*id);
    Q_UNUSED(deciding);
}

QCoro::Task<void> WalletAdminScreenState::_approvePaymentRequest(QString id)
{
    // Not a coroutine itself: it hands on the task of decide(), which takes the id by value and so
    // keeps its own copy while it waits.
    return decide(std::move(id), true);
}

QCoro::Task<void> WalletAdminScreenState::_rejectPaymentRequest(QString id)
{
    return decide(std::move(id), false);
}

QCoro::Task<void> WalletAdminScreenState::decide(QString id, bool approve)
{
    QPointer<WalletAdminScreenState> self(this);
    const QString failureLeadIn = approve ? txt("Onaylama başarısız: ") : txt("Reddetme başarısız: ");
    try {
        AdminService &service = AdminService::instance();
        // The service can refuse by answering false as well as by throwing; each case has its own
        // message below.
        bool decided = false;
        if (approve)
            decided = co_await service.approvePaymentRequest(id);
        else
            decided = co_await service.rejectPaymentRequest(id);
        if (!self)
            co_return;
        if (decided) {
            _showSuccess(approve ? txt("Ödeme isteği onaylandı") : txt("Ödeme isteği reddedildi"));
            // Started before the statistics so that both loads run at the same time; only this one
            // is awaited further down.
            QCoro::Task<void> requests = _loadPaymentRequests();
            // A rejection moves no money: only an approval changes the statistics.
            if (approve) {
                QCoro::Task<void> stats = _loadWalletStats();
                Q_UNUSED(stats);
            }
            // The buttons stay off until the reloaded list shows the decision.
            co_await requests;
            if (!self)
                co_return;
        } else {
            _showError(failureLeadIn + (approve ? txt("sunucu isteği onaylamadı") : txt("sunucu isteği reddetmedi")));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        _showError(failureLeadIn + failureText(e));
    } catch (...) {
        if (!self)
            co_return;
    }
    // Success, refusal and exceptions all come through here while the screen exists. A mark left
    // behind would block further decisions on this request.
    m_deciding.remove(id);
    publish();
}

// Uses no member of the screen: the message goes to the shared OverlayHost, in green here and in
// red from _showError.
void WalletAdminScreenState::_showSuccess(const QString &text)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    snackBar.background = core::Theme::green();
    core::OverlayHost::instance().showSnackBar(snackBar);
}

void WalletAdminScreenState::_showError(const QString &text)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    snackBar.background = core::Theme::red();
    core::OverlayHost::instance().showSnackBar(snackBar);
}
