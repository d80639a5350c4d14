#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "core/singleton.h"

namespace core {

// Case changes by Turkish rules (i → İ, ı → I): Qt's own upper-casing (and Material's
// Font.AllUppercase) turns "ikinci" into "IKINCI".
QString turkishUpper(const QString &text);
QString turkishLower(const QString &text);

// The first code point of a text (an emoji or other surrogate pair stays whole); empty for an
// empty text. Avatar letters and initials take it.
QString firstCharacter(const QString &text);

// The same for QML: TurkishText.upper("İptal") gives "İPTAL".
class TurkishText : public QObject, public Singleton<TurkishText>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TurkishText(SingletonKey) {}
    Q_INVOKABLE QString upper(const QString &text) const { return turkishUpper(text); }
    Q_INVOKABLE QString lower(const QString &text) const { return turkishLower(text); }
};

} // namespace core
