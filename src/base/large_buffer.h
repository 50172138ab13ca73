// Allocation of the picture-sized buffers (source, relief, height map, light
// table). Their first touch dominates start-up when every 4 KiB page faults
// on its own, so they are placed where the system can back them with huge
// pages. What comes back is released with free, like any malloc block.
#pragma once

#include <cstddef>

void* allocate_large(std::size_t bytes);  // null when out of memory
