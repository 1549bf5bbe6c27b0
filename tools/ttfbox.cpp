// Writes a TrueType font of square-cell glyphs from a description (tools/lib/TrueTypeWriter.h).
//   ttfbox OUT.ttf SOURCE.txt
#include <cstdio>
#include <fstream>

#include "tools/lib/FileBytes.h"
#include "tools/lib/TrueTypeWriter.h"

// Reads the description, parses it and builds the whole font in memory before OUT is opened, so a
// bad source leaves an existing font as it was. Wrong arguments return 2, a failed step returns 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ttfbox OUT.ttf SOURCE.txt\n");
        return 2;
    }
    std::string text;
    std::string readError;
    if (!Tools::ReadFileText(argv[2], &text, &readError)) {
        std::fprintf(stderr, "ttfbox: %s\n", readError.c_str());
        return 1;
    }
    Tools::STrueTypeFont font;
    std::string error;
    if (!Tools::ParseTrueTypeSource(text, &font, &error)) {
        std::fprintf(stderr, "ttfbox: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes = Tools::WriteTrueTypeFont(font);
    // The builder hands back no error text: an empty result is its only sign of failure, so the
    // message has to name all the causes.
    if (bytes.empty()) {
        std::fprintf(stderr,
                     "ttfbox: %s: the glyphs do not fit the grid, or a code is repeated or past the BMP\n",
                     argv[2]);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers the open as well, since a failed open puts the stream in a fail state that
    // write does not clear.
    if (!out) {
        std::fprintf(stderr, "ttfbox: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
