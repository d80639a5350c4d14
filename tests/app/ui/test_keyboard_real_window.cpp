// The keyboard on a real X server, typed with the server's own keys: Tab leaves a multi-line field
// without typing into it, and the focus mark of the control Tab reaches (a page's button, a
// dialog's button) is drawn in the picture the server shows, in the light and the dark theme and
// at each window size. TOLVIX_SHOTS_DIR, when set, keeps the pictures.
#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "ink_share.h"
#include "qml_view_fixture.h"
#include "real_window.h"

using core::Screen;

namespace {
const char fieldsPage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.background
    Column {
        x: 16; y: 16; spacing: 12; width: parent.width - 32
        OutlinedTextArea { objectName: "area"; width: Math.min(parent.width, 400); height: 80 }
        TextButton { objectName: "pageButton"; text: "Devam" }
    }
}
)";

QRect sceneBox(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The share of the ring's band (the top edge of the control, where the ring runs 2 px inside it)
// drawn in the mark's colour: at least one of its 6 rows is, also where the ring falls between
// two pixel rows and its edges are blended; without a ring none is.
double ringShare(const QImage &shot, QQuickItem *control, qreal scale)
{
    const QRect box = sceneBox(control);
    const QRect band(QPoint(int((box.left() + 8) * scale), int(box.top() * scale)),
                     QSize(int((box.width() - 16) * scale), int(6 * scale)));
    return test_support::colourShare(shot, band, core::Theme::instance().primary(), 90);
}

void keep(const QImage &shot, const QString &name)
{
    const QString dir = qEnvironmentVariable("TOLVIX_SHOTS_DIR");
    if (!dir.isEmpty())
        shot.save(dir + u'/' + name + QStringLiteral(".png"));
}
} // namespace

class TestKeyboardRealWindow : public QObject
{
    Q_OBJECT
public:
    static void initMain() { test_support::XServer::useForThisProcess(); }

private slots:
    void cleanup()
    {
        core::OverlayHost::instance().reset();
        core::Navigator::instance().reset();
        core::Theme::resetInstance();
    }

    void tabMovesOnAndTheMarkIsDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(1100, 860), QSize(360, 480), QSize(1440, 1000)})
                QTest::addRow("%s %dx%d", dark ? "dark" : "light", size.width(), size.height()) << dark << size;
    }
    void tabMovesOnAndTheMarkIsDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QVERIFY2(test_support::XServer::shared().isRunning(), qPrintable(test_support::XServer::shared().error()));
        core::Theme::instance().setSystemDark(dark);
        QTemporaryFile page(QDir::tempPath() + QStringLiteral("/FieldsPageXXXXXX.qml"));
        QVERIFY(page.open());
        page.write(fieldsPage);
        page.close();
        QmlViewFixture view(size);
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(page.fileName()))));
        test_support::RealInput input;
        QVERIFY(input.activate(view.window()));
        const QString name =
            QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());
        const qreal scale = view.window()->devicePixelRatio();

        QQuickItem *area = view.find(QStringLiteral("area"));
        QVERIFY(input.click(area));
        QTRY_VERIFY(area->hasActiveFocus());
        QVERIFY(input.typeText(QStringLiteral("x")));
        QVERIFY(input.pressKey(Qt::Key_Tab));
        QQuickItem *button = view.find(QStringLiteral("pageButton"));
        QTRY_VERIFY(button->hasActiveFocus());
        QVERIFY(input.typeText(QStringLiteral("y")));
        QTRY_COMPARE(area->property("text").toString(), QStringLiteral("x"));
        view.settle();
        QImage shot;
        const bool pageMarked = QTest::qWaitFor([&] {
            shot = test_support::XServer::shared().grabWindow(view.window());
            return ringShare(shot, button, scale) > 0.12;
        });
        keep(shot, name + QStringLiteral("-page"));
        QVERIFY2(pageMarked, "no focus mark drawn on the page's button");

        QCoro::Task<bool> answer = core::OverlayHost::instance().confirm(
            {QStringLiteral("Banı Kaldır"), QStringLiteral("Bu kullanıcının banı kaldırılsın mı?"),
             QStringLiteral("Banı Kaldır")});
        QVERIFY(view.waitForText(QStringLiteral("Bu kullanıcının banı kaldırılsın mı?")));
        QVERIFY(input.pressKey(Qt::Key_Tab));
        QVERIFY(input.pressKey(Qt::Key_Tab));
        QQuickItem *verb = view.find(QStringLiteral("verbButton"));
        QTRY_VERIFY(verb->hasActiveFocus());
        const bool dialogMarked = QTest::qWaitFor([&] {
            shot = test_support::XServer::shared().grabWindow(view.window());
            return ringShare(shot, verb, scale) > 0.12;
        });
        keep(shot, name + QStringLiteral("-dialog"));
        QVERIFY2(dialogMarked,
                 qPrintable(QStringLiteral("no focus mark drawn on the dialog's button at %1,%2 %3x%4: %5 of its band")
                                .arg(sceneBox(verb).x())
                                .arg(sceneBox(verb).y())
                                .arg(sceneBox(verb).width())
                                .arg(sceneBox(verb).height())
                                .arg(ringShare(shot, verb, scale))));
        QVERIFY(input.pressKey(Qt::Key_Return));
        QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
        QVERIFY(answer.isReady());
        QVERIFY(test_support::awaitTask(std::move(answer)));
    }
};

QTEST_MAIN(TestKeyboardRealWindow)
#include "test_keyboard_real_window.moc"
