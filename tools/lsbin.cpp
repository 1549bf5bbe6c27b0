// Writes a data table from a table source (see tools/lib/LsBinWriter.h for its form).
//   lsbin [options] OUT.bin TABLE.txt
//   --count N           broken variants for tests: N records in the header,
//   --bad-crc ROW       that row's CRC wrong (rows count from 0),
//   --text-length N     the first text cell's stored count N,
//   --truncate N        the file cut to N bytes
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/FileBytes.h"
#include "tools/lib/LsBinWriter.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: lsbin [--count N] [--bad-crc ROW] [--text-length N] [--truncate N] OUT.bin TABLE.txt\n");
    return 2;
}

bool ParseCount(const char* text, unsigned long long max, unsigned long long* out) {
    char* end = nullptr;
    if (!*text || *text == '-') return false;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (*end || v > max) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Tools::SLsFaults faults;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const std::string option = argv[i];
        unsigned long long v = 0;
        if (!ParseCount(argv[i + 1], 0xFFFFFFFFull, &v)) return Usage();
        if (option == "--count") {
            faults.count = static_cast<DWORD>(v);
        } else if (option == "--bad-crc") {
            faults.badCrcRow = static_cast<DWORD>(v);
        } else if (option == "--text-length") {
            faults.textLength = static_cast<DWORD>(v);
        } else if (option == "--truncate") {
            faults.truncate = static_cast<size_t>(v);
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    std::string text;
    std::string error;
    if (!Tools::ReadFileText(argv[i + 1], &text, &error)) {
        std::fprintf(stderr, "lsbin: %s\n", error.c_str());
        return 1;
    }
    Tools::SLsTable table;
    if (!Tools::ParseLsSource(text, &table, &error) || !Tools::WriteLsTable(argv[i], table, faults, &error)) {
        std::fprintf(stderr, "lsbin: %s: %s\n", argv[i + 1], error.c_str());
        return 1;
    }
    return 0;
}
