#include "shared_rules.h"

#include <QRegularExpression>

namespace backend::rules {
namespace {

QString escapedSegment(QString id)
{
    id.replace(QLatin1Char('%'), QStringLiteral("%25"));
    id.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return id;
}

QString unescapedSegment(const QString &segment)
{
    QString id = segment;
    id.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    id.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return id;
}

const QString chatPrefix = QStringLiteral("chat_");

} // namespace

bool isWellFormedQrSessionId(const QString &id)
{
    // Anchored on the whole text: "$" alone would also match before a final newline.
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{%1}").arg(qrSessionIdLength)));
    return hex.match(id).hasMatch();
}

QString chatIdOf(const QString &first, const QString &second)
{
    // QString orders by UTF-16 code units.
    const bool inOrder = !(second < first);
    const QString &low = inOrder ? first : second;
    const QString &high = inOrder ? second : first;
    return QStringLiteral("chat_") + escapedSegment(low) + QLatin1Char('_') + escapedSegment(high);
}

std::optional<std::pair<QString, QString>> chatMembersOf(const QString &chatId, const AccountLookup &isAccount)
{
    if (!chatId.startsWith(chatPrefix) || !isAccount)
        return std::nullopt;
    // Every "_" after the prefix could join the two ids: a split counts when chatIdOf gives the id
    // back from it and one of its ids is an account's.
    std::optional<std::pair<QString, QString>> members;
    for (qsizetype at = chatId.indexOf(u'_', chatPrefix.size()); at >= 0; at = chatId.indexOf(u'_', at + 1)) {
        const QString first = unescapedSegment(chatId.mid(chatPrefix.size(), at - chatPrefix.size()));
        const QString second = unescapedSegment(chatId.mid(at + 1));
        if (first.isEmpty() || second.isEmpty() || chatIdOf(first, second) != chatId)
            continue;
        if (!isAccount(first) && !isAccount(second))
            continue;
        if (members)
            return std::nullopt;
        members.emplace(first, second);
    }
    return members;
}

bool isInChat(const QString &chatId, const QString &uid, const AccountLookup &isAccount)
{
    const std::optional<std::pair<QString, QString>> members = chatMembersOf(chatId, isAccount);
    return members && (members->first == uid || members->second == uid);
}

bool isActiveAdministrator(bool exists, const QVariantMap &adminDocument)
{
    const QVariant active = adminDocument.value(QStringLiteral("isActive"));
    return exists && active.metaType().id() == QMetaType::Bool && active.toBool();
}

} // namespace backend::rules
