#include "screens/messages/messages_notices.h"

#include "foundation/failure.h"
#include "foundation/log.h"

namespace messages {

void showNotice(const QString &text, const QColor &background, qint64 durationMs, const QString &actionLabel,
                std::function<void()> onAction)
{
    core::SnackBar snack;
    snack.text = text;
    snack.background = background;
    snack.durationMs = durationMs;
    snack.actionLabel = actionLabel;
    if (!actionLabel.isEmpty()) {
        snack.actionColor = Qt::white;
        snack.onAction = onAction ? std::move(onAction) : [] {};
    }
    core::OverlayHost::instance().showSnackBar(std::move(snack));
}

QCoro::Task<> askOnly(core::Confirmation question)
{
    co_await core::OverlayHost::instance().confirm(std::move(question));
}

namespace {
QCoro::Task<> guard(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ ") + what + QStringLiteral(" failed: ") + failureText(e));
    } catch (...) {
        core::log(QStringLiteral("❌ ") + what + QStringLiteral(" failed"));
    }
}
} // namespace

void runGuarded(QCoro::Task<> task, QString what)
{
    guard(std::move(task), std::move(what));
}

} // namespace messages
