// Writes a movie from a readable description (see tools/lib/MovieWriter.h for its form), or the
// variants tests and fuzz seeds need: its header and a few bytes of the first picture, or nothing.
//   mvwrite [--truncated | --empty] OUT.bin MOVIE.txt
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/lib/FileBytes.h"
#include "tools/lib/MovieWriter.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Tools::EMovieVariant variant = Tools::EMovieVariant::Whole;
    if (!args.empty() && args[0] == "--truncated") variant = Tools::EMovieVariant::Truncated;
    if (!args.empty() && args[0] == "--empty") variant = Tools::EMovieVariant::Empty;
    if (variant != Tools::EMovieVariant::Whole) args.erase(args.begin());
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mvwrite [--truncated | --empty] OUT.bin MOVIE.txt\n");
        return 2;
    }
    const std::string out = args[0];
    const std::string source = args[1];
    std::string text;
    std::string error;
    Tools::SMovieDesc desc;
    std::vector<BYTE> bytes;
    if (!Tools::ReadFileText(source, &text, &error) ||
        !Tools::ParseMovieDesc(text, std::filesystem::path(source).parent_path().string(), &desc, &error) ||
        !Tools::WriteMovie(desc, variant, &bytes, &error) || !Tools::WriteFileBytes(out, bytes, &error)) {
        std::fprintf(stderr, "mvwrite: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
