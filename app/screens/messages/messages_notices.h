#pragma once
#include <QColor>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

#include "core/overlay_host.h"

// Small helpers the messages area's flows share.
namespace messages {

// A snack bar; an invalid colour is the default style.
void showNotice(const QString &text, const QColor &background = {}, qint64 durationMs = 4000,
                const QString &actionLabel = {}, std::function<void()> onAction = {});
// Asks and only closes (the dialogs whose buttons lead nowhere yet); nobody awaits the answer, and
// a failure is logged as what failed.
void askOnly(const QString &title, const QString &message, const QString &verb, const QString &what);
// Runs a flow nobody awaits: a failure that escapes it is logged, never left to the event loop.
void runGuarded(QCoro::Task<> task, QString what);

} // namespace messages
