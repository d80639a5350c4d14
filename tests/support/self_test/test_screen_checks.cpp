// The screen checks of the tour find each kind of fault they name, planted in a small view, and
// nothing in a view without faults.
#include <QQmlComponent>
#include <QtTest>

#include "qml_view_fixture.h"
#include "screen_checks.h"

namespace {

// Builds a whole QML document around body, which must balance its own braces because the last line
// closes the Rectangle. The white ground is what a planted text is seen against unless the case
// draws something behind it.
QString wrapped(const char *body)
{
    return QStringLiteral(
               "import QtQuick\nimport QtQuick.Controls\nRectangle { color: \"white\"; anchors.fill: parent\n")
        + QString::fromUtf8(body) + QStringLiteral("\n}\n");
}

} // namespace

// There are two ways through these tests: faultsOf() judges one still picture, keyFaultsOf()
// drives the keyboard. The tests of planted faults ask only that the named kind is among those
// found, while the tests of sound views demand an empty list, so a check that reports too much
// fails there.
class TestScreenChecks : public QObject
{
    Q_OBJECT

    QList<test_support::ScreenFault> faultsOf(const QString &qml)
    {
        // Each call gets its own window and engine, so no focus or item is left over from an
        // earlier case. The view is declared before the component, so the engine outlives it.
        QmlViewFixture view(QSize(400, 480));
        QQmlComponent component(&view.engine());
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/Planted.qml")));
        // The cast gives null both when the QML does not build and when its root is not an Item.
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning("%s", qPrintable(component.errorString()));
            // A failed build is returned as a fault of its own kind. An empty list would let the
            // tests of sound views pass on a view that never existed.
            return {{QStringLiteral("not built"), {}, component.errorString()}};
        }
        // create() hands the item to the caller. The QObject parent makes the window its owner,
        // and the parent item on the next line is what puts it into the scene; neither does the
        // other's work.
        item->setParent(view.window());
        item->setParentItem(view.window()->contentItem());
        item->setSize(view.window()->size());
        // Settled before the grab, so that the items' geometry and the picture handed to the
        // checks belong to the same state.
        view.settle();
        const QList<test_support::ScreenFault> faults = test_support::screenFaults(view.window(), view.grab());
        for (const test_support::ScreenFault &fault : faults)
            qInfo().noquote() << fault.kind << fault.item << fault.detail;
        return faults;
    }

    // Reduces faults to their kinds in order of first appearance: overflow, contrast, overflow
    // gives overflow, contrast.
    static QStringList kinds(const QList<test_support::ScreenFault> &faults)
    {
        QStringList found;
        for (const test_support::ScreenFault &fault : faults)
            found << fault.kind;
        found.removeDuplicates();
        return found;
    }

    // Loads a planted layer (the item named "layer", or the whole view), gives the keyboard to the
    // item named "start", and goes round it with Tab and Shift+Tab; then types into every field.
    QStringList keyFaultsOf(const QString &qml)
    {
        // The steps run in a fixed order on one view: focus the start, Tab forward, Tab back, then
        // type. Typing comes last because it changes what the fields hold.
        QmlViewFixture view(QSize(400, 480));
        QQmlComponent component(&view.engine());
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/Planted.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.create());
        // The text is never equal to a kind and never empty, so a failed build fails both the
        // planted and the sound cases, with the QML error in the message.
        if (!root)
            return {QStringLiteral("not built: ") + component.errorString()};
        root->setParent(view.window());
        root->setParentItem(view.window()->contentItem());
        root->setSize(view.window()->size());
        view.settle();
        auto *layer = view.find(QStringLiteral("layer"));
        // The reason matters: Controls set visualFocus only for focus gained by the keyboard, so
        // with another reason a ring bound to it would stay hidden on the start item.
        if (auto *start = view.find(QStringLiteral("start")))
            start->forceActiveFocus(Qt::TabFocusReason);
        view.settle();
        // The driver's callback refers to the local view, so the driver must not outlive this
        // call.
        const test_support::KeyDriver keys{view.window(), [&view] { view.settle(); }, {}};
        QList<test_support::ScreenFault> faults;
        for (bool forward : {true, false})
            faults << test_support::tabRound(keys, layer ? layer : root, forward).faults;
        // This goes through root and not the layer, so fields behind a layer are typed into as
        // well. The font is read as a property because a plain QQuickItem has no accessor for it,
        // and the text to type is made from that font and the field's width.
        for (QQuickItem *item : test_support::itemsUnder(root))
            if (test_support::isEditableField(item))
                faults << test_support::typingFaults(
                    keys, item, test_support::mixedText(item->property("font").value<QFont>(), item->width()));
        QStringList found;
        for (const test_support::ScreenFault &fault : faults) {
            qInfo().noquote() << fault.kind << fault.item << fault.detail;
            found << fault.kind;
        }
        found.removeDuplicates();
        return found;
    }

private slots:
    void eachPlantedFaultIsFound_data()
    {
        // The column names must match the QFETCH names of the test, and each row must stream its
        // values in this order and of these types.
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("kind");
        // The label spans 300 to 500 in a window 400 wide, so 100 px lie outside.
        QTest::newRow("a text pushed outside the window")
            << wrapped(R"(Label { x: 300; width: 200; color: "black"; text: "Bir metin pencereden taşıyor" })")
            << "outside";
        // Without wrapping or eliding a Label draws its whole text whatever its width, here past a
        // box of 60 px.
        QTest::newRow("a text wider than its box")
            << wrapped(R"(Label { width: 60; color: "black"; text: "Ayşegül Yıldırım" })") << "overflow";
        // WrapAnywhere breaks where the line is full, even inside a word that would fit on a line
        // of its own. Text.Wrap, used in the sound view, tries the word ends first.
        QTest::newRow("a word broken though it fits")
            << wrapped(R"(Label { width: 70; wrapMode: Text.WrapAnywhere; color: "black"; text: "Merhabalar dünya" })")
            << "word-break";
        // The name is cut at 30 px while the button starts at 300, which leaves 270 px of the row
        // empty.
        QTest::newRow("an elided name with room beside it") << wrapped(
            R"(Item { width: 380; height: 48)"
            "\n"
            R"(                   Label { width: 30; elide: Text.ElideRight; color: "black"; text: "Mert Yılmaz" })"
            "\n"
            R"(                   Button { x: 300; width: 80; text: "Sil" } })")
                                                            << "elided";
        // One line of text at y 12 needs about 48 px, and the row is 348 high.
        QTest::newRow("a row 300 px too tall")
            << wrapped(R"(ListView { width: 380; height: 460; model: 3)"
                       "\n"
                       R"(                   delegate: Item { width: 380; height: 348)"
                       "\n"
                       R"(                       Label { y: 12; color: "black"; text: "Bildirim " + index } } })")
            << "row-height";
        // The opposite error under the same kind: a square of 40 px in a row of 20 hangs 20 px
        // over the row below.
        QTest::newRow("a row shorter than what it holds")
            << wrapped(R"(Column { width: 380; Repeater { model: 2)"
                       "\n"
                       R"(                   delegate: Item { width: 380; height: 20)"
                       "\n"
                       R"(                       Rectangle { width: 40; height: 40; color: "teal" } } } })")
            << "row-height";
        // Inside the raw string the \n stays two characters, and QML turns it into a line break of
        // the text; the separate "\n" literals end lines of the QML source. Five lines in 48 px
        // would leave under 10 px for each.
        QTest::newRow("a field too short for its text")
            << wrapped(R"(TextArea { width: 300; height: 48; wrapMode: TextEdit.Wrap; color: "black")"
                       "\n"
                       R"(                   text: "bir\nİki\nüç\ndört\nbeş" })")
            << "field-height";
        // Siblings of equal z are painted in the order they are declared, so the later rectangle
        // lies over the button at the same corner.
        QTest::newRow("a control covered by another item")
            << wrapped(R"(Button { objectName: "sendButton"; text: "Gönder" })"
                       "\n"
                       R"(                   Rectangle { width: 200; height: 100; color: "navy" })")
            << "covered";
        // The barrier comes later and fills the window, so it dims the notice without hiding it:
        // at 54% black, white text drops from 255 to about 117 and its ground from 50 to 23.
        QTest::newRow("a notice under a sheet") << wrapped(
            R"(Rectangle { y: 400; width: 400; height: 48; color: "#323232")"
            "\n"
            R"(                       Label { objectName: "snackBarText"; x: 16; y: 14; color: "white"; text: "Link kopyalandı!" } })"
            "\n"
            R"(                   Rectangle { objectName: "overlayBarrier"; anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) })")
                                                << "notice";
        // This orange on white has a ratio of about 2.16, the pair that contrastRatiosAreWcags()
        // also measures.
        QTest::newRow("a pale hint on white")
            << wrapped("Label { y: 100; color: \"#ff9800\"; font.pixelSize: 14; text: \"1 haftalık\" }") << "contrast";
        // The two colours differ by four steps in red and green, a ratio of about 1.04.
        QTest::newRow("a filled glyph in its panel's colour")
            << wrapped("Rectangle { y: 100; width: 60; height: 40; color: \"#e0e0ff\"\n"
                       "    Label { x: 10; y: 4; color: \"#dcdcff\"; font.pixelSize: 36; text: \"\u25cf\" } }")
            << "contrast";
    }

    // A filled glyph covers most of its box: it is measured on the panel beside its ink.
    void aFilledGlyphIsMeasuredOnWhatIsBesideIt()
    {
        // The dark ink on the pale panel is easy to read. A check that took the commonest colour
        // in the glyph's box for the ground could compare the ink with itself and report a ratio
        // near 1. The case needs the icon font: without the ligature the name would be drawn as a
        // word, far wider than 24 px.
        const QList<test_support::ScreenFault> faults = faultsOf(
            wrapped("Rectangle { y: 100; width: 60; height: 40; color: \"#e0e0ff\"\n"
                    "    Text { x: 10; y: 8; width: 24; height: 24; color: \"#04006e\"; text: \"chat_bubble\"\n"
                    "           font.family: \"Material Icons\"; font.pixelSize: 24 } }"));
        // first() must not be called on an empty list, and the message can be built even when the
        // check passes, hence the second test of isEmpty().
        QVERIFY2(faults.isEmpty(), qPrintable(faults.isEmpty() ? QString() : faults.first().detail));
    }
    void eachPlantedFaultIsFound()
    {
        QFETCH(QString, qml);
        QFETCH(QString, kind);
        // Other kinds may be found as well, since one planted fault can bring a second with it;
        // only the absence of the named kind fails the row.
        const QStringList found = kinds(faultsOf(qml));
        QVERIFY2(found.contains(kind), qPrintable(found.join(u',')));
    }

    // A view laid out right: nothing to report, also a control beneath a dialog's barrier.
    void aRightViewHasNoFault()
    {
        // Sound counterparts of the planted cases: text that wraps at word ends, rows of 56 px
        // that hold their label and button, and a barrier from y 300 to 480 over the lower part
        // only.
        const QString qml = wrapped(
            R"()"
            "\n"
            R"(            Column { x: 16; y: 16; width: 360; spacing: 8)"
            "\n"
            R"(                Label { width: parent.width; wrapMode: Text.Wrap; color: "#202020")"
            "\n"
            R"(                        text: "Kısa ve uzun metinler, Türkçe harflerle: çğıöşü İĞÜŞÖÇ; satırlar sözcük aralarında kırılır." })"
            "\n"
            R"(                Repeater { model: 3)"
            "\n"
            R"(                    delegate: Item { width: 360; height: 56)"
            "\n"
            R"(                        Label { anchors.verticalCenter: parent.verticalCenter; color: "black"; text: "Satır " + index })"
            "\n"
            R"(                        Button { anchors.right: parent.right; text: "Aç" } } })"
            "\n"
            R"(                TextField { width: 300; text: "Ayşe" })"
            "\n"
            R"(            })"
            "\n"
            R"(            Rectangle { objectName: "overlayBarrier"; y: 300; width: 400; height: 180; color: Qt.rgba(0, 0, 0, 0.54) })"
            "\n"
            R"(            Button { y: 200; x: 16; text: "Başka" })"
            "\n"
            R"(        )");
        const QList<test_support::ScreenFault> faults = faultsOf(qml);
        QVERIFY2(faults.isEmpty(), qPrintable(kinds(faults).join(u',')));
    }

    // ---- the keyboard ----

    void eachPlantedKeyFaultIsFound_data()
    {
        // These cases stand in a table of their own because they show only while keys are pressed,
        // not in a still picture.
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("kind");
        // A TextArea takes Tab as a character by default, so the key changes the text and the
        // keyboard stays where it is.
        QTest::newRow("a Tab that types a tab into a text area")
            << wrapped(R"(Column { Button { text: "Tamam" } TextArea { objectName: "start"; width: 200 } })")
            << "tab-types";
        // The first button draws a ring bound to visualFocus, so the fault can only come from the
        // second, whose background looks the same with and without the keyboard.
        QTest::newRow("a control whose focus shows nothing")
            << wrapped("Column { spacing: 8\n"
                       "    Button { objectName: \"start\"; text: \"Bir\"\n"
                       "        Rectangle { anchors.fill: parent; color: \"transparent\"; border.width: 2; visible: "
                       "parent.visualFocus } }\n"
                       "    Button { focusPolicy: Qt.StrongFocus; contentItem: Text { text: \"İki\" }\n"
                       "        background: Rectangle { implicitWidth: 80; implicitHeight: 40; color: \"lightgrey\" }\n"
                       // It says it draws its own mark, so the window's shared mark leaves it alone, and draws none.
                       "        Item { objectName: \"focusMark\" } } }")
            << "focus-mark";
        // NoFocus takes the second button out of the Tab chain though it is still shown and can be
        // clicked.
        QTest::newRow("a control Tab never reaches") << wrapped(
            R"(Column { Button { objectName: "start"; text: "Bir" } Button { focusPolicy: Qt.NoFocus; text: "İki" } })")
                                                     << "tab-unreached";
        // The layer holds a single button, so the next stop in the window's Tab chain is the one
        // behind it.
        QTest::newRow("a Tab out of the top layer") << wrapped(
            R"(Column { Button { text: "Arkada" })"
            "\n"
            R"(    Item { objectName: "layer"; width: 200; height: 60; Button { objectName: "start"; text: "Üstte" } } })")
                                                    << "tab-leaves";
        // A Flickable does not scroll to an item that takes the keyboard. The second button sits
        // at y 1000 while the view shows 0 to 200.
        QTest::newRow("a control Tab leaves out of sight")
            << wrapped(R"(Flickable { width: 400; height: 200; clip: true; contentHeight: 1200; interactive: false)"
                       "\n"
                       R"(    Button { objectName: "start"; text: "Üst" } Button { y: 1000; text: "Alt" } })")
            << "tab-out-of-view";
        // With autoScroll off the text does not follow the cursor, which leaves the field once the
        // typed text is wider than 120 px.
        QTest::newRow("a cursor outside its field")
            << wrapped(R"(Rectangle { width: 120; height: 30; border.width: 1; clip: true)"
                       "\n"
                       R"(    TextInput { objectName: "start"; width: 120; height: 30; autoScroll: false } })")
            << "cursor-outside";
        // A typed "a" becomes "A". The assignment fires the handler again, which then finds
        // nothing to change and stops.
        QTest::newRow("a field that rewrites what is typed, unstated") << wrapped(
            R"(TextField { objectName: "start"; width: 300; onTextChanged: if (text !== text.toUpperCase()) text = text.toUpperCase() })")
                                                                       << "typed-text";
    }
    void eachPlantedKeyFaultIsFound()
    {
        QFETCH(QString, qml);
        QFETCH(QString, kind);
        const QStringList found = keyFaultsOf(qml);
        QVERIFY2(found.contains(kind), qPrintable(found.join(u',')));
    }

    // Controls that show their focus, stay in their layer and scroll into sight, and fields that
    // hold what is typed (a stated limit cuts it): nothing to report.
    void aRightLayerHasNoKeyFault()
    {
        // Each stop rings itself while it has the keyboard and scrolls itself into sight.
        const QStringList found = keyFaultsOf(wrapped(
            "Flickable { id: flick; objectName: \"layer\"; width: 400; height: 300; clip: true; contentHeight: "
            "column.height\n"
            "    component Stop: Button { Rectangle { anchors.fill: parent; color: \"transparent\"; border.width: 2;"
            " border.color: \"blue\"; visible: parent.visualFocus }\n"
            "        onActiveFocusChanged: if (activeFocus) flick.show(this) }\n"
            "    component Field: TextField { width: 300; onActiveFocusChanged: if (activeFocus) flick.show(this) }\n"
            "    function show(item) { contentY = Math.max(0, Math.min(item.y - 20, contentHeight - height)) }\n"
            "    Column { id: column; spacing: 8\n"
            "        Field { objectName: \"start\" }\n"
            "        Field { maximumLength: 12 }\n"
            "        Stop { text: \"İptal\" } Stop { text: \"Kaydet\" }\n"
            "        Item { width: 1; height: 400 }\n"
            "        Stop { text: \"En altta\" } } }"));
        // The empty list rests on show(), which clamps the scroll position. In a column 640 high,
        // a stop at y 600 asks for 580 and gets 640 - 300 = 340, so the view ends exactly at the
        // column's end. The spacer of 400 px is what makes scrolling necessary.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u',')));
    }

    // Where Tab has nowhere else to go and leaves the keyboard where it is, no mark is missing:
    // a page without a control that holds the keyboard itself, a lone field (here one that moves a
    // little as it takes the keyboard, so that it is judged only once the keyboard leaves it).
    void aLoneStopHasNoKeyFault_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::newRow("a page without a control")
            << wrapped(R"(Rectangle { objectName: "start"; width: 400; height: 480; color: "white")"
                       "\n"
                       R"(    Label { anchors.centerIn: parent; text: "Yakında burada" } })");
        // The keyboard starts on a small plain item, so the first Tab moves it into the field,
        // which shifts from x 16 to 20 as it gains focus.
        QTest::newRow("a lone field") << wrapped(
            R"(Item { width: 400; height: 480; Item { objectName: "start"; width: 10; height: 10 })"
            "\n"
            R"(    TextField { x: 16 + (activeFocus ? 4 : 0); y: 40; width: 300 } })");
    }
    void aLoneStopHasNoKeyFault()
    {
        QFETCH(QString, qml);
        // The second row also goes through the typing check, as its field is editable; the first
        // has no field to type into.
        const QStringList found = keyFaultsOf(qml);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u',')));
    }

    void contrastRatiosAreWcags()
    {
        // Black on white is (1 + 0.05) / (0 + 0.05) = 21, rounded because the result is a
        // floating-point number. The grey below gives about 4.48 and the orange about 2.16, so
        // each bound sits close to its value.
        QCOMPARE(qRound(test_support::contrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255))), 21);
        QCOMPARE(test_support::contrastRatio(qRgb(0x77, 0x77, 0x77), qRgb(255, 255, 255)) > 4.47, true);
        QCOMPARE(test_support::contrastRatio(qRgb(0xff, 0x98, 0x00), qRgb(255, 255, 255)) < 2.2, true);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestScreenChecks)
#include "test_screen_checks.moc"
