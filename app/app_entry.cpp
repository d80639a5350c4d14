#include "app_entry.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

extern "C" int tolvix_app_main()
{
    auto *engine = new QQmlApplicationEngine(qApp);
    engine->load(QUrl(QStringLiteral("qrc:/Tolvix/Tolvix.qml")));
    return engine->rootObjects().isEmpty() ? 1 : 0;
}
