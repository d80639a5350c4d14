// Qt Quick's software renderer (machines without a GPU) draws no shader effects: the views must
// not need them. Every window in this process is drawn by the software renderer.
#include <QtTest>

#include "core/navigator.h"
#include "core/theme.h"
#include "qml_view_fixture.h"
#include "foundation/scheduler.h"

namespace {
// Material draws these controls' backgrounds through an elevation effect.
const char raisedPage[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix
Rectangle {
    color: Theme.surface
    AppBar { id: bar; width: parent.width; title: "Ayarlar"; elevation: 4 }
    Column {
        anchors.top: bar.bottom; anchors.topMargin: 24; x: 16; spacing: 16
        FilledButton { objectName: "filled"; text: "Doğrula"; width: 200 }
    }
    Popup { objectName: "popup"; x: 240; y: 80; width: 120; height: 80; visible: true
            Material.background: "#2E7D32" }
}
)";

// Switches, a button and a row with Material's press ripple, on a plain page.
const char controlsPage[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix
Rectangle {
    color: "white"
    Material.theme: Material.Light
    Column {
        x: 60; y: 60; spacing: 20
        Switch { objectName: "offSwitch" }
        Switch { objectName: "onSwitch"; checked: true; Material.accent: "#E91E63" }
        Button { objectName: "button"; text: "Düğme" }
        ItemDelegate { objectName: "row"; text: "Satır"; width: 200 }
    }
}
)";

// Raised buttons that come after the page was first drawn: one built by a loader, one shown,
// one inside a shown row.
const char laterPage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    property bool later: false
    Column {
        x: 16; y: 16; spacing: 16
        Loader { active: later; sourceComponent: FilledButton { objectName: "built"; text: "Sonra"; width: 200 } }
        FilledButton { objectName: "shown"; visible: later; text: "Göster"; width: 200 }
        Row { visible: later; FilledButton { objectName: "inside"; text: "İçeride"; width: 200 } }
    }
}
)";

// A menu open over a page of the menu's own colour, in both themes.
const char menuPage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    Menu {
        objectName: "menu"; x: 80; y: 60; visible: true
        MenuItem { text: "Kişi bilgisi" }
        MenuItem { text: "Sessiz" }
    }
}
)";

QPoint handleCentre(QQuickItem *control)
{
    auto *indicator = control->property("indicator").value<QQuickItem *>();
    auto *handle = indicator->property("handle").value<QQuickItem *>();
    return handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
}

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of the window that are not the page's white, outside the given rectangles.
int markedOutside(const QImage &shot, const QList<QRect> &allowed)
{
    int marked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (distance(shot.pixelColor(x, y), Qt::white) < 8)
                continue;
            bool inside = false;
            for (const QRect &rect : allowed)
                inside = inside || rect.contains(x, y);
            marked += !inside;
        }
    return marked;
}

QPoint insideNearLeft(QQuickItem *item)
{
    return item->mapToScene(QPointF(6, item->height() / 2)).toPoint();
}
} // namespace

class SoftwareRendererTest : public QObject
{
    Q_OBJECT
    QString m_page;
    QString m_controls;

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/RaisedPageXXXXXX.qml"));
        file.setAutoRemove(false);
        QVERIFY(file.open());
        file.write(raisedPage);
        m_page = file.fileName();
        QTemporaryFile controls(QDir::tempPath() + QStringLiteral("/ControlsPageXXXXXX.qml"));
        controls.setAutoRemove(false);
        QVERIFY(controls.open());
        controls.write(controlsPage);
        m_controls = controls.fileName();
    }
    void cleanupTestCase()
    {
        QFile::remove(m_page);
        QFile::remove(m_controls);
        core::Navigator::instance().reset();
    }

    // Raised buttons and popups keep their fill; the raised app bar casts its shadow.
    void raisedBackgroundsAreDrawn()
    {
        core::ScopedManualScheduler clock;
        QmlViewFixture view(QSize(400, 300));
        QVERIFY(view.loadPage(core::Screen::url(QUrl::fromLocalFile(m_page))));
        QCOMPARE(view.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        QQuickItem *filled = view.find(QStringLiteral("filled"));
        QVERIFY(filled && filled->isEnabled());
        QObject *popup = view.findObject(QStringLiteral("popup"));
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        view.settle();
        const QImage shot = view.grab();
        const QColor surface = core::Theme::instance().property("surface").value<QColor>();
        const QColor primary = core::Theme::instance().property("primary").value<QColor>();

        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
        };
        const QColor buttonFill = shot.pixelColor(insideNearLeft(filled));
        QVERIFY2(near(buttonFill, primary), qPrintable(buttonFill.name()));
        const QColor popupFill = shot.pixelColor(QPoint(300, 120));
        QVERIFY2(near(popupFill, QColor("#2E7D32")), qPrintable(popupFill.name()));
        // Just under the bar: darker than the page.
        const QColor underBar = shot.pixelColor(QPoint(200, 57));
        QVERIFY2(underBar.lightness() < surface.lightness() - 10, qPrintable(underBar.name()));
    }

    // Controls that come or are shown after the page was drawn are drawn plainly too.
    void laterControlsAreDrawn()
    {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/LaterPageXXXXXX.qml"));
        QVERIFY(file.open());
        file.write(laterPage);
        file.flush();
        core::ScopedManualScheduler clock;
        QmlViewFixture view(QSize(400, 300));
        QQuickItem *page = view.loadPage(core::Screen::url(QUrl::fromLocalFile(file.fileName())));
        QVERIFY(page);
        QVERIFY(drawFrames(view.window(), 2));
        page->setProperty("later", true);
        QVERIFY(drawFrames(view.window(), 2));
        const QImage shot = view.grab();
        const QColor primary = core::Theme::instance().property("primary").value<QColor>();
        for (const char *name : {"built", "shown", "inside"}) {
            QQuickItem *button = view.find(QString::fromLatin1(name));
            QVERIFY2(button && view.isShown(button), name);
            const QColor fill = shot.pixelColor(insideNearLeft(button));
            QVERIFY2(distance(fill, primary) < 24, qPrintable(QStringLiteral("%1: %2").arg(name, fill.name())));
        }
    }

    // A switch shows its knob: on, in its accent over the pale track; off, a light knob with an
    // edge that sets it off from the track and the page.
    void switchesShowTheirKnob()
    {
        QmlViewFixture view(QSize(400, 320));
        QVERIFY(view.loadPage(core::Screen::url(QUrl::fromLocalFile(m_controls))));
        view.settle();
        const QImage shot = view.grab();
        const QColor on = shot.pixelColor(handleCentre(view.find(QStringLiteral("onSwitch"))));
        QVERIFY2(distance(on, QColor("#E91E63")) < 24, qPrintable(on.name()));
        QQuickItem *off = view.find(QStringLiteral("offSwitch"));
        auto *handle = off->property("indicator").value<QQuickItem *>()->property("handle").value<QQuickItem *>();
        const QPoint centre = handleCentre(off);
        const QColor knob = shot.pixelColor(centre);
        const QColor track = shot.pixelColor(centre + QPoint(int(handle->width()) + 4, 0));
        QVERIFY2(knob.lightness() > track.lightness() + 20, qPrintable(knob.name() + " " + track.name()));
        // Its edge: darker than the knob and the page, left of the knob.
        const QColor edge = shot.pixelColor(centre - QPoint(int(handle->width() / 2), 0));
        QVERIFY2(edge.lightness() < knob.lightness() - 20, qPrintable(edge.name()));
    }

    // A popup menu stands off the page it opens over: where its shadow cannot be drawn, an edge
    // of the theme's outline colour goes round it, in both themes.
    void popupMenusHaveAnEdge()
    {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/MenuPageXXXXXX.qml"));
        QVERIFY(file.open());
        file.write(menuPage);
        file.flush();
        core::ScopedManualScheduler clock;
        QmlViewFixture view(QSize(400, 320));
        for (auto mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark}) {
            core::Theme::instance().setMode(mode);
            clock.advance(core::Theme::animationMs);
            QVERIFY(view.loadPage(core::Screen::url(QUrl::fromLocalFile(file.fileName()))));
            QObject *menu = view.findObject(QStringLiteral("menu"));
            QVERIFY(menu);
            QTRY_VERIFY(menu->property("opened").toBool());
            QVERIFY(drawFrames(view.window(), 2));
            auto *background = menu->property("background").value<QQuickItem *>();
            QVERIFY(background);
            const QImage shot = view.grab();
            const QRectF box = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
            const QColor page = shot.pixelColor(QPoint(20, 20));
            const QColor edge = shot.pixelColor(QPointF(box.left(), box.center().y()).toPoint());
            const QColor inside = shot.pixelColor(QPointF(box.left() + 6, box.center().y()).toPoint());
            QVERIFY2(
                distance(edge, page) > 30 && distance(edge, inside) > 30,
                qPrintable(QStringLiteral("edge %1, page %2, menu %3").arg(edge.name(), page.name(), inside.name())));
            core::Navigator::instance().pop();
            QVERIFY(view.waitForPages());
        }
    }

    // Pressing and releasing controls paints nothing outside them (the style's ripple disc was
    // drawn at the window's corner and outlived the press).
    void pressesPaintNothingElsewhere()
    {
        QmlViewFixture view(QSize(400, 320));
        QVERIFY(view.loadPage(core::Screen::url(QUrl::fromLocalFile(m_controls))));
        view.settle();
        QList<QRect> controls;
        for (const char *name : {"offSwitch", "onSwitch", "button", "row"}) {
            QQuickItem *item = view.find(QString::fromLatin1(name));
            controls << item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                            .toAlignedRect()
                            .adjusted(-8, -8, 8, 8);
        }
        QCOMPARE(markedOutside(view.grab(), controls), 0);
        for (const char *name : {"offSwitch", "button", "row"}) {
            QQuickItem *item = view.find(QString::fromLatin1(name));
            const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            QTest::mousePress(view.window(), Qt::LeftButton, {}, centre);
            QVERIFY(drawFrames(view.window(), 8));
            QCOMPARE(markedOutside(view.grab(), controls), 0);
            QTest::mouseRelease(view.window(), Qt::LeftButton, {}, centre);
            QVERIFY(drawFrames(view.window(), 8));
            QCOMPARE(markedOutside(view.grab(), controls), 0);
        }
        QVERIFY(view.find(QStringLiteral("offSwitch"))->property("checked").toBool());
    }
};

QTEST_MAIN(SoftwareRendererTest)
#include "test_software_renderer.moc"
