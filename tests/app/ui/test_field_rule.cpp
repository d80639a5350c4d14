// The rule of a limited or rewritten field: what it keeps of an edit and where the cursor goes.
#include <QtTest>

#include "ui/field_rule.h"

using ui::FieldRuleOptions;
using ui::FieldText;

Q_DECLARE_METATYPE(FieldText)

namespace {
// Upper case, dashes between groups of four, at most three groups (as the invite code field).
QString groupsOfFour(const QString &text)
{
    QString plain = text;
    plain.remove(u'-');
    plain = plain.toUpper();
    QString grouped;
    for (qsizetype i = 0; i < plain.size() && i < 12; ++i) {
        if (i > 0 && i % 4 == 0)
            grouped += u'-';
        grouped += plain.at(i);
    }
    return grouped;
}
} // namespace

class TestFieldRule : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the text after an edit with its cursor, the rule, and what the field keeps.
    void keptText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("singleLine");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<FieldText>("kept");
        const QString fifty(50, u'a');
        QTest::newRow("within the limit") << "abc" << 2 << 5 << false << false << FieldText{"abc", 2};
        QTest::newRow("typed at the end past it") << fifty + "x" << 51 << 50 << false << false << FieldText{fifty, 50};
        QTest::newRow("typed in the middle past it") << "abXcde" << 3 << 5 << false << false << FieldText{"abcde", 2};
        QTest::newRow("pasted in the middle, the fitting part kept")
            << "ab1234cd" << 6 << 6 << false << false << FieldText{"ab12cd", 4};
        QTest::newRow("a long text given at the start keeps its beginning")
            << "abcdefgh" << 0 << 5 << false << false << FieldText{"abcde", 0};
        QTest::newRow("never half a character")
            << QString("ab") + QString::fromUtf8("😀") << 4 << 3 << false << false << FieldText{"ab", 2};
        QTest::newRow("never half a flag")
            << QString("a") + QString::fromUtf8("🇹🇷") << 5 << 3 << false << false << FieldText{"a", 1};
        QTest::newRow("pasted lines become words")
            << "ab\r\ncd\ne" << 8 << 0 << true << false << FieldText{"ab cd e", 7};
        QTest::newRow("line breaks stay in a multi-line field")
            << "ab\ncd" << 5 << 0 << false << false << FieldText{"ab\ncd", 5};
        QTest::newRow("rewritten at the end") << "abcde" << 5 << 0 << false << true << FieldText{"ABCD-E", 6};
        QTest::newRow("rewritten in the middle")
            << "ABxCD-EFGH" << 3 << 0 << false << true << FieldText{"ABXC-DEFG-H", 3};
        QTest::newRow("a removed separator comes back before the cursor")
            << "ABCDE" << 4 << 0 << false << true << FieldText{"ABCD-E", 4};
        QTest::newRow("rewritten and limited")
            << "abcdefghijklm" << 13 << 0 << false << true << FieldText{"ABCD-EFGH-IJKL", 14};
    }
    void keptText()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, limit);
        QFETCH(bool, singleLine);
        QFETCH(bool, grouped);
        QFETCH(FieldText, kept);
        FieldRuleOptions options{limit, singleLine, {}};
        if (grouped)
            options.rewrite = groupsOfFour;
        const FieldText result = ui::keptText(text, cursor, options);
        QCOMPARE(result.text, kept.text);
        QCOMPARE(result.cursor, kept.cursor);
    }

    // Typed a key at a time at the limit, what the field held stays: a joiner or a combining mark
    // that would join the last kept letter is left out alone, and the letter stays.
    void whatWasThereStaysAtTheLimit_data()
    {
        QTest::addColumn<QString>("typed");
        const QString joiner(QChar(0x200D));
        QTest::newRow("a joiner") << joiner;
        QTest::newRow("a combining accent") << QString(QChar(0x0301));
        QTest::newRow("a joiner and a woman") << joiner + QString::fromUtf8("👩");
    }
    void whatWasThereStaysAtTheLimit()
    {
        QFETCH(QString, typed);
        const QString full = QString(49, u'a') + u'n';
        const FieldRuleOptions options{50, true, {}};
        QString held = full;
        // One key at a time, as the field gets them: each edit is judged against what it held.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const qsizetype length = typed.at(i).isHighSurrogate() ? 2 : 1;
            const QString edited = held + typed.mid(i, length);
            held = ui::keptText(edited, int(edited.size()), options, held).text;
            i += length - 1;
        }
        QCOMPARE(held, full);
    }
};

QTEST_MAIN(TestFieldRule)
#include "test_field_rule.moc"
