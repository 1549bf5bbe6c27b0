// Compiles a text definition file into the "DTFA" form, by the reader's own text rules.
//   dtfa [options] IN OUT
//   --utf8              IN is UTF-8 (each character must have a cp932 form); else it is cp932
//   --text              write the checked cp932 text form (".dtax") instead of compiling
//   --flip-text-byte    broken variants for tests: the first stored text byte flipped,
//   --bad-header-crc    the header's CRC wrong,
//   --bad-arg-crc       the first argument head's CRC wrong,
//   --long-text         the first argument text stored as 261 bytes,
//   --no-end            the end-of-data record left out
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/lib/DtfaWriter.h"
#include "tools/lib/FileBytes.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: dtfa [--utf8] [--text] [--flip-text-byte] [--bad-header-crc] [--bad-arg-crc] "
                 "[--long-text] [--no-end] IN OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool utf8 = false;
    bool textForm = false;
    Tools::SDtfaFaults faults;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--utf8") {
            utf8 = true;
        } else if (option == "--text") {
            textForm = true;
        } else if (option == "--flip-text-byte") {
            faults.flipTextByte = true;
        } else if (option == "--bad-header-crc") {
            faults.badHeaderCrc = true;
        } else if (option == "--bad-arg-crc") {
            faults.badArgumentCrc = true;
        } else if (option == "--long-text") {
            faults.longText = true;
        } else if (option == "--no-end") {
            faults.noEndRecord = true;
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    const char* inPath = argv[i];
    const char* outPath = argv[i + 1];

    std::string text;
    std::string error;
    if (!Tools::ReadFileText(inPath, &text, &error)) {
        std::fprintf(stderr, "dtfa: %s\n", error.c_str());
        return 1;
    }
    if (utf8 && !Tools::DefinitionTextFromUtf8(std::string(text), &text, &error)) {
        std::fprintf(stderr, "dtfa: %s: %s\n", inPath, error.c_str());
        return 1;
    }
    std::vector<BYTE> compiled;
    if (!Tools::CompileDefinitionText(text, faults, &compiled, &error)) {
        std::fprintf(stderr, "dtfa: %s: %s\n", inPath, error.c_str());
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (textForm) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else {
        out.write(reinterpret_cast<const char*>(compiled.data()),
                  static_cast<std::streamsize>(compiled.size()));
    }
    if (!out.flush()) {
        std::fprintf(stderr, "dtfa: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}
