#include "core/root_window.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <qcoro/qcoroqml.h>
#include <cstdio>

#include "core/navigator.h"
#include "core/shaderless_layers.h"

namespace core {
namespace {
QPointer<QQmlApplicationEngine> &engineSlot()
{
    static QPointer<QQmlApplicationEngine> engine;
    return engine;
}
} // namespace

void prepareApplication()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // The host always draws with Material; so do tests and tools that start the application
    // without it. (QQuickStyle::name() is never empty: it names the platform's default style,
    // Fusion on a Linux desktop, which a view importing only QtQuick.Controls would then use.)
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    QCoro::Qml::registerTypes();
    // Qt's own dialogs (the file dialog's buttons and filters) speak Turkish like the application;
    // the application's own number and date formats keep their locale.
    static QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
}

void prepareEngine(QQmlEngine &engine)
{
    // qt_add_qml_module puts the module's qmldir at qrc:/Tolvix/qmldir.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

QQuickWindow *showRootWindow(const QString &initialRoute)
{
    prepareApplication();
    auto *engine = new QQmlApplicationEngine(QCoreApplication::instance());
    prepareEngine(*engine);
    engine->load(QUrl(QStringLiteral("qrc:/Tolvix/Tolvix.qml")));
    auto *window =
        engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window) {
        std::fprintf(stderr, "tolvix2: the root view qrc:/Tolvix/Tolvix.qml could not be loaded\n");
        delete engine;
        return nullptr;
    }
    engineSlot() = engine;
    drawControlBackgroundsWithoutShaders(window);
    // The views go before the services they bind to (those are destroyed with the application),
    // and the window's items before the engine: items outliving their QML contexts re-evaluate
    // bindings against ids that are already gone.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, engine,
                     [engine, window = QPointer<QQuickWindow>(window)] {
                         // The pages first, taken off the stack view while it is still whole.
                         Navigator::instance().clear();
                         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                         delete window.data();
                         delete engine;
                     });
    Navigator &navigator = Navigator::instance();
    if (navigator.depth() == 0 && navigator.hasRoute(initialRoute)) {
        try {
            navigator.start(initialRoute);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "tolvix2: cannot open %s: %s\n", qPrintable(initialRoute), e.what());
        }
    }
    return window;
}

QQmlApplicationEngine *rootEngine()
{
    return engineSlot().data();
}

} // namespace core
