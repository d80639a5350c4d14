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
// Asks and only closes (the dialogs whose buttons lead nowhere yet).
QCoro::Task<> askOnly(core::Confirmation question);
// Runs a flow nobody awaits: a failure that escapes it is logged, never left to the event loop.
void runGuarded(QCoro::Task<> task, QString what);

} // namespace messages
