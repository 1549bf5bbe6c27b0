// The script compiler: compiles a scenario script's text form into compiled command data.
//   teva [--vars LIST.txt] SOURCE.teva OUT.bin
//     LIST: the scenario variables, one "id name" a line (as varfile reads it); scripts name
//     variables by these names. OUT's file name without extension is the script's name; the
//     line map goes beside OUT, with the extension ".map".
//   teva --where MAP OFFSET
//     the source file and line of a stream offset that a runtime error logged (0x... or decimal)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/lib/FileBytes.h"
#include "tools/lib/TevaCompiler.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--where") == 0) {
        std::string map, where, error;
        char* end = nullptr;
        const unsigned long offset = std::strtoul(argv[3], &end, 0);
        if (!*argv[3] || *end || offset > 0xFFFFFFFFul) {
            std::fprintf(stderr, "teva: %s is not an offset\n", argv[3]);
            return 2;
        }
        if (!Tools::ReadFileText(argv[2], &map)) {
            std::fprintf(stderr, "teva: cannot read %s\n", argv[2]);
            return 1;
        }
        if (!Tools::LocateTevaOffset(map, static_cast<DWORD>(offset), &where, &error)) {
            std::fprintf(stderr, "teva: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::printf("%s\n", where.c_str());
        return 0;
    }
    std::string vars;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--vars") == 0) {
        vars = argv[arg + 1];
        arg += 2;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: teva [--vars LIST.txt] SOURCE.teva OUT.bin\n       teva --where MAP OFFSET\n");
        return 2;
    }
    std::string error;
    if (!Tools::CompileTevaFile(argv[arg], vars, argv[arg + 1], &error)) {
        std::fprintf(stderr, "teva: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
