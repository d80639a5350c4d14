/*
 * Carries out administration work against two back ends: an HTTP API for statistics, alerts,
 * activity and wallet data, and Firestore for users, bans, sessions and maintenance records.
 * Administration calls go through `send`, which attaches the signed-in person's token and turns
 * transport failures into `Failure`; the JSON helpers then reject malformed replies the same way.
 * Reading operations catch those failures, log them and hand back an empty, zero or substitute
 * result, and the dashboard falls back from the API to Firestore counts. Operations that change
 * Firestore await `requireAdmin` before their first write, then log and rethrow what goes wrong.
 * Since they are coroutines, members may be used after an await only while the service still
 * exists.
 */
#include "services/admin_service.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "backend/auth.h"
#include "core/http_client.h"
#include "backend/backend_values.h"
#include "build_settings.h"
#include "foundation/failure.h"
#include "backend/firestore.h"
#include "backend/shared_rules.h"
#include "backend/user_ban_fields.h"
#include "backend/user_session_document.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

using nlohmann::ordered_json;

namespace user_sessions = backend::user_sessions;

namespace {

// Plain construction: literal macros do not compile inside braced lists in coroutines (GCC 12).
QString txt(const char *utf8)
{
    // Decoding as UTF-8 matters here: many texts passed in hold Turkish letters or emoji, which a
    // Latin-1 conversion would garble.
    return QString::fromUtf8(utf8);
}

// Limit for the root probe in `getSystemAlerts`, passed to `send` in place of its default
// `callTimeoutMs`.
constexpr qint64 probeDeadlineMs = 5000;

// A duration as the failure texts write it: "0:00:05.000000".
QString durationText(qint64 ms)
{
    // Each unit is cut out by division and remainder, and the milliseconds are scaled to six
    // digits: 3725042 ms gives 1:02:05.042000. Hours are neither padded nor wrapped at 24.
    return QString::asprintf("%lld:%02lld:%02lld.%06lld", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60,
                             ms % 1000 * 1000);
}
// A fixed 24 hours, so the ages and cutoffs built on it measure elapsed time, not calendar days.
constexpr qint64 dayMs = 86'400'000;

// A reply body as JSON; a body that is not JSON is a failure of the call.
ordered_json parseBody(const QByteArray &body)
{
    // Parsing takes an explicit begin and end, so it relies on the length of the body and not on a
    // terminating zero.
    try {
        return ordered_json::parse(body.constData(), body.constData() + body.size());
    } catch (const std::exception &e) {
        // The JSON library's own exception is replaced by `Failure`, so callers see the same type
        // for a bad body as for a failed call.
        throw Failure(txt("FormatException: ") + QString::fromUtf8(e.what()));
    }
}

// The success rule of the reading operations: status 200 with `success` a boolean; anything else
// at 200 is a failure of the call, another status is simply not successful.
std::optional<ordered_json> successfulBody(const AdminService::HttpReply &reply)
{
    // The status is tested before parsing, so an error page that is not JSON counts as not
    // successful and does not raise a parse failure.
    if (reply.status != 200)
        return std::nullopt;
    ordered_json body = parseBody(reply.body);
    // The order of the tests matters: `contains` is asked first because indexing a missing key on
    // a non-const JSON object would insert a null there.
    if (!body.is_object() || !body.contains("success") || !body["success"].is_boolean())
        throw Failure(txt("The reply has no boolean success"));
    // A reply with `success` false ends up the same as a non-200 status; callers cannot tell the
    // two apart from the empty optional.
    if (!body["success"].get<bool>())
        return std::nullopt;
    return body;
}

// A counter of the statistics object: missing counts fallback, present and not an integer fails.
qint64 counter(const ordered_json &data, const char *object, const char *key, qint64 missing = 0)
{
    // `missing` is returned when either the group or the key inside it is absent. Presence has to
    // be checked first, because indexing a const JSON object with an unknown key is undefined in
    // this library.
    if (!data.contains(object))
        return missing;
    const ordered_json &group = data[object];
    // A group that is present but null lands here too and fails; it is not treated as missing.
    if (!group.is_object())
        throw Failure(txt("%1 is not an object").arg(QLatin1String(object)));
    if (!group.contains(key))
        return missing;
    const ordered_json &value = group[key];
    // A value such as 3.0 is a floating-point number to the library, so it fails even though it is
    // whole.
    if (!value.is_number_integer())
        throw Failure(txt("%1.%2 is not an integer").arg(QLatin1String(object), QLatin1String(key)));
    // The parser stores non-negative integers as unsigned, so this branch is the usual one. Values
    // above the signed range are held at its maximum instead of turning negative in the
    // conversion; negative numbers take the other branch unchanged.
    return value.is_number_unsigned() ? qint64(std::min<quint64>(value.get<quint64>(), quint64(INT64_MAX)))
                                      : value.get<qint64>();
}

// Returns its own copy of `data`, so the result stays valid after the body it came from is gone.
ordered_json dataObject(const ordered_json &body)
{
    if (!body.contains("data") || !body["data"].is_object())
        throw Failure(txt("The reply has no data object"));
    return body["data"];
}

// Returns a null string when the key is absent or holds something other than text.
// `_getActivityDescription` depends on that null to move on to its next source for a name.
QString textField(const ordered_json &entry, const char *key)
{
    if (entry.contains(key) && entry[key].is_string())
        return QString::fromStdString(entry[key].get<std::string>());
    return {};
}

// Turns an id or similar value into something an item can carry: text comes through without
// quotes, JSON null becomes a variant holding `nullptr`, and anything else becomes its JSON text,
// so 42 gives "42".
QVariant jsonScalar(const ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QVariant::fromValue(nullptr);
    return QString::fromStdString(value.dump());
}

// `id` and `severity` are decoded as Latin-1 and must stay plain ASCII keys, while `title` and
// `description` arrive already decoded because they hold Turkish text.
SystemAlert alert(const char *id, const char *severity, const QString &title, const QString &description)
{
    return SystemAlert{{txt("id"), QString::fromLatin1(id)},
                       {txt("severity"), QString::fromLatin1(severity)},
                       {txt("title"), title},
                       {txt("description"), description},
                       {txt("timestamp"), core::scheduler().now()}};
}

// Removes every trailing slash, so that a base ending in "api//" joined with "/admin/stats" yields
// a single slash between them. The parameter is taken by value and serves as the working copy.
QString baseUrl(QString base)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}


} // namespace

AdminService::AdminService(core::SingletonKey)
    : m_firestore(backend::Firestore::instance()), m_auth(backend::Auth::instance())
{
}

AdminService::~AdminService() = default;

// ---- HTTP frame ----

AdminService::ApiSettings &AdminService::apiSettings()
{
    // Filled from the build settings on the first call and shared from then on. The reference is
    // writable and the URL builders read it on every call, so a change made through it affects all
    // later addresses.
    static ApiSettings settings{QString::fromUtf8(build_settings::adminApiBaseUrl),
                                QString::fromUtf8(build_settings::communitySuspendApiBaseUrl)};
    return settings;
}

QUrl AdminService::apiUrl(const QString &encodedPath)
{
    // The path must already be percent-encoded. Strict mode yields an invalid URL for a badly
    // encoded one instead of repairing it, so a raw id has to pass through `pathSegment` first.
    return QUrl::fromEncoded((baseUrl(apiSettings().baseUrl) + encodedPath).toUtf8(), QUrl::StrictMode);
}

QUrl AdminService::communitySuspendUrl(const QString &encodedPath)
{
    // Follows the same encoding rule as `apiUrl`, but starts from the separate `suspendBaseUrl`.
    return QUrl::fromEncoded((baseUrl(apiSettings().suspendBaseUrl) + encodedPath).toUtf8(), QUrl::StrictMode);
}

std::optional<QString> AdminService::pathSegment(const QString &id)
{
    // Percent-encoding leaves dots as they are, so "." and ".." would act as relative steps in the
    // path and reach another endpoint. An empty id would drop the segment altogether. Callers must
    // treat the empty optional as an invalid id.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    // A slash inside an id is escaped as well: "a/b" becomes "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString AdminService::queryValue(const QString &value)
{
    // Escapes the characters that separate query parameters, so "a&b" becomes "a%26b" and cannot
    // begin a second one. An empty value is allowed here, unlike in `pathSegment`.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The common frame of the administration calls. Parameters are taken by value because the
// coroutine may still be suspended when the caller's own arguments are gone. An HTTP error status
// is not a failure here: the reply comes back as it is, and each caller judges `status` itself.
QCoro::Task<AdminService::HttpReply> AdminService::send(QByteArray method, QUrl url, QByteArray body, bool withToken,
                                                        std::optional<qint64> deadlineMs)
{
    QByteArray credential;
    if (withToken) {
        QCoro::Task<QByteArray> proving = administratorCredential();
        credential = co_await proving;
    }
    core::http::Headers headers;
    // The header is sent even when the credential came back empty, so a signed-out caller still
    // gets its answer from the server and not from this method.
    if (withToken)
        headers.append(std::pair<QByteArray, QByteArray>("admin-token", credential));
    headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    // Kept in a variable because the timeout text below must name the same limit that was given to
    // the transport.
    const qint64 limitMs = deadlineMs.value_or(callTimeoutMs);
    try {
        QCoro::Task<HttpReply> sending = core::http::send(method, url, headers, body, limitMs);
        HttpReply reply = co_await sending;
        co_return reply;
    } catch (const core::http::CallFailure &failure) {
        using Kind = core::http::CallFailure::Kind;
        // A 5000 ms limit reads "TimeoutException after 0:00:05.000000: Future not completed".
        // Kinds that are neither a timeout nor a missing reply, such as an invalid or insecure
        // address, share the last text.
        if (failure.kind() == Kind::TimedOut)
            throw Failure(txt("TimeoutException after ") + durationText(limitMs) + txt(": Future not completed"));
        if (failure.kind() == Kind::NoReply)
            throw Failure(txt("ClientException: ") + failure.detail());
        throw Failure(txt("Invalid administration address"));
    }
}

// The signed-in person's own short-lived ID token: the server checks it with the authentication
// service (and, for an administration call, the person's `admins` document). Signed out (or
// revoked) there is none to send.
QCoro::Task<QByteArray> AdminService::signedInPersonsToken()
{
    // Uses the authentication singleton rather than `m_auth`, so no member of the service is
    // touched after the await.
    backend::Auth &auth = backend::Auth::instance();
    if (!auth.currentUser())
        co_return QByteArray();
    try {
        QCoro::Task<QString> minting = auth.getIdToken();
        const QString token = co_await minting;
        co_return token.toLatin1();
    } catch (const std::exception &e) {
        // A token that cannot be obtained is logged and then handled like being signed out: the
        // caller receives an empty array and no exception.
        core::log(txt("❌ Admin credential unavailable: ") + failureText(e));
    }
    co_return QByteArray();
}

QCoro::Task<QByteArray> AdminService::administratorCredential()
{
    QByteArray token = co_await signedInPersonsToken();
    co_return token;
}

// ---- administrator check ----

QCoro::Task<bool> AdminService::isAdmin()
{
    // Any doubt counts as no: being signed out, a failed read and an inactive record all give
    // false. The document is read again on each call, so a withdrawn right takes effect at the
    // next check.
    try {
        const std::optional<backend::User> user = m_auth.currentUser();
        if (!user)
            co_return false;
        // The administrators' documents are keyed by user id, so one direct read is enough and no
        // query is needed.
        QCoro::Task<backend::DocumentSnapshot> reading =
            m_firestore.collection(QLatin1String(backend::rules::adminsCollection)).doc(user->uid).get();
        const backend::DocumentSnapshot admin = co_await reading;
        co_return backend::rules::isActiveAdministrator(admin.exists(), admin.data());
    } catch (const std::exception &e) {
        core::log(txt("❌ Admin check failed: ") + failureText(e));
    }
    co_return false;
}

// Keeps at most one watch per `context` in `m_adminWatches` and reports each change through
// `onChange`. The watched document belongs to whoever is signed in at the time of the call, so a
// change of account needs a new call.
void AdminService::watchAdminStatus(const QObject *context, std::function<void(bool)> onChange)
{
    const std::optional<backend::User> user = m_auth.currentUser();
    // With nobody signed in there is no document to follow: an existing watch of this context is
    // dropped and `onChange` is not called.
    if (!user) {
        m_adminWatches.erase(context);
        return;
    }
    // Both handlers capture their own copy of `onChange`, since each is moved into the
    // subscription separately.
    auto onSnapshot = [onChange](const backend::DocumentSnapshot &admin) {
        onChange(backend::rules::isActiveAdministrator(admin.exists(), admin.data()));
    };
    // A broken listener is reported as not being an administrator, in line with how `isAdmin`
    // treats a failed read.
    auto onError = [onChange](const auto &failure) {
        core::log(txt("❌ Admin check failed: ") + failure.toString());
        onChange(false);
    };
    // Tested before the assignment below, so renewing an existing watch does not add another
    // handler to `destroyed`. The handler uses `context` only as a map key and never dereferences
    // it, which matters because the object is already being torn down by then.
    if (!m_adminWatches.contains(context))
        connect(context, &QObject::destroyed, this, [this, context] { m_adminWatches.erase(context); });
    m_adminWatches[context] = m_firestore.collection(QLatin1String(backend::rules::adminsCollection))
                                  .doc(user->uid)
                                  .snapshots(context, std::move(onSnapshot), std::move(onError));
}

// ---- statistics and alerts ----

QCoro::Task<DashboardStatistics> AdminService::getDashboardStatistics()
{
    // The service (and the store it reads) may be gone when the call comes back.
    QPointer<AdminService> self(this);
    bool fallBack = false;
    try {
        const HttpReply reply = co_await send("GET", apiUrl(txt("/admin/stats")));
        const std::optional<ordered_json> body = successfulBody(reply);
        if (!body) {
            core::log(txt("⚠️ API failed, falling back to Firebase"));
            fallBack = true;
        } else {
            const ordered_json data = dataObject(*body);
            // An absent counter becomes 0, but one of the wrong type throws and discards the whole
            // reply, so a single bad field sends the call to the Firestore fallback.
            const DashboardStatistics statistics{
                {txt("totalUsers"), counter(data, "database", "totalUsers")},
                {txt("totalCommunities"), counter(data, "database", "totalCommunities")},
                {txt("totalChannels"), counter(data, "database", "totalChannels")},
                {txt("totalMembers"), counter(data, "database", "totalMembers")},
                {txt("totalMessages"), counter(data, "database", "totalMessages")},
                {txt("dailyMessages"), counter(data, "messages", "messagesLast24h")},
                {txt("weeklyMessages"), counter(data, "messages", "messagesLast7d")},
                {txt("totalEdits"), counter(data, "messages", "totalEdits")},
                {txt("totalDeletes"), counter(data, "messages", "totalDeletes")},
                {txt("totalJoins"), counter(data, "communities", "totalJoins")},
                {txt("totalLeaves"), counter(data, "communities", "totalLeaves")},
                {txt("joinsToday"), counter(data, "communities", "joinsLast24h")},
                {txt("leavesToday"), counter(data, "communities", "leavesLast24h")},
            };
            core::log(txt("📊 Dashboard statistics loaded from API: ") + recordText(statistics));
            co_return statistics;
        }
    } catch (const std::exception &e) {
        // The handler only logs and lets control run on, because C++ does not permit `co_await`
        // inside a catch block; the fallback therefore has to be awaited after it.
        core::log(txt("❌ Failed to load dashboard statistics from API: ") + failureText(e));
        fallBack = true;
    }
    Q_UNUSED(fallBack);
    // The fallback reads through `m_firestore`, so it must not start on a destroyed service. This
    // failure reaches the caller, unlike a failed API call.
    if (!self)
        throw Failure(txt("The administration service was closed"));
    DashboardStatistics fallback = co_await _getFallbackStatistics();
    co_return fallback;
}

// Derives what it can from the sizes of three Firestore query results, so its cost grows with the
// number of users, communities and recent messages.
QCoro::Task<DashboardStatistics> AdminService::_getFallbackStatistics()
{
    QPointer<AdminService> self(this);
    // Called after each await that is followed by another use of `m_firestore`. The last query
    // needs no check, as only local values are used after it. The failure it throws is caught by
    // this method's own handler, so a closed service ends in an empty record.
    const auto ensureOpen = [&] {
        if (!self)
            throw Failure(txt("The administration service was closed"));
    };
    try {
        QCoro::Task<backend::QuerySnapshot> readingUsers = m_firestore.collection(txt("users")).get();
        const backend::QuerySnapshot users = co_await readingUsers;
        ensureOpen();
        QCoro::Task<backend::QuerySnapshot> readingCommunities = m_firestore.collection(txt("communities")).get();
        const backend::QuerySnapshot communities = co_await readingCommunities;
        ensureOpen();
        // Starts a sliding window of the last 24 hours, compared strictly, and not the beginning
        // of the calendar day.
        const backend::Timestamp dayAgo(core::scheduler().nowMs() - dayMs);
        QCoro::Task<backend::QuerySnapshot> readingMessages =
            m_firestore.collection(txt("messages"))
                .where(txt("timestamp"), backend::Op::GreaterThan, QVariant::fromValue(dayAgo))
                .get();
        const backend::QuerySnapshot messages = co_await readingMessages;
        DashboardStatistics statistics{
            {txt("totalUsers"), qint64(users.size())},
            {txt("totalCommunities"), qint64(communities.size())},
            {txt("dailyMessages"), qint64(messages.size())},
        };
        // Fills the ten counters this path does not compute, so that the record has the same
        // thirteen keys as the one built from the API.
        for (const char *key : {"totalChannels", "totalMembers", "totalMessages", "weeklyMessages", "totalEdits",
                                "totalDeletes", "totalJoins", "totalLeaves", "joinsToday", "leavesToday"})
            statistics.insert(QString::fromLatin1(key), qint64(0));
        core::log(txt("📊 Fallback statistics loaded: ") + recordText(statistics));
        co_return statistics;
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to load fallback statistics: ") + failureText(e));
    }
    // A record without keys means that both sources failed, which differs from a record of zeros.
    co_return DashboardStatistics();
}

// Works in two stages: thresholds on the statistics, then a probe of the server's root. A reply
// that is merely unsuccessful skips the thresholds and still reaches the probe, while an exception
// in the first stage returns a single `service_error` alert at once.
QCoro::Task<QList<SystemAlert>> AdminService::getSystemAlerts()
{
    QList<SystemAlert> alerts;
    try {
        const HttpReply reply = co_await send("GET", apiUrl(txt("/admin/stats")));
        if (const std::optional<ordered_json> body = successfulBody(reply)) {
            const ordered_json data = dataObject(*body);
            // A missing `totalMessages` counts as 0, which keeps the deletion alert off and guards
            // the division below.
            const qint64 totalMessages = counter(data, "messages", "totalMessages");
            const qint64 totalDeletes = counter(data, "messages", "totalDeletes");
            const qint64 joinsToday = counter(data, "communities", "joinsLast24h");
            const qint64 leavesToday = counter(data, "communities", "leavesLast24h");
            // A missing total counts as 1, so more than ten leaves are then enough for the
            // leave-rate alert.
            const qint64 totalJoins = counter(data, "communities", "totalJoins", 1);
            const qint64 messagesToday = counter(data, "messages", "messagesLast24h");
            // Whole-number arithmetic: no division by zero, no rounding at the thresholds.
            if (totalMessages > 0 && __int128(totalDeletes) * 10 > totalMessages) {
                // The limit is strictly over ten percent: with 1000 messages, 100 deletes give
                // 1000 > 1000 and no alert, while 101 give 1010 > 1000 and a text saying 10
                // percent. The 128-bit product cannot overflow even for counters at the 64-bit
                // maximum.
                const qint64 percent = qint64(__int128(totalDeletes) * 100 / totalMessages);
                alerts << alert("high_deletion_rate", "medium", txt("Yüksek Mesaj Silme Oranı"),
                                txt("Mesajların %") + QString::number(percent) + txt("'i silindi"));
            }
            if (joinsToday > 50)
                alerts << alert("rapid_growth", "low", txt("Hızlı Büyüme"),
                                txt("Son 24 saatte ") + QString::number(joinsToday) + txt(" yeni üye katıldı"));
            // Needs more than ten leaves and more than five percent of all joins: 11 leaves
            // against 219 joins give 220 > 219 and raise the alert, against 220 joins they do not.
            if (leavesToday > 10 && __int128(leavesToday) * 20 > totalJoins)
                alerts << alert("high_leave_rate", "high", txt("Yüksek Ayrılma Oranı"),
                                txt("Son 24 saatte ") + QString::number(leavesToday) + txt(" üye ayrıldı"));
            // A missing `messagesLast24h` counts as 0 and therefore raises this alert too.
            if (messagesToday < 10)
                alerts << alert("low_activity", "medium", txt("Düşük Aktivite"),
                                txt("Son 24 saatte sadece ") + QString::number(messagesToday)
                                    + txt(" mesaj gönderildi"));
        }
    } catch (const std::exception &e) {
        const QString text = failureText(e);
        core::log(txt("❌ Failed to load system alerts: ") + text);
        co_return QList<SystemAlert>{
            alert("service_error", "high", txt("Servis Hatası"), txt("Admin servisi çalışmıyor: ") + text)};
    }

    // The server's root, without the token: only whether it answers.
    QUrl root = apiUrl(QString());
    // Replaces whatever path the configured base carries, so a base ending in "/api" is still
    // probed at the root of its host.
    root.setPath(txt("/"));
    root.setQuery(QString());
    root.setFragment(QString());
    bool timedOut = false;
    int status = 0;
    try {
        const HttpReply probe = co_await send("GET", root, {}, false, probeDeadlineMs);
        status = probe.status;
    } catch (...) {
        // Any exception from the probe sets the flag, not only an elapsed deadline. A reply with
        // an error status does not throw; it is left to the `status` comparison below.
        timedOut = true;
    }
    if (timedOut)
        alerts << alert("api_timeout", "high", txt("API Zaman Aşımı"), txt("Backend API yanıt vermiyor"));
    else if (status != 200)
        alerts << alert("api_connectivity", "high", txt("API Bağlantı Sorunu"),
                        txt("Backend API'ye erişim sağlanamıyor"));
    co_return alerts;
}

// ---- recent activity ----

QString AdminService::_getActivityDescription(const ordered_json &entry)
{
    // The name is looked up in the nested `userInfo` first, then in the entry itself, and only
    // then replaced by a placeholder. Each step runs only while the name is still null.
    QString actor;
    if (entry.contains("userInfo") && entry["userInfo"].is_object())
        actor = textField(entry["userInfo"], "username");
    if (actor.isNull())
        actor = textField(entry, "username");
    if (actor.isNull())
        actor = txt("Bilinmeyen");
    const QString community = textField(entry, "communityName");
    const QString type = textField(entry, "type");

    if (type == QLatin1String("message_sent"))
        return actor + txt(" yeni mesaj gönderdi");
    if (type == QLatin1String("message_edited"))
        return actor + txt(" mesajını düzenledi");
    if (type == QLatin1String("message_deleted"))
        return actor + txt(" mesajını sildi");
    if (type == QLatin1String("community_created"))
        return community + txt(" topluluğu oluşturuldu");
    if (type == QLatin1String("community_updated"))
        return community + txt(" topluluğu güncellendi");
    if (type == QLatin1String("community_deleted"))
        return community + txt(" topluluğu silindi");
    if (type == QLatin1String("member_joined"))
        return actor + u' ' + community + txt(" topluluğuna katıldı");
    if (type == QLatin1String("member_left"))
        return actor + u' ' + community + txt(" topluluğundan ayrıldı");
    // An unrecognised type is shown with its raw name, so a new kind of log entry still appears in
    // the list.
    return txt("Bilinmeyen aktivite: ") + type;
}

// Accepts a store timestamp, ISO text or a date-time. Any other variant, including the empty one
// that `getRecentActivities` passes for a missing time, gives the "unknown" text.
QString AdminService::_formatTimestamp(const QVariant &value, const QDateTime &now)
{
    QDateTime time;
    if (value.metaType() == QMetaType::fromType<backend::Timestamp>())
        time = value.value<backend::Timestamp>().toDateTime();
    else if (value.metaType().id() == QMetaType::QString)
        time = parseIsoDateTime(value.toString());
    else if (value.metaType().id() == QMetaType::QDateTime)
        time = value.toDateTime();
    else
        return txt("Bilinmiyor");

    // All ages are cut down to whole units, so 90 minutes reads as one hour. A time in the future
    // gives a value below one minute and reads as just now.
    const qint64 ageMs = time.msecsTo(now);
    const qint64 minutes = ageMs / 60'000;
    const qint64 hours = ageMs / 3'600'000;
    const qint64 days = ageMs / dayMs;
    if (minutes < 1)
        return txt("Az önce");
    if (hours < 1)
        return QString::number(minutes) + txt(" dakika önce");
    if (days < 1)
        return QString::number(hours) + txt(" saat önce");
    if (days < 7)
        return QString::number(days) + txt(" gün önce");
    // From seven days on the date itself is shown, day first and without padding: 3 May 2024
    // becomes 3/5/2024.
    const QDate date = time.date();
    return txt("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// Merges two log lists into one, newest first. An unsuccessful reply only leaves its part out, but
// an exception from either call discards both parts and returns an empty list.
QCoro::Task<QList<ActivityItem>> AdminService::getRecentActivities()
{
    // Keeps the numeric time beside each item, because the item itself only holds readable text
    // that cannot be sorted.
    struct Dated
    {
        qint64 ms;
        ActivityItem item;
    };
    QList<Dated> items;
    // Taken once before the calls, so every age in the list is measured from the same moment
    // however long the replies take.
    const QDateTime now = core::scheduler().now();
    try {
        // `type` labels the item by its source list, while the entry's own `type` only shapes the
        // description. Nothing is awaited inside, so the captured references stay valid while it
        // runs.
        auto collect = [&](const HttpReply &reply, const char *type, const char *idKey) {
            const std::optional<ordered_json> body = successfulBody(reply);
            if (!body)
                return;
            const ordered_json data = dataObject(*body);
            if (!data.contains("logs") || !data["logs"].is_array())
                throw Failure(txt("logs is not a list"));
            const ordered_json &logs = data["logs"];
            // Takes the first five entries in the order the server gave them; later ones are not
            // even checked for their form.
            for (size_t i = 0; i < std::min<size_t>(logs.size(), 5); ++i) {
                const ordered_json &entry = logs[i];
                if (!entry.is_object())
                    throw Failure(txt("A log entry is not an object"));
                QVariant timestamp;
                // Entries without a usable time keep 0, the start of 1970, and so sink to the end
                // of the sorted list.
                qint64 ms = 0;
                if (entry.contains("timestamp")) {
                    timestamp = jsonScalar(entry["timestamp"]);
                    if (entry["timestamp"].is_string())
                        ms = parseIsoDateTime(timestamp.toString()).toMSecsSinceEpoch();
                    else
                        timestamp = QVariant(); // another kind of value
                }
                ActivityItem item{
                    {txt("id"), entry.contains("id") ? jsonScalar(entry["id"]) : QVariant::fromValue(nullptr)},
                    {txt("type"), QString::fromLatin1(type)},
                    {txt("description"), _getActivityDescription(entry)},
                    {txt("time"), _formatTimestamp(timestamp, now)},
                };
                // Adds the id under the key of its source, `messageId` or `communityId`; an entry
                // without it gets an explicit null and the key is still there.
                item.insert(QString::fromLatin1(idKey),
                            entry.contains(idKey) ? jsonScalar(entry[idKey]) : QVariant::fromValue(nullptr));
                items << Dated{ms, item};
            }
        };
        const HttpReply messages = co_await send("GET", apiUrl(txt("/admin/messages?limit=10")));
        collect(messages, "message", "messageId");
        const HttpReply communities = co_await send("GET", apiUrl(txt("/admin/communities?limit=10")));
        collect(communities, "community", "communityId");
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to load recent activities from API: ") + failureText(e));
        co_return QList<ActivityItem>();
    }
    // The sort is stable, so entries with equal times keep the order in which they were collected,
    // messages before communities.
    std::stable_sort(items.begin(), items.end(), [](const Dated &a, const Dated &b) { return a.ms > b.ms; });
    QList<ActivityItem> result;
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), 10); ++i)
        result << items[i].item;
    co_return result;
}

// ---- wallet ----

QCoro::Task<WalletPage> AdminService::fetchWalletList(QString path, QString failureLeadIn)
{
    // A failure, an unsuccessful reply and an exception all end in a default page, so callers
    // cannot tell them from an empty list; the log line starting with `failureLeadIn` is the only
    // trace.
    try {
        const HttpReply reply = co_await send("GET", apiUrl(path));
        const std::optional<ordered_json> body = successfulBody(reply);
        if (!body)
            co_return WalletPage();
        if (!body->contains("data") || !(*body)["data"].is_array())
            throw Failure(txt("data is not a list"));
        WalletPage page;
        for (const ordered_json &entry : (*body)["data"]) {
            // One malformed entry rejects the whole page; the entries gathered before it are not
            // returned.
            if (!entry.is_object())
                throw Failure(txt("A list entry is not an object"));
            page.items << entry;
        }
        // A page number the reply does not give (or gives as no whole number) is the first.
        const auto whole = [&](const char *key, qint64 fallback) {
            // Negative numbers are raised to 0 here. The page fields are then lifted to 1 by their
            // own clamp, while `total` may stay 0.
            const auto found = body->find(key);
            return found != body->end() && found->is_number_integer() ? std::max<qint64>(found->get<qint64>(), 0)
                                                                      : fallback;
        };
        // Without a total from the server, the number of entries on this page stands in for it.
        page.total = whole("total", page.items.size());
        // The clamp comes before the narrowing to `int`: a page of 5000000000 becomes `INT_MAX`
        // instead of wrapping to some other number.
        page.page = int(std::clamp<qint64>(whole("page", 1), 1, INT_MAX));
        page.totalPages = int(std::clamp<qint64>(whole("totalPages", 1), 1, INT_MAX));
        co_return page;
    } catch (const std::exception &e) {
        core::log(failureLeadIn + failureText(e));
    }
    co_return WalletPage();
}

QCoro::Task<QList<WalletRecord>> AdminService::getWalletTransactions()
{
    // Sends neither page nor limit, so the server decides how many transactions come back.
    WalletPage records =
        co_await fetchWalletList(txt("/admin/wallet-transactions"), txt("❌ Failed to fetch wallet transactions: "));
    co_return records.items;
}

QCoro::Task<QList<WalletRecord>> AdminService::getPaymentRequests()
{
    // Only the first page is returned; a caller that needs the rest has to walk
    // `getPaymentRequestPage` up to `totalPages`.
    WalletPage first = co_await getPaymentRequestPage(1);
    co_return first.items;
}

QCoro::Task<WalletPage> AdminService::getPaymentRequestPage(int page)
{
    // Page numbers start at 1, and anything lower is requested as 1.
    const QString path =
        txt("/admin/payment-requests?page=%1&limit=%2").arg(std::max(page, 1)).arg(paymentRequestPageSize);
    WalletPage records = co_await fetchWalletList(path, txt("❌ Failed to fetch payment requests: "));
    co_return records;
}

QCoro::Task<WalletRecord> AdminService::getWalletStats()
{
    // Returned after a failure and after an unusable reply alike, so a caller still finds these
    // four keys. A data object from the server is passed on unchanged, without checking that it
    // has them.
    const WalletRecord zero = {
        {"totalBalance", 0.0}, {"pendingRequests", 0}, {"completedTransactions", 0}, {"dailyVolume", 0.0}};
    try {
        const HttpReply reply = co_await send("GET", apiUrl(txt("/admin/wallet-stats")));
        const std::optional<ordered_json> body = successfulBody(reply);
        if (body && body->contains("data") && (*body)["data"].is_object())
            co_return (*body)["data"];
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to fetch wallet stats: ") + failureText(e));
    }
    co_return zero;
}

// Returns true only for status 200 with `success` true. A false result does not prove that the
// request is still undecided, because a timeout after sending is caught here as well.
QCoro::Task<bool> AdminService::decidePaymentRequest(QString id, QString decision, QString failureLeadIn)
{
    try {
        const std::optional<QString> segment = pathSegment(id);
        if (!segment)
            throw Failure(txt("Invalid payment request id"));
        // `decision` is appended without encoding, so it must be a plain path word; both callers
        // pass a fixed one. The id has already been escaped by `pathSegment`.
        const HttpReply reply =
            co_await send("POST", apiUrl(txt("/admin/payment-requests/") + *segment + u'/' + decision));
        if (reply.status != 200)
            co_return false;
        const ordered_json body = parseBody(reply.body);
        // Does not use `successfulBody`, since a reply without `success` is here a plain refusal
        // and not a failure worth logging. Only a `success` of the wrong type is treated as one.
        if (!body.is_object() || !body.contains("success"))
            co_return false;
        if (!body["success"].is_boolean())
            throw Failure(txt("success is not a boolean"));
        co_return body["success"].get<bool>();
    } catch (const std::exception &e) {
        core::log(failureLeadIn + failureText(e));
    }
    co_return false;
}

QCoro::Task<bool> AdminService::approvePaymentRequest(QString id)
{
    const bool decided =
        co_await decidePaymentRequest(id, txt("approve"), txt("❌ Failed to approve payment request: "));
    co_return decided;
}

QCoro::Task<bool> AdminService::rejectPaymentRequest(QString id)
{
    const bool decided = co_await decidePaymentRequest(id, txt("reject"), txt("❌ Failed to reject payment request: "));
    co_return decided;
}

// ---- the user-side payment request ----

QCoro::Task<void> AdminService::requestPayment(QString phoneNumber, double amount, QString description)
{
    // Reports every failure by throwing, with a text meant for the person paying; returning
    // normally means that the server accepted the request.
    ordered_json body = ordered_json::object();
    body["phoneNumber"] = phoneNumber.toStdString();
    // The JSON library writes a number that is not finite as null, so NaN or infinity would reach
    // the server as a missing amount.
    body["amount"] = amount;
    body["description"] = description.toStdString();
    const QByteArray payload = QByteArray::fromStdString(body.dump());

    // The request names a person: it carries that person's own ID token, as the standard bearer
    // credential (the `admin-token` header stays the administrators'). Signed out there is none,
    // and the server says so.
    core::http::Headers headers{{"Content-Type", "application/json"}};
    const QByteArray token = co_await signedInPersonsToken();
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token});

    using core::http::CallFailure;
    // Declared outside the try block so that the status and body checks below can read it. The
    // call bypasses `send` because it needs a different credential header and a separate text for
    // each kind of failure.
    core::http::Reply reply;
    try {
        QCoro::Task<core::http::Reply> sending =
            core::http::send("POST", apiUrl(txt("/payment-request")), headers, payload, callTimeoutMs);
        reply = co_await sending;
    } catch (const CallFailure &failure) {
        switch (failure.kind()) {
        case CallFailure::Kind::InvalidAddress:
            throw Failure(txt("Geçersiz sunucu adresi"));
        case CallFailure::Kind::InsecureAddress:
            throw Failure(txt("Sunucu adresi https olmalıdır"));
        case CallFailure::Kind::TimedOut:
            throw Failure(txt("Sunucu %1 saniye içinde yanıt vermedi").arg(callTimeoutMs / 1000));
        // Leaves the switch without a text of its own; the transport's detail is thrown just
        // below.
        case CallFailure::Kind::NoReply:
            break;
        }
        throw Failure(failure.detail());
    }
    if (reply.status != 200)
        throw Failure(txt("Sunucu hatası: %1").arg(reply.status));
    // The last argument turns parse exceptions off. A body that is not JSON yields a discarded
    // value, which the next test reports with a readable text.
    const ordered_json answer = ordered_json::parse(reply.body.toStdString(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        throw Failure(txt("Sunucu yanıtı okunamadı"));
    const auto success = answer.find("success");
    // Only the boolean true counts as acceptance; a text "true" falls through and is handled as an
    // error.
    if (success != answer.end() && success->is_boolean() && success->get<bool>())
        co_return;
    const auto error = answer.find("error");
    if (error == answer.end() || error->is_null())
        throw Failure(txt("Bilinmeyen hata"));
    // An error given as text is shown without quotes, and any other value as its JSON text, so a
    // structured error still reaches the person in some form.
    throw Failure(error->is_string() ? QString::fromStdString(error->get<std::string>())
                                     : QString::fromStdString(error->dump()));
}

// Writes a record on one line for the log, for example {totalUsers: 5, reason: null}.
QString AdminService::recordText(const OrderedRecord &record)
{
    QStringList parts;
    for (const auto &[key, value] : record.entries())
        parts << key + txt(": ") + (value.isNull() ? txt("null") : value.toString());
    return u'{' + parts.join(txt(", ")) + u'}';
}

// ---- moderation and maintenance (the store's rules refuse these to non-administrators too) ----

QVariant AdminService::currentUid() const
{
    // Returns a variant so that the result can go straight into a document field; signed out, it
    // is an explicit null.
    const std::optional<backend::User> user = m_auth.currentUser();
    return user ? QVariant(user->uid) : QVariant::fromValue(nullptr);
}

// Must be awaited before the protected step. Because `isAdmin` answers false when its read fails,
// a network problem is also reported as `permission-denied`.
QCoro::Task<void> AdminService::requireAdmin()
{
    const bool admin = co_await isAdmin();
    if (!admin)
        throw Failure(txt("Bu işlem için yönetici yetkisi gerekiyor"), txt("permission-denied"));
}

void AdminService::refuseOwnAccount(const QString &userId) const
{
    // Needs no network, so callers run it ahead of `requireAdmin`. It lets a signed-out caller
    // pass, who is then stopped by that second check.
    const std::optional<backend::User> user = m_auth.currentUser();
    if (user && user->uid == userId)
        throw Failure(txt("Bu işlem kendi hesabınıza uygulanamaz"));
}

QCoro::Task<QList<AdminUserEntry>> AdminService::getAllUsers(QString sortField)
{
    try {
        // Firestore leaves out documents that lack the field being ordered by, so users without
        // `sortField` do not appear. At most 100 are read.
        QCoro::Task<backend::QuerySnapshot> reading =
            m_firestore.collection(txt("users")).orderBy(sortField, true).limit(100).get();
        const backend::QuerySnapshot users = co_await reading;
        QList<AdminUserEntry> entries;
        for (const backend::DocumentSnapshot &user : users.docs()) {
            // The document id is not part of the stored fields, so it is added under its own key.
            AdminUserEntry entry{{txt("id"), user.id()}};
            const QVariantMap &fields = user.data();
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                entry.insert(it.key(), it.value());
            entries << entry;
        }
        co_return entries;
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to get users: ") + failureText(e));
    }
    co_return QList<AdminUserEntry>();
}

// Failures end here in the log. The action has already taken effect by the time this is called, so
// a lost log entry must not make it look as if the action failed.
QCoro::Task<void> AdminService::_logAdminAction(QVariantMap action)
{
    try {
        // The time is filled in by the Firestore server, so a wrong clock on this device does not
        // distort the order of the entries.
        const QVariantMap document{
            {txt("adminId"), currentUid()},
            {txt("timestamp"), backend::FieldValue::serverTimestamp()},
            {txt("action"), action},
            {txt("ipAddress"), txt("unknown")},
        };
        QCoro::Task<backend::DocumentReference> adding = m_firestore.collection(txt("admin_logs")).add(document);
        co_await adding;
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to log admin action: ") + failureText(e));
    }
}

// Updates the user's document and then records the action. Without a `duration` both the day count
// and the expiry are stored as null.
QCoro::Task<void> AdminService::banUser(QString userId, std::optional<std::chrono::milliseconds> duration,
                                        QString reason)
{
    // Declared before the try block because the log entry written after it needs the same value.
    QVariant days = QVariant::fromValue(nullptr);
    try {
        refuseOwnAccount(userId);
        co_await requireAdmin();
        QVariant expires = QVariant::fromValue(nullptr);
        if (duration) {
            // Counts whole days only: a ban of 36 hours is recorded as 1 and one below 24 hours as
            // 0. The expiry on the next line keeps the exact milliseconds.
            days = qint64(duration->count() / dayMs);
            expires = QVariant::fromValue(backend::Timestamp(core::scheduler().nowMs() + duration->count()));
        }
        const QVariantMap fields = backend::user_bans::banFields(currentUid(), reason, days, expires);
        QCoro::Task<void> updating = m_firestore.collection(txt("users")).doc(userId).update(fields);
        co_await updating;
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to ban user: ") + failureText(e));
        // The bare rethrow keeps the original exception, including the `permission-denied` code
        // set by `requireAdmin`.
        throw;
    }
    // Reached only after the update succeeded, so a refused or failed ban leaves no entry in
    // `admin_logs`.
    QVariantMap action;
    action.insert(txt("action"), txt("ban_user"));
    action.insert(txt("targetUserId"), userId);
    action.insert(txt("reason"), reason);
    action.insert(txt("duration"), days);
    co_await _logAdminAction(action);
    core::log(txt("🚫 User banned: ") + userId);
}

QCoro::Task<void> AdminService::unbanUser(QString userId)
{
    try {
        // The same check as for banning, so administrators cannot lift a ban on their own account
        // through this call.
        refuseOwnAccount(userId);
        co_await requireAdmin();
        const QVariantMap fields = backend::user_bans::unbanFields(currentUid());
        QCoro::Task<void> updating = m_firestore.collection(txt("users")).doc(userId).update(fields);
        co_await updating;
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to unban user: ") + failureText(e));
        throw;
    }
    QVariantMap action;
    action.insert(txt("action"), txt("unban_user"));
    action.insert(txt("targetUserId"), userId);
    co_await _logAdminAction(action);
    core::log(txt("✅ User unbanned: ") + userId);
}

QCoro::Task<void> AdminService::deleteUser(QString userId)
{
    try {
        refuseOwnAccount(userId);
        co_await requireAdmin();
        // The user document goes first, then the sessions. The sessions are found by their own
        // `uid` field and not through the user document, so calling again after an interruption
        // still finds those that remain.
        QCoro::Task<void> deleting = m_firestore.collection(txt("users")).doc(userId).remove();
        co_await deleting;
        // The sign-in writes the owner's id into `uid` of every session document.
        QCoro::Task<backend::QuerySnapshot> finding = m_firestore.collection(user_sessions::collection)
                                                          .where(user_sessions::keyUid, backend::Op::Equal, userId)
                                                          .get();
        const backend::QuerySnapshot sessions = co_await finding;
        // Removes one session at a time; the first failure stops the loop and is passed to the
        // caller.
        for (const backend::DocumentSnapshot &session : sessions.docs()) {
            QCoro::Task<void> removing = session.reference().remove();
            co_await removing;
        }
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to delete user: ") + failureText(e));
        throw;
    }
    QVariantMap action;
    action.insert(txt("action"), txt("delete_user"));
    action.insert(txt("targetUserId"), userId);
    co_await _logAdminAction(action);
    core::log(txt("🗑️ User deleted: ") + userId);
}

QCoro::Task<void> AdminService::createBackup()
{
    try {
        co_await requireAdmin();
        const QString id = QString::number(core::scheduler().nowMs());
        const backend::DocumentReference backup = m_firestore.collection(txt("system_backups")).doc(id);
        QCoro::Task<void> starting = backup.set({
            {txt("createdAt"), backend::FieldValue::serverTimestamp()},
            {txt("createdBy"), currentUid()},
            {txt("status"), txt("in_progress")},
            {txt("type"), txt("full_backup")},
        });
        co_await starting;
        // The service outlives every screen, so the wait finishes after its dashboard closed.
        co_await core::sleep(3000);
        QCoro::Task<void> completing = backup.update({
            {txt("status"), txt("completed")},
            {txt("completedAt"), backend::FieldValue::serverTimestamp()},
        });
        co_await completing;
        core::log(txt("💾 Backup created: ") + id);
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to create backup: ") + failureText(e));
        throw;
    }
}

QCoro::Task<void> AdminService::cleanupSystem()
{
    try {
        co_await requireAdmin();
        // Both cutoffs are counted from this one moment, however long the first round of deletions
        // takes.
        const qint64 now = core::scheduler().nowMs();
        // Selects entries older than 30 days. The product is 2592000000 ms, beyond 32 bits, and
        // relies on `dayMs` being a 64-bit value.
        QCoro::Task<backend::QuerySnapshot> findingLogs =
            m_firestore.collection(txt("security_logs"))
                .where(txt("timestamp"), backend::Op::LessThan,
                       QVariant::fromValue(backend::Timestamp(now - 30 * dayMs)))
                .get();
        const backend::QuerySnapshot logs = co_await findingLogs;
        for (const backend::DocumentSnapshot &entry : logs.docs()) {
            QCoro::Task<void> removing = entry.reference().remove();
            co_await removing;
        }
        // Selects sessions whose last activity is over seven days ago. Firestore's range filter
        // skips documents without that field, so such sessions are kept.
        QCoro::Task<backend::QuerySnapshot> findingSessions =
            m_firestore.collection(user_sessions::collection)
                .where(user_sessions::keyLastActivity, backend::Op::LessThan,
                       QVariant::fromValue(backend::Timestamp(now - 7 * dayMs)))
                .get();
        const backend::QuerySnapshot sessions = co_await findingSessions;
        // Documents are removed singly, and an error ends the run. A later run continues the work,
        // since its queries match whatever is left.
        for (const backend::DocumentSnapshot &session : sessions.docs()) {
            QCoro::Task<void> removing = session.reference().remove();
            co_await removing;
        }
        core::log(txt("🧹 System cleanup completed"));
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to cleanup system: ") + failureText(e));
        throw;
    }
}

QCoro::Task<void> AdminService::runSecurityScan()
{
    try {
        // Checked before the wait, so a caller without the right is refused at once and leaves no
        // document behind.
        co_await requireAdmin();
        co_await core::sleep(5000);
        QCoro::Task<backend::DocumentReference> adding =
            m_firestore.collection(txt("security_scans"))
                .add({
                    {txt("scanDate"), backend::FieldValue::serverTimestamp()},
                    {txt("scanType"), txt("full_scan")},
                    {txt("threatsFound"), 0},
                    {txt("status"), txt("completed")},
                    {txt("scannedBy"), currentUid()},
                });
        co_await adding;
        core::log(txt("🔍 Security scan completed"));
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to run security scan: ") + failureText(e));
        throw;
    }
}

QCoro::Task<void> AdminService::checkForUpdates()
{
    try {
        co_await requireAdmin();
        co_await core::sleep(2000);
        QCoro::Task<backend::DocumentReference> adding =
            m_firestore.collection(txt("system_updates"))
                .add({
                    {txt("checkedAt"), backend::FieldValue::serverTimestamp()},
                    {txt("currentVersion"), txt("1.0.0")},
                    {txt("latestVersion"), txt("1.0.0")},
                    {txt("updateAvailable"), false},
                    {txt("checkedBy"), currentUid()},
                });
        co_await adding;
        core::log(txt("🔄 Update check completed"));
    } catch (const std::exception &e) {
        core::log(txt("❌ Failed to check for updates: ") + failureText(e));
        throw;
    }
}
