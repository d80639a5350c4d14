#include <QtTest>

#include "screens/messages/chat_media.h"
#include "screens/messages/realistic_map_painter.h"

class TestChatMedia : public QObject
{
    Q_OBJECT
private slots:
    void painterPaintsTheSamePictureTwice()
    {
        const QImage first = RealisticMapPainter().render(QSize(320, 220));
        const QImage second = RealisticMapPainter().render(QSize(320, 220));
        QCOMPARE(first, second);
    }
};

QTEST_MAIN(TestChatMedia)
#include "test_chat_media.moc"
