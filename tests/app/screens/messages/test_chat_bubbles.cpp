#include <QQuickItem>
#include <QtTest>

#include "chat_fixture.h"
#include "core/theme.h"
#include "text_lines.h"
#include "wrapping_texts.h"

using test_support::awaitTask;

namespace {

const QString partner = QStringLiteral("Kullanıcı");
const QString chatOfUid9 = QStringLiteral("chat_Kullanıcı_uid9");
// The padding of a bubble's content on each side.
constexpr qreal sidePadding = 12;

// What is wrong with one bubble as a person sees it in a window of this size: the bubble past the
// window or wider than three quarters of it, wider than its widest line needs, and its text's
// lines outside it, split inside a word that fits, ended early or cut.
QStringList bubbleFaults(QQuickItem *bubble, const QSize &window, const QString &name)
{
    QStringList faults;
    QQuickItem *box = bubble->findChild<QQuickItem *>(QStringLiteral("bubbleBox"));
    QQuickItem *text = bubble->findChild<QQuickItem *>(QStringLiteral("bubbleText"));
    QQuickItem *time = bubble->findChild<QQuickItem *>(QStringLiteral("bubbleTime"));
    if (!box || !text || !time)
        return {name + QStringLiteral(": no bubble")};
    const QRectF shown = box->mapRectToScene(box->boundingRect());
    const qreal widest = window.width() * 0.75;
    if (shown.left() < -0.5 || shown.right() > window.width() + 0.5)
        faults << name
                + QStringLiteral(": the bubble reaches past the window (%1 to %2)")
                      .arg(shown.left())
                      .arg(shown.right());
    if (shown.width() > widest + 0.5)
        faults << name + QStringLiteral(": the bubble is %1 px wide, at most %2").arg(shown.width()).arg(widest);

    const test_support::TextLines lines = test_support::textLines(text);
    if (!lines.laidOut)
        return faults << name + QStringLiteral(": its lines could not be read (") + lines.why + u')';
    qreal widestLine = 0;
    for (const test_support::TextLine &line : lines.lines)
        widestLine = std::max(widestLine, line.rect.width());
    // The bubble is as wide as its widest line (or its time row) needs, and no wider.
    const qreal needed = std::max(widestLine, time->parentItem()->implicitWidth()) + 2 * sidePadding;
    if (shown.width() > std::ceil(needed) + 1)
        faults << name + QStringLiteral(": the bubble is %1 px wide, its lines need %2").arg(shown.width()).arg(needed);

    test_support::LineCheck check;
    check.within = shown;
    check.fillWidth = widest - 2 * sidePadding;
    for (const QString &fault : test_support::lineFaults(text, check))
        faults << name + QStringLiteral(": ") + fault;
    return faults;
}

// The most a pixel of area of the frame differs from colour, as a contrast ratio: what the
// strongest stroke of a text drawn there reads at.
double bestContrast(const QImage &frame, const QRectF &area, const QColor &colour)
{
    const qreal ratio = frame.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(frame.rect());
    double best = 1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            best = std::max(best, core::Theme::contrastRatio(frame.pixelColor(x, y), colour));
    return best;
}

// The bounding box of an emoji's warm colours (the yellow and orange of a face or a hand) in area
// of the frame, in the view's pixels: what a person sees of its size.
QRectF warmInk(const QImage &frame, const QRectF &area)
{
    const qreal ratio = frame.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(frame.rect());
    QRect ink;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (c.red() > 170 && c.green() > 90 && c.blue() < 110 && c.red() > c.blue() + 80)
                ink |= QRect(x, y, 1, 1);
        }
    return QRectF(QPointF(ink.topLeft()) / ratio, QSizeF(ink.size()) / ratio);
}

} // namespace

// Message bubbles lay out like text at the window sizes people use: a table of texts, stored and
// loaded as the chat opens, each bubble checked line by line in the offscreen view.
class TestChatBubbles : public QObject
{
    Q_OBJECT
    std::unique_ptr<ChatFixture> f;

    void addStored(QVariantMap document)
    {
        awaitTask(f->app->backend->console().collection("chats/" + chatOfUid9 + "/messages").add(document));
    }

    // The bubble of row once the list has made it and shows it.
    QQuickItem *bubbleAt(ChatScreenState *chat, int row)
    {
        QmlViewFixture &ui = f->app->ui();
        QQuickItem *list = ui.find("messageList");
        const QString name = "bubble_" + chat->messageRecords().at(row)->text("id");
        QQuickItem *bubble = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                          Q_ARG(int, 1 /* ListView.Contain */));
                ui.settle();
                return (bubble = ui.find(name)) && ui.isShown(bubble);
            },
            3000);
        return shown ? bubble : nullptr;
    }

    // A turn of the wheel: the list stops following its end, as it does for a person reading back.
    void scrollBack()
    {
        QmlViewFixture &ui = f->app->ui();
        QQuickItem *list = ui.find("messageList");
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent wheel(at, ui.window()->mapToGlobal(at), QPoint(0, 120), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ui.window(), &wheel);
        ui.settle();
    }

    // Every fault on its own line in the log, and the count in the failure.
    static bool report(const QStringList &faults)
    {
        for (const QString &fault : faults)
            qWarning().noquote() << fault;
        return faults.isEmpty();
    }

private slots:
    void init() { f = std::make_unique<ChatFixture>(); }
    void cleanup()
    {
        f.reset();
        core::Theme::instance().setMode(core::Theme::Mode::Light);
    }

    void bubblesLayOutLikeText_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("360 x 480") << QSize(360, 480) << false;
        QTest::newRow("1100 x 860") << QSize(1100, 860) << false;
        QTest::newRow("1440 x 1000, dark") << QSize(1440, 1000) << true;
    }
    void bubblesLayOutLikeText()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        f->signIn();
        const auto texts = test_support::wrappingTexts();
        // Every text once from each side: own bubbles are placed from the right edge.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        int n = 0;
        for (bool own : {false, true})
            for (const auto &[name, text] : texts)
                addStored({{"text", text},
                           {"senderId", own ? QStringLiteral("uid9") : partner},
                           {"receiverId", own ? partner : QStringLiteral("uid9")},
                           {"createdAt", start.addSecs(n++)}});
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(size);
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QVERIFY(f->app->pumpUntil([&] { return chat->messageRecords().size() == n; }));

        ui.settle();
        scrollBack();
        QStringList faults;
        for (int row = 0; row < n; ++row) {
            const QString name = QStringLiteral("%1 (%2)").arg(QLatin1String(texts[row % texts.size()].first),
                                                               row < texts.size() ? "partner" : "own");
            QQuickItem *bubble = bubbleAt(chat, row);
            if (!bubble)
                faults << name + QStringLiteral(": the bubble was not shown");
            else
                faults << bubbleFaults(bubble, size, name);
        }
        QVERIFY2(report(faults), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
    }

    // The time under each message reads on its bubble (4.5:1 on the pixels), own and partner's,
    // in both themes.
    void timesReadOnTheirBubbles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void timesReadOnTheirBubbles()
    {
        QFETCH(bool, dark);
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        f->app->clock.advance(500); // the theme's cross-fade
        f->signIn();
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        addStored({{"text", "Selam"}, {"senderId", partner}, {"receiverId", "uid9"}, {"createdAt", start}});
        addStored(
            {{"text", "Merhaba"}, {"senderId", "uid9"}, {"receiverId", partner}, {"createdAt", start.addSecs(1)}});
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(1100, 860);
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QVERIFY(f->app->pumpUntil([&] { return chat->messageRecords().size() == 2; }));
        for (int row = 0; row < 2; ++row) {
            QQuickItem *bubble = bubbleAt(chat, row);
            QVERIFY(bubble);
            QQuickItem *box = bubble->findChild<QQuickItem *>("bubbleBox");
            QQuickItem *time = bubble->findChild<QQuickItem *>("bubbleTime");
            QVERIFY(box && time);
            ui.settle();
            const QImage frame = ui.grab();
            const QColor fill = box->property("color").value<QColor>();
            const double ratio = bestContrast(frame, time->mapRectToScene(time->boundingRect()), fill);
            QVERIFY2(
                ratio >= 4.5,
                qPrintable(QStringLiteral("%1: %2 on %3").arg(row ? "own" : "partner's").arg(ratio).arg(fill.name())));
        }
    }

    // An emoji stands as tall as the text beside it: alone and inside a text in a bubble, in the
    // message field and on the quick replies.
    void emojiAreAsLargeAsTheirText()
    {
        f->signIn();
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        addStored(
            {{"text", QString::fromUtf8("👍")}, {"senderId", partner}, {"receiverId", "uid9"}, {"createdAt", start}});
        addStored({{"text", QString::fromUtf8("Tamam 😀 görüşürüz")},
                   {"senderId", "uid9"},
                   {"receiverId", partner},
                   {"createdAt", start.addSecs(1)}});
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(1100, 860);
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QVERIFY(f->app->pumpUntil([&] { return chat->messageRecords().size() == 2; }));
        QStringList faults;
        const auto textSizeOf = [](QQuickItem *text) {
            return QFontInfo(text->property("font").value<QFont>()).pixelSize();
        };
        const auto check = [&](const QString &where, QQuickItem *area, qreal textSize) {
            ui.settle();
            const QRectF ink = warmInk(ui.grab(), area->mapRectToScene(area->boundingRect()));
            if (ink.height() < textSize)
                faults << QStringLiteral("%1: the emoji is %2 px tall beside %3 px text")
                              .arg(where)
                              .arg(ink.height())
                              .arg(textSize);
        };
        for (int row = 0; row < 2; ++row) {
            QQuickItem *bubble = bubbleAt(chat, row);
            QVERIFY(bubble);
            QQuickItem *text = bubble->findChild<QQuickItem *>("bubbleText");
            check(row ? "inside a text" : "alone", text, textSizeOf(text));
        }
        QQuickItem *input = ui.find("messageInput");
        QVERIFY(ui.typeText("messageInput", QStringLiteral("Selam ")));
        chat->insertEmoji(QString::fromUtf8("😀"));
        QTRY_COMPARE(input->property("text").toString(), QString::fromUtf8("Selam 😀"));
        check("in the message field", input, textSizeOf(input));
        QQuickItem *chip = ui.find("quickReply_0");
        QQuickItem *chipText = ui.findText(QStringLiteral("Teşekkürler"));
        QVERIFY(chip && chipText);
        check("on a quick reply", chip, textSizeOf(chipText));
        QVERIFY2(report(faults), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
    }

    // A reply simulated after a send, as a person meets it: its bubble holds its text on whole words.
    void aSimulatedReplyLaysOutLikeText()
    {
        f->signIn();
        QmlViewFixture &ui = f->app->ui();
        const QSize size(1100, 860);
        ui.window()->resize(size);
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QVERIFY(ui.typeText("messageInput", QStringLiteral("Merhaba")));
        ui.pressKey(Qt::Key_Return);
        QVERIFY(f->app->pumpUntil([&] {
            return chat->messageRecords().size() == 1 && chat->messageRecords().first()->text("status") != "sending";
        }));
        QVERIFY(f->app->pumpUntil([&] {
            f->app->clock.advance(500);
            return chat->messageRecords().size() == 2;
        }));
        QQuickItem *bubble = bubbleAt(chat, 1);
        QVERIFY(bubble);
        const QStringList faults = bubbleFaults(bubble, size, QStringLiteral("reply"));
        QVERIFY2(report(faults), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
    }
};

QTEST_MAIN(TestChatBubbles)
#include "test_chat_bubbles.moc"
