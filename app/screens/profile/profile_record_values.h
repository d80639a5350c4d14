#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include "backend/backend_values.h"

// How the profile page and its edit form read the user record's values: a missing or null value
// reads as empty, and a list keeps only what its entries say as text.
namespace profile_values {

inline QString textOf(const QVariant &value)
{
    return !backend::isNull(value) ? value.toString() : QString();
}

inline bool isList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

inline QStringList textList(const QVariant &value)
{
    QStringList items;
    if (isList(value))
        for (const QVariant &item : value.toList())
            items.append(textOf(item));
    return items;
}

} // namespace profile_values
