#include "access_rules.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "backend/backend_failure.h"
#include "backend/chat_message_document.h"
#include "backend/document_values.h"
#include "backend/qr_session_document.h"
#include "backend/qr_session_upkeep.h"
#include "backend/shared_rules.h"
#include "backend/user_ban_fields.h"
#include "backend/user_session_document.h"

namespace backend::detail {
namespace {

[[noreturn]] void deny()
{
    throw BackendFailure::permissionDenied();
}

QSet<QString> changedFields(const QVariantMap &before, const QVariantMap &after)
{
    QSet<QString> changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        auto old = before.constFind(it.key());
        if (old == before.cend() || indexKey(*old) != indexKey(it.value()))
            changed.insert(it.key());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed.insert(it.key());
    return changed;
}

bool onlyChanges(const QSet<QString> &changed, std::initializer_list<const char *> allowed)
{
    QSet<QString> permitted;
    for (const char *name : allowed)
        permitted.insert(QString::fromLatin1(name));
    return permitted.contains(changed);
}

QString text(const QVariantMap &map, QLatin1String key)
{
    const QVariant value = map.value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

QString text(const QVariantMap &map, const char *key)
{
    return text(map, QLatin1String(key));
}

constexpr qint64 clockSkewMs = 60 * 1000;

using qr_sessions::millisecondsIn;

bool near(std::optional<qint64> value, qint64 expected)
{
    return value && *value >= expected - clockSkewMs && *value <= expected + clockSkewMs;
}

bool beforeExpiry(const QVariantMap &stored, qint64 serverNowMs)
{
    const std::optional<qint64> expiration = millisecondsIn(stored, qr_sessions::keyExpirationTime);
    return expiration && serverNowMs <= *expiration;
}

// The server-time marker resolves to the write's own time: any other value was made by the caller.
bool isServerTime(const QVariantMap &map, QLatin1String key, qint64 serverNowMs)
{
    const QVariant value = map.value(key);
    return value.metaType() == QMetaType::fromType<Timestamp>()
        && value.value<Timestamp>().toMSecsSinceEpoch() == serverNowMs;
}

// ---- what a rule is asked ----

bool isAdmin(const Caller &caller)
{
    return caller.uid && caller.isActiveAdmin && caller.isActiveAdmin();
}

// One question to a rule: the caller and the path, with the stored document (a read, and a write's
// state before it), the written document (a write; none for a delete) or the filters (a list).
struct Access
{
    const Caller &caller;
    const QStringList &segments; // a document's path; for a list, the collection's
    const StoredState &stored;
    const std::optional<QVariantMap> &after;
    const QList<QueryFilter> &filters;
    qint64 serverNowMs = 0;

    // The caller's uid; asked only by the rules of rows that need a signed-in caller.
    const QString &uid() const { return *caller.uid; }
    bool admin() const { return isAdmin(caller); }
    // A document of the collection itself, or the collection itself: nothing below a document.
    bool atTop() const { return segments.size() <= 2; }
    // The document of the path's second segment (the one below which a sub-collection lies).
    const QString &documentId() const { return segments[1]; }
    bool createdByCaller() const { return !stored.owner.isEmpty() && stored.owner == caller.installationId; }
};

using Rule = bool (*)(const Access &);

// ---- qr_sessions ----

using namespace qr_sessions;

// Read by id (the id is the request's secret name) while nobody approved it, signed in or not;
// an approved request names its approver: then only the installation that made it and that
// approver read it.
bool readQrRequest(const Access &access)
{
    if (!access.atTop())
        return false;
    const std::optional<QVariantMap> &request = access.stored.data;
    if (!request || !wasApproved(*request))
        return true;
    return access.createdByCaller() || (access.caller.uid && text(*request, keyApprovedBy) == access.uid());
}

// A new request is exactly what the desktop's QR service writes, made now by the server's clock
// (a clock a minute off is a clock near it): it lives five minutes from its creation.
bool isNewRequest(const QString &id, const QVariantMap &request, qint64 serverNowMs)
{
    const std::optional<qint64> timestamp = millisecondsIn(request, keyTimestamp);
    return hasRequestShape(id, request) && near(timestamp, serverNowMs)
        && isServerTime(request, keyCreatedAt, serverNowMs)
        && millisecondsIn(request, keyExpirationTime) == *timestamp + rules::qrRequestLifetimeMs;
}

bool writeQrRequest(const Access &access)
{
    if (!access.atTop())
        return false;
    const Caller &caller = access.caller;
    const StoredState &before = access.stored;
    const std::optional<QVariantMap> &after = access.after;
    const qint64 serverNowMs = access.serverNowMs;
    const bool isCreator = access.createdByCaller();

    if (!before.data)
        return !after || isNewRequest(access.documentId(), *after, serverNowMs);
    if (!after)
        return isCreator;

    const QVariantMap &old = *before.data;
    const Status oldStatus = statusFromWord(old.value(keyStatus));
    const Status newStatus = statusFromWord(after->value(keyStatus));
    const QSet<QString> changed = changedFields(old, *after);

    if (newStatus == Status::cancelled)
        return isCreator && onlyChanges(changed, {"status", "cancelledAt"})
            && isServerTime(*after, keyCancelledAt, serverNowMs);
    if (oldStatus != Status::pending || !caller.uid || !beforeExpiry(old, serverNowMs))
        return false;
    if (newStatus == Status::approved) {
        const QVariantMap userData = after->value(keyUserData).toMap();
        const bool approverIsCaller =
            text(*after, keyApprovedBy) == *caller.uid && text(userData, "uid") == *caller.uid;
        return approverIsCaller && isServerTime(*after, keyApprovedAt, serverNowMs)
            && onlyChanges(changed, {"status", "userData", "approvedAt", "approvedBy"});
    }
    if (newStatus == Status::rejected) {
        const QVariant reason = after->value(keyRejectionReason);
        return onlyChanges(changed, {"status", "rejectedAt", "rejectionReason"})
            && isServerTime(*after, keyRejectedAt, serverNowMs)
            && (!reason.isValid()
                || (reason.typeId() == QMetaType::QString && reason.toString().size() <= maxRejectionReasonLength));
    }
    return false;
}

// ---- users ----

// `users/<uid>` belongs to that user: only they create it and change its fields. Banning and
// unbanning belong to administrators, on any account (a user cannot lift their own ban either),
// and so does deleting a user document. Below it only that user writes.
bool writeUser(const Access &access)
{
    if (!access.atTop())
        return access.documentId() == access.uid();
    if (!access.after)
        return access.admin();
    const bool owner = access.documentId() == access.uid();
    for (const QString &field : changedFields(access.stored.data.value_or(QVariantMap()), *access.after)) {
        if (user_bans::fieldNames().contains(field) ? !access.admin() : !owner)
            return false;
    }
    return access.stored.data || owner;
}

// Below a person's document: that person or an administrator.
bool readUser(const Access &access)
{
    return access.atTop() || access.documentId() == access.uid() || access.admin();
}

// ---- user_sessions ----

// A session document belongs to the user named in its `uid`; before it exists, to the user whose
// uid starts its id.
bool sessionBelongsTo(const QString &id, const std::optional<QVariantMap> &stored, const QString &uid)
{
    if (stored && stored->contains(user_sessions::keyUid))
        return user_sessions::ownerOf(*stored) == uid;
    return user_sessions::idNamesUser(id, uid);
}

bool readUserSession(const Access &access)
{
    const std::optional<QVariantMap> none;
    return sessionBelongsTo(access.documentId(), access.atTop() ? access.stored.data : none, access.uid())
        || access.admin();
}

// Only one's own sessions, unless an administrator asks.
bool listUserSessions(const Access &access)
{
    if (!access.atTop())
        return sessionBelongsTo(access.documentId(), std::nullopt, access.uid()) || access.admin();
    const bool ownOnly = std::any_of(access.filters.cbegin(), access.filters.cend(), [&](const QueryFilter &filter) {
        return filter.field == user_sessions::keyUid && filter.op == Op::Equal
            && filter.value.metaType().id() == QMetaType::QString && filter.value.toString() == access.uid();
    });
    return ownOnly || access.admin();
}

// A session document is written by its own user's signed-in installations: its id begins with
// their uid and its `uid` names them, before the write (where it names anyone) and after it. An
// administrator may write another user's (signing that device out).
bool writeUserSession(const Access &access)
{
    const QString &uid = access.uid();
    if (!user_sessions::isIdOf(access.documentId(), uid))
        return access.atTop() && access.admin();
    if (!access.atTop())
        return true;
    const std::optional<QVariantMap> &before = access.stored.data;
    const bool wasCallers =
        !before || !before->contains(user_sessions::keyUid) || user_sessions::ownerOf(*before) == uid;
    const bool staysCallers = !access.after || user_sessions::ownerOf(*access.after) == uid;
    return (wasCallers && staysCallers) || access.admin();
}

// ---- chats ----

bool isMessages(const QStringList &segments)
{
    return segments.size() >= 3 && segments[2] == QLatin1String("messages");
}

// A message is written once, by its sender, into the chat of its sender and receiver, whose id
// names that pair and no other pair with an account in it; only an administrator removes it.
bool writeChatMessage(const Access &access)
{
    if (access.segments.size() != 4 || !isMessages(access.segments))
        return false;
    if (!access.after)
        return access.admin();
    if (access.stored.data)
        return false;
    const QString sender = text(*access.after, chat_messages::keySenderId);
    return sender == access.uid()
        && rules::chatIdOf(sender, text(*access.after, chat_messages::keyReceiverId)) == access.documentId()
        && rules::chatMembersOf(access.documentId(), access.caller.isAccount);
}

// ---- stories, invitations ----

// A story is its owner's: made in their own name, changed and removed by them (removed also by an
// administrator).
bool writeStory(const Access &access)
{
    if (!access.atTop())
        return false;
    const QString &uid = access.uid();
    if (access.stored.data && text(*access.stored.data, "userId") != uid && !(!access.after && access.admin()))
        return false;
    return !access.after || text(*access.after, "userId") == uid;
}

// An invitation is sent in the sender's own name: where it names its sender or inviter, that is
// the caller (a user record without a uid sends one naming nobody). Only administrators change or
// remove one.
bool writeInvitation(const Access &access)
{
    if (!access.atTop())
        return false;
    if (access.stored.data || !access.after)
        return access.admin();
    const auto namesCallerOrNobody = [&](const char *field) {
        return isNull(access.after->value(QString::fromLatin1(field))) || text(*access.after, field) == access.uid();
    };
    return namesCallerOrNobody("fromUserId") && namesCallerOrNobody("invitedBy");
}

// ---- the table ----

bool nobody(const Access &)
{
    return false;
}
bool signedInAtTop(const Access &access)
{
    return access.atTop();
}
bool adminAtTop(const Access &access)
{
    return access.atTop() && access.admin();
}
bool ownAdminsDocument(const Access &access)
{
    return access.atTop() && access.documentId() == access.uid();
}
bool readChat(const Access &access)
{
    return rules::isInChat(access.documentId(), access.uid(), access.caller.isAccount);
}
bool listChatMessages(const Access &access)
{
    return access.segments.size() == 3 && isMessages(access.segments)
        && rules::isInChat(access.documentId(), access.uid(), access.caller.isAccount);
}

// Every collection the system uses, with who reads one document (get, each snapshot), who lists
// (queries) and who writes. Rules see every depth of their collection: atTop() is the collection's
// own documents, the rest lies below one of them. A row not open to signed-out callers is never
// asked about one; a collection without a row is nobody's.
struct CollectionRules
{
    const char *collection;
    bool openToSignedOut;
    Rule read;
    Rule list;
    Rule write;
    // What the trusted side does beyond the rules when one of its documents is written.
    Upkeep upkeep = nullptr;
    // A write to one of its documents changes what callers may do (an administrator's document).
    bool grantsRights = false;
};

const CollectionRules rulesTable[] = {
    // collection       signed out  read                list                write
    {"users", false, readUser, readUser, writeUser},
    {user_sessions::collection.data(), false, readUserSession, listUserSessions, writeUserSession},
    {"admins", false, ownAdminsDocument, nobody, nobody, nullptr, true},
    // Requests are found by scanning their code, never by listing.
    {"qr_sessions", true, readQrRequest, nobody, writeQrRequest, keepQrRequests},
    {"chats", false, readChat, listChatMessages, writeChatMessage},
    {"stories", false, signedInAtTop, signedInAtTop, writeStory},
    {"invitations", false, adminAtTop, adminAtTop, writeInvitation},
    {"communities", false, signedInAtTop, signedInAtTop, adminAtTop},
    {"messages", false, adminAtTop, adminAtTop, adminAtTop},
    {"admin_logs", false, adminAtTop, adminAtTop, adminAtTop},
    {"security_logs", false, adminAtTop, adminAtTop, adminAtTop},
    {"security_scans", false, adminAtTop, adminAtTop, adminAtTop},
    {"system_backups", false, adminAtTop, adminAtTop, adminAtTop},
    {"system_updates", false, adminAtTop, adminAtTop, adminAtTop},
};

const CollectionRules *rulesOf(const QStringList &segments)
{
    if (segments.isEmpty())
        return nullptr;
    const auto row = std::find_if(std::cbegin(rulesTable), std::cend(rulesTable), [&](const CollectionRules &rules) {
        return segments.first() == QLatin1String(rules.collection);
    });
    return row == std::cend(rulesTable) ? nullptr : row;
}

void judge(Rule CollectionRules::*rule, const Access &access)
{
    const CollectionRules *row = rulesOf(access.segments);
    if (!row || (!row->openToSignedOut && !access.caller.uid) || !(row->*rule)(access))
        deny();
}

const StoredState noDocument;
const std::optional<QVariantMap> noData;
const QList<QueryFilter> noFilters;

} // namespace

void checkWrite(const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 serverNowMs)
{
    if (caller.trusted || segments.isEmpty())
        return;
    judge(&CollectionRules::write, Access{caller, segments, before, after, noFilters, serverNowMs});
}

void checkRead(const Caller &caller, const QStringList &segments, const StoredState &stored)
{
    if (caller.trusted || segments.isEmpty())
        return;
    judge(&CollectionRules::read, Access{caller, segments, stored, noData, noFilters});
}

void checkQuery(const Caller &caller, const QStringList &segments, const QList<QueryFilter> &filters)
{
    if (caller.trusted || segments.isEmpty())
        return;
    judge(&CollectionRules::list, Access{caller, segments, noDocument, noData, filters});
}

void keepUp(UpkeepStore &store, const QStringList &segments, std::optional<QVariantMap> &after, qint64 serverNowMs,
            qint64 previousWriteMs)
{
    if (const CollectionRules *row = rulesOf(segments); row && row->upkeep)
        row->upkeep(store, segments, after, serverNowMs, previousWriteMs);
}

bool changesRights(const QStringList &segments)
{
    const CollectionRules *row = rulesOf(segments);
    return row && row->grantsRights;
}

} // namespace backend::detail
