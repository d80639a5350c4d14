#pragma once
#include <QString>
#include <QVariantMap>

#include "core/overlay_host.h"

// What the community's choice sheets are made of: a row of a choice list and the height range of
// a tall sheet.
namespace community_sheets {

inline QVariantMap row(const char *value, const char *icon, const char *title, const char *subtitle,
                       const char *colour = "")
{
    return {{QStringLiteral("value"), QString::fromUtf8(value)},
            {QStringLiteral("icon"), QString::fromUtf8(icon)},
            {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("subtitle"), QString::fromUtf8(subtitle)},
            {QStringLiteral("colour"), QString::fromUtf8(colour)}};
}

inline core::SheetOptions tallSheet(double start, double min, double max)
{
    core::SheetOptions options;
    options.heightFraction = start;
    options.minHeightFraction = min;
    options.maxHeightFraction = max;
    return options;
}

} // namespace community_sheets
