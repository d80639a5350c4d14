#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "qml_view_fixture.h"

using core::Screen;

namespace {
// A page of the shared fields and buttons, counting the keys that reach the page itself and the
// pop requests it refuses (it refuses them when it is an area's root).
const char keyPage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    id: page
    color: Theme.surface
    property bool isAreaRoot: false
    property int pageKeys: 0
    property int refusals: 0
    property bool panelOpen: false
    PopScope.canPop: !isAreaRoot
    PopScope.onPopRefused: ++refusals
    Keys.onPressed: event => ++page.pageKeys
    Column {
        x: 16; y: 16; spacing: 8; width: 400
        TextField { objectName: "lineField"; width: 300 }
        OutlinedTextArea { objectName: "outlinedArea"; width: 300; height: 80 }
        GrowingTextArea { objectName: "growingArea"; width: 300 }
        EmojiLineField { objectName: "emojiLine"; width: 300 }
        TextButton { objectName: "afterButton"; text: "Sonra" }
        ToolButton {
            objectName: "menuButton"; text: "Menü"
            onClicked: menu.open()
            Menu { id: menu; objectName: "pageMenu"; MenuItem { text: "Bir" } }
        }
        Rectangle {
            objectName: "panel"; width: 200; height: 40; visible: page.panelOpen; color: "gray"
            PanelScope.open: page.panelOpen
            PanelScope.onCloseRequested: page.panelOpen = false
        }
    }
}
)";

// Tool buttons on a page and on a bar in the primary colour, and a swiping view of two pages.
const char markPage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    Column {
        spacing: 8
        ToolButton { objectName: "plainTool"; text: "Ara" }
        Rectangle {
            width: 300; height: 56; color: Theme.primary
            ToolButton { objectName: "barTool"; anchors.centerIn: parent; contentItem: MaterialIcon { name: "call"; color: "white" } }
        }
        SwipeView {
            objectName: "pager"; width: 300; height: 100; clip: true
            Item { TextField { objectName: "shownPageField"; width: 200 } }
            Item { TextField { objectName: "otherPageField"; width: 200 } }
        }
        TextButton { objectName: "lastButton"; text: "Son" }
    }
}
)";

// A dialog without fields: two buttons, the second counting its presses.
const char buttonDialog[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Item {
    implicitWidth: 320; implicitHeight: 160
    property int presses: 0
    Row {
        anchors.centerIn: parent; spacing: 8
        TextButton { objectName: "firstButton"; text: "İptal" }
        TextButton { objectName: "secondButton"; text: "Kaldır"; onClicked: ++parent.parent.presses }
    }
}
)";

// A dialog naming its default button, with a one-line field and a multi-line one.
const char defaultDialog[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Item {
    implicitWidth: 360; implicitHeight: 260
    property int saves: 0
    DialogScope.defaultButton: saveButton
    Column {
        anchors.centerIn: parent; spacing: 8
        OutlinedTextField { objectName: "nameField"; width: 300 }
        OutlinedTextArea { objectName: "noteArea"; width: 300; height: 80 }
        Row {
            spacing: 8
            TextButton { objectName: "cancelButton"; text: "İptal" }
            TextButton { id: saveButton; objectName: "saveButton"; text: "Kaydet"; onClicked: ++parent.parent.parent.saves }
        }
    }
}
)";

// A form taller than its view: the last button is below the fold.
const char tallForm[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    ScrollView {
        objectName: "formScroll"; anchors.fill: parent
        Column {
            spacing: 8
            TextField { objectName: "topField"; width: 200 }
            Item { width: 10; height: 1500 }
            TextButton { objectName: "bottomButton"; text: "En alttaki" }
        }
    }
}
)";

// A wizard's pages in a swipe view (a container: the items put in it become its pages), and a
// tab bar on a second page.
const char pagedForm[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    Column {
        anchors.fill: parent
        TextField { objectName: "beforePager"; width: 200 }
        SwipeView {
            objectName: "pager"; width: 300; height: 200; clip: true
            Item { TextField { objectName: "pageField"; width: 200 } }
            Item { TextField { width: 200 } }
        }
        TextButton { objectName: "afterPager"; text: "İleri" }
    }
}
)";
const char secondPager[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    TextField { objectName: "secondField"; width: 200 }
    SwipeView {
        objectName: "secondPager"; y: 60; width: 300; height: 200
        Item {}
        Item {}
    }
}
)";

QString writeTemporaryQml(const char *text)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/KeyboardXXXXXX.qml"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    file.write(text);
    return file.fileName();
}

QQuickItem *focusItem(QmlViewFixture &view)
{
    return view.window()->activeFocusItem();
}

// The box of item that the window shows: inside every clipping item above it.
QRectF visibleBox(QQuickItem *item)
{
    QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem *above = item->parentItem(); above; above = above->parentItem())
        if (above->clip())
            box &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    return box;
}
} // namespace

// The keyboard as the shared components and the root view arrange it for every screen.
class KeyboardTest : public QObject
{
    Q_OBJECT
    QStringList m_files;
    QString file(const char *text)
    {
        m_files << writeTemporaryQml(text);
        return m_files.last();
    }
    QQuickItem *loadKeyPage(QmlViewFixture &view, bool isAreaRoot = false)
    {
        QQuickItem *page = view.loadPage(Screen::url(QUrl::fromLocalFile(file(keyPage))));
        if (page)
            page->setProperty("isAreaRoot", isAreaRoot);
        return page;
    }

private slots:
    void cleanup()
    {
        for (const QString &name : std::as_const(m_files))
            QFile::remove(name);
        m_files.clear();
        core::OverlayHost::instance().reset();
        core::Navigator::instance().reset();
        core::Theme::resetInstance();
    }

    // Tab and Shift+Tab in a multi-line field move the focus and type nothing.
    void tabLeavesAMultiLineField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("outlined area") << "outlinedArea";
        QTest::newRow("growing area") << "growingArea";
        QTest::newRow("one-line emoji field") << "emojiLine";
    }
    void tabLeavesAMultiLineField()
    {
        QFETCH(QString, field);
        QmlViewFixture view;
        QVERIFY(loadKeyPage(view));
        QQuickItem *area = view.find(field);
        if (auto *growing = area->property("area").value<QQuickItem *>())
            area = growing;
        QVERIFY(view.typeText(field, QStringLiteral("x")));
        QCOMPARE(focusItem(view), area);
        view.pressKey(Qt::Key_Tab);
        QVERIFY2(focusItem(view) != area, "Tab kept the focus in the field");
        view.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusItem(view), area);
        view.typeAtCursor(QStringLiteral("y"));
        QCOMPARE(area->property("text").toString(), QStringLiteral("xy"));
    }

    // Every multi-line field of the application is one of the shared ones (which move the focus on
    // Tab): a TextArea or TextEdit of its own would type a tab and keep the focus.
    void everyMultiLineFieldIsAShared()
    {
        const QRegularExpression ownArea(QStringLiteral(R"((^|:)\s*(TextArea|TextEdit)\s*\{)"));
        QStringList found;
        QDirIterator files(QStringLiteral(TOLVIX_APP_SOURCE_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The shared fields themselves.
            if (path.endsWith(QLatin1String("/ui/OutlinedTextArea.qml"))
                || path.endsWith(QLatin1String("/ui/EmojiLineField.qml")))
                continue;
            QFile source(path);
            QVERIFY(source.open(QIODevice::ReadOnly));
            int number = 0;
            for (const QString &line : QString::fromUtf8(source.readAll()).split(u'\n')) {
                ++number;
                if (ownArea.match(line).hasMatch() && !line.contains(QLatin1String("readOnly: true")))
                    found << QStringLiteral("%1:%2").arg(path).arg(number);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The back keys belong to a focused text field: they pop nothing and ask an area's root
    // nothing. With no field focused a pushed page pops and an area's root refuses as before.
    void backKeysBelongToAFocusedField_data()
    {
        QTest::addColumn<int>("button"); // 0: Alt+Left, else the mouse button
        QTest::newRow("Alt+Left") << 0;
        QTest::newRow("mouse back button") << int(Qt::BackButton);
    }
    void backKeysBelongToAFocusedField()
    {
        QFETCH(int, button);
        QmlViewFixture view;
        QQuickItem *root = loadKeyPage(view, true);
        QVERIFY(root);
        QQuickItem *pushed = loadKeyPage(view);
        QVERIFY(pushed);
        auto back = [&] {
            if (button == 0) {
                view.pressKey(Qt::Key_Left, Qt::AltModifier);
            } else {
                QTest::mouseClick(view.window(), Qt::BackButton, {}, QPoint(600, 600));
                view.settle();
            }
            QVERIFY(view.waitForPages());
        };

        QVERIFY(view.typeText(QStringLiteral("lineField"), QStringLiteral("taslak")));
        back();
        QCOMPARE(core::Navigator::instance().depth(), 2);
        QVERIFY(view.typeText(QStringLiteral("outlinedArea"), QStringLiteral("b")));
        back();
        QCOMPARE(core::Navigator::instance().depth(), 2);
        QVERIFY(view.click(QStringLiteral("afterButton")));
        back();
        QCOMPARE(core::Navigator::instance().depth(), 1);

        QVERIFY(view.typeText(QStringLiteral("lineField"), QStringLiteral("kanal")));
        back();
        QCOMPARE(root->property("refusals").toInt(), 0);
        QVERIFY(view.click(QStringLiteral("afterButton")));
        back();
        QCOMPARE(root->property("refusals").toInt(), 1);
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    // Escape closes the topmost open thing and nothing more: a menu, then a page's open panel;
    // a field that holds text keeps it; an empty one lets it pop the pushed page.
    void escapeClosesTheTopmostThingOnly()
    {
        QmlViewFixture view;
        QVERIFY(loadKeyPage(view, true));
        QQuickItem *page = loadKeyPage(view);
        QVERIFY(page);
        QVERIFY(view.typeText(QStringLiteral("lineField"), QStringLiteral("f1f2f3")));
        page->setProperty("panelOpen", true);
        QVERIFY(view.click(page->findChild<QQuickItem *>(QStringLiteral("menuButton"))));
        QObject *menu = page->findChild<QObject *>(QStringLiteral("pageMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());

        view.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QVERIFY(page->property("panelOpen").toBool());
        QCOMPARE(core::Navigator::instance().depth(), 2);

        view.pressKey(Qt::Key_Escape);
        QVERIFY(!page->property("panelOpen").toBool());
        QCOMPARE(core::Navigator::instance().depth(), 2);

        QVERIFY(view.typeText(QStringLiteral("lineField"), QString()));
        view.pressKey(Qt::Key_Escape);
        QVERIFY(view.waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), 2);
        QCOMPARE(view.find(QStringLiteral("lineField"))->property("text").toString(), QStringLiteral("f1f2f3"));

        view.find(QStringLiteral("lineField"))->setProperty("text", QString());
        view.pressKey(Qt::Key_Escape);
        QVERIFY(view.waitForPages());
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    // When a menu or a dialog closes, the keyboard goes back to the control that had it before.
    void focusComesBackWhenAMenuOrDialogCloses()
    {
        QmlViewFixture view;
        QVERIFY(loadKeyPage(view));
        QQuickItem *field = view.find(QStringLiteral("lineField"));
        QVERIFY(view.typeText(QStringLiteral("lineField"), QStringLiteral("a")));

        QVERIFY(view.click(QStringLiteral("menuButton")));
        QObject *menu = view.findObject(QStringLiteral("pageMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());
        view.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_COMPARE(focusItem(view), field);

        QCoro::Task<QVariant> answer =
            core::OverlayHost::instance().showDialog(Screen::url(QUrl::fromLocalFile(file(buttonDialog))));
        QVERIFY(view.waitForText(QStringLiteral("Kaldır")));
        view.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
        QTRY_COMPARE(focusItem(view), field);
        view.typeAtCursor(QStringLiteral("b"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("ab"));
    }

    // An open dialog holds the keyboard: keys reach neither the page nor its field. Tab shows the
    // focus mark on the dialog's buttons; Space and Enter press the focused one.
    void dialogHoldsTheKeyboardAndMarksItsButtons()
    {
        QmlViewFixture view;
        QQuickItem *page = loadKeyPage(view);
        QVERIFY(view.typeText(QStringLiteral("lineField"), QStringLiteral("a")));
        const int pageKeys = page->property("pageKeys").toInt();
        QCoro::Task<QVariant> answer =
            core::OverlayHost::instance().showDialog(Screen::url(QUrl::fromLocalFile(file(buttonDialog))));
        QVERIFY(view.waitForText(QStringLiteral("Kaldır")));
        QQuickItem *content = core::OverlayHost::instance().topOverlay()->content();
        view.typeAtCursor(QStringLiteral("xyz"));
        view.pressKey(Qt::Key_Return);
        QCOMPARE(view.find(QStringLiteral("lineField"))->property("text").toString(), QStringLiteral("a"));
        QCOMPARE(page->property("pageKeys").toInt(), pageKeys);

        QQuickItem *second = view.find(QStringLiteral("secondButton"));
        view.pressKey(Qt::Key_Tab);
        view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusItem(view), second);
        QQuickItem *mark = nullptr;
        for (QQuickItem *child : second->childItems())
            if (child->objectName().contains(QLatin1String("ocusMark")) && child->isVisible())
                mark = child;
        QVERIFY2(mark, "no focus mark on the focused button");
        QVERIFY(visibleBox(mark).width() > 0);
        view.pressKey(Qt::Key_Space);
        QCOMPARE(content->property("presses").toInt(), 1);
        view.pressKey(Qt::Key_Return);
        QCOMPARE(content->property("presses").toInt(), 2);
        QCOMPARE(page->property("pageKeys").toInt(), pageKeys);
        core::OverlayHost::instance().close();
    }

    // The focus mark that moves into the control Tab reaches never goes into a container (a swipe
    // view, a tab bar): the container would take it for one of its pages or tabs, and once that
    // page is gone the mark's next move reads the dead container.
    void focusMarkStaysOutOfContainers()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(file(pagedForm)))));
        QQuickItem *pager = view.find(QStringLiteral("pager"));
        QVERIFY(view.typeText(QStringLiteral("beforePager"), QStringLiteral("a")));
        view.pressKey(Qt::Key_Tab);
        QVERIFY(pager->isAncestorOf(focusItem(view)));
        QCOMPARE(pager->property("count").toInt(), 2);
        // The wizard goes, and Tab reaches the pager of the next page while the first is gone.
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(file(secondPager)))));
        QVERIFY(view.typeText(QStringLiteral("secondField"), QStringLiteral("a")));
        view.pressKey(Qt::Key_Tab);
        QQuickItem *second = view.find(QStringLiteral("secondPager"));
        QVERIFY(second->isAncestorOf(focusItem(view)));
        QCOMPARE(second->property("count").toInt(), 2);
    }

    // A tool button Tab reaches shows the mark, on the page as on a bar in the primary colour;
    // Tab goes round the page of a swiping view shown, never to the page beside it, and the
    // mark put into a control of the view leaves the view's pages as they are.
    void tabMarksToolButtonsAndSkipsHiddenPages()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(file(markPage)))));
        QQuickItem *plain = view.find(QStringLiteral("plainTool"));
        QQuickItem *bar = view.find(QStringLiteral("barTool"));
        const auto boxOf = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
        };
        const auto changed = [](const QImage &a, const QImage &b, const QRect &box) {
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    n += a.pixel(x, y) != b.pixel(x, y);
            return n;
        };
        QStringList reached;
        QImage before = view.grab();
        for (int i = 0; i < 5; ++i) {
            view.pressKey(Qt::Key_Tab);
            const QImage after = view.grab();
            QQuickItem *focus = focusItem(view);
            QVERIFY(focus);
            reached << focus->objectName();
            if (focus == plain || focus == bar)
                QVERIFY2(changed(before, after, boxOf(focus)) > 20, qPrintable(focus->objectName() + " shows no mark"));
            before = after;
        }
        QVERIFY2(!reached.contains(QStringLiteral("otherPageField")), qPrintable(reached.join(u' ')));
        QVERIFY2(reached.contains(QStringLiteral("lastButton")), qPrintable(reached.join(u' ')));
        QCOMPARE(view.find(QStringLiteral("pager"))->property("count").toInt(), 2);
    }

    // Enter anywhere in a dialog presses its default button, but in a multi-line field, where it
    // starts a line, and on another focused button, which it presses.
    void enterPressesTheDialogsDefaultButton()
    {
        QmlViewFixture view;
        QVERIFY(loadKeyPage(view));
        QCoro::Task<QVariant> answer =
            core::OverlayHost::instance().showDialog(Screen::url(QUrl::fromLocalFile(file(defaultDialog))));
        QVERIFY(view.waitForText(QStringLiteral("Kaydet")));
        QQuickItem *content = core::OverlayHost::instance().topOverlay()->content();
        QCOMPARE(focusItem(view), view.find(QStringLiteral("nameField")));
        view.typeAtCursor(QStringLiteral("Ada"));
        view.pressKey(Qt::Key_Return);
        QCOMPARE(content->property("saves").toInt(), 1);

        QVERIFY(view.typeText(QStringLiteral("noteArea"), QStringLiteral("bir")));
        view.pressKey(Qt::Key_Return);
        QCOMPARE(content->property("saves").toInt(), 1);
        QCOMPARE(view.find(QStringLiteral("noteArea"))->property("text").toString(), QStringLiteral("bir\n"));

        QSignalSpy cancelled(view.find(QStringLiteral("cancelButton")), SIGNAL(clicked()));
        view.find(QStringLiteral("cancelButton"))->forceActiveFocus(Qt::TabFocusReason);
        view.pressKey(Qt::Key_Enter);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(content->property("saves").toInt(), 1);
        core::OverlayHost::instance().close();
    }

    // The control Tab reaches below the fold is scrolled into sight.
    void tabScrollsTheFocusedControlIntoSight()
    {
        QmlViewFixture view(QSize(360, 480));
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(file(tallForm)))));
        QVERIFY(view.typeText(QStringLiteral("topField"), QStringLiteral("a")));
        view.pressKey(Qt::Key_Tab);
        QQuickItem *button = view.find(QStringLiteral("bottomButton"));
        QCOMPARE(focusItem(view), button);
        QTRY_VERIFY2(view.isReachable(button), "the focused button stays below the fold");
    }

    // A one-line field keeps its cursor and its last letter in view as the text outgrows it.
    void oneLineFieldKeepsItsCursorInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1100x860") << QSize(1100, 860);
        QTest::newRow("360x480") << QSize(360, 480);
    }
    void oneLineFieldKeepsItsCursorInView()
    {
        QFETCH(QSize, size);
        QmlViewFixture view(size);
        QVERIFY(loadKeyPage(view));
        QCoro::Task<QVariant> answer = core::OverlayHost::instance().showDialog(
            Screen::type(QStringLiteral("TextFieldDialog"),
                         {{"title", "Topluluk Adını Değiştir"}, {"text", "Eski ad"}, {"lines", 1}, {"maxLength", 50}}));
        QVERIFY(view.waitForText(QStringLiteral("Topluluk Adını Değiştir")));
        QQuickItem *field = view.find(QStringLiteral("dialogField"));
        QVERIFY(field && view.isShown(field));
        QCOMPARE(focusItem(view), field);
        QTest::keyClick(view.window(), Qt::Key_A, Qt::ControlModifier);
        const QString typed = QStringLiteral("Çok Uzun Bir Topluluk Adı Yazıyorum Şimdi ve END");
        view.typeAtCursor(typed);
        QCOMPARE(field->property("text").toString(), typed);
        QCOMPARE(field->property("cursorPosition").toInt(), int(typed.size()));

        const QRectF shown = visibleBox(field);
        const QRectF cursor = field->mapRectToScene(field->property("cursorRectangle").toRectF());
        QVERIFY2(shown.contains(cursor.center()),
                 qPrintable(QStringLiteral("cursor at %1, field %2..%3")
                                .arg(cursor.center().x())
                                .arg(shown.left())
                                .arg(shown.right())));
        QRectF lastLetter;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, lastLetter),
                                  Q_ARG(int, int(typed.size()) - 1));
        lastLetter = field->mapRectToScene(lastLetter);
        QVERIFY(shown.contains(lastLetter.center()));
        core::OverlayHost::instance().close();
    }
};

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
