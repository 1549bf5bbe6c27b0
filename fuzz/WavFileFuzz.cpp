// The lumavi tool's WAVE reader: chunks in any order, extensible formats, placeholder sizes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/LumaviWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    Tools::SPcm pcm;
    std::string error;
    if (!Tools::ReadWav(std::vector<BYTE>(data, data + size), &pcm, &error)) return 0;
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.samples.size() % pcm.channels != 0) __builtin_trap();
    return 0;
}
