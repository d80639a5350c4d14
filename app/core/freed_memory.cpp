#include "freed_memory.h"

#include <QQmlEngine>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace core {

void releaseFreedMemory(QQmlEngine *engine)
{
    // The collection first: what it frees is then part of what the C library hands back.
    if (engine)
        engine->collectGarbage();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace core
