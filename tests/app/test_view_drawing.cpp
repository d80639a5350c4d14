// What a person sees of the views across the areas: in the light and the dark theme, content on a
// coloured disc, badge or panel reads on it, chosen marks show on the surface and the bars of one
// area share a colour (colours read from the items: their own over the fills beneath); multi-line
// fields keep their text off their frame; buttons show their outline, icons and colour emoji; a
// status fits between its viewer's bars or scrolls there; texts read on what is drawn beneath.
#include <QtTest>

#include "contacts/device_contacts.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/registry.h"
#include "drawn_contrast.h"
#include "ink_share.h"
#include "qml_view_fixture.h"
#include "startup_fixture.h"
#include "text_lines.h"

using core::Screen;
using core::Theme;

namespace {

QColor over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

QColor colourOf(const QObject *item, const char *property = "color")
{
    return item->property(property).value<QColor>();
}

// The colour an item is drawn on: the fills of the rectangles above it, from the window's
// surface up to its nearest one.
QColor fillBeneath(QQuickItem *item)
{
    QList<QColor> fills;
    for (QQuickItem *above = item->parentItem(); above; above = above->parentItem())
        if (above->inherits("QQuickRectangle") && above->isVisible())
            fills.prepend(colourOf(above));
    QColor fill = Theme::instance().surface();
    for (const QColor &layer : std::as_const(fills))
        fill = over(layer, fill);
    return fill;
}

QString ratioText(double ratio, const QColor &fg, const QColor &bg)
{
    return QStringLiteral("%1:1, %2 on %3").arg(ratio, 0, 'f', 2).arg(fg.name(QColor::HexArgb), bg.name());
}

const char *modeName(Theme::Mode mode)
{
    return mode == Theme::Mode::Dark ? "dark" : "light";
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The nearest scrolling area above item, or null.
QQuickItem *scrollingAreaOf(QQuickItem *item)
{
    for (QQuickItem *node = item->parentItem(); node; node = node->parentItem())
        if (node->inherits("QQuickFlickable"))
            return node;
    return nullptr;
}

// The items named name in the visual tree below root: a repeater's rows and an overlay's content
// are the children of their parent items, not of its QObject.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

// 200 characters of a status, words of several lengths.
QString statusOf200Characters()
{
    QString text = QStringLiteral("Bugün sabah erkenden yola çıktık, Kapadokya'nın vadilerinde yürüdük ve gün batımını "
                                  "izledik. Akşam yemeğinde yerel lezzetleri denedik; herkes çok memnun kaldı. Yarın ");
    while (text.size() < 200)
        text += QStringLiteral("devam ");
    return text.left(200);
}

} // namespace

class ViewDrawingTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StartupFixture> app;

    void useTheme(Theme::Mode mode)
    {
        Theme::instance().setMode(mode);
        app->clock.advance(Theme::animationMs);
        app->ui().settle();
    }

    // Shows what a case names: a sheet or dialog by its view, or a page.
    bool open(const QString &kind, const QString &view, const QVariantMap &properties = {})
    {
        const Screen screen = Screen::type(view, properties);
        if (kind == QLatin1String("page"))
            return app->ui().loadPage(screen) != nullptr;
        if (kind == QLatin1String("sheet")) {
            core::SheetOptions options;
            options.heightFraction = 0.85; // as the messages area opens its sheets
            (void)core::OverlayHost::instance().showBottomSheet(screen, options);
        } else
            (void)core::OverlayHost::instance().showDialog(screen);
        app->ui().settle();
        return core::OverlayHost::instance().topOverlay() != nullptr;
    }

private slots:
    void init()
    {
        app = std::make_unique<StartupFixture>();
        platform::provide<platform::DeviceContacts>(
            [] { return std::make_unique<platform::UnavailableDeviceContacts>(); });
        core::Navigator::instance().push(Screen::type("MarketplaceScreen")); // a page to push over
    }
    void cleanup()
    {
        app.reset();
        platform::resetRegistry();
    }

    // Letters, digits and icons on a disc or badge in the theme's primary colour read on it in
    // both themes (the dark theme's primary is a light lavender: white on it cannot be read).
    void contentReadsOnItsDisc_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("select"); // clicked first, when set
        QTest::addColumn<QString>("content");
        QTest::addColumn<double>("minimum");
        for (Theme::Mode mode : {Theme::Mode::Light, Theme::Mode::Dark}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", name, modeName(mode));
            };
            row("new group badge") << "sheet"
                                   << "NewChatSheet"
                                   << ""
                                   << "fixedEntryGlyph" << 3.0;
            row("selected member") << "sheet"
                                   << "NewGroupSheet"
                                   << "memberRow"
                                   << "memberAvatarText" << 4.5;
            row("chosen member's chip") << "sheet"
                                        << "NewGroupSheet"
                                        << "memberRow"
                                        << "chipLetter" << 4.5;
            row("QR step disc") << "page"
                                << "QRLoginScreen"
                                << ""
                                << "stepNumber" << 4.5;
        }
    }
    void contentReadsOnItsDisc()
    {
        QFETCH(QString, kind);
        QFETCH(QString, view);
        QFETCH(QString, select);
        QFETCH(QString, content);
        QFETCH(double, minimum);
        useTheme(QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("dark")) ? Theme::Mode::Dark
                                                                                              : Theme::Mode::Light);
        QVERIFY(open(kind, view));
        if (!select.isEmpty())
            QVERIFY(app->ui().click(select));
        // The content of the row just chosen (the first: the rows are built again with the choice)
        // where it has it; the chip of the chosen member is in the strip above the rows.
        const auto shownContent = [&]() -> QQuickItem * {
            QQuickItem *chosen = select.isEmpty() ? nullptr : app->ui().find(select);
            QQuickItem *inRow = chosen ? chosen->findChild<QQuickItem *>(content) : nullptr;
            return inRow ? inRow : app->ui().find(content);
        };
        QQuickItem *item = nullptr;
        QTRY_VERIFY((item = shownContent()) && app->ui().isShown(item));
        app->ui().settle();
        item = shownContent();
        const QColor fg = colourOf(item);
        const QColor bg = fillBeneath(item);
        const double ratio = Theme::contrastRatio(over(fg, bg), bg);
        QVERIFY2(ratio >= minimum, qPrintable(ratioText(ratio, fg, bg)));
    }

    // A sheet header's action that cannot be used yet is half-transparent white on the band (the
    // style's own disabled colour is a dark one there), and full white once it can.
    void disabledHeaderActionIsHalfWhite_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("action");
        for (Theme::Mode mode : {Theme::Mode::Light, Theme::Mode::Dark}) {
            QTest::addRow("group, %s", modeName(mode)) << "NewGroupSheet"
                                                       << "createGroupButton";
            QTest::addRow("broadcast, %s", modeName(mode)) << "NewBroadcastSheet"
                                                           << "createBroadcastButton";
            QTest::addRow("bulk message, %s", modeName(mode)) << "BulkMessageSheet"
                                                              << "sendBulkButton";
        }
    }
    void disabledHeaderActionIsHalfWhite()
    {
        QFETCH(QString, view);
        QFETCH(QString, action);
        useTheme(QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("dark")) ? Theme::Mode::Dark
                                                                                              : Theme::Mode::Light);
        QVERIFY(open("sheet", view));
        QQuickItem *button = app->ui().find(action);
        QVERIFY(button && app->ui().isShown(button));
        QVERIFY(!button->isEnabled());
        auto *label = button->property("contentItem").value<QQuickItem *>();
        const QColor colour = colourOf(label);
        QCOMPARE(colour.rgb(), QColor(Qt::white).rgb());
        QVERIFY2(qAbs(colour.alphaF() - 0.5) < 0.01, qPrintable(colour.name(QColor::HexArgb)));
        const QColor band = fillBeneath(label);
        QVERIFY2(over(colour, band).lightnessF() > band.lightnessF(), qPrintable(band.name()));
    }

    // The ring around the chosen background colour of a text status shows on the dialog's surface
    // in both themes.
    void chosenSwatchRingShows()
    {
        for (Theme::Mode mode : {Theme::Mode::Light, Theme::Mode::Dark}) {
            useTheme(mode);
            QVERIFY(open("dialog", "TextStatusDialog",
                         {{"swatches", QVariantList{QColor(0xFF2196F3u), QColor(0xFF4CAF50u)}}}));
            QQuickItem *chosen = app->ui().find("swatch0");
            QVERIFY(chosen);
            QVERIFY(chosen->property("border").value<QObject *>()->property("width").toReal() >= 2);
            const QColor ring = colourOf(chosen->property("border").value<QObject *>());
            const QColor surface = fillBeneath(chosen);
            const double ratio = Theme::contrastRatio(over(ring, surface), surface);
            QVERIFY2(ratio >= 3,
                     qPrintable(QStringLiteral("%1: ").arg(modeName(mode)) + ratioText(ratio, ring, surface)));
            core::OverlayHost::instance().close();
        }
    }

    // The add-money dialog's information panels belong to the dialog's theme: in the dark one
    // they are dark tints, not light cards, and every text on them reads.
    void addMoneyPanelsFollowTheTheme()
    {
        for (Theme::Mode mode : {Theme::Mode::Light, Theme::Mode::Dark}) {
            useTheme(mode);
            QVERIFY(open("dialog", "AddMoneyDialog"));
            for (const char *name : {"accountCard", "warningCard", "howCard"}) {
                QQuickItem *panel = app->ui().find(name);
                QVERIFY2(panel, name);
                const QColor fill = over(colourOf(panel), fillBeneath(panel));
                if (mode == Theme::Mode::Dark)
                    QVERIFY2(fill.lightnessF() < 0.35, qPrintable(QStringLiteral("%1 is %2").arg(name, fill.name())));
                const QList<QQuickItem *> texts = panel->findChildren<QQuickItem *>();
                int checked = 0;
                for (QQuickItem *text : texts) {
                    if (!text->inherits("QQuickText") || !text->isVisible()
                        || text->property("text").toString().isEmpty()
                        || text->property("font").value<QFont>().family() == QLatin1String("Material Icons"))
                        continue;
                    const QColor fg = colourOf(text);
                    const QColor bg = fillBeneath(text);
                    const double ratio = Theme::contrastRatio(over(fg, bg), bg);
                    QVERIFY2(ratio >= 4.5,
                             qPrintable(QStringLiteral("%1 %2 \"%3\": ")
                                            .arg(modeName(mode), name, text->property("text").toString())
                                        + ratioText(ratio, fg, bg)));
                    ++checked;
                }
                QVERIFY2(checked > 0, name);
            }
            core::OverlayHost::instance().close();
        }
    }

    // The messages area's bar and a chat's bar have one colour in each theme.
    void messagesAndChatBarsMatch()
    {
        for (Theme::Mode mode : {Theme::Mode::Light, Theme::Mode::Dark}) {
            useTheme(mode);
            QVERIFY(open("page", "MessagesScreen"));
            const QColor messagesBar = colourOf(app->ui().find("messagesAppBar"));
            QVERIFY(open("page", "ChatScreen",
                         {{"contactName", "Ayşe Demir"}, {"contactAvatar", "AD"}, {"isOnline", true}}));
            QQuickItem *chatBar = app->ui().find("chatAppBar");
            QVERIFY(chatBar);
            QCOMPARE(colourOf(chatBar), messagesBar);
            QQuickItem *title = app->ui().findText("Ayşe Demir");
            QVERIFY(title);
            QVERIFY(Theme::contrastRatio(colourOf(title), messagesBar) >= 4.5);
            core::Navigator::instance().pop();
            core::Navigator::instance().pop();
            QVERIFY(app->ui().waitForPages());
        }
    }

    // A multi-line field in a frame keeps its hint and its text inside the frame, off its edges.
    void multiLineFieldsKeepOffTheirFrame_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("field");
        QTest::newRow("text status") << "TextStatusDialog" << QVariantMap{} << "statusTextField";
        QTest::newRow("community description")
            << "CreateCommunityDialog" << QVariantMap{} << "communityDescriptionField";
        QTest::newRow("suspension reason")
            << "CommunitySuspendDialog" << QVariantMap{{"communityName", "Oyun"}} << "reasonField";
        QTest::newRow("deletion reason") << "ModerationDeleteDialog" << QVariantMap{{"title", "Sil"}} << "reasonField";
        QTest::newRow("ban reason") << "UserBanDialog" << QVariantMap{{"title", "Ali"}} << "banReasonField";
        QTest::newRow("community text") << "TextFieldDialog"
                                        << QVariantMap{{"title", "Açıklama"},
                                                       {"hint", "Topluluk açıklaması"},
                                                       {"lines", 3}}
                                        << "dialogField";
        QTest::newRow("timeout reason") << "MemberActionDialog"
                                        << QVariantMap{{"action", "timeout"}, {"member", QVariantMap{{"name", "Ali"}}}}
                                        << "memberActionReason";
    }
    void multiLineFieldsKeepOffTheirFrame()
    {
        QFETCH(QString, view);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, field);
        QVERIFY(open("dialog", view, properties));
        QQuickItem *area = nullptr;
        QTRY_VERIFY((area = app->ui().find(field)) && app->ui().isShown(area));
        auto *frame = area->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        QTRY_COMPARE(app->ui().find("dialogCard")->opacity(), 1.0); // grown in
        const auto box = [](QQuickItem *item, QRectF rect) { return item->mapRectToScene(rect); };
        // How far a shown rectangle of the field stays inside its frame, on its nearest side.
        const auto margin = [&](const QRectF &shown) {
            const QRectF frameBox = box(frame, QRectF(0, 0, frame->width(), frame->height()));
            return std::min({shown.left() - frameBox.left(), frameBox.right() - shown.right(),
                             shown.top() - frameBox.top(), frameBox.bottom() - shown.bottom()});
        };
        // The hint: where the style draws it, the field's padded box.
        const auto hint = [&] {
            return box(
                area,
                QRectF(area->property("leftPadding").toReal(), area->property("topPadding").toReal(),
                       area->width() - area->property("leftPadding").toReal() - area->property("rightPadding").toReal(),
                       QFontMetricsF(area->property("font").value<QFont>()).height()));
        };
        QTRY_VERIFY2(margin(hint()) >= 8, qPrintable(QStringLiteral("hint %1 from the frame").arg(margin(hint()))));
        QVERIFY(app->ui().typeText(field, QStringLiteral("Ağ")));
        const auto text = [&] { return box(area, area->property("cursorRectangle").toRectF()); };
        QTRY_VERIFY2(margin(text()) >= 8, qPrintable(QStringLiteral("text %1 from the frame").arg(margin(text()))));
        core::OverlayHost::instance().close();
    }

    // The bulk message sheet's two attachment buttons are outlined, in the purple that reads on the
    // sheet, each with its icon.
    void attachmentButtonsAreOutlinedWithIcons()
    {
        QVERIFY(open("sheet", "BulkMessageSheet"));
        for (const char *name : {"attachFileButton", "attachPhotoButton"}) {
            QQuickItem *button = nullptr;
            QTRY_VERIFY((button = app->ui().find(name)) && app->ui().isShown(button));
            auto *frame = button->property("background").value<QQuickItem *>();
            QVERIFY2(frame && frame->isVisible(), name);
            QObject *border = frame->property("border").value<QObject *>();
            QVERIFY2(border && border->property("width").toReal() >= 1, name);
            const QColor purple = Theme::instance().purpleInk();
            QCOMPARE(colourOf(border).rgb(), purple.rgb());
            const QImage shot = app->ui().grab();
            const QRectF outline = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
            const QRect edge(int(outline.left()), int(outline.center().y()) - 4, 3, 8);
            QVERIFY2(test_support::colourShare(shot, edge, purple, 120) > 0.1, name);
            QQuickItem *icon = nullptr;
            for (QQuickItem *item : button->findChildren<QQuickItem *>("outlinedButtonIcon"))
                icon = item;
            QVERIFY2(icon && icon->isVisible() && !icon->property("text").toString().isEmpty(), name);
            QVERIFY(test_support::inkShare(
                        shot, icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toAlignedRect())
                    > 0.05);
            // Icon and label together, centred inside the outline.
            QQuickItem *label = nullptr;
            for (QQuickItem *item : button->findChildren<QQuickItem *>())
                if (item->inherits("QQuickText") && item != icon
                    && item->property("text").toString() == button->property("text").toString())
                    label = item;
            QVERIFY2(label, name);
            const QRectF content = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()))
                                       .united(label->mapRectToScene(QRectF(0, 0, label->width(), label->height())));
            QVERIFY2(outline.contains(content), name);
            QVERIFY2(std::abs(content.center().x() - outline.center().x()) <= 2,
                     qPrintable(QStringLiteral("%1: content centred at %2 in an outline centred at %3")
                                    .arg(name)
                                    .arg(content.center().x())
                                    .arg(outline.center().x())));
        }
    }

    // A status is read whole between the viewer's bars: centred where it fits, scrolled to its
    // end where it does not (a text of 200 characters at 360x480), and a photo keeps room for its
    // caption under the placeholder.
    void statusFitsBetweenTheViewersBars_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("shown");
        const QVariantMap mine{{"isMyStatus", true}, {"viewCount", 3}, {"name", "Anlığım"}, {"time", "Şimdi"}};
        QVariantMap text = mine, photo = mine;
        text["contentType"] = "text";
        text["content"] = statusOf200Characters();
        photo["contentType"] = "image";
        photo["content"] = "Kapadokya'da gün doğumu, balonlar vadinin üstünde";
        for (const QSize size : {QSize(360, 480), QSize(1100, 860)}) {
            QTest::addRow("text of 200 characters, %dx%d", size.width(), size.height()) << size << text << "statusText";
            QTest::addRow("photo's caption, %dx%d", size.width(), size.height()) << size << photo << "statusCaption";
        }
    }
    void statusFitsBetweenTheViewersBars()
    {
        QFETCH(QSize, size);
        QFETCH(QVariantMap, record);
        QFETCH(QString, shown);
        app->view = std::make_unique<QmlViewFixture>(size);
        QVERIFY(app->ui().loadPage(Screen::type("StatusViewer", {{"record", record}, {"token", 1}})));
        app->ui().settle();
        QQuickItem *text = app->ui().find(shown);
        QVERIFY2(text && app->ui().isShown(text), qPrintable(shown));
        const qreal roomTop = sceneRect(app->ui().find("viewerBar")).bottom();
        const qreal roomBottom = sceneRect(app->ui().find("viewerFooter")).top();
        QVERIFY(roomBottom < size.height());
        const auto inRoom = [&](const QString &when) {
            const QRectF box = sceneRect(text);
            QVERIFY2(box.top() >= roomTop - 0.5 && box.bottom() <= roomBottom + 0.5,
                     qPrintable(QStringLiteral("%1: %2..%3 between the bars at %4..%5")
                                    .arg(when)
                                    .arg(box.top())
                                    .arg(box.bottom())
                                    .arg(roomTop)
                                    .arg(roomBottom)));
        };
        // The start in sight, then, scrolled as far as it goes, the end.
        const QRectF start = sceneRect(text);
        QVERIFY2(start.top() >= roomTop - 0.5, qPrintable(QString::number(start.top())));
        if (QQuickItem *area = scrollingAreaOf(text)) {
            QVERIFY(area->clip());
            const qreal end = area->property("contentHeight").toReal() - area->height();
            area->setProperty("contentY", std::max(0.0, end));
            app->ui().settle();
            const QRectF shownArea = sceneRect(area);
            QVERIFY(shownArea.top() >= roomTop - 0.5 && shownArea.bottom() <= roomBottom + 0.5);
            QVERIFY2(sceneRect(text).bottom() <= shownArea.bottom() + 0.5, "the end cannot be scrolled to");
        }
        const QRectF end = sceneRect(text);
        QVERIFY2(end.bottom() <= roomBottom + 0.5,
                 qPrintable(QStringLiteral("ends at %1, the bottom bar at %2").arg(end.bottom()).arg(roomBottom)));
        if (end.height() <= roomBottom - roomTop)
            inRoom("whole");
        const QStringList faults =
            test_support::lineFaults(text, {.within = QRectF(), .wordRoom = qreal(size.width())});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The status dialog's field and the viewer draw emoji from the colour font, as the chat does,
    // also those the text font has black glyphs for.
    void statusEmojiAreInColour_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("emoji");
        for (const char *place : {"dialog", "viewer text", "viewer caption"})
            for (const char *emoji : {"☀️", "😀", "❤️"})
                QTest::addRow("%s, %s", place, emoji) << QString::fromLatin1(place) << QString::fromUtf8(emoji);
    }
    void statusEmojiAreInColour()
    {
        QFETCH(QString, place);
        QFETCH(QString, emoji);
        QQuickItem *item = nullptr;
        if (place == QLatin1String("dialog")) {
            QVERIFY(open("dialog", "TextStatusDialog", {{"swatches", QVariantList{QColor(0xFF2196F3u)}}}));
            QTRY_COMPARE(app->ui().find("dialogCard")->opacity(), 1.0); // grown in
            item = app->ui().find("statusTextField");
            QVERIFY(item);
            // Typed as one key event: an emoji is two code units.
            item->forceActiveFocus(Qt::OtherFocusReason);
            QTest::sendKeyEvent(QTest::Click, app->ui().window(), Qt::Key_unknown, emoji, Qt::NoModifier);
            app->ui().settle();
            QCOMPARE(item->property("text").toString(), emoji);
        } else {
            const bool caption = place.endsWith(QLatin1String("caption"));
            const QVariantMap record{{"contentType", caption ? "image" : "text"}, {"content", emoji}, {"name", "Ece"}};
            QVERIFY(app->ui().loadPage(Screen::type("StatusViewer", {{"record", record}, {"token", 1}})));
            item = app->ui().find(caption ? "statusCaption" : "statusText");
        }
        QVERIFY(item && app->ui().isShown(item));
        app->ui().settle();
        const int warm = test_support::warmColourPixels(app->ui().grab(), sceneRect(item).toAlignedRect());
        QVERIFY2(warm > 20, qPrintable(QStringLiteral("%1 warm pixels").arg(warm)));
    }

    // The new-group sheet's hints and presence lines read on the sheet in both themes, measured
    // on the drawn sheet: the fields' hints, the orange "at least two" note, "Çevrimiçi" in green
    // and the grey last-seen line.
    void groupSheetHintsRead_data()
    {
        QTest::addColumn<Theme::Mode>("mode");
        QTest::newRow("light") << Theme::Mode::Light;
        QTest::newRow("dark") << Theme::Mode::Dark;
    }
    void groupSheetHintsRead()
    {
        QFETCH(Theme::Mode, mode);
        useTheme(mode);
        QVERIFY(open("sheet", "NewGroupSheet"));
        QTRY_VERIFY(app->ui().findText("Çevrimiçi") && app->ui().findText("Son görülme: 2 saat önce"));
        app->ui().settle();
        const QImage shot = app->ui().grab();
        for (const char *shown : {"Grup adı (zorunlu)", "Grup açıklaması (isteğe bağlı)", " (En az 2 kişi seçin)",
                                  "Çevrimiçi", "Son görülme: 2 saat önce"}) {
            QQuickItem *text = app->ui().findText(QString::fromUtf8(shown));
            QVERIFY2(text, shown);
            const double ratio = test_support::contrastOnDrawnBackground(shot, text);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("\"%1\": %2:1").arg(QString::fromUtf8(shown)).arg(ratio, 0, 'f', 2)));
        }
    }

    // Buttons the screens give an icon show it, drawn, inside the button: "İlk Anlığını Paylaş"
    // its add-circle, the bulk message sheet's "Kişi Yok" its select-all.
    void buttonsShowTheirIcons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("first status") << "firstStatusButton"
                                      << "filledButtonIcon"
                                      << "add_circle";
        QTest::newRow("no contacts") << "noContactsButton"
                                     << "noContactsIcon"
                                     << "select_all";
    }
    void buttonsShowTheirIcons()
    {
        QFETCH(QString, button);
        QFETCH(QString, icon);
        QFETCH(QString, glyph);
        if (button == QLatin1String("firstStatusButton")) {
            QVERIFY(open("page", "MessagesScreen"));
            QVERIFY(app->ui().click("tab1"));
            QVERIFY(app->ui().waitForText("İlk Anlığını Paylaş"));
        } else {
            QVERIFY(open("sheet", "BulkMessageSheet"));
            QVERIFY(app->ui().waitForText("Kişi Yok"));
        }
        app->ui().settle();
        QQuickItem *control = app->ui().find(button);
        QVERIFY(control && app->ui().isShown(control));
        // The statuses tab slides in after the click: the button is drawn once it is in the window.
        const QRectF window(QPointF(0, 0), app->ui().window()->size());
        QTRY_VERIFY(app->ui().isReachable(control) && window.contains(sceneRect(control)));
        app->ui().settle();
        QQuickItem *mark = control->findChild<QQuickItem *>(icon);
        QVERIFY2(mark && app->ui().isShown(mark), "no icon");
        QCOMPARE(mark->property("text").toString(), glyph);
        QVERIFY(sceneRect(control).contains(sceneRect(mark)));
        QVERIFY(test_support::inkShare(app->ui().grab(), sceneRect(mark).toAlignedRect()) > 0.05);
        // The label is whole beside it.
        QQuickItem *label = app->ui().findText(control->property("text").toString());
        QVERIFY(label && !label->property("truncated").toBool());
    }

    // A user's details list every value from one left edge, the long unbroken UID too.
    void detailValuesStartAtOneEdge()
    {
        const QVariantList rows{
            QVariantMap{{"label", "UID:"}, {"value", "Xk3pQ9sTuV2wYz7AbCdEfGh1IjK2LmNoPq8RsT4uVw6XyZ0a"}},
            QVariantMap{{"label", "Kullanıcı Adı:"}, {"value", "ayse_yilmaz"}},
            QVariantMap{{"label", "Telefon:"}, {"value", "+905551112233"}},
            QVariantMap{{"label", "Durum:"}, {"value", "Aktif"}}};
        for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
            // The last window goes first: a fixture's end empties the overlay host it shares.
            app->view.reset();
            app->view = std::make_unique<QmlViewFixture>(size);
            QVERIFY(open("dialog", "UserDetailsDialog", {{"title", "Ayşe Yılmaz"}, {"rows", rows}}));
            QTRY_VERIFY(app->ui().findText("ayse_yilmaz"));
            app->ui().settle();
            QList<qreal> starts;
            for (QQuickItem *value : itemsNamed(app->ui().window()->contentItem(), QStringLiteral("detailValue")))
                if (app->ui().isShown(value))
                    starts << sceneRect(value).left();
            QCOMPARE(starts.size(), rows.size());
            for (const qreal start : std::as_const(starts))
                QVERIFY2(
                    std::abs(start - starts.first()) < 0.5,
                    qPrintable(QStringLiteral("%1 and %2 at %3 px").arg(start).arg(starts.first()).arg(size.width())));
            core::OverlayHost::instance().close();
        }
    }

    // A field whose hint is its name keeps the name in sight, above it, once something is typed.
    void typedFieldsKeepTheirName_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("deletion reason") << "ModerationDeleteDialog" << QVariantMap{{"title", "Mesajı Sil"}}
                                         << "reasonField"
                                         << "Silme Nedeni (İsteğe bağlı)";
        QTest::newRow("suspension reason")
            << "CommunitySuspendDialog" << QVariantMap{{"communityName", "Oyun"}} << "reasonField"
            << "Askıya Alma Nedeni";
        QTest::newRow("suspension length")
            << "CommunitySuspendDialog" << QVariantMap{{"communityName", "Oyun"}} << "durationField"
            << "Süre (saat, boş bırakın kalıcı için)";
    }
    void typedFieldsKeepTheirName()
    {
        QFETCH(QString, view);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, field);
        QFETCH(QString, name);
        QVERIFY(open("dialog", view, properties));
        QVERIFY(app->ui().typeText(field, "24"));
        QTRY_COMPARE(app->ui().find("dialogCard")->opacity(), 1.0); // grown in
        app->ui().settle();
        QQuickItem *shown = app->ui().findText(name);
        QVERIFY2(shown && app->ui().isShown(shown), "nothing names the field");
        QCOMPARE(shown->opacity(), 1.0);
        QVERIFY(!shown->property("truncated").toBool());
        QVERIFY(sceneRect(shown).bottom() <= sceneRect(app->ui().find(field)).top());
        const QImage shot = app->ui().grab();
        QVERIFY(test_support::inkShare(shot, sceneRect(shown).toAlignedRect()) > 0.02);
        QVERIFY(test_support::contrastOnDrawnBackground(shot, shown) >= 4.5);
    }

    // Every emoji of the channel chat's panel is drawn from the colour font, also those the text
    // font has black glyphs for ("☀️").
    void emojiPanelIsInColour()
    {
        QVERIFY(open("sheet", "EmojiSheet", {{"emojis", QStringList{QStringLiteral("☀️"), QStringLiteral("⚡")}}}));
        for (const QString &emoji : {QStringLiteral("☀️"), QStringLiteral("⚡")}) {
            QQuickItem *glyph = nullptr;
            QTRY_VERIFY((glyph = app->ui().findText(emoji)) != nullptr);
            app->ui().settle();
            const QImage shot = app->ui().grab();
            const QRect box = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height())).toAlignedRect();
            int coloured = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    coloured += shot.pixelColor(x, y).hsvSaturation() > 120 && shot.pixelColor(x, y).value() > 120;
            QVERIFY2(coloured > 20, qPrintable(QStringLiteral("%1: %2 coloured pixels").arg(emoji).arg(coloured)));
        }
    }
};

QTEST_MAIN(ViewDrawingTest)
#include "test_view_drawing.moc"
