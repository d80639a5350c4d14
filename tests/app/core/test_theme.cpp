/*
 * Checks the colour schemes, the theme object that serves them and the Turkish letter case against
 * fixed values and against measured hue, tone and contrast. The first case builds schemes straight
 * from a seed; the later colour cases read the shared Theme, which is dropped after each case so
 * that a mode set in one does not reach the next. Cases that change the mode make a manual
 * scheduler first, set the mode and then advance the clock, because the colours cross-fade and
 * hold their final values only at the end of the fade.
 */
#include <QtTest>

#include "core/color_scheme.h"
#include "core/theme.h"
#include "core/turkish_text.h"
#include "qml_view_fixture.h"
#include "foundation/scheduler.h"

using core::ColorScheme;
using core::Theme;

namespace {
// Compares channel by channel, both ends of the tolerance included: an expected red of 0x67 (103)
// admits 101 to 105. Alpha is not compared, so expected values can be written without it.
bool near(const QColor &actual, QRgb expected, int tolerance = 2)
{
    const QColor e = QColor::fromRgb(expected);
    return std::abs(actual.red() - e.red()) <= tolerance && std::abs(actual.green() - e.green()) <= tolerance
        && std::abs(actual.blue() - e.blue()) <= tolerance;
}

} // namespace

// QtTest runs each private slot as a test, apart from the names it reserves (initTestCase,
// cleanup) and those ending in _data, which fill the rows of the slot they are named after. A
// helper therefore belongs outside this section.
class ThemeTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, ahead of the _data slots and the cases, so the variable is set before the theme
    // is first made here.
    void initTestCase()
    {
        // No desktop's portal: the theme starts light (test_appearance covers the portal).
        qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    }
    // Runs after each data row too, not just after each slot. A reference from Theme::instance()
    // must not be kept past the case or row that took it.
    void cleanup() { Theme::resetInstance(); }

    // Material's baseline scheme is generated from 0xFF6750A4: the palettes must reproduce it (with
    // the error palette of hue 25, chroma 84), within 2 of 255 per channel: the gamut search may
    // land one step beside the reference.
    void baselineSchemeFromItsSeed()
    {
        const ColorScheme light = ColorScheme::fromSeed(0xFF6750A4, false);
        const ColorScheme dark = ColorScheme::fromSeed(0xFF6750A4, true);
        // A failure names a role only by its position here, counted from 0: the light roles are 0
        // to 15, so "role 16" is dark.primary. An entry added in the middle shifts the numbers
        // after it.
        const QList<std::pair<QColor, QRgb>> expected{{light.primary, 0x6750A4},
                                                      {light.onPrimary, 0xFFFFFF},
                                                      {light.primaryContainer, 0xEADDFF},
                                                      {light.onPrimaryContainer, 0x21005D},
                                                      {light.secondary, 0x625B71},
                                                      {light.secondaryContainer, 0xE8DEF8},
                                                      {light.tertiary, 0x7D5260},
                                                      {light.error, 0xBA1A1A},
                                                      {light.errorContainer, 0xFFDAD6},
                                                      {light.background, 0xFFFBFE},
                                                      {light.onSurface, 0x1C1B1F},
                                                      {light.surfaceVariant, 0xE7E0EC},
                                                      {light.onSurfaceVariant, 0x49454F},
                                                      {light.outline, 0x79747E},
                                                      {light.inverseSurface, 0x313033},
                                                      {light.inversePrimary, 0xD0BCFF},
                                                      {dark.primary, 0xD0BCFF},
                                                      {dark.onPrimary, 0x381E72},
                                                      {dark.primaryContainer, 0x4F378B},
                                                      {dark.onPrimaryContainer, 0xEADDFF},
                                                      {dark.secondary, 0xCCC2DC},
                                                      {dark.tertiary, 0xEFB8C8},
                                                      {dark.error, 0xFFB4AB},
                                                      {dark.background, 0x1C1B1F},
                                                      {dark.onSurface, 0xE6E1E5},
                                                      {dark.surfaceVariant, 0x49454F},
                                                      {dark.outline, 0x938F99}};
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const auto &[actual, wanted] = expected[i];
            QVERIFY2(near(actual, wanted),
                     qPrintable(QStringLiteral("role %1: %2 instead of #%3")
                                    .arg(i)
                                    .arg(actual.name())
                                    .arg(wanted, 6, 16, QLatin1Char('0'))));
        }
    }

    // The application's seed: tones are exact L*, the hue is the seed's.
    void applicationSchemeTones()
    {
        const Theme &theme = Theme::instance();
        const core::Hct seed = core::Hct::fromRgb(Theme::seed);
        // Tone is L*, from 0 for black to 100 for white. Channels are whole numbers, so a colour
        // can seldom hit a tone exactly; hence the margin of 0.6 below.
        const auto tone = [](const QColor &c) { return core::lstarFromRgb(c.rgb()); };
        QVERIFY(std::abs(tone(theme.lightScheme().primary) - 40) < 0.6);
        QVERIFY(std::abs(tone(theme.lightScheme().primaryContainer) - 90) < 0.6);
        QVERIFY(std::abs(tone(theme.darkScheme().primary) - 80) < 0.6);
        QVERIFY(std::abs(tone(theme.darkScheme().surface) - 10) < 0.6);
        // A plain difference is enough while the seed's hue lies away from 0/360; a seed near
        // red's wrap-around would need the shorter way round, as taken in
        // readableShadeKeepsTheHue.
        QVERIFY(std::abs(core::Hct::fromRgb(theme.lightScheme().primary.rgb()).hue() - seed.hue()) < 2.0);
        QCOMPARE(theme.lightScheme().onPrimary, QColor(Qt::white));
        // With no mode set the light scheme is served, and the centred title goes with it:
        // forcedModeAnimates expects the opposite once the theme is dark.
        QVERIFY(!theme.dark());
        QCOMPARE(theme.primary(), theme.lightScheme().primary);
        QVERIFY(theme.appBarCenterTitle());
        QCOMPARE(theme.appBarElevation(), 0);
    }

    // A colour named only by its hue reads as text where it is drawn: the nearest shade of that
    // hue with 4.5:1, deeper on light surfaces and lighter on dark ones; one that reads stays.
    void readableShadeKeepsTheHue_data()
    {
        QTest::addColumn<QColor>("hue");
        QTest::addColumn<QColor>("background");
        const Theme &theme = Theme::instance();
        // Copies, not references: the rows are filled once, while cleanup drops this theme after
        // the first of them has run.
        const QColor light = theme.lightScheme().surface, dark = theme.darkScheme().surface;
        QTest::newRow("orange on the light surface") << Theme::orange() << light;
        QTest::newRow("green on the light surface") << Theme::green() << light;
        QTest::newRow("grey on the light surface") << Theme::grey() << light;
        QTest::newRow("green on the call screen's purple") << Theme::green() << QColor(0x7B1FA2);
        QTest::newRow("blue on a dark variant surface") << Theme::blue() << theme.darkScheme().surfaceVariant;
        QTest::newRow("orange on the dark surface (reads as it is)") << Theme::orange() << dark;
    }
    void readableShadeKeepsTheHue()
    {
        QFETCH(QColor, hue);
        QFETCH(QColor, background);
        const QColor shade = Theme::readableShade(hue, background);
        QVERIFY2(Theme::contrastRatio(shade, background) >= 4.5, qPrintable(shade.name()));
        // A hue that already reads must come back unchanged, not merely close to itself.
        if (Theme::contrastRatio(hue, background) >= 4.5)
            QCOMPARE(shade, hue);
        // Hue is an angle, so the shorter way round counts: 358 and 3 differ by 355, which the
        // minimum below turns into 5. A hue with chroma under 5 is exempt, since the angle of a
        // near-grey swings widely with tiny channel changes.
        const double hueShift = std::abs(core::Hct::fromRgb(shade.rgb()).hue() - core::Hct::fromRgb(hue.rgb()).hue());
        QVERIFY2(std::min(hueShift, 360 - hueShift) < 8 || core::Hct::fromRgb(hue.rgb()).chroma() < 5,
                 qPrintable(QStringLiteral("%1 from %2").arg(shade.name(), hue.name())));
        // Nearest: a tone closer to the hue's own would not read.
        const double toneStep = core::lstarFromRgb(shade.rgb()) > core::lstarFromRgb(hue.rgb()) ? -1.5 : 1.5;
        // The step leads from the shade back towards the hue's own tone: a shade of tone 45 made
        // from a hue of tone 65 is probed at 46.5, a lighter shade of tone 70 at 68.5. That probe
        // has to miss 4.5:1, otherwise the shade went further than needed. An unchanged hue has
        // nothing closer to probe.
        if (shade != hue) {
            const core::Hct hct = core::Hct::fromRgb(shade.rgb());
            const QColor closer = QColor::fromRgb(core::Hct::toRgb(hct.hue(), hct.chroma(), hct.tone() + toneStep));
            QVERIFY2(Theme::contrastRatio(closer, background) < 4.5, qPrintable(closer.name()));
        }
    }

    // What the views read for a named hue, in both themes: its ink reads as text on the surface
    // and on the surface variant, its fill carries white text; both stay that hue.
    void namedHuesReadWhereTheyAreDrawn()
    {
        // Made before the theme is, so that the fades setMode starts run on this clock and not in
        // real time.
        core::ScopedManualScheduler clock;
        Theme &theme = Theme::instance();
        const QList<std::pair<const char *, QColor>> hues{{"red", Theme::red()},       {"green", Theme::green()},
                                                          {"orange", Theme::orange()}, {"blue", Theme::blue()},
                                                          {"purple", Theme::purple()}, {"grey", Theme::grey()},
                                                          {"amber", Theme::amber()},   {"teal", Theme::teal()}};
        const auto sameHue = [](const QColor &shade, const QColor &hue) {
            const double shift = std::abs(core::Hct::fromRgb(shade.rgb()).hue() - core::Hct::fromRgb(hue.rgb()).hue());
            return std::min(shift, 360 - shift) < 10 || core::Hct::fromRgb(hue.rgb()).chroma() < 5;
        };
        for (const Theme::Mode mode : {Theme::Mode::Light, Theme::Mode::Dark}) {
            theme.setMode(mode);
            // Without the full fade the dark pass would still measure against the light theme's
            // colours.
            clock.advance(Theme::animationMs);
            for (const auto &[name, hue] : hues) {
                const QString label = QStringLiteral("%1 in the %2 theme").arg(name, theme.dark() ? "dark" : "light");
                // The property is looked up by a name put together at run time ("red" gives
                // "redInk" and "redFill"), so the names in the list must match the theme's
                // properties; the compiler does not notice a rename.
                const QColor ink = theme.property(QByteArray(name) + "Ink").value<QColor>();
                const QColor fill = theme.property(QByteArray(name) + "Fill").value<QColor>();
                QVERIFY2(Theme::contrastRatio(ink, theme.surface()) >= 4.5, qPrintable(label));
                QVERIFY2(Theme::contrastRatio(ink, theme.surfaceVariant()) >= 4.5, qPrintable(label));
                QVERIFY2(Theme::contrastRatio(fill, Qt::white) >= 4.5, qPrintable(label));
                QVERIFY2(sameHue(ink, hue) && sameHue(fill, hue), qPrintable(label));
            }
        }
    }

    // A change fades over 200 ms on the scheduler.
    void forcedModeAnimates()
    {
        core::ScopedManualScheduler clock;
        Theme &theme = Theme::instance();
        QSignalSpy changes(&theme, &Theme::schemeChanged);
        theme.setMode(Theme::Mode::Dark);
        QVERIFY(theme.dark());
        QVERIFY(!theme.appBarCenterTitle());
        // The mode flips at once, but the colours start the fade from the old scheme.
        QCOMPARE(theme.current().background, theme.lightScheme().background);
        clock.advance(96);
        const QColor halfway = theme.background();
        QVERIFY(halfway != theme.lightScheme().background && halfway != theme.darkScheme().background);
        QVERIFY(halfway.lightness() < theme.lightScheme().background.lightness());
        QVERIFY(halfway.lightness() > theme.darkScheme().background.lightness());
        // 96 + 104 makes the whole 200 ms: the scheme must now equal the dark one exactly, with no
        // timer left waiting on the clock.
        clock.advance(104);
        QVERIFY(theme.current() == theme.darkScheme());
        QCOMPARE(clock.pendingCount(), 0);
        // Ten signals over 200 ms show a gradual fade; a jump from one scheme to the other would
        // give far fewer.
        QVERIFY(changes.count() >= 10);

        // Light forced while the system is dark.
        theme.setSystemDark(true);
        // A forced mode wins over the system's setting, which is still remembered: going back to
        // System below turns the theme dark without setSystemDark being called again.
        theme.setMode(Theme::Mode::Light);
        clock.advance(200);
        QVERIFY(theme.current() == theme.lightScheme());
        theme.setMode(Theme::Mode::System);
        clock.advance(200);
        QVERIFY(theme.current() == theme.darkScheme());
    }

    // The views bind the roles: the harness window (as the root window) takes the background.
    void viewsFollowTheTheme()
    {
        // Declared before the view, so it is destroyed after it.
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        // The light colour is checked first, so that the dark one below proves the window follows
        // a change and did not just start with the right colour.
        QCOMPARE(view.window()->color(), Theme::instance().lightScheme().background);
        Theme::instance().setMode(Theme::Mode::Dark);
        clock.advance(200);
        view.settle();
        QCOMPARE(view.window()->color(), Theme::instance().darkScheme().background);
    }

    // Turkish has two pairs, i/İ and ı/I, where the usual case rules pair i with I. Those rules
    // would turn "ikinci" into "IKINCI" and "IŞIK" into "işik", so the rows hold each of the four
    // letters as input.
    void turkishCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("dotted i") << "ikinci"
                                  << "İKİNCİ"
                                  << "ikinci";
        QTest::newRow("dotless ı") << "ılık"
                                   << "ILIK"
                                   << "ılık";
        QTest::newRow("capital İ") << "İptal"
                                   << "İPTAL"
                                   << "iptal";
        QTest::newRow("capital I") << "IŞIK"
                                   << "IŞIK"
                                   << "ışık";
        QTest::newRow("other letters") << "çöğüş"
                                       << "ÇÖĞÜŞ"
                                       << "çöğüş";
    }
    // Each text goes both ways, so one that is already in the wanted case must come through
    // unchanged, as "ikinci" does when lowered.
    void turkishCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QCOMPARE(core::turkishUpper(text), upper);
        QCOMPARE(core::turkishLower(text), lower);
        // The object QML calls must agree with the free function.
        QCOMPARE(core::TurkishText::instance().upper(text), upper);
    }
};

// Needs a GUI application, not a guiless one, because viewsFollowTheTheme opens a window.
QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
