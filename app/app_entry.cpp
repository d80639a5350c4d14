#include "app_entry.h"

#include "core/root_window.h"
#include "main.h"

extern "C" int tolvix_app_main()
{
    core::prepareApplication();
    // Start-up runs on the event loop and shows the window when the services are up.
    app::main();
    return 0;
}
