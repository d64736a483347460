// The one seeded generator of the programs around the module: pseudo-random
// pixels, blocks and inputs that repeat from run to run.
#pragma once

#include <cstdint>

inline uint64_t next_random(uint64_t& state) {  // splitmix64
    uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}
