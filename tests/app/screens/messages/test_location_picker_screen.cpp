/*
 * Drives the location picker with a fake position provider, with real Qt position sources and
 * through its loaded page, and checks which coordinates end up shown, handed over or dropped. Each
 * case starts in init with a manual scheduler and a fresh fake in the registry, so the position
 * time limit and the fake's answer delay pass when the test advances the clock. State cases run
 * _determinePosition on a LocationPickerScreenState of their own. View cases push the picker over
 * MarketplaceScreen and await the task from push, which ends when the picker is popped and carries
 * its result.
 */
#include <QQuickItem>
#include <QtTest>

#include <functional>
#include <QTcpServer>
#include <QTemporaryDir>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/singleton.h"
#include "core/color_scheme.h"
#include "core/theme.h"
#include "drawn_contrast.h"
#include "fake_positioning.h"
#include "qml_view_fixture.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "screenshots.h"
#include "screens/messages/location_picker_screen.h"

using platform::LocationPermission;
using test_support::awaitTask;

namespace {
// An NMEA sentence with its checksum.
QByteArray nmea(const QByteArray &body)
{
    // The checksum is the XOR of the characters between "$" and "*", so it is taken over the body
    // before those two are added.
    char sum = 0;
    for (char c : body)
        sum ^= c;
    // Without uchar a sum with its top bit set could be taken as negative where char is signed.
    // The field has two digits, so a sum of 7 is padded to "07".
    return "$" + body + "*" + QByteArray::number(uchar(sum), 16).rightJustified(2, '0').toUpper() + "\r\n";
}

class FakeMapController : public MapController
{
public:
    // Moves in the order of the calls, so a case can check both where the camera went and that a
    // selection did not move it.
    QList<QPair<double, double>> moves;
    void animateCamera(double latitude, double longitude) override { moves << qMakePair(latitude, longitude); }
};

// Lists the bars on show, not those still waiting in the queue.
QStringList snackTexts()
{
    QStringList texts;
    for (const core::SnackBar &snackBar : core::OverlayHost::instance().shownSnackBars())
        texts << snackBar.text;
    return texts;
}
} // namespace

class LocationPickerScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<core::ScopedManualScheduler> m_clock;
    // The registry holds the same object, so a case can change the fake's answers between two
    // queries of one picker.
    std::shared_ptr<FakePositioning> m_positioning;
    QTemporaryDir m_folder;

    // The opening query is awaited before the state is handed out, so it has read its answers by
    // the time a case changes the fake.
    std::unique_ptr<LocationPickerScreenState> openedPicker()
    {
        auto state = std::make_unique<LocationPickerScreenState>();
        awaitTask(state->_determinePosition());
        return state;
    }

private slots:
    void init()
    {
        // The manual clock comes first, so that whatever the case starts afterwards is timed by
        // it.
        m_clock = std::make_unique<core::ScopedManualScheduler>();
        m_positioning = std::make_shared<FakePositioning>();
        platform::provideInstance<platform::Positioning>(m_positioning);
    }

    void cleanup()
    {
        // The singletons and the registry are emptied while the manual scheduler is still in
        // place; the clock goes last, when nothing set up by the case is left to use it.
        core::resetSingletons();
        platform::resetRegistry();
        m_positioning.reset();
        m_clock.reset();
    }

    // The two counts tell refusals apart that look alike on the screen: "denied twice" and
    // "position query fails" both show the fallback, but the first expects 1 request and 0
    // queries, the second 0 requests and 1 query.
    void openingOutcomes_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<LocationPermission>("permission");
        QTest::addColumn<LocationPermission>("answer");
        QTest::addColumn<bool>("positionAnswers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("queries");
        // Texts have four decimals, so the fake's latitude 39.92556 reads 39.9256, one last digit
        // away from the fallback's 39.9255. The longitudes, 32.8000 and 32.8663, keep the two
        // clearly apart.
        const QString ownPosition = QStringLiteral("39.9256, 32.8000");
        const QString fallback = QStringLiteral("39.9255, 32.8663");
        using P = LocationPermission;
        // The permission is granted here, so 0 requests and 0 queries show that a service switched
        // off ends the opening before either is tried.
        QTest::newRow("service off") << false << P::whileInUse << P::whileInUse << true << fallback << 0 << 0;
        QTest::newRow("granted while in use")
            << true << P::whileInUse << P::whileInUse << true << ownPosition << 0 << 1;
        QTest::newRow("granted always") << true << P::always << P::always << true << ownPosition << 0 << 1;
        // The answer is set to denied on purpose: if the picker asked for permission in this
        // state, it would get a refusal and show the fallback instead of its own position.
        QTest::newRow("undetermined: asked for the position")
            << true << P::unableToDetermine << P::denied << true << ownPosition << 0 << 1;
        QTest::newRow("denied, granted on request")
            << true << P::denied << P::whileInUse << true << ownPosition << 1 << 1;
        QTest::newRow("denied twice") << true << P::denied << P::denied << true << fallback << 1 << 0;
        QTest::newRow("denied, then for ever") << true << P::denied << P::deniedForever << true << fallback << 1 << 0;
        // The answer would grant access if it were asked for, so the fallback together with 0
        // requests shows that a permanent refusal is taken as final.
        QTest::newRow("denied for ever: not asked")
            << true << P::deniedForever << P::whileInUse << true << fallback << 0 << 0;
        QTest::newRow("position query fails") << true << P::whileInUse << P::whileInUse << false << fallback << 0 << 1;
    }
    void openingOutcomes()
    {
        QFETCH(bool, enabled);
        QFETCH(LocationPermission, permission);
        QFETCH(LocationPermission, answer);
        QFETCH(bool, positionAnswers);
        QFETCH(QString, shown);
        QFETCH(int, requests);
        QFETCH(int, queries);
        m_positioning->serviceEnabled = enabled;
        m_positioning->permission = permission;
        m_positioning->requestAnswer = answer;
        // With its position emptied the fake still counts the query but has nothing to answer,
        // which plays a failed query.
        if (!positionAnswers)
            m_positioning->position.reset();
        LocationPickerScreenState state;
        // A new state already counts as loading, before any query has been started, and has
        // nothing selected.
        QVERIFY(state.isLoading());
        QVERIFY(!state.hasSelection());
        awaitTask(state._determinePosition());
        QVERIFY(!state.isLoading());
        QCOMPARE(state.selectedLocationText(), shown);
        QCOMPARE(m_positioning->requests, requests);
        QCOMPARE(m_positioning->queries, queries);
        // Rows without a query leave timeLimits empty, and first() must not be called on an empty
        // list.
        if (queries)
            QCOMPARE(m_positioning->timeLimits.first(), LocationPickerScreenState::positionTimeLimitMs);
        // Nothing is shown for these failures.
        QVERIFY(core::OverlayHost::instance().shownSnackBars().isEmpty());
    }

    // The real Qt Positioning kind: a position from an NMEA file, and a source that never answers.
    void nmeaSources_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("position from an NMEA file") << false << "39.9256, 32.8000";
        QTest::newRow("a silent source times out") << true << "39.9255, 32.8663";
    }
    // Works on platform::QtPositionSource instead of the fake. In the silent row the time limit is
    // walked up to on the manual clock: one millisecond before it the state still loads, and the
    // last millisecond brings the fallback.
    void nmeaSources()
    {
        QFETCH(bool, silent);
        QFETCH(QString, shown);
        QTcpServer server;
        QString source;
        if (silent) {
            // Accepts the connection and never sends a sentence.
            QVERIFY(server.listen(QHostAddress::LocalHost));
            source = QStringLiteral("socket://127.0.0.1:%1").arg(server.serverPort());
        } else {
            source = m_folder.filePath(QStringLiteral("track.nmea"));
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // NMEA packs degrees and minutes together: 3955.5336 is 39 degrees and 55.5336
            // minutes, and 55.5336 / 60 gives 39.92556. Likewise 03248.0000 is 32 + 48 / 60 =
            // 32.8. These are the coordinates the table expects, rounded to four decimals.
            file.write(nmea("GPGGA,120000.00,3955.5336,N,03248.0000,E,1,08,0.9,900.0,M,36.0,M,,"));
            file.write(nmea("GPRMC,120000.00,A,3955.5336,N,03248.0000,E,0.0,0.0,150125,,,A"));
            // The fix one second later is at the same place, so the shown text is the same
            // whichever of the two is reported.
            file.write(nmea("GPGGA,120001.00,3955.5336,N,03248.0000,E,1,08,0.9,900.0,M,36.0,M,,"));
            file.write(nmea("GPRMC,120001.00,A,3955.5336,N,03248.0000,E,0.0,0.0,150125,,,A"));
            file.close();
            source = QUrl::fromLocalFile(source).toString();
        }
        // Takes the place of the fake from init and has to be registered before the state starts
        // its query.
        platform::provideInstance<platform::Positioning>(std::make_shared<platform::QtPositionSource>(source));
        LocationPickerScreenState state;
        // A QCoro task starts running when it is called, so the query is under way from here. It
        // is kept and awaited later because the silent row has to move the clock while it runs.
        QCoro::Task<> determining = state._determinePosition();
        if (silent) {
            // Waits in real time until the source has connected, so that the clock is moved during
            // a running query and not before one.
            QTRY_VERIFY(server.hasPendingConnections());
            QVERIFY(state.isLoading());
            m_clock->advance(LocationPickerScreenState::positionTimeLimitMs - 1);
            // Gives a time-out that came too early the chance to reach the state, so that the next
            // check would catch it.
            QCoreApplication::processEvents();
            QVERIFY(state.isLoading());
            m_clock->advance(1);
        }
        awaitTask(std::move(determining));
        QVERIFY(!state.isLoading());
        QCOMPARE(state.selectedLocationText(), shown);
    }

    // The recorded moves are the evidence here: the one place chosen while a controller is
    // attached adds one entry, and the list still has that one entry after the drag and the tap.
    void theSelectionFollowsPlacesAndTheMap()
    {
        auto state = openedPicker();
        QCOMPARE(state->nearbyPlaces().size(), 4);
        // Without a map controller only the selection changes.
        state->selectNearbyPlace(3);
        QCOMPARE(state->selectedLocationText(), QStringLiteral("39.9408, 32.8647"));

        FakeMapController map;
        state->onMapCreated(&map);
        QVERIFY(state->hasMapController());
        state->selectNearbyPlace(1);
        QCOMPARE(state->selectedLocationText(), QStringLiteral("39.9252, 32.8369"));
        QCOMPARE(map.moves, (QList<QPair<double, double>>{{39.9252, 32.8369}}));
        // A drag's end and a tap select; neither moves the camera.
        state->onMarkerDragEnd(40.0, 33.123456);
        // Rounded and padded to four decimals: 33.123456 becomes 33.1235 and 40.0 becomes 40.0000.
        QCOMPARE(state->selectedLocationText(), QStringLiteral("40.0000, 33.1235"));
        state->onMapTap(39.5, 32.5);
        QCOMPARE(state->selectedLocationText(), QStringLiteral("39.5000, 32.5000"));
        QCOMPARE(map.moves.size(), 1);
        // Searching leaves the tapped point selected.
        state->search();
        QCOMPARE(state->selectedLocationText(), QStringLiteral("39.5000, 32.5000"));
    }

    // The position is taken away after the opening, so the failing query is the card's. Unlike a
    // failure at the opening, which stays silent, this one answers a tap and has to show a notice.
    void theCardsFailureShowsTheNoticeAndSendsNothing()
    {
        auto state = openedPicker();
        QSignalSpy selected(state.get(), &LocationPickerScreenState::locationSelected);
        m_positioning->position.reset();
        awaitTask(state->_shareCurrentLocation());
        QCOMPARE(selected.count(), 0);
        QCOMPARE(snackTexts(), QStringList{QStringLiteral("Konum alınamadı")});
        // The picker stays usable.
        state->send();
        // The selection from the opening outlives the failed query, so there is still something to
        // send.
        QCOMPARE(selected.count(), 1);
    }

    void sendAndTheCardHandOverOnceAndPop_data()
    {
        QTest::addColumn<bool>("byCard");
        QTest::newRow("Gönder") << false;
        QTest::newRow("current-location card") << true;
    }
    // The button hands over the chosen place, while the card hands over the device's position
    // although another place is selected. Both results carry the full coordinates, such as
    // 39.92556, and not the rounded text.
    void sendAndTheCardHandOverOnceAndPop()
    {
        QFETCH(bool, byCard);
        // The service stays off for the whole case, so the page opens on the fallback in both
        // rows. The card still answers with the device's position, so its query does not depend on
        // this switch.
        m_positioning->serviceEnabled = false;
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
        // Ends when the page is popped, so it is kept here and awaited after the click that closes
        // the page.
        QCoro::Task<QVariant> page =
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("LocationPickerScreen")));
        QVERIFY(view.waitForPages());
        QVERIFY(view.waitForText(QStringLiteral("39.9255, 32.8663")));
        QVERIFY(view.findText(QStringLiteral("Konum Paylaş")));
        QVERIFY(view.findText(QStringLiteral("Etkileşimli harita bu platformda desteklenmiyor")));
        auto *state = view.find<LocationPickerScreenState>(QStringLiteral("pickerState"));
        // The spy keeps its own list of emissions, which can still be read after the page and its
        // state have closed.
        QSignalSpy selected(state, &LocationPickerScreenState::locationSelected);
        // The list is at most 200 px high: the last place is scrolled to first.
        QMetaObject::invokeMethod(view.find(QStringLiteral("nearbyPlaces")), "positionViewAtEnd");
        view.settle();
        // The scroll bar has its own lane beside the cards, not over them.
        QQuickItem *bar = view.find(QStringLiteral("nearbyScrollBar"));
        QQuickItem *card = view.find(QStringLiteral("nearbyPlace3"));
        QVERIFY(bar && card);
        QVERIFY(card->mapRectToScene(card->boundingRect()).right() <= bar->mapToScene(QPointF()).x());
        QVERIFY(view.click(QStringLiteral("nearbyPlace3")));
        QVERIFY(view.waitForText(QStringLiteral("39.9408, 32.8647")));
        if (!byCard)
            saveScreenshot(view, QStringLiteral("location-picker"));
        if (byCard) {
            QVERIFY(view.click(QStringLiteral("currentLocationCard")));
        } else {
            QVERIFY(view.click(QStringLiteral("sendLocationButton")));
            // A second press on the leaving page hands over nothing more.
            state->send();
        }
        const QVariantMap result = awaitTask(std::move(page)).toMap();
        const QVariantMap expected = byCard ? QVariantMap{{"latitude", 39.92556}, {"longitude", 32.8}}
                                            : QVariantMap{{"latitude", 39.9408}, {"longitude", 32.8647}};
        QCOMPARE(result, expected);
        // In the button row send() ran twice, so a count of 1 shows that the second call was
        // ignored. The depth of 1 below shows that one page was popped, with MarketplaceScreen
        // left.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    // A 360x480 window keeps a usable map: the body scrolls instead, and "Gönder" is reached by
    // scrolling and still sends.
    void aShortWindowScrollsRatherThanSqueezingTheMap()
    {
        m_positioning->serviceEnabled = false;
        QmlViewFixture view(QSize(360, 480));
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
        QCoro::Task<QVariant> page =
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("LocationPickerScreen")));
        QVERIFY(view.waitForPages());
        QVERIFY(view.waitForText(QStringLiteral("39.9255, 32.8663")));
        view.settle();
        QQuickItem *map = view.find(QStringLiteral("mapArea"));
        QVERIFY(map);
        QVERIFY2(map->height() >= 200, qPrintable(QString::number(map->height())));
        QVERIFY(view.find(QStringLiteral("pickerBodyScrollBar"))->isVisible());
        // The bar starts at or beyond the card's right edge, so it does not cover the card.
        QVERIFY(view.find(QStringLiteral("pickerBodyScrollBar"))->mapToScene(QPointF()).x()
                >= view.find(QStringLiteral("currentLocationCard"))
                       ->mapRectToScene(view.find(QStringLiteral("currentLocationCard"))->boundingRect())
                       .right());
        auto *flick = view.find(QStringLiteral("pickerBodyFlick"));
        QVERIFY(flick->property("contentHeight").toDouble() > flick->height());
        // The largest offset that keeps the view filled, which puts the content's end at the lower
        // edge: content 700 high in a view of 420 is moved by 280.
        flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
        view.settle();
        QQuickItem *send = view.find(QStringLiteral("sendLocationButton"));
        QVERIFY(send->mapRectToScene(send->boundingRect()).bottom() <= view.window()->height());
        QVERIFY(view.click(QStringLiteral("sendLocationButton")));
        const QVariantMap result = awaitTask(std::move(page)).toMap();
        // Brought to the four decimals of the shown text, so the comparison holds whatever further
        // digits the fallback has.
        QCOMPARE(QString::number(result.value("latitude").toDouble(), 'f', 4) + ", "
                     + QString::number(result.value("longitude").toDouble(), 'f', 4),
                 QStringLiteral("39.9255, 32.8663"));
    }

    // The current-location card's title is whole inside its card and clear of the arrow, in a
    // narrow window too (it wraps there), and the card grows to hold it.
    void theCurrentLocationCardReadsWhole()
    {
        m_positioning->serviceEnabled = false;
        for (const QSize size : {QSize(360, 480), QSize(1100, 860)}) {
            QmlViewFixture view(size);
            QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
            QCoro::Task<QVariant> page =
                core::Navigator::instance().push(core::Screen::type(QStringLiteral("LocationPickerScreen")));
            QVERIFY(view.waitForPages());
            QVERIFY(view.waitForText(QStringLiteral("Mevcut konumunu paylaş")));
            view.settle();
            const QString where = QString::number(size.width());
            // A missing item gives an empty rectangle at the origin, so the checks below fail with
            // their message instead of reading through a null pointer.
            auto box = [&](const QString &name) {
                QQuickItem *item = view.find(name);
                return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
            };
            QQuickItem *title = view.find(QStringLiteral("currentLocationTitle"));
            QVERIFY2(title, qPrintable(where));
            const QRectF titleBox = box(QStringLiteral("currentLocationTitle"));
            // The width of the text as laid out, which can be larger than the item's own width
            // when the text runs over. The half pixel below allows for rounding.
            const double painted = title->property("contentWidth").toDouble();
            QVERIFY2(painted <= title->width() + 0.5,
                     qPrintable(where + ": " + QString::number(painted) + " in " + QString::number(title->width())));
            QVERIFY2(titleBox.left() + painted <= box(QStringLiteral("currentLocationArrow")).left(),
                     qPrintable(where));
            QVERIFY2(box(QStringLiteral("currentLocationCard")).contains(titleBox), qPrintable(where));
            // Both sizes share one navigator, so the picker is popped before the next window loads
            // its pages.
            core::Navigator::instance().pop();
            QVERIFY(view.waitForPages());
        }
    }

    // In both themes the bar is the messages area's (a deep shade in the dark one, white on it)
    // and every subtitle and note reads on the card or panel drawn beneath it.
    void barAndSubtitlesReadInBothThemes_data()
    {
        QTest::addColumn<core::Theme::Mode>("mode");
        QTest::newRow("light") << core::Theme::Mode::Light;
        QTest::newRow("dark") << core::Theme::Mode::Dark;
    }
    void barAndSubtitlesReadInBothThemes()
    {
        QFETCH(core::Theme::Mode, mode);
        m_positioning->serviceEnabled = false;
        core::Theme::instance().setMode(mode);
        // Lets the change of theme run to its end, so that the colours read below are the final
        // ones and not a mixture of both themes.
        m_clock->advance(core::Theme::animationMs);
        QmlViewFixture view(QSize(1100, 860));
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
        QCoro::Task<QVariant> page =
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("LocationPickerScreen")));
        QVERIFY(view.waitForPages());
        QVERIFY(view.waitForText(QStringLiteral("39.9255, 32.8663")));
        view.settle();
        const core::Theme &theme = core::Theme::instance();
        // The picker's own bar, among the items the page shows (a page's items are its visual
        // children; the page built from its component has no QObject parent among them).
        QQuickItem *screen = view.find(QStringLiteral("locationPickerScreen"));
        QVERIFY(screen && view.isShown(screen));
        QQuickItem *bar = nullptr;
        // Walks the whole tree below the screen; a later match replaces an earlier one. It is a
        // std::function because the lambda has to call itself by name.
        const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() == QLatin1String("appBar") && view.isShown(child))
                    bar = child;
                look(child);
            }
        };
        look(screen);
        QVERIFY(bar);
        const QColor barColour = bar->property("backgroundColor").value<QColor>();
        // Never a light bar: a tone of 40 (light theme) or 30 (dark), as the messages area's.
        QVERIFY2(core::lstarFromRgb(barColour.rgb()) < 50, qPrintable(barColour.name()));
        QQuickItem *title = view.findText(QStringLiteral("Konum Paylaş"));
        QVERIFY(title);
        const QImage shot = view.grab();
        // Measured twice: first from the colours the items declare, then from the pixels actually
        // drawn behind the title. The second catches a bar that is covered or painted differently.
        // 4.5 is the WCAG minimum for normal text.
        QVERIFY(core::Theme::contrastRatio(title->property("color").value<QColor>(), barColour) >= 4.5);
        QVERIFY(test_support::contrastOnDrawnBackground(shot, title) >= 4.5);
        int checked = 0;
        for (const QString &name : {QStringLiteral("currentLocationSubtitle"), QStringLiteral("placeAddress"),
                                    QStringLiteral("selectedLocationTitle"), QStringLiteral("mapNotice")}) {
            QQuickItem *text = view.find(name);
            QVERIFY2(text && view.isShown(text), qPrintable(name));
            const double ratio = test_support::contrastOnDrawnBackground(shot, text);
            QVERIFY2(
                ratio >= 4.5,
                qPrintable(
                    QStringLiteral("%1, %2: %3:1").arg(name, theme.dark() ? "dark" : "light").arg(ratio, 0, 'f', 2)));
            ++checked;
        }
        QCOMPARE(checked, 4);
    }

    // Closes the picker twice while a query is still running, first by Escape and then by sending.
    // The answer that arrives afterwards must not select, emit, pop a page or show a notice.
    void aLateAnswerAfterCloseIsDropped()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));

        // Closed by the back button while the first query runs.
        m_positioning->answerDelayMs = 1000;
        // The delay runs on the manual clock, so this query stays open until the test advances it
        // by the 1000 ms.
        QCoro::Task<QVariant> first =
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("LocationPickerScreen")));
        QVERIFY(view.waitForPages());
        // A QPointer, because the state dies with its page: it turns null then, which the checks
        // below use both as a guard and as the sign that the page is gone.
        QPointer<LocationPickerScreenState> state = view.find<LocationPickerScreenState>(QStringLiteral("pickerState"));
        QVERIFY(state->isLoading());
        view.pressKey(Qt::Key_Escape);
        QVERIFY(awaitTask(std::move(first)).isNull());
        m_clock->advance(1000);
        // Two outcomes count as dropped: the state is already destroyed, or it still exists and
        // did not take the answer, so it still says that it is loading.
        QVERIFY(!state || state->isLoading());
        // The closed page is gone before the next one opens: the next look-up finds the new page's
        // state, not the closing one's.
        QVERIFY(QTest::qWaitFor([&] { return !state; }));

        // Closed by "Gönder" while the card's query runs.
        m_positioning->answerDelayMs = 0;
        QCoro::Task<QVariant> second =
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("LocationPickerScreen")));
        QVERIFY(view.waitForPages());
        // The opening has to be finished first, since the position it selects is what the button
        // is expected to send.
        QVERIFY(view.waitForText(QStringLiteral("39.9256, 32.8000")));
        state = view.find<LocationPickerScreenState>(QStringLiteral("pickerState"));
        QSignalSpy selected(state.data(), &LocationPickerScreenState::locationSelected);
        m_positioning->answerDelayMs = 1000;
        // Set after the opening has selected 39.92556. Had the card's query won, the result would
        // be 41.0, so the latitude tells which of the two clicks closed the page.
        m_positioning->position = platform::GeoPosition{41.0, 29.0};
        QVERIFY(view.click(QStringLiteral("currentLocationCard")));
        QVERIFY(view.click(QStringLiteral("sendLocationButton")));
        QCOMPARE(awaitTask(std::move(second)).toMap().value("latitude").toDouble(), 39.92556);
        QVERIFY(view.waitForPages());
        // The card's answer comes due now, with the page already popped. The one emission counted
        // below is the button's.
        m_clock->advance(1000);
        QCoreApplication::processEvents();
        QCOMPARE(selected.count(), 1);
        // The page below stays.
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QVERIFY(snackTexts().isEmpty());
    }
};

QTEST_MAIN(LocationPickerScreenTest)
#include "test_location_picker_screen.moc"
