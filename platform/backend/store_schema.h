#pragma once
#include <span>

namespace backend::detail {

// The store's tables and indexes, in the order they are made: each statement makes what the file
// lacks and leaves what it has, so the whole list runs on every open.
std::span<const char *const> storeSchema();

} // namespace backend::detail
