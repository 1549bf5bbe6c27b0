// The ttfbox tool's font description: a grid and glyphs of rows.
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/TrueTypeWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    Tools::STrueTypeFont font;
    std::string error;
    if (!Tools::ParseTrueTypeSource(std::string(reinterpret_cast<const char*>(data), size), &font, &error)) return 0;
    Tools::WriteTrueTypeFont(font);
    return 0;
}
