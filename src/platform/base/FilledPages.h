#pragma once
// Memory for the engine's pools straight from the system, with every page filled in one call where
// the system can: a level load that grows a pool by megabytes then pays one call instead of a page
// fault for every 4 KB it first touches. Never given back (the pools keep their memory for the
// process's life).
#include <cstddef>

namespace cr {

// `bytes` of zeroed memory aligned to `alignment` (a power of two no larger than `bytes`), or null
// where the system maps no such memory or under AddressSanitizer, whose leak check reads pointers
// only in memory it knows (the caller then takes it from the heap).
void* MapFilledPages(std::size_t bytes, std::size_t alignment);

}  // namespace cr
