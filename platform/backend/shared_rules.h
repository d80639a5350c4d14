#pragma once
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>

// The rules the application and the store both apply, defined once: the store's access rules
// check what the application writes by these same definitions, so changing one changes both.
namespace backend::rules {

// A QR login request lives five minutes from its creation.
inline constexpr qint64 qrRequestLifetimeMs = 5 * 60 * 1000;

// A QR session id: 32 lower-case hexadecimal digits and nothing else.
inline constexpr int qrSessionIdLength = 32;
bool isWellFormedQrSessionId(const QString &id);

// The chat id of two people: "chat_" and both ids in code-unit order, joined with "_"; "%" and
// "/" in an id are written "%25" and "%2F", so that an id is always one path segment.
QString chatIdOf(const QString &first, const QString &second);
// Whether an account has this uid.
using AccountLookup = std::function<bool(const QString &uid)>;
// The two ids a chat id names, in chatIdOf's order. A name holding "_" splits the id more than one
// way ("chat_Ali_Veli_<uid>" is also the chat of "Ali" and "Veli_<uid>"): the chat is the one
// split in which an account's uid stands. None when no split names an account, or when another
// account's uid completes a second split ("chat_<me>_B_<its uid>" is also its chat with "<me>_B"):
// such a chat is nobody's.
std::optional<std::pair<QString, QString>> chatMembersOf(const QString &chatId, const AccountLookup &isAccount);
// Whether uid is one of the two people a chat id names.
bool isInChat(const QString &chatId, const QString &uid, const AccountLookup &isAccount);

// An administrator is a person whose `admins/<uid>` document exists with `isActive` the boolean
// true (any other value, a text "true" too, is no administrator). The store's rules, the
// credentials, the administration server and the administration service all ask this.
inline constexpr const char *adminsCollection = "admins";
bool isActiveAdministrator(bool exists, const QVariantMap &adminDocument);

} // namespace backend::rules
