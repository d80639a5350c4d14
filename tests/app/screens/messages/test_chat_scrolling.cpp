#include <QQuickItem>
#include <QtTest>

#include "chat_fixture.h"
#include "screens/messages/chat_media.h"

using test_support::awaitTask;

namespace {

const QString partner = QStringLiteral("Kullanıcı");
const QString chatOfUid9 = QStringLiteral("chat_Kullanıcı_uid9");

qreal contentY(QQuickItem *list)
{
    return list->property("contentY").toReal();
}

// How far the list is from its end (0 at the end), the room under the last row included.
qreal fromEnd(QQuickItem *list)
{
    const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal()
        + list->property("bottomMargin").toReal() - list->height();
    return end - contentY(list);
}

// The positions of the list while it is moved, and what is wrong with them as a person reading
// back sees it: a step that goes back towards the end. A movement's end snaps the list to a whole
// pixel, less than one either way as the measured speed's sign has it: that is no step back.
struct Track
{
    QList<qreal> positions;
    QStringList backSteps() const
    {
        QStringList faults;
        for (int i = 1; i < positions.size(); ++i)
            if (positions.at(i) >= positions.at(i - 1) + 1)
                faults << QStringLiteral("step %1 went back from %2 to %3")
                              .arg(i)
                              .arg(positions.at(i - 1))
                              .arg(positions.at(i));
        return faults;
    }
};


// What is wrong with the rows in sight as a person reads them: a row that shows another message's
// text, time or map, or the other side's avatar or delivery mark.
QStringList shownRowFaults(QQuickItem *list, const QAbstractItemModel *model)
{
    const QHash<int, QByteArray> roles = model->roleNames();
    QStringList faults;
    const QRectF inSight = list->mapRectToScene(list->boundingRect());
    for (int row = 0; row < model->rowCount(); ++row) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        if (!item || !inSight.intersects(item->mapRectToScene(item->boundingRect())))
            continue;
        const auto value = [&](const char *role) { return model->data(model->index(row, 0), roles.key(role)); };
        const auto shown = [&](const char *objectName) {
            auto *child = item->findChild<QObject *>(QString::fromLatin1(objectName));
            return child ? child->property("text").toString() : QStringLiteral("(none)");
        };
        const QString name = QStringLiteral("row %1").arg(row);
        if (item->objectName() != QStringLiteral("bubble_") + value("messageId").toString())
            faults << name + QStringLiteral(" is ") + item->objectName();
        if (shown("bubbleTime") != value("time").toString())
            faults << name + QStringLiteral(" shows the time ") + shown("bubbleTime");
        const QString kind = value("kind").toString();
        const QString text =
            value("markup").toString().isEmpty() ? value("text").toString() : value("markup").toString();
        if ((kind == QLatin1String("text") || kind == QLatin1String("longText")) && shown("bubbleText") != text)
            faults << name + QStringLiteral(" shows the text ") + shown("bubbleText");
        if (bool(item->findChild<QObject *>(QStringLiteral("statusMark"))) != value("isMe").toBool())
            faults << name + QStringLiteral(" has the other side's avatar or mark");
        if (kind == QLatin1String("location")) {
            auto *card = item->findChild<QObject *>(QStringLiteral("locationCard"));
            const QString map = card ? card->property("addresses").toMap().value("source").toString() : QString();
            // Past its point the address counts failed fetches: "/<n>".
            const QString point =
                chat_media::staticMapImageSource(value("latitude").toDouble(), value("longitude").toDouble())
                    .section(u'/', 0, 3);
            if (map.section(u'/', 0, 3) != point)
                faults << name + QStringLiteral(" shows the map of ") + map + QStringLiteral(", not ") + point;
        }
    }
    return faults;
}

} // namespace

// Reading back through a long chat: the scroll bar, the wheel and the keys move the list upwards
// only, and the list follows its end only while it is at its end.
class TestChatScrolling : public QObject
{
    Q_OBJECT
    std::unique_ptr<ChatFixture> f;

    // A chat of count stored messages, short and long ones mixed so that the rows differ in height
    // (rows built while scrolling change the list's measured height), opened and at its end.
    QQuickItem *openLongChat(ChatScreenState **chatOut, int count = 50)
    {
        f->signIn();
        const QString longText =
            QStringLiteral("Uzun bir mesaj: satırlar kelimelerin arasında bölünür, balon pencerenin "
                           "dörtte üçünü geçmez ve yazı her zaman okunur kalır. ");
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        std::vector<QCoro::Task<backend::DocumentReference>> adding;
        for (int i = 0; i < count; ++i)
            adding.push_back(
                f->app->backend->console()
                    .collection("chats/" + chatOfUid9 + "/messages")
                    .add({
                        {"text", i % 5 == 0 ? longText.repeated(1 + i % 3) : QStringLiteral("mesaj %1").arg(i)},
                        {"senderId", i % 2 ? QStringLiteral("uid9") : partner},
                        {"receiverId", i % 2 ? partner : QStringLiteral("uid9")},
                        {"createdAt", start.addSecs(i)},
                    }));
        for (auto &task : adding)
            awaitTask(std::move(task));
        ChatScreenState *chat = f->open();
        if (!chat || !f->app->pumpUntil([&] { return chat->messageRecords().size() == count; }))
            return nullptr;
        QQuickItem *list = f->app->ui().find("messageList");
        // At the end once the opening's scroll has run.
        if (!QTest::qWaitFor(
                [&] {
                    f->app->ui().settle();
                    return std::abs(fromEnd(list)) < 1;
                },
                5000))
            return nullptr;
        *chatOut = chat;
        return list;
    }

    // Lets the list settle after a move (rows built, a wheel's flick ended) and records where it is.
    void record(Track &track, QQuickItem *list)
    {
        QmlViewFixture &ui = f->app->ui();
        drawFrames(ui.window(), 2);
        ui.settle();
        track.positions << contentY(list);
    }

    static bool report(const QStringList &faults)
    {
        for (const QString &fault : faults)
            qWarning().noquote() << fault;
        return faults.isEmpty();
    }

private slots:
    void init() { f = std::make_unique<ChatFixture>(); }
    void cleanup() { f.reset(); }

    void sizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("360 x 480") << QSize(360, 480);
        QTest::newRow("1100 x 860") << QSize(1100, 860);
    }

    // The scroll bar's handle dragged upwards with the mouse, a few pixels at a time.
    void dragTheScrollBarUp_data() { sizes_data(); }
    void dragTheScrollBarUp()
    {
        QFETCH(QSize, size);
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(size);
        ChatScreenState *chat = nullptr;
        QQuickItem *list = openLongChat(&chat);
        QVERIFY(list);
        QQuickItem *bar = ui.find("messageScrollBar");
        QVERIFY(bar);
        // The handle sits at the bottom of the bar at the list's end.
        const qreal barSize = bar->property("size").toReal();
        QVERIFY2(barSize < 0.5, qPrintable(QString::number(barSize)));
        const QPointF handle = bar->mapToScene(QPointF(bar->width() / 2, bar->height() * (1 - barSize / 2)));
        QPoint at = handle.toPoint();
        QTest::mousePress(ui.window(), Qt::LeftButton, Qt::NoModifier, at);
        Track track;
        record(track, list);
        const int travel = int(bar->height() * (1 - barSize)) - 4;
        for (int moved = 0; moved < travel; moved += 6) {
            at.ry() -= 6;
            QMouseEvent move(QEvent::MouseMove, at, ui.window()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(ui.window(), &move);
            record(track, list);
        }
        QTest::mouseRelease(ui.window(), Qt::LeftButton, Qt::NoModifier, at);
        record(track, list);
        QVERIFY2(report(track.backSteps()), "the list jumped back towards its end");
        // It went up, most of the way, and stays there while the rows left to build are built.
        QVERIFY2(fromEnd(list) > list->height(), qPrintable(QString::number(fromEnd(list))));
        const qreal left = contentY(list);
        for (int frame = 0; frame < 10; ++frame) {
            record(track, list);
            QCOMPARE(contentY(list), left);
        }
    }

    // The wheel turned upwards, one notch after another; a touchpad's two-finger stroke upwards,
    // a few pixels an event, from its start to its end.
    void wheelUp_data()
    {
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("events");
        QTest::newRow("mouse wheel") << QPoint() << QPoint(0, 120) << 15;
        QTest::newRow("touchpad") << QPoint(0, 12) << QPoint(0, 12) << 60;
    }
    void wheelUp()
    {
        QFETCH(QPoint, pixels);
        QFETCH(QPoint, angle);
        QFETCH(int, events);
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(1100, 860);
        ChatScreenState *chat = nullptr;
        QQuickItem *list = openLongChat(&chat);
        QVERIFY(list);
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        const bool stroke = !pixels.isNull();
        Track track;
        record(track, list);
        // A notch every 80 ms of event time, a stroke's event every 20 ms, as a hand moves them: the
        // list takes a wheel event only when its time stamp follows the one before.
        ulong timestamp = 1000;
        for (int event = 0; event < events; ++event) {
            const Qt::ScrollPhase phase = !stroke ? Qt::NoScrollPhase
                : event == 0                      ? Qt::ScrollBegin
                : event == events - 1             ? Qt::ScrollEnd
                                                  : Qt::ScrollUpdate;
            QWheelEvent wheel(at, ui.window()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase,
                              false);
            wheel.setTimestamp(timestamp += stroke ? 20 : 80);
            QCoreApplication::sendEvent(ui.window(), &wheel);
            for (int frame = 0; frame < (stroke ? 1 : 5); ++frame)
                record(track, list);
        }
        QTRY_VERIFY(!list->property("moving").toBool());
        record(track, list);
        QVERIFY2(report(track.backSteps()), "the list jumped back towards its end");
        QVERIFY2(fromEnd(list) > 200, qPrintable(QString::number(fromEnd(list))));
    }

    // With the message field holding the keyboard: Page Up by pages, Up by steps while nothing is
    // typed; Page Down back to the end, where a new message still brings the list to its end.
    void keysReadBackAndTheEndFollowsAgain_data() { sizes_data(); }
    void keysReadBackAndTheEndFollowsAgain()
    {
        QFETCH(QSize, size);
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(size);
        ChatScreenState *chat = nullptr;
        QQuickItem *list = openLongChat(&chat);
        QVERIFY(list);
        QQuickItem *input = ui.find("messageInput");
        QTRY_VERIFY(input->hasActiveFocus());
        Track track;
        record(track, list);
        for (int press = 0; press < 3; ++press) {
            QTest::keyClick(ui.window(), Qt::Key_PageUp);
            record(track, list);
        }
        for (int press = 0; press < 5; ++press) {
            QTest::keyClick(ui.window(), Qt::Key_Up);
            record(track, list);
        }
        QVERIFY2(report(track.backSteps()), "the list jumped back towards its end");
        QVERIFY2(fromEnd(list) >= 3 * list->height() * 0.8, qPrintable(QString::number(fromEnd(list))));
        for (int i = 1; i < track.positions.size(); ++i)
            QVERIFY2(track.positions.at(i) < track.positions.at(i - 1),
                     qPrintable(QStringLiteral("key %1 did not move the list").arg(i)));
        QVERIFY2(input->property("text").toString().isEmpty(), "a key went into the message");

        // Back at the end with Page Down, the list stays at its end as a new message comes.
        while (fromEnd(list) > 1) {
            const qreal before = contentY(list);
            QTest::keyClick(ui.window(), Qt::Key_PageDown);
            record(track, list);
            QVERIFY(contentY(list) > before);
        }
        const int rows = int(chat->messageRecords().size());
        for (const char key : QByteArray("Yeni"))
            QTest::keyClick(ui.window(), key);
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QTRY_COMPARE(int(chat->messageRecords().size()), rows + 1);
        QTRY_VERIFY2(std::abs(fromEnd(list)) < 1, qPrintable(QString::number(fromEnd(list))));
    }

    // Read back by a step or two of the keys (under a row's height or two), the list is no longer
    // at its end: a message that comes meanwhile leaves it where the person took it.
    void aShortReadBackIsNotTheEnd_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("one step") << 1;
        QTest::newRow("two steps") << 2;
    }
    void aShortReadBackIsNotTheEnd()
    {
        QFETCH(int, steps);
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(1100, 860);
        ChatScreenState *chat = nullptr;
        QQuickItem *list = openLongChat(&chat);
        QVERIFY(list);
        QTRY_VERIFY(ui.find("messageInput")->hasActiveFocus());
        QVERIFY(list->property("followingEnd").toBool());
        for (int press = 0; press < steps; ++press)
            QTest::keyClick(ui.window(), Qt::Key_Up);
        Track track;
        record(track, list);
        const qreal back = fromEnd(list);
        QVERIFY2(back > 0 && back < 120, qPrintable(QString::number(back)));
        QVERIFY(!list->property("followingEnd").toBool());

        auto reply = std::make_shared<ChatMessage>();
        reply->id = QStringLiteral("gelen");
        reply->message.text = QStringLiteral("Yeni gelen bir mesaj");
        reply->time = QStringLiteral("9:05");
        reply->status = conversations::DeliveryStatus::Delivered;
        chat->messages()->append(reply);
        for (int frame = 0; frame < 5; ++frame)
            record(track, list);
        // (Within a pixel: a row's measured height snaps the list to a whole one.)
        for (int i = 1; i < track.positions.size(); ++i)
            QVERIFY2(
                std::abs(track.positions.at(i) - track.positions.first()) < 1,
                qPrintable(
                    QStringLiteral("moved from %1 to %2").arg(track.positions.first()).arg(track.positions.at(i))));
        QVERIFY2(fromEnd(list) > back + 20, qPrintable(QString::number(fromEnd(list))));
    }

    // Rows leaving sight are made again for the rows coming into it: while the person reads back
    // to the first message and returns to the end, every row in sight shows its own message.
    void rowsInSightShowTheirOwnMessages()
    {
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(360, 480);
        f->signIn();
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        std::vector<QCoro::Task<backend::DocumentReference>> adding;
        for (int i = 0; i < 50; ++i) {
            QVariantMap message{{"senderId", i % 2 ? QStringLiteral("uid9") : partner},
                                {"receiverId", i % 2 ? partner : QStringLiteral("uid9")},
                                {"createdAt", start.addSecs(i)}};
            // A map of its own point every few rows, on both sides.
            if (i % 6 == 2 || i % 6 == 5) {
                message.insert({{"text", QStringLiteral("📍 Konum paylaşıldı")},
                                {"type", "location"},
                                {"latitude", 41.0 + i / 100.0},
                                {"longitude", 29.0 - i / 100.0}});
            } else {
                message.insert("text",
                               QStringLiteral("mesaj %1").arg(i) + (i % 4 == 0 ? QStringLiteral(" 😀") : QString()));
            }
            adding.push_back(f->app->backend->console().collection("chats/" + chatOfUid9 + "/messages").add(message));
        }
        for (auto &task : adding)
            awaitTask(std::move(task));
        ChatScreenState *chat = f->open();
        QVERIFY(chat);
        QVERIFY(f->app->pumpUntil([&] { return chat->messageRecords().size() == 50; }));
        QQuickItem *list = ui.find("messageList");
        QTRY_VERIFY(std::abs(fromEnd(list)) < 1);
        QStringList faults;
        Track track;
        const auto look = [&] {
            record(track, list);
            faults << shownRowFaults(list, chat->messages());
        };
        look();
        while (contentY(list) > list->property("originY").toReal() - list->property("topMargin").toReal() + 1) {
            QTest::keyClick(ui.window(), Qt::Key_PageUp);
            look();
        }
        while (fromEnd(list) > 1) {
            QTest::keyClick(ui.window(), Qt::Key_PageDown);
            look();
        }
        QVERIFY2(track.positions.size() > 20, qPrintable(QString::number(track.positions.size())));
        faults.removeDuplicates();
        QVERIFY2(report(faults), "a row showed another message");
    }

    // Read back, the list stays where the person left it while the rows above are built; a new
    // message from the person brings it to the end again.
    void readingBackStaysUntilASend()
    {
        QmlViewFixture &ui = f->app->ui();
        ui.window()->resize(360, 480);
        ChatScreenState *chat = nullptr;
        QQuickItem *list = openLongChat(&chat);
        QVERIFY(list);
        for (int press = 0; press < 4; ++press)
            QTest::keyClick(ui.window(), Qt::Key_PageUp);
        Track track;
        for (int frame = 0; frame < 10; ++frame)
            record(track, list);
        QVERIFY2(fromEnd(list) > list->height(), qPrintable(QString::number(fromEnd(list))));
        for (int i = 1; i < track.positions.size(); ++i)
            QCOMPARE(track.positions.at(i), track.positions.first());
        chat->sendQuickReply(QStringLiteral("Tamam"));
        QTRY_VERIFY2(std::abs(fromEnd(list)) < 1, qPrintable(QString::number(fromEnd(list))));
    }
};

QTEST_MAIN(TestChatScrolling)
#include "test_chat_scrolling.moc"
