// The script compiler: compiles a scenario script's text form into compiled command data.
//   teva [--vars LIST.txt] SOURCE.teva OUT.bin
//     LIST: the scenario variables, one "id name" a line (as varfile reads it); scripts name
//     variables by these names. OUT's file name without extension is the script's name.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/TevaCompiler.h"

int main(int argc, char** argv) {
    std::string vars;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--vars") == 0) {
        vars = argv[arg + 1];
        arg += 2;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: teva [--vars LIST.txt] SOURCE.teva OUT.bin\n");
        return 2;
    }
    std::string error;
    if (!Tools::CompileTevaFile(argv[arg], vars, argv[arg + 1], &error)) {
        std::fprintf(stderr, "teva: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
