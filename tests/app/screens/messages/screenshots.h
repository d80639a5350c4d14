#pragma once
#include <QDir>
#include <QImage>
#include <QString>

#include "core/theme.h"
#include "qml_view_fixture.h"

// With TOLVIX_SCREENSHOT_DIR set (a person checking the look under Xvfb), saves the window as
// <name>-<light|dark>.png there.
inline void saveScreenshot(QmlViewFixture &view, const QString &name)
{
    const QString folder = qEnvironmentVariable("TOLVIX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    view.settle();
    QDir().mkpath(folder);
    const QString theme = core::Theme::instance().dark() ? QStringLiteral("dark") : QStringLiteral("light");
    view.grab().save(QDir(folder).filePath(name + QLatin1Char('-') + theme + QStringLiteral(".png")));
}
