#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "core/singleton.h"

// Texts that came from outside (a message, a name, a document) as they are shown: laid out in
// bounded time, and unable to turn the direction of what stands around them.
namespace core {

// A chat bubble shows at most this many code units; the rest opens in the whole-text view.
constexpr int maxBubbleLength = 3000;
// cutText(text, maxLength) reads no further than maxLength + clusterSlack code units of text.
constexpr int clusterSlack = 64;
// Names and one-line card texts.
constexpr int maxLineLength = 120;
// Combining marks kept after one base character (Unicode's stream-safe limit).
constexpr int maxCombiningMarks = 30;
// One piece of the whole-text view: laid out only when scrolled to.
constexpr int textPieceLength = 2000;

// The explicit direction controls (embeddings, overrides, isolates: U+202A-U+202E,
// U+2066-U+2069) taken out, runs of combining marks cut to maxCombiningMarks, and, when
// the text holds right-to-left letters, the whole put in one first-strong isolate.
QString isolatedText(const QString &text);
// The first maxLength code units (never inside a character or a cluster) and "…" when cut.
QString cutText(const QString &text, int maxLength, bool *cut = nullptr);
// One line: line breaks as spaces, cut to maxLength, isolated.
QString lineText(const QString &text, int maxLength = maxLineLength);
// A bubble's text: cut to maxBubbleLength, isolated.
QString bubbleText(const QString &text, bool *cut = nullptr);

// The same for QML: ShownText.line(record.name).
class ShownText : public QObject, public Singleton<ShownText>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ShownText(SingletonKey) {}
    Q_INVOKABLE QString line(const QString &text) const { return lineText(text); }
    Q_INVOKABLE QString block(const QString &text) const { return bubbleText(text); }
};

} // namespace core
