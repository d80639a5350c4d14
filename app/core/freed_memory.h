#pragma once

class QQmlEngine;

namespace core {

// Hands back what an ended screen held: its script objects, which only the engine's garbage
// collector frees (left to the engine, they pile up across switches of area, as few scripts
// allocate enough to start a collection), and the memory the C library holds free. The start-up
// keeps freed memory in the process for the next chat of long messages; a switch of area ends a
// screen's whole tree, after which that memory is only a larger resident size until it is reused,
// if ever. Measured on a switch: 1.8 ms for the collection, 0.8 ms for the C library. engine may
// be null (only the C library's memory then).
void releaseFreedMemory(QQmlEngine *engine);

} // namespace core
