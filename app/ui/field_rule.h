#pragma once
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

// How every field that limits or rewrites what is typed does it: after each change the field's
// text is brought back within its rule by removing and inserting only the parts that differ, and
// the cursor is put where the person typed. Assigning the whole text instead puts the cursor at
// an end and, with the next key, reorders what is typed.
//
//   OutlinedTextArea { FieldRule.maximumLength: 200; FieldRule.singleLine: true }
//   TextField { FieldRule.rewrite: text => text.toUpperCase() }
namespace ui {

struct FieldRuleOptions
{
    // 0 for no limit; counted in code units, as a field's length is.
    int maximumLength = 0;
    // Line breaks (a pasted text's) become spaces.
    bool singleLine = false;
    // Rewrites a text; it must rewrite a text's beginning as it rewrites the whole text's
    // beginning, so that rewriting what is before the cursor gives the cursor's new place.
    std::function<QString(const QString &)> rewrite;
};

struct FieldText
{
    QString text;
    int cursor = 0;
    bool operator==(const FieldText &) const = default;
};

// What a field keeps of text with its cursor at cursor: rewritten, line breaks turned into
// spaces where the field is one line, then cut to the limit by leaving out what was typed last
// (the characters just before the cursor), never half a character. What the field held before
// the edit (before) stays whole in front of what was typed: a mark typed at the limit that would
// join the letter before it goes alone, not with that letter.
FieldText keptText(const QString &text, int cursor, const FieldRuleOptions &options, const QString &before = {});

class FieldRule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FieldRule is an attached property of a text field")
    QML_ATTACHED(ui::FieldRule)
    Q_PROPERTY(int maximumLength READ maximumLength WRITE setMaximumLength NOTIFY ruleChanged)
    Q_PROPERTY(bool singleLine READ singleLine WRITE setSingleLine NOTIFY ruleChanged)
    Q_PROPERTY(QJSValue rewrite READ rewrite WRITE setRewrite NOTIFY ruleChanged)
public:
    explicit FieldRule(QObject *field);
    static FieldRule *qmlAttachedProperties(QObject *field) { return new FieldRule(field); }

    int maximumLength() const { return m_maximumLength; }
    void setMaximumLength(int length);
    bool singleLine() const { return m_singleLine; }
    void setSingleLine(bool singleLine);
    QJSValue rewrite() const { return m_rewrite; }
    void setRewrite(const QJSValue &rewrite);

signals:
    void ruleChanged();

private slots:
    void apply();

private:
    FieldRuleOptions options() const;

    QPointer<QObject> m_field;
    int m_maximumLength = 0;
    bool m_singleLine = false;
    QJSValue m_rewrite;
    bool m_applying = false;
    QString m_kept; // what the field held after the last edit
};

} // namespace ui
