#include "admin_api.h"

#include "admin_replies.h"
#include "admin_server.h"

#include <QDateTime>
#include <QUrl>
#include <algorithm>

#include "backend/auth.h"
#include "backend/backend_values.h"
#include "backend/chat_message_document.h"
#include "foundation/failure.h"
#include "backend/firestore.h"
#include "foundation/log.h"
#include "foundation/payment_amount.h"
#include "foundation/scheduler.h"

using nlohmann::ordered_json;

namespace {

using admin_replies::dayMs;
using admin_replies::fail;
using admin_replies::ok;
using admin_replies::reply;
using admin_replies::utf8;

QString isoUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// page >= 1 and 1 <= limit <= 100 from the query, defaults 1 and 20.
std::pair<int, int> paging(const QUrlQuery &query)
{
    bool ok = false;
    int page = query.queryItemValue(QStringLiteral("page")).toInt(&ok);
    if (!ok || page < 1)
        page = 1;
    int limit = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit < 1)
        limit = 20;
    return {page, std::min(limit, 100)};
}

ordered_json page(ordered_json logs, qint64 total, int pageNumber, int limit)
{
    const qint64 pages = std::max<qint64>(1, (total + limit - 1) / limit);
    return {{"logs", std::move(logs)}, {"total", total}, {"totalPages", pages}, {"page", pageNumber}};
}

QString queryValue(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// One id of a path, decoded; none for what cannot be a document id (empty, "." or "..", NUL,
// over 1,500 bytes, ...): the caller's mistake, answered 400.
bool isDocumentId(const QString &id)
{
    return backend::isValidDocumentId(id);
}

std::optional<QString> segment(const QString &encoded)
{
    const QString id = QUrl::fromPercentEncoding(encoded.toUtf8());
    if (!isDocumentId(id))
        return std::nullopt;
    return id;
}

// A suspension's length in hours: none (no duration in the body) is indefinite; a duration
// is whole hours from 1 to the bound, written as plain digits in a JSON text. Anything else
// (a sign, a fraction, an exponent, a number that is not text, other digits than 0-9) is no length.
using SuspensionLength = std::optional<qint64>;
std::optional<SuspensionLength> suspensionLength(const ordered_json &request)
{
    if (!request.contains("duration"))
        return SuspensionLength();
    const ordered_json &duration = request["duration"];
    if (!duration.is_string())
        return std::nullopt;
    const std::string &text = duration.get_ref<const std::string &>();
    const bool plainDigits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!plainDigits)
        return std::nullopt;
    // Leading zeros aside, six digits hold every hour up to the bound: more are past it.
    const std::string significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    const qint64 hours = significant.empty() || significant.size() > 6 ? 0 : std::stoll(significant);
    if (hours < 1 || hours > AdminServer::maxSuspensionHours)
        return std::nullopt;
    return SuspensionLength(hours);
}

// The store as its trusted operator, looked up at each use: a request outlives its server when
// the server stops while it waits, and a reference kept across a wait could then outlive the backend.
backend::Firestore &console()
{
    return backend::Firestore::instance().operatorConsole();
}

ordered_json parseObject(const QByteArray &body)
{
    ordered_json value = ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        throw Failure(QStringLiteral("The body is not a JSON object"));
    return value;
}

// A payment request's body, read once: the object, and its amount as the text wrote it (none
// when the object has no amount at its top; empty when the amount is no number).
struct PaymentBody
{
    ordered_json request;
    std::optional<std::string> amountLexeme;
};

// Builds the object as the plain parse does and keeps the lexeme of the top-level "amount".
class PaymentBodyReader : public nlohmann::json_sax<ordered_json>
{
public:
    explicit PaymentBodyReader(ordered_json &result) : m_dom(result, false) {}
    std::optional<std::string> amountLexeme;

    bool null() override { return value({}) && m_dom.null(); }
    bool boolean(bool v) override { return value({}) && m_dom.boolean(v); }
    bool number_integer(number_integer_t v) override { return value(std::to_string(v)) && m_dom.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(std::to_string(v)) && m_dom.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t &lexeme) override
    {
        return value(lexeme) && m_dom.number_float(v, lexeme);
    }
    bool string(string_t &v) override { return value({}) && m_dom.string(v); }
    bool binary(binary_t &v) override { return value({}) && m_dom.binary(v); }
    bool start_object(std::size_t size) override
    {
        value({});
        ++m_depth;
        return m_dom.start_object(size);
    }
    bool end_object() override
    {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size) override
    {
        value({});
        ++m_depth;
        return m_dom.start_array(size);
    }
    bool end_array() override
    {
        --m_depth;
        return m_dom.end_array();
    }
    bool key(string_t &name) override
    {
        m_atAmount = m_depth == 1 && name == "amount";
        return m_dom.key(name);
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    // A value at the top-level "amount" is kept as written; any other value passes.
    bool value(std::string lexeme)
    {
        if (m_depth == 1 && m_atAmount)
            amountLexeme = std::move(lexeme);
        m_atAmount = false;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<ordered_json> m_dom;
    int m_depth = 0;
    bool m_atAmount = false;
};

// None when the body is no JSON object.
std::optional<PaymentBody> parsePaymentBody(const QByteArray &body)
{
    PaymentBody parsed;
    PaymentBodyReader reader(parsed.request);
    if (!ordered_json::sax_parse(body.constData(), body.constData() + body.size(), &reader)
        || !parsed.request.is_object())
        return std::nullopt;
    parsed.amountLexeme = std::move(reader.amountLexeme);
    return parsed;
}

} // namespace

AdminApi::AdminApi() : m_router(routeTable()) {}

bool AdminApi::open(const QString &dataFolder, QString *error)
{
    return m_wallet.open(dataFolder, error);
}

QCoro::Task<HttpResponse> AdminApi::handle(std::shared_ptr<AdminApi> api, HttpRequest request, bool onSuspendPort,
                                           bool hasSuspendPort)
{
    // api, held in this frame, keeps the router and the records alive until the answer is made.
    try {
        QCoro::Task<HttpResponse> answering = api->m_router.handle(std::move(request), onSuspendPort, hasSuspendPort);
        HttpResponse response = co_await answering;
        co_return response;
    } catch (const Failure &failure) {
        if (std::optional<HttpResponse> bound = boundReply(failure))
            co_return *bound;
        throw;
    }
}

std::optional<HttpResponse> AdminApi::boundReply(const Failure &failure)
{
    // The store wrote nothing of a write it refused, and the server's records roll back.
    const std::string cause = utf8(failure.message());
    if (failure.code() == QLatin1String("resource-exhausted"))
        return fail(507, "Insufficient storage: " + cause);
    if (failure.code() == QLatin1String("invalid-argument")) {
        // The store's bounds on what a document holds: its size, its depth, a value's length.
        const bool tooLarge = failure.message().contains(QLatin1String("larger than"));
        return fail(tooLarge ? 413 : 400, (tooLarge ? "Request too large: " : "Bad request: ") + cause);
    }
    return std::nullopt;
}

QList<AdminRoute> AdminApi::routeTable()
{
    // A handler that answers at once, in the table's form.
    const auto atOnce = [](std::function<HttpResponse(const RouteCall &)> handler) {
        return [handler](RouteCall call) -> QCoro::Task<HttpResponse> { co_return handler(call); };
    };
    const auto async = [this](QCoro::Task<HttpResponse> (AdminApi::*handler)(RouteCall)) {
        return [this, handler](RouteCall call) { return (this->*handler)(std::move(call)); };
    };
    const auto sync = [this, atOnce](HttpResponse (AdminApi::*handler)(const RouteCall &)) {
        return atOnce([this, handler](const RouteCall &call) { return (this->*handler)(call); });
    };
    using enum RouteAccess;
    return {
        {"GET", QStringLiteral("/"), Open, false, atOnce([](const RouteCall &) { return ok(ordered_json::object()); })},
        {"POST", QStringLiteral("/api/payment-request"), SignedInPerson, false, async(&AdminApi::paymentRequest)},
        {"GET", QStringLiteral("/api/admin/stats"), Administrator, false, async(&AdminApi::stats)},
        {"GET", QStringLiteral("/api/admin/messages"), Administrator, false, async(&AdminApi::messageLogs)},
        {"DELETE", QStringLiteral("/api/admin/messages/{id}"), Administrator, false, async(&AdminApi::deleteMessage)},
        {"GET", QStringLiteral("/api/admin/communities"), Administrator, false, sync(&AdminApi::communityLogs)},
        {"DELETE", QStringLiteral("/api/admin/communities/{id}"), Administrator, false,
         async(&AdminApi::deleteCommunity)},
        {"POST", QStringLiteral("/api/admin/communities/{id}/suspend"), Administrator, true,
         async(&AdminApi::suspendCommunity)},
        {"GET", QStringLiteral("/api/admin/payment-requests"), Administrator, false, sync(&AdminApi::paymentRequests)},
        {"POST", QStringLiteral("/api/admin/payment-requests/{id}/approve"), Administrator, false,
         atOnce([this](const RouteCall &call) { return decide(call, true); })},
        {"POST", QStringLiteral("/api/admin/payment-requests/{id}/reject"), Administrator, false,
         atOnce([this](const RouteCall &call) { return decide(call, false); })},
        {"GET", QStringLiteral("/api/admin/wallet-transactions"), Administrator, false,
         sync(&AdminApi::walletTransactions)},
        {"GET", QStringLiteral("/api/admin/wallet-stats"), Administrator, false, sync(&AdminApi::walletStats)},
    };
}

// ---- statistics and logs from the backend store ----

QCoro::Task<HttpResponse> AdminApi::stats(RouteCall)
{
    const qint64 now = core::scheduler().nowMs();
    // Counted by the store from its own counters: no document is read, so no answer is kept.
    QCoro::Task<backend::DocumentCount> countingUsers = console().countDocuments(QStringLiteral("users"));
    const qint64 users = (co_await countingUsers).total;
    QCoro::Task<backend::DocumentCount> countingCommunities = console().countDocuments(QStringLiteral("communities"));
    const qint64 communities = (co_await countingCommunities).total;
    QCoro::Task<backend::DocumentCount> countingMessages =
        console().countDocuments(backend::chat_messages::everyConversation, {now - dayMs, now - 7 * dayMs});
    const backend::DocumentCount messages = co_await countingMessages;
    // One rule for every message count: a message counts once sent, deleted since or not (a deleted
    // one is gone from the store, the server keeps when it was sent), so that deletions over the
    // total is the share of all messages sent that were deleted.
    const WalletStore::DeletedMessages deleted = m_wallet.deletedMessages({now - dayMs, now - 7 * dayMs});
    const qint64 deletes = deleted.total;
    const qint64 totalMessages = messages.total + deletes;
    const qint64 lastDay = messages.createdAfter.value(0) + deleted.sentAfter.value(0);
    const qint64 lastWeek = messages.createdAfter.value(1) + deleted.sentAfter.value(1);
    ordered_json data = {
        {"database",
         {{"totalUsers", users},
          {"totalCommunities", communities},
          {"totalChannels", 0},
          {"totalMembers", 0},
          {"totalMessages", totalMessages}}},
        {"messages",
         {{"totalMessages", totalMessages},
          {"messagesLast24h", lastDay},
          {"messagesLast7d", lastWeek},
          {"totalEdits", 0},
          {"totalDeletes", deletes}}},
        // Community membership is not stored anywhere the server can see: nothing to count.
        {"communities",
         {{"totalCommunities", communities},
          {"totalJoins", 0},
          {"totalLeaves", 0},
          {"joinsLast24h", 0},
          {"leavesLast24h", 0}}},
    };
    co_return ok(std::move(data));
}

QCoro::Task<HttpResponse> AdminApi::messageLogs(RouteCall call)
{
    const QUrlQuery &query = call.request.query;
    const auto [pageNumber, limit] = paging(query);
    const QString type = queryValue(query, "type");
    const QString communityId = queryValue(query, "communityId");
    const QString channelId = queryValue(query, "channelId");
    // Stored chat messages are sent messages of no community; no chat has an id that is not one.
    if ((!type.isEmpty() && type != QLatin1String("message_sent")) || !communityId.isEmpty()
        || (!channelId.isEmpty() && !isDocumentId(channelId)))
        co_return ok(page(ordered_json::array(), 0, pageNumber, limit));

    const QString pattern = channelId.isEmpty() ? QString(backend::chat_messages::everyConversation)
                                                : backend::chat_messages::messagesPath(channelId);
    const QString userId = queryValue(query, "userId");
    const std::optional<backend::QueryFilter> sender = userId.isEmpty()
        ? std::nullopt
        : std::optional(backend::QueryFilter{backend::chat_messages::keySenderId, backend::Op::Equal, userId});
    QCoro::Task<backend::DocumentCount> counting = console().countDocuments(pattern, {}, sender);
    const backend::DocumentCount counted = co_await counting;
    QCoro::Task<QList<backend::TimedDocument>> reading =
        console().newestDocuments(pattern, sender, qint64(pageNumber - 1) * limit, limit);
    const QList<backend::TimedDocument> documents = co_await reading;

    ordered_json logs = ordered_json::array();
    QHash<QString, QString> usernames;
    for (const backend::TimedDocument &document : documents) {
        const QString path = document.snapshot.reference().path();
        if (document.failure) {
            logUnreadable(path);
            continue; // the rest of the page is still shown
        }
        const QVariantMap &data = document.snapshot.data();
        const QString chatId = document.snapshot.reference().parent().parent()->id();
        const QString messageId = chatId + u'/' + document.snapshot.id();
        const QString senderId = backend::chat_messages::MessageDocument::fromDocument(data).senderId.toString();
        if (!usernames.contains(senderId)) {
            QCoro::Task<QString> naming = senderName(senderId);
            usernames.insert(senderId, co_await naming);
        }
        ordered_json entry = {{"id", utf8(messageId)},
                              {"type", "message_sent"},
                              {"timestamp", utf8(isoUtc(document.createTime.toMSecsSinceEpoch()))},
                              {"messageId", utf8(messageId)},
                              {"channelId", utf8(chatId)},
                              {"userId", utf8(senderId)}};
        if (!usernames.value(senderId).isEmpty()) {
            entry["username"] = utf8(usernames.value(senderId));
            entry["userInfo"] = {{"username", utf8(usernames.value(senderId))}};
        }
        if (const std::optional<QString> content = backend::chat_messages::storedTextForm(data))
            entry["content"] = utf8(*content);
        logs.push_back(std::move(entry));
    }
    co_return ok(page(std::move(logs), counted.total, pageNumber, limit));
}

QCoro::Task<QString> AdminApi::senderName(QString senderId)
{
    if (!isDocumentId(senderId))
        co_return QString();
    const backend::DocumentReference user = console().collection(QStringLiteral("users")).doc(senderId);
    try {
        QCoro::Task<backend::DocumentSnapshot> reading = user.get();
        const backend::DocumentSnapshot profile = co_await reading;
        QString name = profile.get(QStringLiteral("username")).toString();
        if (name.isEmpty())
            name = (profile.get(QStringLiteral("firstName")).toString() + u' '
                    + profile.get(QStringLiteral("lastName")).toString())
                       .trimmed();
        co_return name;
    } catch (const backend::BackendFailure &failure) {
        if (failure.code() != QLatin1String("data-loss"))
            throw;
    }
    logUnreadable(user.path());
    co_return QString();
}

void AdminApi::logUnreadable(const QString &path)
{
    if (m_unreadableLogged.contains(path))
        return;
    m_unreadableLogged.insert(path);
    core::log(QStringLiteral("⚠️ Skipped an unreadable document: ") + path);
}

QCoro::Task<HttpResponse> AdminApi::deleteMessage(RouteCall call)
{
    QString reasonText;
    try {
        const ordered_json request = parseObject(call.request.body);
        if (request.contains("reason") && request["reason"].is_string())
            reasonText = QString::fromStdString(request["reason"].get<std::string>());
    } catch (const std::exception &) {
        co_return fail(400, "Geçersiz istek gövdesi");
    }
    // A message id is "<chat id>/<message id>", sent as one encoded segment.
    const QString decoded = QUrl::fromPercentEncoding(call.ids.value(0).toUtf8());
    const QStringList parts = decoded.split(u'/');
    if (parts.size() != 2 || !isDocumentId(parts[0]) || !isDocumentId(parts[1]))
        co_return fail(400, "Geçersiz mesaj kimliği");
    const QString path = QStringLiteral("chats/") + parts[0] + QStringLiteral("/messages/") + parts[1];
    QCoro::Task<backend::DocumentSnapshot> reading = console().doc(path).get();
    const backend::DocumentSnapshot message = co_await reading;
    if (!message.exists())
        co_return fail(404, "Mesaj bulunamadı");
    // When it was sent, as the counts of the messages still stored take it: the store's own time
    // of the message (its createdAt field may be missing or anything a client wrote).
    QCoro::Task<std::optional<backend::Timestamp>> timing = console().documentCreateTime(path);
    const std::optional<backend::Timestamp> sent = co_await timing;
    QCoro::Task<void> removing = console().doc(path).remove();
    co_await removing;
    m_wallet.recordMessageDeletion(path, reasonText, core::scheduler().nowMs(),
                                   sent ? std::optional<qint64>(sent->toMSecsSinceEpoch()) : std::nullopt);
    co_return ok(ordered_json::object());
}

HttpResponse AdminApi::communityLogs(const RouteCall &call)
{
    // Community activity is not recorded anywhere yet: an honest empty page.
    const auto [pageNumber, limit] = paging(call.request.query);
    return ok(page(ordered_json::array(), 0, pageNumber, limit));
}

QCoro::Task<HttpResponse> AdminApi::deleteCommunity(RouteCall call)
{
    const std::optional<QString> id = segment(call.ids.value(0));
    if (!id)
        co_return fail(400, "Geçersiz topluluk kimliği");
    QCoro::Task<backend::DocumentSnapshot> reading = console().collection(QStringLiteral("communities")).doc(*id).get();
    const backend::DocumentSnapshot community = co_await reading;
    if (!community.exists())
        co_return fail(404, "Topluluk bulunamadı");
    QCoro::Task<void> removing = community.reference().remove();
    co_await removing;
    co_return ok(ordered_json::object());
}

QCoro::Task<HttpResponse> AdminApi::suspendCommunity(RouteCall call)
{
    const std::optional<QString> id = segment(call.ids.value(0));
    if (!id)
        co_return fail(400, "Geçersiz topluluk kimliği");
    ordered_json request;
    try {
        request = parseObject(call.request.body);
    } catch (const std::exception &) {
        co_return fail(400, "Geçersiz istek gövdesi");
    }
    if (!request.contains("reason") || !request["reason"].is_string())
        co_return fail(400, "Geçersiz istek gövdesi");
    const std::optional<SuspensionLength> length = suspensionLength(request);
    if (!length)
        co_return fail(400, "Geçersiz süre");
    QCoro::Task<backend::DocumentSnapshot> reading = console().collection(QStringLiteral("communities")).doc(*id).get();
    const backend::DocumentSnapshot community = co_await reading;
    if (!community.exists())
        co_return fail(404, "Topluluk bulunamadı");
    QVariantMap fields;
    fields.insert(QStringLiteral("isSuspended"), true);
    fields.insert(QStringLiteral("suspendedAt"), backend::FieldValue::serverTimestamp());
    fields.insert(QStringLiteral("suspendReason"), QString::fromStdString(request["reason"].get<std::string>()));
    fields.insert(QStringLiteral("suspendedUntil"),
                  *length ? QVariant::fromValue(backend::Timestamp(core::scheduler().nowMs() + **length * 3'600'000))
                          : QVariant());
    QCoro::Task<void> updating = community.reference().update(fields);
    co_await updating;
    co_return ok(ordered_json::object());
}

// ---- payment requests and wallet transactions ----

QCoro::Task<HttpResponse> AdminApi::paymentRequest(RouteCall call)
{
    const std::optional<PaymentBody> body = parsePaymentBody(call.request.body);
    if (!body)
        co_return fail(400, "Geçersiz istek gövdesi");
    const ordered_json &request = body->request;
    if (!request.contains("phoneNumber") || !request["phoneNumber"].is_string() || !request.contains("amount")
        || !request["amount"].is_number() || !request.contains("description") || !request["description"].is_string())
        co_return fail(400, "Eksik ya da hatalı alanlar");
    const std::optional<qint64> cents =
        body->amountLexeme ? payments::writtenAmountCents(*body->amountLexeme) : std::nullopt;
    if (!cents)
        co_return fail(400, "Geçersiz tutar");
    // The number is the caller's own, from the account its token proved: a number in the body is
    // only checked against it (the profile sends empty text when its record has none).
    QCoro::Task<std::optional<backend::User>> finding = backend::Auth::instance().operatorGetUser(call.callerUid);
    const std::optional<backend::User> account = co_await finding;
    const QString phone = account && account->phoneNumber ? *account->phoneNumber : QString();
    const QString named = QString::fromStdString(request["phoneNumber"].get<std::string>());
    if (phone.isEmpty())
        co_return fail(403, "Forbidden");
    if (!named.isEmpty() && backend::Auth::canonicalPhoneNumber(named) != phone) {
        m_router.paymentRefusals().refused(QStringLiteral("the phone number is not the caller's"));
        co_return fail(403, "Forbidden");
    }
    const qint64 now = core::scheduler().nowMs();
    const std::optional<QString> id =
        m_wallet.addPaymentRequest({double(*cents) / 100, phone, call.callerUid,
                                    QString::fromStdString(request["description"].get<std::string>())},
                                   now, AdminServer::maxPaymentRequestsPerMinute);
    if (!id)
        co_return fail(429, "Çok fazla istek; lütfen biraz sonra tekrar deneyin");
    core::log(QStringLiteral("💳 Payment request stored: ") + *id);
    co_return ok({{"id", utf8(*id)}});
}

HttpResponse AdminApi::paymentRequests(const RouteCall &call)
{
    // Paged as the log lists are; `data` stays the list, the paging comes beside it.
    const auto [pageNumber, limit] = paging(call.request.query);
    const qint64 total = m_wallet.paymentRequestCount();
    HttpResponse response = ok(m_wallet.paymentRequests(qint64(pageNumber - 1) * limit, limit));
    response.body["page"] = pageNumber;
    response.body["total"] = total;
    response.body["totalPages"] = std::max<qint64>(1, (total + limit - 1) / limit);
    return response;
}

HttpResponse AdminApi::walletTransactions(const RouteCall &)
{
    return ok(m_wallet.walletTransactions());
}

HttpResponse AdminApi::walletStats(const RouteCall &)
{
    return ok(m_wallet.walletStats(core::scheduler().nowMs()));
}

HttpResponse AdminApi::decide(const RouteCall &call, bool approve)
{
    const std::optional<QString> id = segment(call.ids.value(0));
    if (!id)
        return fail(400, "Geçersiz istek kimliği");
    const auto allowed = [](double amount) { return payments::storedAmount(amount).has_value(); };
    switch (m_wallet.decide(*id, approve, core::scheduler().nowMs(), allowed)) {
    case WalletStore::Decision::NotFound:
        return fail(404, "Ödeme isteği bulunamadı");
    case WalletStore::Decision::AlreadyDecided:
        return reply(200, {{"success", false}, {"error", "Bu istek zaten sonuçlandırılmış"}});
    case WalletStore::Decision::InvalidAmount:
        return reply(200, {{"success", false}, {"error", "Geçersiz tutar"}});
    case WalletStore::Decision::Decided:
        break;
    }
    core::log(
        (approve ? QStringLiteral("✅ Payment request approved: ") : QStringLiteral("❌ Payment request rejected: "))
        + *id);
    return ok(ordered_json::object());
}
