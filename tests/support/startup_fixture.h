#pragma once
#include <QtTest>
#include <memory>

#include "core/navigator.h"
#include "core/singleton.h"
#include "main.h"
#include "qml_view_fixture.h"
#include "images/qr_image.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "temp_backend.h"

// One start of the application on a private backend: the clock is a manual one (started at the
// real time, so that another process's server time agrees with it), the backend lives in a
// temporary folder and the views are drawn offscreen.
class StartupFixture
{
public:
    StartupFixture() : clock(QDateTime::currentDateTime()), backend(std::make_unique<TempBackend>())
    {
        platform::provide<platform::QrImage>([] { return std::make_unique<platform::QrcodegenImage>(); });
    }
    ~StartupFixture()
    {
        view.reset();
        core::resetSingletons();
        backend.reset();
    }

    QmlViewFixture &ui()
    {
        if (!view)
            view = std::make_unique<QmlViewFixture>(QSize(1100, 1300));
        return *view;
    }

    // The root view at route "/", as start-up opens it.
    void openRootView()
    {
        app::prepareRootView();
        ui().loadRootWindow();
        core::Navigator::instance().start(QStringLiteral("/"));
        ui().settle();
    }

    // Runs the event loop, with the timers that are due, until done() holds.
    template<class Done> bool pumpUntil(Done done, int timeoutMs = 5000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > timeoutMs)
                return false;
            clock.runDue();
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    QString topScreen() const
    {
        const core::Navigator::Page *top = core::Navigator::instance().top();
        return top ? top->screen.name() : QString();
    }

    core::ScopedManualScheduler clock;
    std::unique_ptr<TempBackend> backend;
    std::unique_ptr<QmlViewFixture> view;
};
