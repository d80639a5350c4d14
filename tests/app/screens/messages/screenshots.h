#pragma once
#include <QDir>
#include <QImage>
#include <QString>

#include "core/theme.h"
#include "qml_view_fixture.h"

// With TOLVIX_SCREENSHOT_DIR set (a person checking the look under Xvfb), saves the window in the
// light and in the dark theme as <name>-light.png and <name>-dark.png there.
inline void saveScreenshot(QmlViewFixture &view, const QString &name)
{
    const QString folder = qEnvironmentVariable("TOLVIX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    core::Theme &theme = core::Theme::instance();
    const core::Theme::Mode before = theme.mode();
    for (const auto mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark}) {
        theme.setMode(mode);
        view.settle();
        const QString suffix =
            mode == core::Theme::Mode::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        view.grab().save(QDir(folder).filePath(name + suffix));
    }
    theme.setMode(before);
    view.settle();
}
