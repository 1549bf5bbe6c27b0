// Writes the scenario variable definitions file from a text list.
//   varfile OUT.var LIST.txt     LIST: one "id name" a line (id decimal or 0x hex; 0x8000 and up
//                                are locals), '#' starts a comment line
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/lib/VarWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: varfile OUT.var LIST.txt\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "varfile: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Tools::SVarInput> entries;
    std::string error;
    if (!Tools::ParseVarList(text, &entries, &error) || !Tools::WriteVarFile(argv[1], entries, {}, &error)) {
        std::fprintf(stderr, "varfile: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
