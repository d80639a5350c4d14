#pragma once
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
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
// The two ids a chat id names, in chatIdOf's order; none when it names no pair, or more than one
// (an id holding "_" can make "chat_a_b_c" the chat of a and b_c as well as of a_b and c).
std::optional<std::pair<QString, QString>> chatMembersOf(const QString &chatId);
// Whether uid is one of the two people a chat id names one way only.
bool isInChat(const QString &chatId, const QString &uid);

// An administrator is a person whose `admins/<uid>` document exists with `isActive` the boolean
// true (any other value, a text "true" too, is no administrator). The store's rules, the
// credentials, the administration server and the administration service all ask this.
inline constexpr const char *adminsCollection = "admins";
bool isActiveAdministrator(bool exists, const QVariantMap &adminDocument);

} // namespace backend::rules
