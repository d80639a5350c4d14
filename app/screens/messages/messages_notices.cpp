/*
 * Shows snack bars and confirmations through OverlayHost and runs coroutines that no caller
 * awaits. askOnly() fills in a question, ask() waits for it and drops the answer, and runGuarded()
 * has guard() log whatever the task throws.
 */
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
    // Without a label onAction is dropped; a label without a callback gets an empty one.
    if (!actionLabel.isEmpty()) {
        snack.actionColor = Qt::white;
        snack.onAction = onAction ? std::move(onAction) : [] {};
    }
    core::OverlayHost::instance().showSnackBar(std::move(snack));
}

namespace {
QCoro::Task<> ask(core::Confirmation question)
{
    co_await core::OverlayHost::instance().confirm(std::move(question));
}


// Both arguments are taken by value, so the coroutine frame owns them after runGuarded() has
// returned.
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

void askOnly(const QString &title, const QString &message, const QString &verb, const QString &what)
{
    core::Confirmation question;
    question.title = title;
    question.message = message;
    question.verb = verb;
    runGuarded(ask(std::move(question)), what);
}

} // namespace messages
