#pragma once

namespace core {

// Hands the memory the C library holds free back to the system. The start-up keeps freed memory
// in the process for the next chat of long messages; a switch of area ends a screen's whole tree,
// after which that memory is only a larger resident size until it is reused, if ever.
void releaseFreedMemory();

} // namespace core
