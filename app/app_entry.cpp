#include "app_entry.h"

#include "core/root_window.h"

extern "C" int tolvix_app_main()
{
    core::prepareApplication();
    return core::showRootWindow() ? 0 : 1;
}
