#pragma once
#include <QString>
#include <QTest>

#include "qml_view_fixture.h"

// Types text as keys into whatever has the keyboard in the view now, at its cursor (typeText
// first gives a field the focus, which a test of typing in the middle must not do again).
inline void typeKeys(QmlViewFixture &view, const QString &text)
{
    view.typeAtCursor(text);
}
