#include "core/assets.h"

#include <QDir>

namespace core {

QString assetsDir()
{
    return QStringLiteral(TOLVIX_ASSETS_DIR);
}

QString assetPath(const QString &relativePath)
{
    return QDir(assetsDir()).filePath(relativePath);
}

} // namespace core
