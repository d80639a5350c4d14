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

bool isInChat(const QString &chatId, const QString &uid)
{
    const QString escaped = escapedSegment(uid);
    return chatId.startsWith(QStringLiteral("chat_") + escaped + QLatin1Char('_'))
           || (chatId.startsWith(QStringLiteral("chat_")) && chatId.endsWith(QLatin1Char('_') + escaped)
               && chatId.size() > escaped.size() + 6);
}

bool isActiveAdministrator(bool exists, const QVariantMap &adminDocument)
{
    const QVariant active = adminDocument.value(QStringLiteral("isActive"));
    return exists && active.metaType().id() == QMetaType::Bool && active.toBool();
}

} // namespace backend::rules
