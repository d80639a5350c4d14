#pragma once

namespace platform {

// Under X11 a held key arrives as press/release pairs at the repeat rate, and Qt can tell a
// repeat's release from a real one only when the next press is already queued (under load it
// often is not). This asks the X server, once per process, for detectable auto-repeat: a held key
// is then one release after its presses, whatever the load. True when the window system reports
// held keys that way (always false off X11, where no such pairs exist).
bool reportHeldKeysWithOneRelease();

} // namespace platform
