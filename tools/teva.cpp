// The script compiler: compiles a scenario script's text form into compiled command data.
//   teva [--theater | --battle] [--vars LIST.txt] [--fit LINESxCOLUMNS] SOURCE.teva OUT.bin
//     --theater: a theater script, compiled against the theater's own command table.
//     --battle: a battle script ("bscp.arc"), compiled against the battle's command table.
//     LIST: the scenario variables, one "id name" a line (as varfile reads it); scripts name
//     variables by these names. OUT's file name without extension is the script's name; the
//     line map goes beside OUT, with the extension ".map".
//     --fit: the message window the messages (the Notes' texts) must fit, as the skin gives it:
//     its line count, and its text area's width over half the text font size (the columns of a
//     half-width character; a full-width one takes two). Each message laid out there, by the
//     window's line-start and line-end rules, that needs more lines is a warning naming its
//     file, line and column; the script still compiles. The sample's build passes its skin's
//     4x58 (a text area of 704 pixels, a font of 24).
//   teva --where MAP OFFSET
//     the source file and line of a stream offset that a runtime error logged (0x... or decimal)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    Tools::STevaFit fit;
    Tools::ETevaCommands commands = Tools::ETevaCommands::Scenario;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--theater") == 0) {
        commands = Tools::ETevaCommands::Theater;
        ++arg;
    } else if (arg < argc && std::strcmp(argv[arg], "--battle") == 0) {
        commands = Tools::ETevaCommands::Battle;
        ++arg;
    }
    for (; arg + 1 < argc; arg += 2) {
        if (std::strcmp(argv[arg], "--vars") == 0) {
            vars = argv[arg + 1];
        } else if (std::strcmp(argv[arg], "--fit") == 0) {
            unsigned long lines = 0, columns = 0;
            int used = 0;
            if (std::sscanf(argv[arg + 1], "%lux%lu%n", &lines, &columns, &used) != 2 ||
                argv[arg + 1][used] != '\0' || lines == 0 || lines > 1000 || columns == 0 || columns > 10000) {
                std::fprintf(stderr, "teva: --fit %s is not LINESxCOLUMNS (1-1000 x 1-10000)\n", argv[arg + 1]);
                return 2;
            }
            fit = {lines, columns};
        } else {
            break;
        }
    }
    if (argc - arg != 2) {
        std::fprintf(stderr,
                     "usage: teva [--theater | --battle] [--vars LIST.txt] [--fit LINESxCOLUMNS] SOURCE.teva OUT.bin\n"
                     "       teva --where MAP OFFSET\n");
        return 2;
    }
    std::string error;
    std::vector<std::string> warnings;
    if (!Tools::CompileTevaFile(argv[arg], vars, argv[arg + 1], &error, fit, &warnings, commands)) {
        std::fprintf(stderr, "teva: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "teva: %s\n", warning.c_str());
    return 0;
}
