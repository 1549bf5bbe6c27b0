// Writes a scene file (.vgs) from a scene source (its form: tools/lib/VgsWriter.h); the pack of
// its textures is made by vykpack.
//   vgswrite [faults] OUT.vgs SCENE.txt
//   broken variants for tests:
//     --truncate N      the file cut to N bytes
//     --flip-name N     a character of the name of chunk N (counted from 0) changed
//     --no-objects      without the "STRC" chunks
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lib/FileBytes.h"
#include "tools/lib/VgsWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vgswrite [--truncate N] [--flip-name N] [--no-objects] OUT.vgs SCENE.txt\n");
    return 2;
}

bool Number(const char* text, size_t* out) {
    if (text == nullptr || *text == 0 || *text == '-') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (*end) return false;
    *out = static_cast<size_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Tools::SVgsFaults faults;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string option = argv[i];
        size_t value = 0;
        if (option == "--no-objects") {
            faults.dropObjects = true;
        } else if ((option == "--truncate" || option == "--flip-name") && i + 1 < argc && Number(argv[i + 1], &value)) {
            (option == "--truncate" ? faults.truncate : faults.flipNameOf) = value;
            ++i;
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    std::string text;
    std::string error;
    if (!Tools::ReadFileText(argv[i + 1], &text, &error) || !Tools::WriteVgsFile(argv[i], text, faults, &error)) {
        std::fprintf(stderr, "vgswrite: %s: %s\n", argv[i + 1], error.c_str());
        return 1;
    }
    return 0;
}
