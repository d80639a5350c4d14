/*
 * Resolves asset names against the platform's assets folder; absolute paths pass through
 * unchanged.
 */
#include "core/assets.h"

#include <QDir>

#include "desktop/folders.h"

namespace core {

QString assetPath(const QString &relativePath)
{
    return QDir(platform::folders::assetsFolder()).filePath(relativePath);
}

} // namespace core
