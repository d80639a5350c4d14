#pragma once
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickImageProvider>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <utility>

#include "core/singleton.h"

// Colour emoji in running text. The text font (DejaVu Sans) has black outline glyphs of its own
// for many emoji, so Qt never falls back to the colour font for them: emoji runs are given the
// colour font explicitly, in a bubble's markup and in the input field's formats.
namespace ui {

// The colour font's family.
inline const char *const emojiFamily = "Noto Color Emoji";
// An emoji is drawn a fifth larger than the text around it: the colour font fills only about nine
// tenths of its size with the picture, where a letter of the text reaches from the descender to
// the ascender; so an emoji stands as tall as the text's line.
inline constexpr qreal emojiScale = 1.2;

// Whether c starts or continues an emoji (pictographs, dingbats, flags, skin tones, joiners,
// variation selector 16, keycaps, tags).
bool isEmojiCodePoint(char32_t c);
// [start, length) of each emoji run of text, in code units.
QList<std::pair<qsizetype, qsizetype>> emojiRuns(const QString &text);
// text as rich text with its emoji runs in the colour font, emojiScale times the text's size, and
// everything else escaped, line breaks and spaces kept; an empty text when text holds no emoji
// (it is then shown as plain text).
QString emojiMarkup(const QString &text);

// emojiMarkup for one line at most width wide in font: when the text does not fit it is cut after a
// whole character (a joined emoji stays whole) and ends in "…". Empty when text holds no emoji (it is
// then shown as plain text, elided by its item).
QString elidedEmojiMarkup(const QString &text, const QFont &font, qreal width);

// The narrowest whole width (at most maxWidth) at which a Text item lays text out in the same lines
// as at maxWidth, wrapping at word boundaries and inside a word only where the word is longer than
// a line: its widest line, and the overhang of a last glyph. Rich text (a bubble's markup) is laid
// out as rich text.
qreal fittedTextWidth(const QString &text, bool richText, const QFont &font, qreal maxWidth);

// The same for QML: a bubble's text takes the width EmojiText.fittedWidth(...) gives, measured
// apart from the item, so that its width never depends on the item's own layout.
class EmojiText : public QObject, public core::Singleton<EmojiText>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit EmojiText(core::SingletonKey) {}
    Q_INVOKABLE qreal fittedWidth(const QString &text, bool richText, const QFont &font, qreal maxWidth) const
    {
        return fittedTextWidth(text, richText, font, maxWidth);
    }
    // emojiMarkup for a view that shows a text with emoji outside a bubble (a status): rich text
    // with its emoji in colour, or empty when the text holds none.
    Q_INVOKABLE QString markup(const QString &text) const { return emojiMarkup(text); }
    // elidedEmojiMarkup for a one-line text with emoji (a name): see NameText.
    Q_INVOKABLE QString elidedMarkup(const QString &text, const QFont &font, qreal width) const
    {
        return elidedEmojiMarkup(text, font, width);
    }
};

// "image://emoji/<percent-encoded emoji>": one emoji drawn in the colour font, filling the picture, for places that
// show the same few emoji on every opening (the chat's quick replies). Each emoji is drawn once
// per size and kept for every engine, so the colour font's PNG glyphs are not decoded again.
class EmojiImageProvider : public QQuickImageProvider
{
public:
    EmojiImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Gives the emoji runs of a text field's document the colour font, as the person types:
//   TextArea { id: input } EmojiFormatter { document: input.textDocument }
class EmojiFormatter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
public:
    using QObject::QObject;
    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);

signals:
    void documentChanged();

private:
    QPointer<QQuickTextDocument> m_document;
};

} // namespace ui
