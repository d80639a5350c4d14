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

QPoint insideNearLeft(QQuickItem *item)
{
    return item->mapToScene(QPointF(6, item->height() / 2)).toPoint();
}
} // namespace

class SoftwareRendererTest : public QObject
{
    Q_OBJECT
    QString m_page;

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/RaisedPageXXXXXX.qml"));
        file.setAutoRemove(false);
        QVERIFY(file.open());
        file.write(raisedPage);
        m_page = file.fileName();
    }
    void cleanupTestCase()
    {
        QFile::remove(m_page);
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
};

QTEST_MAIN(SoftwareRendererTest)
#include "test_software_renderer.moc"
