#include <QBuffer>
#include <QtTest>

#include "chat_fixture.h"
#include "foundation/registry.h"
#include "http_fixture_server.h"
#include "screens/messages/chat_media.h"
#include "screens/messages/realistic_map_painter.h"

using test_support::awaitTask;

namespace {
const QString key = QStringLiteral("AIzaTestKey_0123456789-abcdefghijklmnop");

QStringList &warnings()
{
    static QStringList lines;
    return lines;
}
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    warnings() << message;
}

// Stands in for the web browser: remembers what it was asked to open and answers as told.
class FakeBrowser : public chat_media::UrlOpener
{
public:
    QList<QUrl> opened;
    bool opens = true;
    bool open(const QUrl &url) override
    {
        opened << url;
        return opens;
    }
};
} // namespace

// The location card's addresses and images, the local pictures and the drawn map.
class TestChatMedia : public QObject
{
    Q_OBJECT
    std::unique_ptr<HttpFixtureServer> maps;

private slots:
    void init()
    {
        maps = std::make_unique<HttpFixtureServer>();
        platform::provideInstance(std::make_shared<chat_media::MapSettings>(
            chat_media::MapSettings{maps->baseUrl(), key, QStringLiteral("https://search.test")}));
    }
    void cleanup()
    {
        platform::provideInstance<chat_media::MapSettings>(nullptr);
        platform::provideInstance<chat_media::UrlOpener>(nullptr);
        maps.reset();
    }

    void painterPaintsTheSamePictureTwice()
    {
        const QImage first = RealisticMapPainter().render(QSize(320, 220));
        const QImage second = RealisticMapPainter().render(QSize(320, 220));
        QCOMPARE(first.constBits() == second.constBits(), false);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(first.constBits()), first.sizeInBytes()),
                 QByteArray(reinterpret_cast<const char *>(second.constBits()), second.sizeInBytes()));
        // Something is drawn, and the pond's colour is where the pond is.
        QCOMPARE(first.pixelColor(int(0.7 * 320), int(0.475 * 220)), QColor(0xB3, 0xD9, 0xFF));
        QVERIFY(RealisticMapPainter().render(QSize(280, 200)) != first);
    }

    void coordinatesAndAddresses()
    {
        QCOMPARE(chat_media::coordinateText(41.0082), QStringLiteral("41.0082"));
        QCOMPARE(chat_media::coordinateText(0), QStringLiteral("0.0"));
        QCOMPARE(chat_media::coordinateText(-90), QStringLiteral("-90.0"));
        QCOMPARE(chat_media::coordinateText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
        QCOMPARE(chat_media::staticMapUrl(41.0082, 28.9784),
                 maps->baseUrl()
                     + "/maps/api/staticmap?center=41.0082,28.9784&zoom=16&size=320x220&maptype=roadmap"
                       "&markers=color:red%7Csize:mid%7C41.0082,28.9784"
                       "&style=feature:poi|element:labels|visibility:off"
                       "&style=feature:transit|element:labels|visibility:off&key="
                     + key);
        QCOMPARE(chat_media::staticMapUrlWithoutKey(41.0082, 28.9784) + "&key=" + key,
                 chat_media::staticMapUrl(41.0082, 28.9784));
        QCOMPARE(chat_media::mapSearchUrl(0, 0),
                 QStringLiteral("https://search.test/maps/search/?api=1&query=0.0,0.0"));
        QVERIFY(!chat_media::staticMapImageSource(1, 2).contains(key));
        QVERIFY(chat_media::isValidPoint(-90, 180));
        QVERIFY(!chat_media::isValidPoint(90.0001, 0));
        QVERIFY(!chat_media::isValidPoint(qQNaN(), 0));
        QVERIFY(!chat_media::isValidPoint(0, qInf()));
    }

    void localPicturesAreChecked()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath("p.png");
        QImage(40, 30, QImage::Format_RGB32).save(picture);
        QCOMPARE(chat_media::readMediaImage(picture, QSize()).size(), QSize(40, 30));
        QVERIFY(chat_media::readMediaImage(dir.path(), QSize()).isNull()); // a folder
        QVERIFY(chat_media::readMediaImage(dir.filePath("missing.png"), {}).isNull());
        QVERIFY(chat_media::readMediaImage(QStringLiteral("p.png"), {}).isNull()); // not absolute
        QFile big(dir.filePath("big.png"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QFile source(picture);
        QVERIFY(source.open(QIODevice::ReadOnly));
        big.write(source.readAll());
        big.resize(chat_media::maxMediaFileBytes + 1);
        big.close();
        QVERIFY(chat_media::readMediaImage(big.fileName(), {}).isNull());
        QVERIFY(chat_media::readMediaImage("/dev/zero", {}).isNull());

        // A picture of 12000 x 12000 pixels in a small file: the placeholder, not seconds of decoding.
        QImage huge(12000, 12000, QImage::Format_Mono);
        huge.fill(0);
        QVERIFY(huge.save(dir.filePath("huge.png")));
        QVERIFY(chat_media::readMediaImage(dir.filePath("huge.png"), QSize(400, 300)).isNull());
        // A large ordinary picture is decoded at the bubble's size.
        QImage(1600, 1200, QImage::Format_RGB32).save(picture);
        QCOMPARE(chat_media::readMediaImage(picture, QSize(400, 300)).size(), QSize(400, 300));
    }

    // An unreachable map service: the drawn map, the tap still works, and the key is in no log line
    // or warning. A working one: the image.
    void locationCardFallsBackWithoutShowingTheKey()
    {
        warnings().clear();
        QtMessageHandler previous = qInstallMessageHandler(collect);
        const auto browser = std::make_shared<FakeBrowser>();
        platform::provideInstance<chat_media::UrlOpener>(browser);
        {
            ChatFixture f;
            f.signIn();
            awaitTask(f.app->backend->console()
                          .collection("chats/chat_Kullanıcı_uid9/messages")
                          .add({{"text", "📍 Konum paylaşıldı"},
                                {"type", "location"},
                                {"latitude", 41.0082},
                                {"longitude", 28.9784},
                                {"senderId", "uid9"},
                                {"createdAt", QDateTime::currentDateTime()}}));
            ChatScreenState *chat = f.open();
            QVERIFY(chat);
            const bool fellBack = f.app->pumpUntil(
                [&] { return f.app->ui().find("drawnMap") && f.app->ui().find("drawnMap")->isVisible(); });
            QVERIFY(fellBack);
            QCOMPARE(maps->requests().size(), 1);
            QCOMPARE(maps->requests().first().path, QStringLiteral("/maps/api/staticmap"));
            QCOMPARE(maps->requests().first().query.queryItemValue("key"), key);
            QVERIFY(f.log.contains("🗺️ Loading map: " + chat_media::staticMapUrlWithoutKey(41.0082, 28.9784)));
            QVERIFY(f.log.contains("❌ Map loading error: HTTP 404"));
            QVERIFY(f.app->ui().click("locationCardTap"));
            QCOMPARE(browser->opened,
                     QList<QUrl>({QUrl("https://search.test/maps/search/?api=1&query=41.0082,28.9784")}));
            for (const QString &line : f.log.lines() + warnings())
                QVERIFY2(!line.contains(key), qPrintable(line));
            // The failure is said once, in the log line above: Qt adds no warning of its own.
            for (const QString &line : warnings())
                QVERIFY2(!line.contains("QQuickImage") && !line.contains("HTTP 404"), qPrintable(line));

            // With a service that answers, the picture shows.
            QImage png(320, 220, QImage::Format_RGB32);
            png.fill(Qt::darkGreen);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            png.save(&buffer, "PNG");
            HttpFixtureServer::Response answer;
            answer.body = bytes;
            answer.headers.insert("Content-Type", "image/png");
            maps->respond("/maps/api/staticmap", answer);
            core::Navigator::instance().pop();
            ChatScreenState *again = f.open();
            QVERIFY(again);
            QVERIFY(f.app->pumpUntil([&] {
                auto *image = f.app->ui().find("mapImage");
                return image && image->isVisible();
            }));
        }
        qInstallMessageHandler(previous);
    }

    // A tap that no browser answers: the person is told in a notice, the log says why; a tap that
    // opens the page says nothing.
    void locationCardTapWithoutBrowserSaysSo()
    {
        const auto browser = std::make_shared<FakeBrowser>();
        platform::provideInstance<chat_media::UrlOpener>(browser);
        ChatFixture f;
        f.signIn();
        awaitTask(f.app->backend->console()
                      .collection("chats/chat_Kullanıcı_uid9/messages")
                      .add({{"text", "📍 Konum paylaşıldı"},
                            {"type", "location"},
                            {"latitude", 41.0082},
                            {"longitude", 28.9784},
                            {"senderId", "uid9"},
                            {"createdAt", QDateTime::currentDateTime()}}));
        QVERIFY(f.open());
        const QString notice =
            QStringLiteral("Harita açılamadı: bu bilgisayarda bağlantıyı açacak bir tarayıcı bulunamadı");

        browser->opens = true;
        QVERIFY(f.app->ui().click("locationCardTap"));
        QCOMPARE(browser->opened.size(), 1);
        QVERIFY(!f.app->ui().findText(notice));

        browser->opens = false;
        QVERIFY(f.app->ui().click("locationCardTap"));
        QCOMPARE(browser->opened.size(), 2);
        QVERIFY(f.app->ui().waitForText(notice));
        QVERIFY(f.log.contains("❌ Map search page not opened: no web browser accepted "
                               "https://search.test/maps/search/?api=1&query=41.0082,28.9784"));
    }
};

QTEST_MAIN(TestChatMedia)
#include "test_chat_media.moc"
