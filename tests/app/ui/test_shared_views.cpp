#include <QFontMetrics>
#include <QtTest>

#include "core/assets.h"
#include "core/navigator.h"
#include "core/root_window.h"
#include "core/theme.h"
#include "ink_share.h"
#include "qml_view_fixture.h"
#include "foundation/scheduler.h"

using core::Screen;

namespace {
// A page made of the shared components, as a screen would use them.
const char samplePage[] = R"(
import QtQuick
import QtQuick.Controls
import Tolvix
Rectangle {
    color: Theme.surface
    property string outside: "<i>Kullanıcı</i> adı"
    AppBar { id: bar; objectName: "bar"; width: parent.width; title: "Ayarlar"
             TextButton { objectName: "save"; text: "Kaydet" } }
    Column {
        anchors.top: bar.bottom; anchors.margins: 16; spacing: 8; x: 16
        TextButton { objectName: "second"; text: "ikinci seçenek" }
        FilledButton { objectName: "filled"; text: "İleri" }
        Label { objectName: "outside"; text: parent.parent.outside; textFormat: Text.PlainText }
        ProgressIndicator { objectName: "progress" }
    }
}
)";

using test_support::inkShare;

double luminance(const QColor &colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}
} // namespace

class SharedViewsTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/SamplePageXXXXXX.qml"));
        file.setAutoRemove(false);
        QVERIFY(file.open());
        file.write(samplePage);
        m_samplePage = file.fileName();
    }
    void cleanup()
    {
        QFile::remove(m_samplePage);
        core::Navigator::instance().reset();
        core::Theme::resetInstance();
    }

    // Button labels stay as written (Material would give "IKINCI SEÇENEK"); outside text is plain.
    void textsKeepTheirCaseAndMarkup()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        for (const char *name : {"save", "second", "filled"})
            QCOMPARE(view.find(QString::fromLatin1(name))->property("font").value<QFont>().capitalization(),
                     QFont::MixedCase);
        QVERIFY(view.findText(QStringLiteral("ikinci seçenek")));
        QVERIFY(view.findText(QStringLiteral("<i>Kullanıcı</i> adı")));
        QVERIFY(view.find(QStringLiteral("progress"))->property("running").toBool());
    }

    // Light: flat, title centred, no back arrow on the only page. Dark: title at the start.
    void appBarFollowsTheTheme()
    {
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QQuickItem *bar = view.find(QStringLiteral("bar"));
        QQuickItem *title = view.findText(QStringLiteral("Ayarlar"));
        QVERIFY(bar && title);
        QVERIFY(std::abs(title->x() + title->width() / 2 - bar->width() / 2) < 1.0);
        QVERIFY(!view.find(QStringLiteral("appBarBack"))->isVisible());

        core::Theme::instance().setMode(core::Theme::Mode::Dark);
        clock.advance(200);
        view.settle();
        QVERIFY(title->x() < 40);

        // A second page gets the back arrow, which asks for a pop.
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QQuickItem *back = nullptr;
        QTRY_VERIFY((back = qobject_cast<QQuickItem *>(core::Navigator::instance().topItem()
                                                           ->findChild<QObject *>(QStringLiteral("appBarBack"))))
                    && view.isShown(back));
        QVERIFY(view.click(back));
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    // A filled button's label is the theme's on-primary colour, readable on the fill in both
    // themes (WCAG contrast of at least 4.5); disabled, its content colour still shows.
    void filledButtonLabelReadsOnItsFill()
    {
        core::ScopedManualScheduler clock;
        QmlViewFixture view;
        QVERIFY(view.loadPage(Screen::url(QUrl::fromLocalFile(m_samplePage))));
        QQuickItem *button = view.find(QStringLiteral("filled"));
        QVERIFY(button);
        for (auto mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark}) {
            core::Theme::instance().setMode(mode);
            clock.advance(200);
            view.settle();
            const QColor label = button->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
            const QColor fill = core::Theme::instance().property("primary").value<QColor>();
            QCOMPARE(label, core::Theme::instance().property("onPrimary").value<QColor>());
            QVERIFY2(contrast(label, fill) >= 4.5, qPrintable(QString::number(contrast(label, fill))));
        }
        button->setEnabled(false);
        QCOMPARE(button->property("contentColor").value<QColor>(),
                 core::Theme::instance().property("onSurfaceVariant").value<QColor>());
    }

    // Qt's own dialog texts come in Turkish once the application is prepared.
    void qtDialogTextsAreTurkish()
    {
        core::prepareApplication();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Aç"));
    }

    void logoAsset()
    {
        const QImage logo(core::assetPath(QStringLiteral("images/logo.png")));
        QCOMPARE(logo.size(), QSize(512, 512));
        QCOMPARE(qAlpha(logo.pixel(256, 256)), 255);
        QCOMPARE(qAlpha(logo.pixel(2, 2)), 0); // rounded corners
    }

    // The splash with Turkish text, drawn: its letters (ü) leave ink where the label is.
    void splashRendersTurkishText()
    {
        QmlViewFixture view;
        QVERIFY(view.waitForText(QStringLiteral("Yükleniyor...")));
        QQuickItem *message = view.findText(QStringLiteral("Yükleniyor..."));
        QQuickItem *logo = view.find(QStringLiteral("logoImage"));
        QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready
        QVERIFY(!view.find(QStringLiteral("logoFallback"))->isVisible());
        const QImage shot = view.grab();
        QVERIFY(inkShare(shot, sceneRect(message)) > 0.05);
        QVERIFY(inkShare(shot, sceneRect(logo)) > 0.5);
        QVERIFY(QFontMetrics(message->property("font").value<QFont>()).inFont(QChar(0x00FC)));
    }

private:
    QString m_samplePage;
};

QTEST_MAIN(SharedViewsTest)
#include "test_shared_views.moc"
