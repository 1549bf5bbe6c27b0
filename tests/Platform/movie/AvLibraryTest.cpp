/*
 * Checks that FFmpeg is loaded at run time and is not linked into the program. One test reads the
 * program's ELF file and looks through its needed libraries, then acquires the FFmpeg functions
 * and checks that a second request shares them. The other checks that they stay loaded once no
 * caller holds them.
 */
#include "Platform/movie/AvLibrary.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The libraries an ELF file names as needed (its DT_NEEDED entries); empty when it can't be read.
std::vector<std::string> NeededLibraries(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A short read also counts as failure. Each failed read ends the function, so the stream's
    // error state never meets a later seek.
    const auto readAt = [&](std::streamoff at, void* out, std::size_t size) {
        file.seekg(at);
        return static_cast<bool>(file.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
    };
    Elf64_Ehdr header{};
    // The structures below are the 64-bit layouts, so a file of another class is refused.
    if (!readAt(0, &header, sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64) return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!readAt(static_cast<std::streamoff>(header.e_shoff + i * header.e_shentsize), &sections[i], sizeof(Elf64_Shdr)))
            return {};
    std::vector<std::string> needed;
    for (const Elf64_Shdr& dynamic : sections) {
        // A dynamic section's sh_link is the index of the section with its strings; an index past
        // the table is skipped.
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[dynamic.sh_link];
        std::string text(strings.sh_size, '\0');
        std::vector<Elf64_Dyn> entries(dynamic.sh_size / sizeof(Elf64_Dyn));
        if (!readAt(static_cast<std::streamoff>(strings.sh_offset), text.data(), text.size()) ||
            !readAt(static_cast<std::streamoff>(dynamic.sh_offset), entries.data(), entries.size() * sizeof(Elf64_Dyn)))
            return {};
        // For DT_NEEDED, d_val is an offset into the strings. The std::string ends in a null of
        // its own, so a name in range ends inside it.
        for (const Elf64_Dyn& entry : entries)
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < text.size()) needed.push_back(text.c_str() + entry.d_un.d_val);
    }
    return needed;
}

// FFmpeg comes in with its codecs' hundred-odd dependencies: the program must start without it
// and load it only when a movie opens.
TEST(AvLibraryTest, TheProgramStartsWithoutFfmpegAndLoadsItForAMovie) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::vector<std::string> needed = NeededLibraries(std::string(binDir) + "/talvonex");
    ASSERT_FALSE(needed.empty()) << "the program's needed libraries can't be read";
    for (const std::string& name : needed) {
        // rfind with position 0 gives 0 just when the name starts with the prefix, whatever
        // version suffix follows.
        for (const char* ffmpeg : {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample"})
            EXPECT_NE(name.rfind(ffmpeg, 0), 0u) << name;
    }

    const Platform::AvLogFunction quiet = [](void*, int, const char*, va_list) {};
    std::string error;
    const auto first = Platform::AcquireAvApi(quiet, &error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_NE(first->avformat_open_input, nullptr);
    EXPECT_EQ(Platform::AcquireAvApi(quiet, &error), first);  // shared while held
}

// A movie after another finds the libraries loaded: no second load of FFmpeg for it.
TEST(AvLibraryTest, TheLibrariesStayLoadedWhenNoMovieHoldsThem) {
    const Platform::AvLogFunction quiet = [](void*, int, const char*, va_list) {};
    std::string error;
    // The returned shared pointer dies with this statement, so the weak one stays valid only if
    // something else keeps the libraries.
    const std::weak_ptr<const Platform::SAvApi> first = Platform::AcquireAvApi(quiet, &error);
    ASSERT_FALSE(first.expired()) << error;
    EXPECT_EQ(Platform::AcquireAvApi(quiet, &error), first.lock());
}

}  // namespace
