#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "log_capture.h"
#include "notice_check.h"
#include "qml_view_fixture.h"
#include "foundation/scheduler.h"

using core::OverlayHost;
using core::Screen;
using core::SnackBar;

namespace {
Screen testDialog(const QString &question = QStringLiteral("Adınız?"))
{
    return Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/TestDialog.qml")),
                       {{QStringLiteral("question"), question}});
}

SnackBar snack(const QString &text, qint64 durationMs = 4000, QColor background = {})
{
    SnackBar bar;
    bar.text = text;
    bar.durationMs = durationMs;
    bar.background = background;
    return bar;
}

QStringList texts(const QList<SnackBar> &bars)
{
    QStringList list;
    for (const SnackBar &bar : bars)
        list << bar.text;
    return list;
}
} // namespace

class OverlayHostTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        OverlayHost::instance().reset();
        core::Navigator::instance().reset();
    }

    // One at a time, each for its own duration, on the scheduler in force.
    void snackBarsQueueAndExpire()
    {
        core::ScopedManualScheduler clock;
        OverlayHost &host = OverlayHost::instance();
        host.showSnackBar(snack(QStringLiteral("Birinci")));
        host.showSnackBar(snack(QStringLiteral("İkinci"), 2000));
        QCOMPARE(host.currentSnackBar()->text, QStringLiteral("Birinci"));
        clock.advance(3999);
        QCOMPARE(host.currentSnackBar()->text, QStringLiteral("Birinci"));
        clock.advance(1);
        QCOMPARE(host.currentSnackBar()->text, QStringLiteral("İkinci"));
        clock.advance(2000);
        QVERIFY(!host.currentSnackBar());
        QCOMPARE(texts(host.shownSnackBars()), (QStringList{"Birinci", "İkinci"}));

        host.showSnackBar(snack(QStringLiteral("Üç")));
        host.showSnackBar(snack(QStringLiteral("Dört")));
        host.hideCurrentSnackBar();
        QCOMPARE(host.currentSnackBar()->text, QStringLiteral("Dört"));
        host.showSnackBar(snack(QStringLiteral("Beş")));
        host.clearSnackBars();
        QVERIFY(!host.currentSnackBar());
        QVERIFY(host.queuedSnackBars().isEmpty());
        QCOMPARE(clock.pendingCount(), 0);
    }

    void snackBarActionHidesAndRuns()
    {
        core::ScopedManualScheduler clock;
        OverlayHost &host = OverlayHost::instance();
        int undone = 0;
        SnackBar bar = snack(QStringLiteral("Kanaldan ayrıldınız"));
        bar.actionLabel = QStringLiteral("Geri Al");
        bar.onAction = [&] { ++undone; };
        host.showSnackBar(bar);
        host.triggerSnackBarAction();
        host.triggerSnackBarAction(); // nothing left to press
        QCOMPARE(undone, 1);
        QVERIFY(!host.currentSnackBar());
    }

    // The view draws the current snack bar: its colour, its text as plain text, its action button.
    void snackBarIsDrawn()
    {
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        OverlayHost &host = OverlayHost::instance();
        int pressed = 0;
        SnackBar bar = snack(QStringLiteral("<b>Hata:</b> bağlantı yok"), 4000, core::Theme::red());
        bar.floating = true;
        bar.actionLabel = QStringLiteral("Tekrar Dene");
        bar.onAction = [&] { ++pressed; };
        host.showSnackBar(bar);
        QVERIFY(view.waitForText(QStringLiteral("<b>Hata:</b> bağlantı yok")));
        QCOMPARE(view.findText(QStringLiteral("<b>Hata:</b> bağlantı yok"))->property("textFormat").toInt(),
                 int(Qt::PlainText));
        const QColor drawn = host.property("snackBarBackground").value<QColor>();
        QCOMPARE(drawn, core::Theme::readableBackground(core::Theme::red(), Qt::white));
        QCOMPARE(host.property("snackBarTextColor").value<QColor>(), QColor(Qt::white));
        const QImage shot = view.grab();
        QQuickItem *text = view.find(QStringLiteral("snackBarText"));
        const QPointF corner = text->mapToScene(QPointF(-8, 2));
        QCOMPARE(QColor(shot.pixel(corner.toPoint())), drawn);
        QVERIFY(view.click(QStringLiteral("snackBarAction")));
        QCOMPARE(pressed, 1);
        QVERIFY(!view.findText(QStringLiteral("<b>Hata:</b> bağlantı yok")));

        host.showSnackBar(snack(QStringLiteral("Varsayılan")));
        QCOMPARE(host.property("snackBarBackground").value<QColor>(), core::Theme::instance().inverseSurface());
    }

    // A notice asked for in a colour ("a green snack bar") is drawn in the shade of that hue on
    // which its white text reads (4.5:1), measured on the pixels of its text and beside it.
    void colouredNoticesRead_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("green") << core::Theme::green();
        QTest::newRow("orange") << core::Theme::orange();
        QTest::newRow("red") << core::Theme::red();
        QTest::newRow("blue") << core::Theme::blue();
        QTest::newRow("purple") << core::Theme::purple();
        QTest::newRow("amber") << core::Theme::amber();
    }
    void colouredNoticesRead()
    {
        QFETCH(QColor, colour);
        QmlViewFixture view(QSize(400, 300));
        OverlayHost::instance().showSnackBar(snack(QStringLiteral("Ayarlar kaydedildi"), 60000, colour));
        QVERIFY(view.waitForText(QStringLiteral("Ayarlar kaydedildi")));
        QVERIFY(drawFrames(view.window(), 2));
        const QImage shot = view.grab();
        QQuickItem *text = view.find(QStringLiteral("snackBarText"));
        const QRect box = text->mapRectToScene(QRectF(0, 0, text->property("contentWidth").toDouble(), text->height()))
                              .toAlignedRect();
        const QColor background(shot.pixel(box.topLeft() - QPoint(6, 0)));
        // The lightest and the darkest pixels of the text's box: its background and its letters.
        QColor letters = background;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (core::Theme::contrastRatio(QColor(shot.pixel(x, y)), background)
                    > core::Theme::contrastRatio(letters, background))
                    letters = QColor(shot.pixel(x, y));
        const double ratio = core::Theme::contrastRatio(letters, background);
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(letters.name(), background.name()).arg(ratio)));
        // Still the hue asked for.
        QVERIFY2(std::abs(background.hslHue() - colour.hslHue()) <= 6, qPrintable(background.name()));
    }

    // A snack bar stands above the controls at the window's bottom (a bar with a field, an action
    // button over it) and may cover scrolled rows; on a page without such controls, and once that
    // page is gone, it is back at the bottom edge.
    void snackBarCoversNoControl()
    {
        QmlViewFixture view(QSize(400, 600));
        OverlayHost &host = OverlayHost::instance();
        auto noticeBox = [&] {
            QQuickItem *bar = view.find(QStringLiteral("snackBar"));
            return bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        };
        auto box = [&](const QString &name) {
            QQuickItem *item = view.find(name);
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        view.loadPage(Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/TestPage.qml"))));
        view.loadPage(Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/BottomControlsPage.qml"))));
        host.showSnackBar(snack(QStringLiteral("Kaydedildi")));
        QVERIFY(view.waitForText(QStringLiteral("Kaydedildi")));
        QVERIFY(drawFrames(view.window(), 2));
        const QRectF notice = noticeBox();
        QVERIFY(notice.height() > 0);
        for (const QString &control : {QStringLiteral("bottomField"), QStringLiteral("actionButton")}) {
            QVERIFY(!box(control).isNull());
            QVERIFY2(!notice.intersects(box(control)), qPrintable(control));
        }
        QVERIFY(notice.top() >= 0);

        host.hideCurrentSnackBar();
        core::Navigator::instance().pop();
        QVERIFY(view.waitForPages());
        host.showSnackBar(snack(QStringLiteral("Silindi")));
        QVERIFY(view.waitForText(QStringLiteral("Silindi")));
        QVERIFY(drawFrames(view.window(), 2));
        QCOMPARE(host.snackBarClearance(), 0.0);
        QCOMPARE(noticeBox().bottom(), 600.0);
    }

    // A notice that answers an action in an open sheet or dialog is seen whole, undimmed, above
    // the overlay and beside it (below a short dialog, above a sheet's top edge, or at the window's
    // top where the overlay fills the window's height and yields that room), at every size; once
    // the overlay closes it stands above the page's controls again.
    void snackBarStandsBesideOpenOverlays_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("overlay");
        for (const QSize size : {QSize(360, 480), QSize(1100, 860)}) {
            const QString at = QStringLiteral("%1x%2, ").arg(size.width()).arg(size.height());
            for (const char *overlay : {"short sheet", "tall sheet", "draggable sheet", "dialog", "tall dialog"})
                QTest::newRow(qPrintable(at + overlay)) << size << QString::fromLatin1(overlay);
        }
    }
    void snackBarStandsBesideOpenOverlays()
    {
        QFETCH(QSize, size);
        QFETCH(QString, overlay);
        QmlViewFixture view(size);
        OverlayHost &host = OverlayHost::instance();
        const Screen controlsPage =
            Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/BottomControlsPage.qml")));
        view.loadPage(controlsPage);
        // A list of buttons over its whole height, a field and a button at its foot: controls everywhere.
        const Screen tallContent = controlsPage;
        core::SheetOptions tall;
        tall.heightFraction = 0.9;
        core::SheetOptions draggable;
        draggable.heightFraction = 0.8;
        draggable.minHeightFraction = 0.6;
        draggable.maxHeightFraction = 0.95;
        QCoro::Task<QVariant> shown = overlay == "short sheet"
            ? host.showBottomSheet(testDialog(QStringLiteral("Ekler")))
            : overlay == "tall sheet"      ? host.showBottomSheet(tallContent, tall)
            : overlay == "draggable sheet" ? host.showBottomSheet(tallContent, draggable)
            : overlay == "dialog"
            ? host.showDialog(testDialog(QStringLiteral("Sil?")))
            : host.showDialog(Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/TallDialog.qml"))));
        QTRY_VERIFY(
            view.find(overlay.endsWith("sheet") ? QStringLiteral("bottomSheet") : QStringLiteral("dialogCard")));
        QVERIFY(drawFrames(view.window(), 3));

        // The action's answer: long enough for two lines in a narrow window, on a colour.
        host.showSnackBar(snack(QStringLiteral("Davet bağlantısı oluşturuldu: https://tolvix.app/invite/tlvx2024"),
                                60000, core::Theme::green()));
        QVERIFY(view.waitForText(QStringLiteral("Davet bağlantısı oluşturuldu: https://tolvix.app/invite/tlvx2024")));
        QTRY_VERIFY(drawFrames(view.window(), 2) && test_support::noticeFault(view).isEmpty());
        // It stays so: the overlay's room, once given, does not move the notice again.
        QVERIFY(drawFrames(view.window(), 5));
        const QString fault = test_support::noticeFault(view);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Every control of the sheet or dialog is still there to press.
        const bool listed = overlay == "tall sheet" || overlay == "draggable sheet";
        QQuickItem *last = host.topOverlay()->content()->findChild<QQuickItem *>(
            listed ? QStringLiteral("bottomField") : QStringLiteral("answerButton"));
        QVERIFY(last && view.isReachable(last));

        // A click on the notice leaves the overlay open.
        QVERIFY(view.click(view.find(QStringLiteral("snackBarText"))));
        QCOMPARE(host.overlays().size(), 1);

        host.close();
        QTRY_COMPARE(host.snackBarReserve(), 0.0);
        QQuickItem *bar = view.find(QStringLiteral("snackBar"));
        QQuickItem *field = view.find(QStringLiteral("bottomField"));
        QTRY_VERIFY(bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).bottom()
                    <= field->mapRectToScene(QRectF(0, 0, field->width(), field->height())).top());
    }

    // While a notice shows, frames of an animation that moves no control do not walk the window's
    // items; a control shown, built or slid in under the notice still lifts it above the control,
    // and one hidden lets it down again.
    void snackBarMeasuresOnLayoutChangesNotFrames()
    {
        QmlViewFixture view(QSize(400, 600));
        OverlayHost &host = OverlayHost::instance();
        QQuickItem *page = view.loadPage(
            Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/ChangingBottomPage.qml"))));
        QVERIFY(page);
        auto boxOf = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        auto notice = [&] { return boxOf(view.find(QStringLiteral("snackBar"))); };
        auto clearOf = [&](const QString &control) {
            QQuickItem *item = view.find(control);
            return item && item->isVisible() && notice().bottom() <= boxOf(item).top();
        };
        host.showSnackBar(snack(QStringLiteral("Kaydedildi"), 60000));
        QVERIFY(view.waitForText(QStringLiteral("Kaydedildi")));
        QVERIFY(drawFrames(view.window(), 3));
        QCOMPARE(host.snackBarClearance(), 0.0);

        const int measured = host.clearanceMeasureCount();
        QVERIFY(drawFrames(view.window(), 40));
        QCOMPARE(host.clearanceMeasureCount(), measured);

        page->setProperty("buttonShown", true);
        QTRY_VERIFY(clearOf(QStringLiteral("shownButton")));
        page->setProperty("buttonShown", false);
        QTRY_COMPARE(host.snackBarClearance(), 0.0);
        page->setProperty("fieldLoaded", true);
        QTRY_VERIFY(clearOf(QStringLiteral("loadedField")));

        // The sliding button is measured where it stops, not on each frame of its way.
        const int beforeSlide = host.clearanceMeasureCount();
        page->setProperty("panelRaised", true);
        QTRY_VERIFY(clearOf(QStringLiteral("raisedButton")));
        QVERIFY(drawFrames(view.window(), 5));
        QVERIFY(clearOf(QStringLiteral("raisedButton")));
        // (a few: frames the slide skipped on a loaded machine look like stops)
        QVERIFY2(host.clearanceMeasureCount() - beforeSlide <= 5,
                 qPrintable(QString::number(host.clearanceMeasureCount() - beforeSlide)));
    }

    // A dialog's content answers with OverlayHost.finish(); the awaiting caller gets the value.
    void dialogIsAwaitedAndAnswered()
    {
        QmlViewFixture view;
        QCoro::Task<QVariant> answer = OverlayHost::instance().showDialog(testDialog());
        QVERIFY(view.waitForText(QStringLiteral("Adınız?")));
        QCOMPARE(OverlayHost::instance().topOverlay()->name(), QStringLiteral("TestDialog"));
        QVERIFY(view.typeText(QStringLiteral("answerField"), QStringLiteral("Şükrü")));
        QVERIFY(view.click(QStringLiteral("answerButton")));
        QVERIFY(answer.isReady());
        QCOMPARE(test_support::awaitTask(std::move(answer)), QVariant(QStringLiteral("Şükrü")));
        QVERIFY(OverlayHost::instance().overlays().isEmpty());
        QTRY_VERIFY(!view.findText(QStringLiteral("Adınız?")));
    }

    // Shown before any window exists, built when the overlay layer attaches; tests answer without
    // clicks.
    void dialogWithoutWindowIsAnsweredProgrammatically()
    {
        QCoro::Task<QVariant> answer = OverlayHost::instance().showDialog(testDialog(QStringLiteral("Soru")));
        QCOMPARE(OverlayHost::instance().overlays().size(), 1);
        QVERIFY(!OverlayHost::instance().topOverlay()->content());
        {
            QmlViewFixture view;
            QVERIFY(view.waitForText(QStringLiteral("Soru")));
            QVERIFY(OverlayHost::instance().close(42));
        }
        QCOMPARE(test_support::awaitTask(std::move(answer)), QVariant(42));
    }

    // Content that cannot be built, now or when the layer attaches: logged, never shown, and the
    // waiting caller hears null as for a dismissal; the dialog beneath stays.
    void unbuildableContentIsDroppedAsDismissed()
    {
        OverlayHost &host = OverlayHost::instance();
        const Screen faulty = Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/FaultyPage.qml")));
        LogCapture log;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot build FaultyPage"));
        QCoro::Task<QVariant> beforeWindow = host.showBottomSheet(faulty);
        QVERIFY(!beforeWindow.isReady());
        QmlViewFixture view;
        QVERIFY(beforeWindow.isReady());
        QVERIFY(test_support::awaitTask(std::move(beforeWindow)).isNull());

        QCoro::Task<QVariant> lower = host.showDialog(testDialog());
        QVERIFY(view.waitForText(QStringLiteral("Adınız?")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot build NoSuchDialog"));
        QCoro::Task<QVariant> missing = host.showDialog(Screen::type(QStringLiteral("NoSuchDialog")));
        QVERIFY(missing.isReady());
        QVERIFY(test_support::awaitTask(std::move(missing)).isNull());
        QCOMPARE(host.overlays().size(), 1);
        QCOMPARE(host.topOverlay()->name(), QStringLiteral("TestDialog"));
        QCOMPARE(log.startingWith(QStringLiteral("❌ Overlay cannot be shown: Exception: Cannot build ")).size(), 2);
        QVERIFY(!lower.isReady());
    }

    void confirmationDialog()
    {
        QmlViewFixture view;
        OverlayHost &host = OverlayHost::instance();
        const core::Confirmation question{QStringLiteral("Sohbeti Sil"),
                                          QStringLiteral("Ayşe ile olan sohbeti silmek istediğinizden emin misiniz?"),
                                          QStringLiteral("Sil"), true};
        QCoro::Task<bool> first = host.confirm(question);
        QVERIFY(view.waitForText(QStringLiteral("Sohbeti Sil")));
        QVERIFY(view.findText(QStringLiteral("İptal")));
        // A destructive verb in red, in the shade that reads on the dialog.
        QCOMPARE(view.find(QStringLiteral("verbButton"))->property("textColor").value<QColor>(),
                 core::Theme::instance().redInk());
        QVERIFY(view.click(QStringLiteral("verbButton")));
        QVERIFY(first.isReady());
        QVERIFY(test_support::awaitTask(std::move(first)));

        QCoro::Task<bool> second = host.confirm(question);
        QVERIFY(view.click(QStringLiteral("cancelButton")));
        QVERIFY(second.isReady());
        QVERIFY(!test_support::awaitTask(std::move(second)));

        // A click beside it dismisses it: no.
        QCoro::Task<bool> third = host.confirm({QStringLiteral("Ara"), {}, QStringLiteral("Ara")});
        QCOMPARE(view.find(QStringLiteral("verbButton"))->property("textColor").value<QColor>(),
                 core::Theme::instance().primary());
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(third.isReady());
        QVERIFY(!test_support::awaitTask(std::move(third)));
    }

    void undismissibleDialogStays()
    {
        QmlViewFixture view;
        OverlayHost &host = OverlayHost::instance();
        QCoro::Task<QVariant> answer = host.showDialog(testDialog(), {.barrierDismissible = false});
        QVERIFY(view.waitForText(QStringLiteral("Adınız?")));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(10, 10));
        view.pressKey(Qt::Key_Escape);
        QVERIFY(!answer.isReady());
        QCOMPARE(host.overlays().size(), 1);
        QVERIFY(host.close(QStringLiteral("kapandı")));
        QVERIFY(answer.isReady());
        QCOMPARE(test_support::awaitTask(std::move(answer)), QVariant(QStringLiteral("kapandı")));
    }

    void bottomSheetHeightsAndDismissal()
    {
        QmlViewFixture view(QSize(800, 600));
        OverlayHost &host = OverlayHost::instance();
        QCoro::Task<QVariant> sheet =
            host.showBottomSheet(testDialog(QStringLiteral("Seçenekler")),
                                 {.heightFraction = 0.7, .minHeightFraction = 0.5, .maxHeightFraction = 0.9});
        QVERIFY(view.waitForText(QStringLiteral("Seçenekler")));
        auto *frame = view.find(QStringLiteral("bottomSheet"));
        QCOMPARE(frame->height(), 420.0);
        QCOMPARE(frame->y() + frame->height(), 600.0);
        QVERIFY(view.find(QStringLiteral("sheetHandle"))->isVisible());
        // The barrier above the sheet closes it with no result.
        QQuickItem *barrier = view.find(QStringLiteral("overlayBarrier"));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(400, 50));
        view.settle();
        QVERIFY(barrier);
        QVERIFY(sheet.isReady());
        QVERIFY(!test_support::awaitTask(std::move(sheet)).isValid());

        // As tall as its content when no fraction is given.
        QCoro::Task<QVariant> small = host.showBottomSheet(testDialog(QStringLiteral("Küçük")));
        QVERIFY(view.waitForText(QStringLiteral("Küçük")));
        QCOMPARE(view.find(QStringLiteral("bottomSheet"))->height(), 160.0);
        QVERIFY(!view.find(QStringLiteral("sheetHandle"))->isVisible());
        host.close();
    }

    // An overlay opening or closing above another leaves the one beneath as it is: not built
    // again (it would fade in again and move the focus back to its first field).
    void overlaysBeneathAreNotRebuilt()
    {
        QmlViewFixture view;
        OverlayHost &host = OverlayHost::instance();
        QCoro::Task<QVariant> lower = host.showDialog(testDialog(QStringLiteral("Alt")));
        QVERIFY(view.waitForText(QStringLiteral("Alt")));
        QPointer<QQuickItem> lowerContent = host.overlays().first()->content();
        QPointer<QQuickItem> lowerCard = lowerContent->parentItem();
        QVERIFY(lowerCard);
        QCOMPARE(lowerCard->objectName(), QStringLiteral("dialogCard"));

        QCoro::Task<QVariant> upper = host.showDialog(testDialog(QStringLiteral("Üst")));
        QVERIFY(view.waitForText(QStringLiteral("Üst")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.settle();
        QVERIFY(lowerCard);
        QCOMPARE(lowerContent->parentItem(), lowerCard.data());

        QVERIFY(host.close(QStringLiteral("üst")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.settle();
        QVERIFY(lowerCard);
        QCOMPARE(lowerContent->parentItem(), lowerCard.data());
        QVERIFY(view.isReachable(view.find(QStringLiteral("answerField"))));
        host.reset();
    }

    void nestedOverlaysCloseInOrder()
    {
        QmlViewFixture view;
        OverlayHost &host = OverlayHost::instance();
        QCoro::Task<QVariant> lower = host.showDialog(testDialog(QStringLiteral("Alt")));
        QCoro::Task<QVariant> upper = host.showBottomSheet(testDialog(QStringLiteral("Üst")));
        QVERIFY(view.waitForText(QStringLiteral("Üst")));
        // The lower dialog answers itself even though it is not on top.
        QVERIFY(host.finish(host.overlays().first()->content(), QStringLiteral("alt")));
        QCOMPARE(test_support::awaitTask(std::move(lower)), QVariant(QStringLiteral("alt")));
        QVERIFY(!upper.isReady());
        host.reset();
        QVERIFY(upper.isReady());
        QVERIFY(!test_support::awaitTask(std::move(upper)).isValid());
    }
};

QTEST_MAIN(OverlayHostTest)
#include "test_overlay_host.moc"
