// Writes the scenario variable definitions file from a text list.
//   varfile OUT.var LIST.txt     LIST: one "id name" a line (id decimal or 0x hex; 0x8000 and up
//                                are locals), '#' starts a comment line
#include <cstdio>

#include "tools/lib/FileBytes.h"
#include "tools/lib/VarWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: varfile OUT.var LIST.txt\n");
        return 2;
    }
    std::string text;
    std::string readError;
    if (!Tools::ReadFileText(argv[2], &text, &readError)) {
        std::fprintf(stderr, "varfile: %s\n", readError.c_str());
        return 1;
    }
    std::vector<Tools::SVarInput> entries;
    std::string error;
    if (!Tools::ParseVarList(text, &entries, &error) || !Tools::WriteVarFile(argv[1], entries, {}, &error)) {
        std::fprintf(stderr, "varfile: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
