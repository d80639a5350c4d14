// What a person types and reaches with the keyboard in the Communities area, through the view:
// limited and formatted fields keep what was typed in order and the cursor where it was typed,
// the create dialog's description grows and then scrolls, settings rows are as tall as what
// they hold, and sheets, dialogs and the channel chat take the keyboard and give it back.
#include <QtTest>
#include <functional>

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStyleHints>

#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "qml_view_fixture.h"
#include "typed_keys.h"
#include "real_window.h"
#include "screens/community/community_channels.h"
#include "screens/community/community_rail.h"
#include "screens/community/community_screen.h"
#include "screens/community/community_settings.h"
#include "screens/community/community_voice.h"

namespace {
core::OverlayHost &overlays()
{
    return core::OverlayHost::instance();
}
QString topName()
{
    return overlays().topOverlay() ? overlays().topOverlay()->name() : QString();
}
QRectF sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
QString textOf(const QQuickItem *field)
{
    return field->property("text").toString();
}
int cursorOf(const QQuickItem *field)
{
    return field->property("cursorPosition").toInt();
}

// The first descendant of item (item itself included) that satisfies test.
QQuickItem *findBelow(QQuickItem *item, const std::function<bool(QQuickItem *)> &test)
{
    if (!item || test(item))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findBelow(child, test))
            return found;
    return nullptr;
}
} // namespace

class TestCommunityFields : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;

    CommunityScreenState *openScreen(QmlViewFixture &view)
    {
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page ? page->property("communityState").value<CommunityScreenState *>() : nullptr;
        if (s)
            s->rail()->selectServer("main_server");
        return s;
    }
    void showTextChannel(QmlViewFixture &view, CommunityScreenState &s)
    {
        s.channels()->channelPressed("general_text");
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QVERIFY(view.waitForText("genel kanalında mesaj gönder... (Enter ile gönder)"));
    }
    // Empties the field as a person does (select all, delete) and types text key by key.
    static void retype(QmlViewFixture &view, QQuickItem *field, const QString &text)
    {
        field->forceActiveFocus(Qt::MouseFocusReason);
        view.pressKey(Qt::Key_A, Qt::ControlModifier);
        view.pressKey(Qt::Key_Backspace);
        typeKeys(view, text);
        view.settle();
    }
    static void moveCursorTo(QmlViewFixture &view, int position)
    {
        view.pressKey(Qt::Key_Home);
        for (int i = 0; i < position; ++i)
            view.pressKey(Qt::Key_Right);
    }

#ifdef TOLVIX_PICTURES
public:
    // The picture program draws in real windows on a private X server.
    static void initMain()
    {
        test_support::XServer::useForThisProcess();
    }
#endif

private slots:
    void init()
    {
        f = std::make_unique<CallFixture>();
        overlays().reset();
    }
    void cleanup()
    {
        overlays().reset();
        core::Navigator::instance().clear();
        f.reset();
    }

    // Typed on past the limit, the field keeps the first characters in the order they were typed,
    // the cursor stays at the end, and that prefix is what is saved.
    void typingPastTheLimitKeepsTheTypedPrefix_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("typed");
        // The text (55 characters) with a word more, so that well past the limit is typed.
        QTest::newRow("name") << "renameRow"
                              << "Topluluk Adını Değiştir" << 50
                              << "  Teknoloji Merkezi ve Yazilim Gelistiriciler Dernegi Istanbul  ";
        QTest::newRow("description")
            << "descriptionRow"
            << "Açıklama Düzenle" << 200
            << "Bu topluluk yazilim gelistiricileri, tasarimcilari ve teknoloji meraklilarini bir araya getirir. "
               "Her hafta bulusmalar, atolyeler ve soylesiler duzenlenir; herkes sorularini sorabilir ve "
               "deneyimlerini paylasabilir. Katilim ucretsizdir, iyi kalpli olan herkese kapimiz aciktir.";
    }
    void typingPastTheLimitKeepsTheTypedPrefix()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(int, limit);
        QFETCH(QString, typed);
        QVERIFY(typed.size() > limit + 5);
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        s->settings()->showCommunitySettings();
        QVERIFY(view.waitForText("Topluluk Bilgileri"));
        QVERIFY(view.click(row));
        QVERIFY(view.waitForText(title));
        QQuickItem *field = view.find("dialogField");
        QVERIFY(field);
        retype(view, field, typed);
        QCOMPARE(textOf(field), typed.left(limit));
        QCOMPARE(cursorOf(field), limit);
        QVERIFY(view.findText(QString("%1/%1").arg(limit)));
        QVERIFY(view.click("confirmButton"));
        QTRY_COMPARE(topName(), QStringLiteral("CommunitySettingsSheet"));
        const CommunityPtr community = s->rail()->servers().first();
        QCOMPARE(row == "renameRow" ? community->name : community->description.value_or(QString()),
                 typed.left(limit).trimmed());
    }

    // Typing and pasting in the middle of a limited one-line field: what goes in lands at the
    // cursor, in order, the cursor after it; past the limit the last typed characters are left
    // out and nothing already there moves; a pasted line break becomes a space.
    void typingAndPastingInTheMiddle()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        s->settings()->showEditCommunityNameDialog();
        QVERIFY(view.waitForText("Topluluk Adını Değiştir"));
        QQuickItem *field = view.find("dialogField");
        QVERIFY(field);

        retype(view, field, "Merkez");
        moveCursorTo(view, 2);
        typeKeys(view, "XY");
        QCOMPARE(textOf(field), QStringLiteral("MeXYrkez"));
        QCOMPARE(cursorOf(field), 4);

        const QString full = "Teknoloji Merkezi ve Yazilim Gelistiriciler Derne"; // 49
        retype(view, field, full);
        moveCursorTo(view, 10);
        typeKeys(view, "ABC");
        QCOMPARE(textOf(field), full.left(10) + "A" + full.mid(10));
        QCOMPARE(cursorOf(field), 11);

        retype(view, field, "Teknoloji Merkezi");
        moveCursorTo(view, 10);
        QGuiApplication::clipboard()->setText("ve\nYazilim ");
        view.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(textOf(field), QStringLiteral("Teknoloji ve Yazilim Merkezi"));
        QCOMPARE(cursorOf(field), 21);

        retype(view, field, QString(45, 'a'));
        moveCursorTo(view, 3);
        QGuiApplication::clipboard()->setText("123456789");
        view.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(textOf(field), QStringLiteral("aaa12345") + QString(42, 'a'));
        QCOMPARE(cursorOf(field), 8);
    }

    // The invite code is put in groups of four as it is typed, the cursor after the character just
    // typed, also in the middle; Enter joins as "Katıl" does.
    void inviteCodeFormatsAtTheCursorAndEnterJoins()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        s->rail()->showAddCommunityDialog();
        QVERIFY(view.click("choice_join"));
        QVERIFY(view.waitForText("Davet Koduyla Katıl"));
        QQuickItem *field = view.find("inviteCodeField");
        QVERIFY(field);
        retype(view, field, "qwrtmnzx");
        QCOMPARE(textOf(field), QStringLiteral("QWRT-MNZX"));
        QCOMPARE(cursorOf(field), 9);
        moveCursorTo(view, 2);
        typeKeys(view, "a");
        QCOMPARE(textOf(field), QStringLiteral("QWAR-TMNZ-X"));
        QCOMPARE(cursorOf(field), 3);

        retype(view, field, "qwrtmnzxplkv");
        QCOMPARE(textOf(field), QStringLiteral("QWRT-MNZX-PLKV"));
        view.pressKey(Qt::Key_Return);
        QTRY_VERIFY(!overlays().topOverlay());
        QTRY_VERIFY(view.find("railButton_private1"));
    }

    // "Bildirim Ayarları": each switch row is as tall as its texts or its switch, and the switch
    // sits beside its title, wide and narrow.
    void switchRowsAreAsTallAsWhatTheyHold_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1100, 860);
        QTest::newRow("narrow") << QSize(360, 480);
    }
    void switchRowsAreAsTallAsWhatTheyHold()
    {
        QFETCH(QSize, size);
        QmlViewFixture view(size);
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        s->settings()->showCommunitySettings();
        QVERIFY(view.waitForText("Bildirim Ayarları"));
        QVERIFY(view.scrollIntoView("settingsSwitch"));
        view.settle();
        const QList<std::pair<QString, QString>> rows = {{"Yeni Mesaj Bildirimleri", "Tüm kanallarda yeni mesajlar"},
                                                         {"Sesli Bildirimler", "Ses ile bildirim"}};
        for (const auto &[titleText, subtitleText] : rows) {
            QQuickItem *title = view.findText(titleText);
            QQuickItem *subtitle = view.findText(subtitleText);
            QVERIFY2(title && subtitle, qPrintable(titleText));
            // The row: the nearest item above the title that holds a switch.
            QQuickItem *row = title->parentItem();
            QQuickItem *toggle = nullptr;
            for (; row; row = row->parentItem())
                if ((toggle = findBelow(row, [](QQuickItem *item) { return item->objectName() == "settingsSwitch"; })))
                    break;
            QVERIFY2(row && toggle, qPrintable(titleText));
            const QRectF texts = sceneBox(title).united(sceneBox(subtitle));
            const QRectF switchBox = sceneBox(toggle);
            const qreal content = std::max(texts.height(), switchBox.height());
            QVERIFY2(row->height() <= content + 16,
                     qPrintable(QString("%1: row %2 px for %3 px").arg(titleText).arg(row->height()).arg(content)));
            QVERIFY2(switchBox.top() < sceneBox(title).bottom() + 4 && switchBox.bottom() > sceneBox(title).top(),
                     qPrintable(titleText + ": the switch is not beside its title"));
            QVERIFY2(sceneBox(title).right() <= switchBox.left(), qPrintable(titleText));
        }
    }

    // The create dialog's description grows line by line to a few lines and then scrolls: the
    // cursor and the line being typed stay inside the field's frame, and the dialog in the window.
    void createDescriptionGrowsThenScrolls_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1100, 860);
        QTest::newRow("narrow") << QSize(360, 480);
    }
    void createDescriptionGrowsThenScrolls()
    {
        QFETCH(QSize, size);
        QmlViewFixture view(size);
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        s->rail()->showAddCommunityDialog();
        QVERIFY(view.click("choice_create"));
        QVERIFY(view.waitForText("Yeni Topluluk Oluştur"));
        QQuickItem *field = view.find("communityDescriptionField");
        QVERIFY(field);
        auto *frame = field->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        field->forceActiveFocus(Qt::MouseFocusReason);
        const qreal emptyHeight = sceneBox(frame).height();
        qreal previousHeight = emptyHeight;
        for (int line = 1; line <= 9; ++line) {
            if (line > 1)
                view.pressKey(Qt::Key_Return);
            typeKeys(view, QString("satir %1").arg(line));
            view.settle();
            const QRectF cursor = field->mapRectToScene(field->property("cursorRectangle").toRectF());
            const QRectF box = sceneBox(frame);
            const QString where = QString("line %1: cursor %2..%3, frame %4..%5")
                                      .arg(line)
                                      .arg(cursor.top())
                                      .arg(cursor.bottom())
                                      .arg(box.top())
                                      .arg(box.bottom());
            QVERIFY2(box.adjusted(0, 1, 0, -1).contains(cursor), qPrintable(where));
            QVERIFY2(box.height() >= previousHeight, qPrintable(where));
            QVERIFY2(box.bottom() <= size.height(), qPrintable(where));
            previousHeight = box.height();
        }
        const qreal lineHeight = QFontMetricsF(field->property("font").value<QFont>()).lineSpacing();
        QVERIFY2(previousHeight > emptyHeight + lineHeight, "the field did not grow");
        QVERIFY2(previousHeight < emptyHeight + 5 * lineHeight, "the field grew without bound");
        QCOMPARE(textOf(field).count('\n'), 8);
    }

    // After an emoji is chosen in a channel chat, typing goes on in the message field.
    void emojiLeavesTheKeyboardInTheField()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        showTextChannel(view, *s);
        QVERIFY(view.typeText("messageField", "Merhaba"));
        QVERIFY(view.click("emojiButton"));
        QTRY_COMPARE(topName(), QStringLiteral("EmojiSheet"));
        QQuickItem *glyph = view.find("emojiGlyph");
        QVERIFY(glyph);
        const QString emoji = glyph->property("text").toString();
        QVERIFY(view.click(glyph));
        QTRY_VERIFY(!overlays().topOverlay());
        view.settle();
        typeKeys(view, " dostlar");
        view.settle();
        QQuickItem *field = view.find("messageField");
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(textOf(field), "Merhaba" + emoji + " dostlar");
        // A click on the send button sends and leaves the keyboard in the field too.
        QVERIFY(view.click("sendButton"));
        QTRY_COMPARE(textOf(field), QString());
        typeKeys(view, "yine");
        QCOMPARE(textOf(field), QStringLiteral("yine"));
    }

    // The community menu's rows: Tab reaches them and marks the one it reached; Enter and Space
    // choose it.
    void menuSheetRowsTakeTheKeyboard()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        const auto focused = [&]() -> QQuickItem * { return view.window()->activeFocusItem(); };
        const auto markShown = [&](QQuickItem *row) {
            QQuickItem *mark = findBelow(row, [](QQuickItem *item) { return item->objectName() == "focusMark"; });
            return mark && mark->isVisible() && mark->width() > row->width() / 2;
        };
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QVERIFY(view.click("serverMenuButton"));
            QTRY_COMPARE(topName(), QStringLiteral("ServerMenuSheet"));
            view.pressKey(Qt::Key_Tab);
            QTRY_COMPARE(focused() ? focused()->objectName() : QString(), QStringLiteral("menu_settings"));
            QVERIFY2(markShown(focused()), "no focus mark on the first row");
            view.pressKey(Qt::Key_Tab);
            QCOMPARE(focused()->objectName(), QStringLiteral("menu_members"));
            QVERIFY(markShown(focused()));
            QVERIFY(!markShown(view.find("menu_settings")));
            // Tab and Shift+Tab go round the sheet's rows, never to the screen beneath it.
            view.pressKey(Qt::Key_Tab);
            QCOMPARE(focused()->objectName(), QStringLiteral("menu_leave"));
            view.pressKey(Qt::Key_Tab);
            QCOMPARE(focused()->objectName(), QStringLiteral("menu_settings"));
            view.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focused()->objectName(), QStringLiteral("menu_leave"));
            view.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focused()->objectName(), QStringLiteral("menu_members"));
            QVERIFY(markShown(focused()));
            view.pressKey(key);
            QTRY_COMPARE(topName(), QStringLiteral("MemberManagementSheet"));
            overlays().close();
            QTRY_VERIFY(!overlays().topOverlay());
        }
    }

    // With the keyboard alone (Space is push-to-talk here, so Enter chooses): Tab reaches the rail's
    // buttons, the channels and the directory's cards, each marked while it has the keyboard, and
    // Enter does what a click does: it picks a community and a channel, opens the community menu
    // and a card's join dialog.
    void keyboardAloneReachesRailChannelsAndCards()
    {
        QmlViewFixture view(QSize(1100, 860));
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page ? page->property("communityState").value<CommunityScreenState *>() : nullptr;
        QVERIFY(s);
        const auto focusedName = [&] {
            QQuickItem *item = view.window()->activeFocusItem();
            return item ? item->objectName() : QString();
        };
        const auto markShown = [&](QQuickItem *item) {
            QQuickItem *mark = findBelow(item, [](QQuickItem *i) { return i->objectName().endsWith("ocusMark"); });
            return mark && mark->isVisible() && mark->width() > item->width() / 2;
        };
        // Tabs on until name has the keyboard, as a person presses Tab until the mark is there.
        const auto tabTo = [&](const QString &name) {
            for (int i = 0; i < 20 && focusedName() != name; ++i)
                view.pressKey(Qt::Key_Tab);
            return focusedName() == name;
        };
        const auto enter = [&](const QString &name) {
            if (!tabTo(name))
                return false;
            if (!markShown(view.find(name)))
                return false;
            view.pressKey(Qt::Key_Return);
            return true;
        };

        QVERIFY2(enter("railButton_main_server"), qPrintable("Tab reached " + focusedName()));
        QTRY_COMPARE(s->rail()->property("selectedServerId").toString(), QStringLiteral("main_server"));
        QCOMPARE(s->mainView(), QStringLiteral("welcome"));

        QVERIFY2(enter("channel_general_text"), qPrintable("Tab reached " + focusedName()));
        // (A single tap is one that no second tap follows within the double-tap interval.)
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QTRY_COMPARE(s->mainView(), QStringLiteral("chat"));
        QVERIFY(view.waitForText("genel kanalında mesaj gönder... (Enter ile gönder)"));

        QVERIFY2(enter("serverMenuButton"), qPrintable("Tab reached " + focusedName()));
        QTRY_COMPARE(topName(), QStringLiteral("ServerMenuSheet"));
        overlays().close();
        QTRY_VERIFY(!overlays().topOverlay());

        QVERIFY2(enter("homeButton"), qPrintable("Tab reached " + focusedName()));
        QTRY_COMPARE(s->mainView(), QStringLiteral("directory"));
        QVERIFY2(enter("communityCard_public2"), qPrintable("Tab reached " + focusedName()));
        QTRY_COMPARE(topName(), QStringLiteral("PublicJoinDialog"));
        QVERIFY(view.waitForText("💻 Teknoloji Hub topluluğuna katıl"));
        overlays().close();
        QTRY_VERIFY(!overlays().topOverlay());

        QVERIFY2(enter("addCommunityButton"), qPrintable("Tab reached " + focusedName()));
        QTRY_VERIFY(overlays().topOverlay());
    }

    // The create dialog by keyboard alone: Tab goes from the description to the two privacy
    // choices, each marked, and Space chooses "Gizli Topluluk", so a secret community can be
    // made without a mouse.
    void createDialogPrivacyByKeyboard()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        const auto focusedName = [&] {
            QQuickItem *item = view.window()->activeFocusItem();
            return item ? item->objectName() : QString();
        };
        s->rail()->showAddCommunityDialog();
        QVERIFY(view.click("choice_create"));
        QVERIFY(view.waitForText("Gizlilik Ayarları"));
        QVERIFY(view.typeText("communityNameField", "Gece Kulübü"));
        view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("communityDescriptionField"));
        view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("openChoice"));
        view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("secretChoice"));
        QQuickItem *secret = view.find("secretChoice");
        QQuickItem *mark = findBelow(secret, [](QQuickItem *i) { return i->objectName() == "focusMark"; });
        QVERIFY2(mark && mark->isVisible(), "the reached choice shows no focus mark");
        view.pressKey(Qt::Key_Space);
        QVERIFY(secret->property("checked").toBool());
        QVERIFY(!view.find("openChoice")->property("checked").toBool());
        QVERIFY(view.click("createButton"));
        QTRY_COMPARE(s->rail()->servers().last()->name, QStringLiteral("Gece Kulübü"));
        QVERIFY(s->rail()->servers().last()->isPrivate);
        QVERIFY(view.waitForText("Topluluk Oluşturuldu!"));
    }

    // Enter answers a dialog of the area as its main button does when no button of the dialog has
    // the keyboard: a directory card's "Katıl", the create dialog's "Oluştur" (from the name
    // field), the invite code's "Tamam" and the leave dialog's "Ayrıl".
    void enterAnswersTheDialogs()
    {
        QmlViewFixture view(QSize(1100, 860));
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page ? page->property("communityState").value<CommunityScreenState *>() : nullptr;
        QVERIFY(s);
        const int before = int(s->rail()->servers().size());
        QVERIFY(view.click("communityCard_public3"));
        QTRY_COMPARE(topName(), QStringLiteral("PublicJoinDialog"));
        view.pressKey(Qt::Key_Return);
        QTRY_COMPARE(int(s->rail()->servers().size()), before + 1);
        QCOMPARE(s->rail()->servers().last()->id, QStringLiteral("public3"));
        QVERIFY(view.waitForText("🎮 Oyuncular Birliği topluluğuna katıldınız!"));

        s->rail()->showAddCommunityDialog();
        QVERIFY(view.click("choice_create"));
        QVERIFY(view.waitForText("Gizlilik Ayarları"));
        QVERIFY(view.click("secretChoice"));
        QVERIFY(view.typeText("communityNameField", "Şehir Kulübü"));
        view.pressKey(Qt::Key_Return);
        QTRY_COMPARE(topName(), QStringLiteral("InviteCodeDialog"));
        QCOMPARE(s->rail()->servers().last()->name, QStringLiteral("Şehir Kulübü"));
        view.pressKey(Qt::Key_Return);
        QTRY_VERIFY(!overlays().topOverlay());

        const int joined = int(s->rail()->servers().size());
        s->channels()->showServerMenu();
        QTRY_COMPARE(topName(), QStringLiteral("ServerMenuSheet"));
        QVERIFY(view.click("menu_leave"));
        QTRY_COMPARE(topName(), QStringLiteral("LeaveCommunityDialog"));
        view.pressKey(Qt::Key_Return);
        QTRY_COMPARE(int(s->rail()->servers().size()), joined - 1);
        QCOMPARE(s->rail()->selectedServerIdText(), QString());
    }

    // The channel management sheet by keyboard: Tab reaches a channel's drag handle, marked, and
    // the arrow keys move that channel a place down and up again, the handle keeping the keyboard.
    void channelsReorderWithTheArrowKeys()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        const auto order = [&] {
            QStringList ids;
            for (const auto &channel : s->rail()->servers().first()->channels)
                ids << channel->id;
            return ids;
        };
        const auto focusedName = [&] {
            QQuickItem *item = view.window()->activeFocusItem();
            return item ? item->objectName() : QString();
        };
        s->channels()->showChannelManagement();
        QTRY_COMPARE(topName(), QStringLiteral("ChannelManagementSheet"));
        QVERIFY(view.waitForText("Kanal Yönetimi"));
        const QString handle = QStringLiteral("dragHandle_general_text");
        for (int i = 0; i < 8 && focusedName() != handle; ++i)
            view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), handle);
        QQuickItem *mark = view.find("roamingFocusMark");
        QVERIFY2(mark && mark->isVisible() && mark->parentItem() == view.find(handle),
                 "the handle shows no focus mark");

        view.pressKey(Qt::Key_Down);
        QTRY_COMPARE(order(), (QStringList{"voice_general", "general_text"}));
        QTRY_COMPARE(focusedName(), handle);
        view.pressKey(Qt::Key_Down); // already last
        QCOMPARE(order(), (QStringList{"voice_general", "general_text"}));
        view.pressKey(Qt::Key_Up);
        QTRY_COMPARE(order(), (QStringList{"general_text", "voice_general"}));
        QTRY_COMPARE(focusedName(), handle);
    }

    // Space talks with push-to-talk on the community screen, and not while a sheet or a dialog is
    // open above it.
    void spaceDoesNotTalkUnderASheetOrDialog()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = openScreen(view);
        QVERIFY(s);
        const auto spaceTalks = [&] {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
            QCoreApplication::sendEvent(view.window(), &down);
            const bool held = s->voice()->isPushToTalkKeyDown();
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
            QCoreApplication::sendEvent(view.window(), &up);
            return held;
        };
        QTRY_VERIFY(spaceTalks());
        QVERIFY(view.click("serverMenuButton"));
        QTRY_COMPARE(topName(), QStringLiteral("ServerMenuSheet"));
        view.settle();
        QVERIFY(!spaceTalks());
        // Even with the keyboard left behind the sheet.
        view.find("communityScreen")->forceActiveFocus();
        QVERIFY(!spaceTalks());
        overlays().close();
        QTRY_VERIFY(spaceTalks());

        s->rail()->showAddCommunityDialog();
        QTRY_VERIFY(overlays().topOverlay());
        view.find("communityScreen")->forceActiveFocus();
        QVERIFY(!spaceTalks());
        overlays().close();
        QTRY_VERIFY(spaceTalks());
    }

#ifdef TOLVIX_PICTURES
    // Pictures for a person to judge: community_fields_pictures pictures, with
    // TOLVIX_SCREENSHOT_DIR=<folder>. The notification rows, the create dialog's description
    // with three and with nine lines, the community menu with a row reached by Tab, the
    // invite code typed in the middle; wide and narrow, light and dark.
    void pictures()
    {
        const QString dir = qEnvironmentVariable("TOLVIX_SCREENSHOT_DIR");
        QVERIFY2(!dir.isEmpty(), "TOLVIX_SCREENSHOT_DIR=<folder> names where the pictures go");
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
                core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
                const QString suffix = QString("_%1%2.png").arg(size.width()).arg(dark ? "_dark" : "_light");
                QmlViewFixture view(size);
                CommunityScreenState *s = openScreen(view);
                QVERIFY(s);
                const auto save = [&](const QString &name) {
                    QTest::qWait(300);
                    view.settle();
                    QVERIFY(view.grab().save(dir + "/" + name + suffix));
                };
                s->settings()->showCommunitySettings();
                QVERIFY(view.waitForText("Bildirim Ayarları"));
                QVERIFY(view.scrollIntoView("settingsSwitch"));
                save("notification_rows");
                overlays().reset();

                s->rail()->showAddCommunityDialog();
                QVERIFY(view.click("choice_create"));
                QVERIFY(view.waitForText("Yeni Topluluk Oluştur"));
                QVERIFY(view.typeText("communityNameField", "yazilim evi"));
                view.find("communityDescriptionField")->forceActiveFocus(Qt::MouseFocusReason);
                for (int line = 1; line <= 9; ++line) {
                    if (line > 1)
                        view.pressKey(Qt::Key_Return);
                    typeKeys(view, QString("satir %1 biraz daha uzun bir aciklama").arg(line));
                    if (line == 3)
                        save("create_three_lines");
                }
                save("create_nine_lines");
                overlays().reset();

                QVERIFY(view.click("serverMenuButton"));
                QTRY_COMPARE(topName(), QStringLiteral("ServerMenuSheet"));
                view.pressKey(Qt::Key_Tab);
                view.pressKey(Qt::Key_Tab);
                save("menu_tab");
                overlays().reset();

                s->rail()->showAddCommunityDialog();
                QVERIFY(view.click("choice_join"));
                QVERIFY(view.waitForText("Davet Koduyla Katıl"));
                QVERIFY(view.typeText("inviteCodeField", "qwrtmnzx"));
                moveCursorTo(view, 2);
                typeKeys(view, "a");
                save("invite_code");
                overlays().reset();

                s->settings()->showEditDescriptionDialog();
                QVERIFY(view.waitForText("Açıklama Düzenle"));
                retype(view, view.find("dialogField"),
                       QString("Bu topluluk yazilim gelistiricilerini bir araya getirir. ").repeated(4));
                save("description_limit");
                overlays().reset();
            }
        core::Theme::instance().setMode(core::Theme::Mode::Light);
    }
#endif
};

QTEST_MAIN(TestCommunityFields)
#include "test_community_fields.moc"
