#pragma once
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

// How every sign-in road ends: the session manager takes up the person who signed in, then the
// main shell opens. The roads differ only in how the shell replaces them.
namespace sign_in {

enum class ShellEntry {
    ReplacingThisPage, // a page holding the shell replaces the road's page
    ByRouteName,       // route "/main" replaces the road's page
    AsOnlyScreen,      // the shell replaces every page
};

void openMainShell(ShellEntry entry);

// SessionManager::completeSignIn, then the shell, while the road's screen is still shown.
QCoro::Task<> finish(QPointer<QObject> screen, ShellEntry entry);

} // namespace sign_in
