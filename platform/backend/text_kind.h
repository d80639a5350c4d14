#pragma once
#include <QMetaType>
#include <QVariant>

namespace backend {

// Whether a document's field holds text (a QString): what an id, a kind or a path must be. A long
// text delivered as Utf8Text is not one; no such field is ever that long.
inline bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

} // namespace backend
