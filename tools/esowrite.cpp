// Writes an eso animation file from an animation source (its form: tools/lib/EsoWriter.h); the
// textures it names are PNG pictures made by picgen.
//   esowrite [faults] OUT.eso SOURCE.txt
//   broken variants for tests:
//     --truncate N      the file cut to N bytes
//     --magic TEXT      TEXT (at most four characters) in place of the magic
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lib/EsoWriter.h"
#include "tools/lib/FileBytes.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: esowrite [--truncate N] [--magic TEXT] OUT.eso SOURCE.txt\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Tools::SEsoFaults faults;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--truncate" && !value.empty() && value[0] != '-') {
            char* end = nullptr;
            faults.truncate = std::strtoull(value.c_str(), &end, 0);
            if (*end) return Usage();
        } else if (option == "--magic" && value.size() <= 4) {
            faults.magic = value;
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    std::string text;
    std::string error;
    if (!Tools::ReadFileText(argv[i + 1], &text, &error) || !Tools::WriteEsoFile(argv[i], text, faults, &error)) {
        std::fprintf(stderr, "esowrite: %s: %s\n", argv[i + 1], error.c_str());
        return 1;
    }
    return 0;
}
