// The lsbin tool's table source: typed columns and comma-separated rows, as the sample's tables.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/LsBinWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    Tools::SLsTable table;
    std::string error;
    if (!Tools::ParseLsSource(std::string(reinterpret_cast<const char*>(data), size), &table, &error)) return 0;
    std::vector<BYTE> bytes;
    Tools::BuildLsTable(table, {}, &bytes, &error);
    return 0;
}
