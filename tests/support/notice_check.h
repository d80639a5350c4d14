#pragma once
#include <QString>

class QmlViewFixture;

namespace test_support {

// What is wrong with the notice (snack bar) a person sees now, as text for a failure message;
// empty when nothing is. It is shown whole (its text inside the bar and the window, nothing cut
// off), drawn above every open sheet and dialog (its own colour, not dimmed, on the pixels), with
// text that reads on its colour (4.5:1), and covers no control of the top sheet or dialog that a
// person can see.
QString noticeFault(QmlViewFixture &view);

} // namespace test_support
