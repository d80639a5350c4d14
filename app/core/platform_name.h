#pragma once
#include <QString>

namespace core {

// The operating system this installation runs on, as device lists name it.
inline QString platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

} // namespace core
