// Packs a folder into a "PAVO" archive of kind 0, or lists an archive's entries.
//   pavo pack OUT.arc FOLDER     entry names are the paths below FOLDER, with '\'
//   pavo list ARCHIVE.arc
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Lib/app/PavoArc.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/PavoWriter.h"

namespace fs = std::filesystem;

// Reads all the regular files below the folder into memory before WritePavoArchive is called, so a
// file that cannot be read ends the run with 1 while OUT is still untouched.
static int Pack(const std::string& out, const fs::path& folder) {
    std::vector<Tools::SPavoInput> entries;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file()) continue;
        // With FOLDER "data", the file data/bg/sky.png becomes "bg/sky.png" and then "bg\sky.png".
        // generic_string gives '/' on every platform, so there is just one separator to replace.
        std::string name = fs::relative(item.path(), folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        Tools::SPavoInput e;
        e.name = Platform::Utf8ToUtf16(name);
        std::string error;
        if (!Tools::ReadFileBytes(item.path().string(), &e.data, &error)) {
            std::fprintf(stderr, "pavo: %s\n", error.c_str());
            return 1;
        }
        entries.push_back(std::move(e));
    }
    if (entries.empty()) {
        std::fprintf(stderr, "pavo: %s holds no files\n", folder.string().c_str());
        return 1;
    }
    // A directory is walked in no specified order; sorting gives the same folder the same entry
    // numbers each time. The order is by code unit, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string error;
    if (!Tools::WritePavoArchive(out, entries, {}, &error)) {
        std::fprintf(stderr, "pavo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

static int List(const std::string& archive) {
    const std::u16string path = Platform::Utf8ToUtf16(archive);
    // Starts at 1 only to let the first turn run; the open call is handed &count, and the loop
    // then goes on to the number stored there.
    DWORD count = 1;
    for (DWORD n = 0; n < count; ++n) {
        HANDLE handle = nullptr;
        SPavoEntryInfo info{};
        if (DWORD e = PavoOpenEntryByNumber(&handle, path.c_str(), n, &count, &info)) {
            std::fprintf(stderr, "pavo: entry %u: error %u\n", n, e);
            return 1;
        }
        // Only info is wanted here. Each turn opens a handle of its own, so without this one would
        // leak for every entry.
        CloseHandle(handle);
        std::printf("%5u %10u %s\n", n, info.dataSize, Platform::Utf16ToUtf8(info.name).c_str());
    }
    return 0;
}

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "pack" && argc == 4) return Pack(argv[2], argv[3]);
    if (verb == "list" && argc == 3) return List(argv[2]);
    std::fprintf(stderr, "usage: pavo pack OUT.arc FOLDER | pavo list ARCHIVE.arc\n");
    return 2;
}
