#pragma once
#include "foundation/registry.h"

namespace core {

// The implementation of Kind that a test registered with platform::provideInstance, else the
// application's own. Screens that QML makes (and so cannot be handed their services as
// constructor arguments) reach such a service through this, asking each time they use it.
template<class Kind> Kind &providedOr(Kind &application)
{
    if (Kind *provided = platform::find<Kind>())
        return *provided;
    return application;
}

} // namespace core
