/*
 * Completes a sign-in with the session manager and then opens the main shell, replacing either the
 * current page or the whole stack.
 */
#include "sign_in_finish.h"

#include "core/navigator.h"
#include "core/screen.h"
#include "services/session_manager.h"

namespace sign_in {

void openMainShell(ShellEntry entry)
{
    core::Navigator &navigator = core::Navigator::instance();
    const core::Screen shell = core::Screen::type(QStringLiteral("MainScreen"));
    switch (entry) {
    case ShellEntry::ReplacingThisPage:
        navigator.pushReplacement(shell);
        break;
    case ShellEntry::ByRouteName:
        navigator.pushReplacementNamed(QStringLiteral("/main"));
        break;
    case ShellEntry::AsOnlyScreen:
        navigator.pushAndRemoveUntil(shell, core::Navigator::removeAll());
        break;
    }
}

QCoro::Task<> finish(QPointer<QObject> screen, ShellEntry entry)
{
    co_await SessionManager::instance().completeSignIn();
    // Null when the screen was destroyed during the wait: the sign-in is complete, but no page is
    // opened.
    if (screen)
        openMainShell(entry);
}

} // namespace sign_in
