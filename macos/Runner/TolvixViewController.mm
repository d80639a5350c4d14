#import "TolvixViewController.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>

#include "app_loader.h"

namespace {

// Qt's Cocoa event dispatcher runs inside the AppKit loop that NSApplicationMain started, so the
// application object is created here and QGuiApplication::exec() is never called.
QGuiApplication *makeApplication()
{
    static int argc = 1;
    static char name[] = "tolvix2";
    static char *argv[] = {name, nullptr};
    auto *application = new QGuiApplication(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tolvix2"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tolvix"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tolvix"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    return application;
}

QString appLibraryPath()
{
    // Contents/MacOS/tolvix2 -> Contents/Frameworks/libApp.dylib
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Frameworks/libApp.dylib"));
}

QQuickWindow *rootWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            return quick;
    return nullptr;
}

} // namespace

@implementation TolvixViewController

- (instancetype)init
{
    self = [super initWithNibName:nil bundle:nil];
    if (self)
        makeApplication();
    return self;
}

- (void)loadView
{
    self.view = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, 1280, 800)];
}

// Runs after the window has registered the plug-ins (awakeFromNib) and the view is on screen.
- (void)viewDidAppear
{
    [super viewDidAppear];
    if (rootWindow())
        return;
    if (startApplicationLibrary(appLibraryPath()) != 0) {
        [NSApp terminate:nil];
        return;
    }
    if (QQuickWindow *window = rootWindow()) {
        NSView *content = (__bridge NSView *)reinterpret_cast<void *>(window->winId());
        content.frame = self.view.bounds;
        content.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
        [self.view addSubview:content];
        window->show();
    }
}

@end
