// The fuzz targets linked into the seed replay program, by name.
#pragma once

#include <cstddef>
#include <cstdint>

struct SFuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const SFuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;
