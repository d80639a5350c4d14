#include <QFontMetrics>
#include <QImageReader>
#include <QtTest>

#include "await_task.h"
#include "core/assets.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/root_window.h"
#include "core/theme.h"
#include "drawn_contrast.h"
#include "ink_share.h"
#include "qml_view_fixture.h"
#include "foundation/scheduler.h"

using core::Screen;

namespace {
// A page made of the shared components, as a screen would use them.
const char samplePage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    property string outside: "<i>Kullanıcı</i> adı"
    AppBar { id: bar; objectName: "bar"; width: parent.width; title: "Ayarlar"
             TextButton { objectName: "save"; text: "Kaydet" } }
    Column {
        anchors.top: bar.bottom; anchors.margins: 16; spacing: 8; x: 16
        TextButton { objectName: "second"; text: "ikinci seçenek" }
        FilledButton { objectName: "filled"; text: "İleri" }
        Label { objectName: "outside"; text: parent.parent.outside; textFormat: Text.PlainText }
        ProgressIndicator { objectName: "progress" }
    }
}
)";

// A dialog with a read-only line and two fields: typing goes to the first field it can.
const char twoFieldDialog[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Item {
    implicitWidth: 320; implicitHeight: 220
    Column {
        anchors.centerIn: parent; spacing: 8
        TextField { objectName: "readOnlyField"; readOnly: true; text: "Sabit"; width: 200 }
        TextField { objectName: "firstField"; width: 200 }
        TextField { objectName: "secondField"; width: 200 }
    }
}
)";

// A button with a tooltip while hovered, and a disabled filled button.
const char hoverPage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    TextButton { objectName: "tipButton"; x: 40; y: 40; text: "Ara"; hoverEnabled: true
                 ToolTip.visible: hovered; ToolTip.text: "Kişi ara" }
    FilledButton { objectName: "disabledFilled"; x: 40; y: 120; width: 160; text: "Oluştur"; enabled: false }
}
)";

QString writeTemporaryQml(const char *text)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/SharedViewXXXXXX.qml"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    file.write(text);
    return file.fileName();
}

using test_support::inkShare;

double luminance(const QColor &colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}
} // namespace

class SharedViewsTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/SamplePageXXXXXX.qml"));
        file.setAutoRemove(false);
        QVERIFY(file.open());
        file.write(samplePage);
        m_samplePage = file.fileName();
    }
    void cleanup()
    {
        QFile::remove(m_samplePage);
        core::OverlayHost::instance().reset();
        core::Navigator::instance().reset();
        core::Theme::resetInstance();
    }

    // Button labels stay as written (Material would give "IKINCI SEÇENEK"); outside text is plain.
    void textsKeepTheirCaseAndMarkup()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        for (const char *name : {"save", "second", "filled"})
            QCOMPARE(view.find(QString::fromLatin1(name))->property("font").value<QFont>().capitalization(),
                     QFont::MixedCase);
        QVERIFY(view.findText(QStringLiteral("ikinci seçenek")));
        QVERIFY(view.findText(QStringLiteral("<i>Kullanıcı</i> adı")));
        QVERIFY(view.find(QStringLiteral("progress"))->property("running").toBool());
    }

    // Light: flat, title centred, no back arrow on the only page. Dark: title at the start.
    void appBarFollowsTheTheme()
    {
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QQuickItem *bar = view.find(QStringLiteral("bar"));
        QQuickItem *title = view.findText(QStringLiteral("Ayarlar"));
        QVERIFY(bar && title);
        QVERIFY(std::abs(title->x() + title->width() / 2 - bar->width() / 2) < 1.0);
        QVERIFY(!view.find(QStringLiteral("appBarBack"))->isVisible());

        core::Theme::instance().setMode(core::Theme::Mode::Dark);
        clock.advance(200);
        view.settle();
        QVERIFY(title->x() < 40);

        // A second page gets the back arrow, which asks for a pop.
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QQuickItem *back = nullptr;
        QTRY_VERIFY((back = qobject_cast<QQuickItem *>(
                         core::Navigator::instance().topItem()->findChild<QObject *>(QStringLiteral("appBarBack"))))
                    && view.isShown(back));
        QVERIFY(view.click(back));
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    // A filled button's label is the theme's on-primary colour, readable on the fill in both
    // themes (WCAG contrast of at least 4.5); disabled, its content colour still shows.
    void filledButtonLabelReadsOnItsFill()
    {
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QQuickItem *button = view.find(QStringLiteral("filled"));
        QVERIFY(button);
        for (auto mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark}) {
            core::Theme::instance().setMode(mode);
            clock.advance(200);
            view.settle();
            const QColor label =
                button->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
            const QColor fill = core::Theme::instance().property("primary").value<QColor>();
            QCOMPARE(label, core::Theme::instance().property("onPrimary").value<QColor>());
            QVERIFY2(contrast(label, fill) >= 4.5, qPrintable(QString::number(contrast(label, fill))));
        }
        button->setEnabled(false);
        QCOMPARE(button->property("contentColor").value<QColor>(),
                 core::Theme::instance().property("onSurfaceVariant").value<QColor>());
    }

    // Keys typed as soon as a dialog shows reach its first editable field, with no click.
    void dialogFocusesItsFirstField()
    {
        const QString dialogFile = writeTemporaryQml(twoFieldDialog);
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QCoro::Task<QVariant> answer =
            core::OverlayHost::instance().showDialog(Screen::url(QUrl::fromLocalFile(dialogFile)));
        for (char key : QByteArray("Merhaba"))
            QTest::keyClick(view.window(), key);
        view.settle();
        QCOMPARE(view.find(QStringLiteral("firstField"))->property("text").toString(), QStringLiteral("Merhaba"));
        QCOMPARE(view.find(QStringLiteral("readOnlyField"))->property("text").toString(), QStringLiteral("Sabit"));
        QVERIFY(view.find(QStringLiteral("secondField"))->property("text").toString().isEmpty());
        core::OverlayHost::instance().close();
        QFile::remove(dialogFile);
    }

    // The year list opens on the shown year (a birth year decades back), not on its top row, the
    // latest year; a click there shows that year's months.
    void yearListOpensAtTheShownYear()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QCoro::Task<QVariant> picking = core::OverlayHost::instance().showDialog(
            Screen::file(QStringLiteral("ui/DatePickerDialog.qml"),
                         {{"initialDate", "1990-05-12"}, {"firstDate", "1900-01-01"}, {"lastDate", "2026-12-17"}}));
        QVERIFY(view.waitForText(QStringLiteral("12 Mayıs 1990")));
        view.settle();
        QVERIFY(view.click(QStringLiteral("monthYearButton")));
        view.settle();
        QQuickItem *list = view.find(QStringLiteral("yearList"));
        QVERIFY(list && view.isShown(list));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QQuickItem *year = nullptr;
        auto *content = list->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *item : content->childItems())
            if (item->property("year").toInt() == 1990)
                year = item;
        QVERIFY(year);
        const QRectF box = year->mapRectToScene(QRectF(0, 0, year->width(), year->height()));
        QVERIFY2(shown.contains(box),
                 qPrintable(QString("1990 at %1, list %2..%3").arg(box.top()).arg(shown.top()).arg(shown.bottom())));
        QVERIFY(view.click(year));
        QVERIFY(view.waitForText(QStringLiteral("Mayıs 1990  \u25BE")));
        core::OverlayHost::instance().close();
    }

    // In a low window the calendar fits its card: every day and both buttons stand inside the
    // window, where a click or the keyboard's mark reaches them.
    void calendarFitsALowWindow()
    {
        QmlViewFixture view(QSize(360, 480));
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QCoro::Task<QVariant> picking = core::OverlayHost::instance().showDialog(
            Screen::file(QStringLiteral("ui/DatePickerDialog.qml"),
                         {{"initialDate", "1990-05-12"}, {"firstDate", "1900-01-01"}, {"lastDate", "2026-12-17"}}));
        QVERIFY(view.waitForText(QStringLiteral("12 Mayıs 1990")));
        view.settle();
        for (const char *name : {"cancelButton", "okButton", "day-1990-05-01", "day-1990-05-31"}) {
            QQuickItem *item = view.find(QString::fromLatin1(name));
            QVERIFY2(item && view.isReachable(item), name);
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(QRectF(0, 0, 360, 480).contains(box), name);
        }
        core::OverlayHost::instance().close();
    }

    // A day is chosen with the keys alone: Tab reaches the days, the arrow keys move the chosen
    // day (a week with Up and Down, into the month before or after as they cross its edge, never
    // past the last day), and Enter takes the chosen day.
    void dayIsChosenWithTheKeys()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QCoro::Task<QVariant> picking = core::OverlayHost::instance().showDialog(
            Screen::file(QStringLiteral("ui/DatePickerDialog.qml"),
                         {{"initialDate", "1990-05-12"}, {"firstDate", "1900-01-01"}, {"lastDate", "2026-12-17"}}));
        QVERIFY(view.waitForText(QStringLiteral("12 Mayıs 1990")));
        view.settle();
        QQuickItem *grid = view.find(QStringLiteral("monthGrid"));
        QVERIFY(grid);
        for (int press = 0; press < 8 && !grid->hasActiveFocus(); ++press)
            view.pressKey(Qt::Key_Tab);
        QVERIFY(grid->hasActiveFocus());
        view.pressKey(Qt::Key_Right);
        QVERIFY(view.waitForText(QStringLiteral("13 Mayıs 1990")));
        view.pressKey(Qt::Key_Down);
        QVERIFY(view.waitForText(QStringLiteral("20 Mayıs 1990")));
        for (int press = 0; press < 3; ++press)
            view.pressKey(Qt::Key_Up);
        QVERIFY(view.waitForText(QStringLiteral("29 Nisan 1990")));
        QVERIFY(view.waitForText(QStringLiteral("Nisan 1990  \u25BE")));
        view.pressKey(Qt::Key_Left);
        QVERIFY(view.waitForText(QStringLiteral("28 Nisan 1990")));
        view.pressKey(Qt::Key_Return);
        QCOMPARE(test_support::awaitTask(std::move(picking)).toString(), QStringLiteral("1990-04-28"));

        // The last day is the end: Right there stays on it.
        QCoro::Task<QVariant> latest = core::OverlayHost::instance().showDialog(
            Screen::file(QStringLiteral("ui/DatePickerDialog.qml"),
                         {{"initialDate", "2026-12-17"}, {"firstDate", "1900-01-01"}, {"lastDate", "2026-12-17"}}));
        QVERIFY(view.waitForText(QStringLiteral("17 Aralık 2026")));
        view.settle();
        grid = view.find(QStringLiteral("monthGrid"));
        for (int press = 0; press < 8 && !grid->hasActiveFocus(); ++press)
            view.pressKey(Qt::Key_Tab);
        QVERIFY(grid->hasActiveFocus());
        view.pressKey(Qt::Key_Right);
        view.pressKey(Qt::Key_Down);
        view.pressKey(Qt::Key_Return);
        QCOMPARE(test_support::awaitTask(std::move(latest)).toString(), QStringLiteral("2026-12-17"));
    }

    // A control's tooltip goes when a dialog covers the window, without the pointer moving.
    void tooltipGoesUnderADialog()
    {
        const QString page = writeTemporaryQml(hoverPage);
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(page))));
        QQuickItem *button = view.find(QStringLiteral("tipButton"));
        QVERIFY(button);
        QTest::mouseMove(view.window(),
                         button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QVERIFY(view.waitForText(QStringLiteral("Kişi ara")));
        QCoro::Task<QVariant> answer = core::OverlayHost::instance().showDialog(
            Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/TestDialog.qml"))));
        QVERIFY(view.waitForText(QStringLiteral("Adınız?")));
        QTRY_VERIFY(!view.findText(QStringLiteral("Kişi ara")));
        QVERIFY(!button->property("hovered").toBool());
        core::OverlayHost::instance().close();
        QFile::remove(page);
    }

    // A disabled filled button's label reads on its grey in both themes (drawn pixels, WCAG 4.5).
    void disabledFilledButtonIsReadable()
    {
        const QString page = writeTemporaryQml(hoverPage);
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(page))));
        for (auto mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark}) {
            core::Theme::instance().setMode(mode);
            clock.advance(200);
            view.settle();
            QQuickItem *button = view.find(QStringLiteral("disabledFilled"));
            auto *label = button->property("contentItem").value<QQuickItem *>();
            const QImage shot = view.grab();
            const QRect rect = sceneRect(label);
            const QColor fill = shot.pixelColor(sceneRect(button).center().x(), rect.top());
            double best = 1;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    best = std::max(best, contrast(shot.pixelColor(x, y), fill));
            QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1 on %2").arg(best).arg(fill.name())));
        }
        QFile::remove(page);
    }

    // A snack bar's action on a coloured bar reads on the bar as it is drawn (the shade of its hue
    // that its text reads on), in both themes; on the default bar it keeps the theme's.
    void snackBarActionReadsOnItsBar()
    {
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        for (auto mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark}) {
            core::Theme::instance().setMode(mode);
            clock.advance(200);
            for (const QColor &background :
                 {core::Theme::orange(), core::Theme::green(), core::Theme::red(), core::Theme::blue()}) {
                core::SnackBar bar;
                bar.text = QStringLiteral("Topluluktan ayrıldınız");
                bar.background = background;
                bar.actionLabel = QStringLiteral("Geri Al");
                core::OverlayHost::instance().showSnackBar(bar);
                QVERIFY(view.waitForText(QStringLiteral("Geri Al")));
                view.settle();
                auto *label =
                    view.find(QStringLiteral("snackBarAction"))->property("contentItem").value<QQuickItem *>();
                QVERIFY(label);
                const double drawn = test_support::contrastOnDrawnBackground(view.grab(), label);
                QVERIFY2(drawn >= 4.5,
                         qPrintable(QStringLiteral("%1 on %2 (dark %3): %4")
                                        .arg(label->property("color").value<QColor>().name(), background.name())
                                        .arg(mode == core::Theme::Mode::Dark)
                                        .arg(drawn)));
                core::OverlayHost::instance().clearSnackBars();
            }
        }
        core::Theme::instance().setMode(core::Theme::Mode::Light);
        clock.advance(200);
        core::SnackBar plain;
        plain.text = QStringLiteral("Kaydedildi");
        plain.actionLabel = QStringLiteral("Tamam");
        core::OverlayHost::instance().showSnackBar(plain);
        QVERIFY(view.waitForText(QStringLiteral("Tamam")));
        QCOMPARE(view.find(QStringLiteral("snackBarAction"))->property("textColor").value<QColor>(),
                 core::Theme::instance().inversePrimary());
        core::OverlayHost::instance().clearSnackBars();
    }

    // Qt's own dialog texts come in Turkish once the application is prepared.
    void qtDialogTextsAreTurkish()
    {
        core::prepareApplication();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Aç"));
    }

    void logoAsset()
    {
        const QImage logo(core::assetPath(QStringLiteral("images/logo.png")));
        QCOMPARE(logo.size(), QSize(512, 512));
        QCOMPARE(qAlpha(logo.pixel(256, 256)), 255);
        QCOMPARE(qAlpha(logo.pixel(2, 2)), 0); // rounded corners
        // The views show logo-100.png for logo.png read at 100 px: it stays that very picture.
        QImageReader atHundred(core::assetPath(QStringLiteral("images/logo.png")));
        atHundred.setScaledSize(QSize(100, 100));
        QCOMPARE(QImage(core::assetPath(QStringLiteral("images/logo-100.png"))), atHundred.read());
    }

    // The splash with Turkish text, drawn: its letters (ü) leave ink where the label is.
    void splashRendersTurkishText()
    {
        QmlViewFixture view;
        QVERIFY(view.waitForText(QStringLiteral("Yükleniyor...")));
        QQuickItem *message = view.findText(QStringLiteral("Yükleniyor..."));
        QQuickItem *logo = view.find(QStringLiteral("logoImage"));
        QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready
        QVERIFY(!view.find(QStringLiteral("logoFallback"))->isVisible());
        const QImage shot = view.grab();
        QVERIFY(inkShare(shot, sceneRect(message)) > 0.05);
        QVERIFY(inkShare(shot, sceneRect(logo)) > 0.5);
        QVERIFY(QFontMetrics(message->property("font").value<QFont>()).inFont(QChar(0x00FC)));
    }

    // The splash's progress indicator is drawn (its colour inside its box, on light and dark) and
    // turns: later frames show it elsewhere in its box.
    void splashProgressIsDrawnAndTurns()
    {
        QmlViewFixture view;
        QVERIFY(view.waitForText(QStringLiteral("Yükleniyor...")));
        for (auto mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark}) {
            core::Theme::instance().setMode(mode);
            QQuickItem *indicator = view.find(QStringLiteral("splashProgress"));
            QVERIFY(indicator && view.isShown(indicator));
            QTRY_COMPARE(indicator->property("color").value<QColor>(), core::Theme::instance().primary());
            QVERIFY(indicator->property("running").toBool());
            const QRect box = sceneRect(indicator);
            QVERIFY(box.width() >= 24 && box.height() >= 24);
            const QColor colour = indicator->property("color").value<QColor>();
            const QImage first = view.grab().copy(box);
            const double drawn = test_support::colourShare(first, first.rect(), colour) * box.width() * box.height();
            QVERIFY2(drawn >= 20, qPrintable(QStringLiteral("%1 pixels in the arc's colour").arg(drawn)));
            QTRY_VERIFY(view.grab().copy(box) != first);
        }
    }

private:
    QString m_samplePage;
};

QTEST_MAIN(SharedViewsTest)
#include "test_shared_views.moc"
