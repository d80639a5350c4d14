// Outside texts as they are shown: cut at a cluster's end, unable to turn the direction of their
// surroundings, in pieces for the whole-text view; emoji runs in the colour font.
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QtTest>

#include "core/shown_text.h"
#include "ui/emoji_text.h"
#include "ui/whole_text_pieces.h"

namespace {

const QChar fsi(0x2068), pdi(0x2069);

// The logical positions of text's characters from left to right, as laid out on one line.
QList<int> visualOrder(const QString &text)
{
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto); // from the text, as a Text item does
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<std::pair<qreal, int>> placed;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i).isLetterOrNumber() || text.at(i) == u'.')
            placed.append({std::min(line.cursorToX(i), line.cursorToX(i + 1)), i});
    std::sort(placed.begin(), placed.end());
    QList<int> order;
    for (const auto &[x, i] : placed)
        order << i;
    return order;
}

QString repeated(const QString &part, int times)
{
    return part.repeated(times);
}

} // namespace

class TestShownText : public QObject
{
    Q_OBJECT

private slots:
    void directionControlsAreTakenOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right-to-left override") << QString::fromUtf8("\u202Egnp.exe") << "gnp.exe";
        QTest::newRow("left-to-right override") << QString::fromUtf8("a\u202Dbc\u202C") << "abc";
        QTest::newRow("embeddings") << QString::fromUtf8("\u202Bx\u202Ay\u202C") << "xy";
        QTest::newRow("isolates") << QString::fromUtf8("\u2067ab\u2069\u2066c\u2068d") << "abcd";
        QTest::newRow("plain Turkish stays") << "Şimdi görüşürüz"
                                             << "Şimdi görüşürüz";
        QTest::newRow("marks of the text stay") << QString::fromUtf8("e\u0301") << QString::fromUtf8("e\u0301");
    }
    void directionControlsAreTakenOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(core::isolatedText(text), shown);
    }

    // The overridden name reads as it is stored; a right-to-left text is one isolate, so it cannot
    // carry what follows it ("Gönderilemedi: " + a name, a time after a name) along.
    void shownTextsReadInTheirOwnOrder()
    {
        const QString spoof = core::isolatedText(QString::fromUtf8("\u202Egnp.exe"));
        QCOMPARE(visualOrder(spoof), (QList<int>{0, 1, 2, 3, 4, 5, 6}));

        const QString hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD");
        const QString isolated = core::isolatedText(hebrew);
        QCOMPARE(isolated, fsi + hebrew + pdi);
        // "<name> 12" with the name isolated: the number stays to the right of the name.
        const QString line = isolated + QStringLiteral(" 12");
        const QList<int> order = visualOrder(line);
        QCOMPARE(order.mid(order.size() - 2), (QList<int>{int(line.size()) - 2, int(line.size()) - 1}));
    }

    void combiningRunsAreCutToTheStreamSafeLimit()
    {
        const QString marks = repeated(QString(QChar(0x0301)), 200);
        const QString shown = core::isolatedText(QStringLiteral("a") + marks + QStringLiteral("b") + marks.left(5));
        QCOMPARE(shown,
                 QStringLiteral("a") + marks.left(core::maxCombiningMarks) + QStringLiteral("b") + marks.left(5));
    }

    void cutsKeepWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short: untouched") << "Merhaba" << 10 << "Merhaba";
        QTest::newRow("exactly the limit") << "abcde" << 5 << "abcde";
        QTest::newRow("plain cut") << "abcdefgh" << 5 << "abcde…";
        QTest::newRow("not inside a surrogate pair") << QString::fromUtf8("abcd😀") << 5 << "abcd…";
        QTest::newRow("not inside a cluster") << QString::fromUtf8("abce\u0301\u0302x") << 5 << "abc…";
        QTest::newRow("not inside a flag") << QString::fromUtf8("ab🇹🇷") << 4 << "ab…";
    }
    void cutsKeepWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, shown);
        bool cut = false;
        QCOMPARE(core::cutText(text, max, &cut), shown);
        QCOMPARE(cut, text.size() > max);
    }

    void aLineIsOneShortLine()
    {
        QCOMPARE(core::lineText(QStringLiteral("Ayşe\nYılmaz\r\n")), QStringLiteral("Ayşe Yılmaz  "));
        const QString name = core::lineText(repeated(QStringLiteral("ad"), 500000));
        QCOMPARE(name.size(), core::maxLineLength + 1);
        QVERIFY(name.endsWith(QStringLiteral("…")));
    }

    // The whole text comes back in pieces that join to it, each about a piece long, split after a
    // line break near a piece's end or where a line of the whole text ends at the view's width: the
    // pieces laid out one under the other break their lines where the whole text laid out at once
    // does, and nowhere else.
    void piecesBreakLinesAsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minimumPieces");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("short") << "kısa" << 1;
        QString words;
        for (int i = 0; i < 1500; ++i)
            words += QStringLiteral("kelime%1 ").arg(i);
        QTest::newRow("numbered words") << words << 7;
        QTest::newRow("one word of a hundred thousand") << QString(100000, u'x') << 50;
        QTest::newRow("lines") << repeated(QStringLiteral("satır satır satır\n"), 1000) << 9;
        QTest::newRow("emoji among words")
            << repeated(QString::fromUtf8("güzel 🏳️‍🌈 gün 👨‍👩‍👧‍👦 "), 600) << 6;
        QTest::newRow("emoji across a border") << QString(1999, u'x') + QString::fromUtf8("😀") + QString(10, u'y') << 2;
    }
    void piecesBreakLinesAsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(int, minimumPieces);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        constexpr qreal width = 560;
        ui::WholeTextPieces model;
        model.setFont(font);
        model.setWidth(width);
        model.setText(text);
        while (model.canFetchMore({}))
            model.fetchMore({});
        QStringList pieces;
        for (int row = 0; row < model.rowCount(); ++row)
            pieces << model.data(model.index(row), ui::WholeTextPieces::PieceRole).toString();
        QVERIFY(pieces.size() >= minimumPieces);
        // A piece that ends at a line break leaves it out: the next piece starts on the next line.
        QString joined;
        for (int i = 0; i < pieces.size(); ++i)
            joined += pieces.at(i)
                + (i + 1 < pieces.size() && text.at(joined.size() + pieces.at(i).size()) == u'\n' ? "\n" : "");
        QCOMPARE(joined, text);
        // Each piece laid out as the view's Text lays it out; the lines' texts, piece after piece.
        const auto linesOf = [&](const QString &part) {
            QTextDocument document;
            document.setDefaultFont(font);
            document.setDocumentMargin(0);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setUseDesignMetrics(true);
            document.setDefaultTextOption(option);
            QStringList lines;
            const QString markup = ui::emojiMarkup(part);
            if (markup.isEmpty()) {
                QString shown = part;
                shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
                QTextLayout layout(shown, font);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(width);
                    lines << shown.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
                }
                layout.endLayout();
                return lines;
            }
            document.setHtml(markup);
            document.setTextWidth(width);
            document.size(); // lays the blocks out
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                for (int i = 0; i < block.layout()->lineCount(); ++i) {
                    const QTextLine line = block.layout()->lineAt(i);
                    lines << block.text().mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
                }
            return lines;
        };
        QStringList pieceLines;
        for (const QString &piece : pieces) {
            QVERIFY(!piece.isEmpty() && piece.size() <= core::textPieceLength);
            QVERIFY(!piece.at(piece.size() - 1).isHighSurrogate());
            pieceLines << linesOf(piece);
        }
        if (!text.isEmpty() && text.size() <= 20000) // the whole laid out at once, to compare with
            QCOMPARE(pieceLines, linesOf(text));
        for (int i = 0; i + 1 < pieceLines.size(); ++i)
            QVERIFY2(pieceLines.at(i).size() > 40 || text.contains(u'\n'),
                     qPrintable(QStringLiteral("line %1 ends early: %2").arg(i).arg(pieceLines.at(i))));
    }

    // A joined emoji (a family, a flag of parts, a skin tone, a keycap, a heart with its variation
    // selector) is one picture of the colour font, in a bubble's markup as in a name's.
    void joinedEmojiAreOneColourGlyph_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::newRow("rainbow flag") << QString::fromUtf8("🏳️‍🌈");
        QTest::newRow("family") << QString::fromUtf8("👨‍👩‍👧‍👦");
        QTest::newRow("skin tone and job") << QString::fromUtf8("👩🏽‍💻");
        QTest::newRow("heart with selector") << QString::fromUtf8("❤️");
        QTest::newRow("keycap") << QString::fromUtf8("1️⃣");
        QTest::newRow("country flag") << QString::fromUtf8("🇹🇷");
        QTest::newRow("pirate flag") << QString::fromUtf8("🏴‍☠️");
    }
    void joinedEmojiAreOneColourGlyph()
    {
        QFETCH(QString, emoji);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        const QString text = QStringLiteral("Ada ") + emoji + QStringLiteral(" Kaya");
        const auto colourGlyphs = [&](const QString &markup) {
            QTextDocument document;
            document.setDefaultFont(font);
            document.setHtml(markup);
            document.setTextWidth(2000);
            document.size(); // lays the block out
            int glyphs = 0;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                for (int i = 0; i < block.layout()->lineCount(); ++i)
                    for (const QGlyphRun &run : block.layout()->lineAt(i).glyphRuns())
                        if (run.rawFont().familyName() == QLatin1String(ui::emojiFamily))
                            glyphs += int(run.glyphIndexes().size());
            return glyphs;
        };
        QCOMPARE(colourGlyphs(ui::emojiMarkup(text)), 1);
        const QString name = ui::elidedEmojiMarkup(text + QStringLiteral(" ve arkadaşları"), font, 120);
        QCOMPARE(colourGlyphs(name), 1);
    }

    // A name with emoji is cut to its width after a whole character and ends in "…"; a joined emoji
    // is never cut in half; a name that fits is whole; a name without emoji is left to its item.
    void namesWithEmojiAreCutToTheirWidth()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        const QString name = QString::fromUtf8(
            "Aile grubu 👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦 ve kuzenler, "
            "teyzeler, dayılar");
        QCOMPARE(ui::elidedEmojiMarkup(QStringLiteral("Ayşe Yılmaz"), font, 20), QString());
        QCOMPARE(ui::elidedEmojiMarkup(name, font, 2000), ui::emojiMarkup(name));
        const auto shownWidth = [&](const QString &markup, QString *plain) {
            QTextDocument document;
            document.setDefaultFont(font);
            document.setDocumentMargin(0);
            document.setHtml(markup);
            *plain = document.toPlainText();
            return document.idealWidth();
        };
        for (const qreal width : {60.0, 110.0, 125.0, 140.0, 200.0}) {
            const QString cut = ui::elidedEmojiMarkup(name, font, width);
            QString plain;
            QVERIFY2(shownWidth(cut, &plain) <= width, qPrintable(plain));
            QVERIFY2(plain.endsWith(QChar(0x2026)), qPrintable(plain));
            // What stands before "…" is a start of the name (less its variation selectors), cut
            // between whole characters.
            const QString kept = plain.chopped(1);
            QVERIFY2(QString(name).remove(QChar(0xFE0F)).startsWith(kept), qPrintable(plain));
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, name);
            clusters.setPosition(kept.size());
            QVERIFY2(kept.isEmpty() || clusters.isAtBoundary() || name.at(kept.size()) == u' ', qPrintable(plain));
        }
    }

    // The quick replies' emoji pictures: in colour, and drawn once per emoji and size for every
    // engine (the colour font decodes a PNG for each emoji it draws): a second request, from the
    // same provider or another engine's, hands back the picture already drawn.
    void emojiPicturesAreDrawnOnce()
    {
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8("\U0001F44D")));
        ui::EmojiImageProvider provider;
        QSize size;
        const QImage first = provider.requestImage(id, &size, QSize(48, 48));
        QCOMPARE(size, QSize(48, 48));
        int coloured = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                coloured += qAlpha(first.pixel(x, y)) > 200 && QColor(first.pixel(x, y)).hsvSaturation() > 100;
        QVERIFY2(coloured > 48 * 48 / 8, "not drawn in colour");

        QCOMPARE(provider.requestImage(id, &size, QSize(48, 48)).cacheKey(), first.cacheKey());
        ui::EmojiImageProvider otherEngines;
        QCOMPARE(otherEngines.requestImage(id, &size, QSize(48, 48)).cacheKey(), first.cacheKey());
        const QImage larger = provider.requestImage(id, &size, QSize(96, 96));
        QCOMPARE(larger.size(), QSize(96, 96));
        QVERIFY(larger.cacheKey() != first.cacheKey());
    }

    void emojiRunsTakeTheColourFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("markup");
        const QString open = "<span style=\"white-space:pre-wrap\">";
        const QString emoji = "<span style=\"font-family:'Noto Color Emoji';font-size:large\">";
        QTest::newRow("no emoji: plain text") << "Merhaba <b>" << QString();
        QTest::newRow("one emoji") << QString::fromUtf8("Selam 😀!") << open + "Selam " + emoji + "😀</span>!</span>";
        // The colour font has no glyph for variation selector 16: it is left out of the run, which
        // the font then joins into one picture.
        QTest::newRow("joined family and heart") << QString::fromUtf8("👨\u200D👩\u200D👧 ❤\uFE0F")
                                                 << open + emoji + QString::fromUtf8("👨\u200D👩\u200D👧") + "</span> "
                + emoji + QString::fromUtf8("❤") + "</span></span>";
        QTest::newRow("keycap and flag") << QString::fromUtf8("1\uFE0F\u20E3🇹🇷")
                                         << open + emoji + QString::fromUtf8("1\u20E3🇹🇷") + "</span></span>";
        QTest::newRow("markup around is escaped")
            << QString::fromUtf8("<i>a</i>&\n😊") << open + "&lt;i&gt;a&lt;/i&gt;&amp;<br>" + emoji + "😊</span></span>";
    }
    void emojiRunsTakeTheColourFont()
    {
        QFETCH(QString, text);
        QFETCH(QString, markup);
        QCOMPARE(ui::emojiMarkup(text), markup);
    }

    // A bubble's text at its fitted width keeps the lines it has at the widest a line may be, and
    // its widest line: the last glyph of a line that hangs past its advance stays on the line.
    void fittedWidthKeepsTheLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("italic");
        QTest::newRow("one Turkish line") << "Mesaj numarası 12: merhaba, nasılsın?" << false;
        QTest::newRow("ends in a letter that hangs over") << "Kısa bir satır f" << true;
        QTest::newRow("ends in j, italic") << "Yarın görüşelim mi, Tarj" << true;
        QTest::newRow("wrapped between words")
            << "Uzun bir mesaj: satırlar kelimelerin arasında bölünür ve balon dar kalır." << false;
        QTest::newRow("wrapped, italic") << "Uzun bir mesaj: satırlar kelimelerin arasında bölünür ffff" << true;
        QTest::newRow("ends in a combining mark") << QString::fromUtf8("Kahvé") << true;
        QTest::newRow("ends in an emoji") << QString::fromUtf8("Tamam 😀") << false;
        QTest::newRow("Arabic") << QString::fromUtf8("مرحبا كيف حالك") << false;
        QTest::newRow("line breaks") << "ilk satır f\nikinci" << true;
    }
    void fittedWidthKeepsTheLines()
    {
        QFETCH(QString, text);
        QFETCH(bool, italic);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        font.setItalic(italic);
        constexpr qreal widest = 240;
        const qreal fitted = ui::fittedTextWidth(text, false, font, widest);
        QVERIFY2(fitted > 0 && fitted <= widest, qPrintable(QString::number(fitted)));
        const auto lineStarts = [&](qreal width, qreal *natural) {
            QString shown = text;
            shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
            QTextLayout layout(shown, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setUseDesignMetrics(true);
            layout.setTextOption(option);
            QList<int> starts;
            *natural = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                starts << line.textStart();
                *natural = std::max(*natural, line.naturalTextWidth());
            }
            layout.endLayout();
            return starts;
        };
        qreal naturalAtWidest = 0, naturalAtFitted = 0;
        const QList<int> atWidest = lineStarts(widest, &naturalAtWidest);
        QCOMPARE(lineStarts(fitted, &naturalAtFitted), atWidest);
        QVERIFY(fitted >= naturalAtWidest);
        QVERIFY(fitted - naturalAtWidest < 8);
    }
};

QTEST_MAIN(TestShownText)
#include "test_shown_text.moc"
