// Packs PNG and JPEG pictures into a vyk image container, writes mosaic blocks, or lists a
// container's images.
//   vykpack pack [options] OUT.vyk MANIFEST.txt    the manifest's form: tools/lib/VykWriter.h
//   vykpack pack [options] OUT.vyk PICTURE...      one image a picture, named by its file name
//     --from DIR            folder of the manifest's file names (default: the manifest's folder)
//     --owner TEXT          the owner text (default "Vell")
//     --key-name TEXT       the text of the open-time key (default: OUT's file name, lower-cased)
//   broken variants for tests:
//     --signature XXXX, --version N, --swap-header-crc, --flip OFFSET, --truncate N,
//     --chunk-length IMAGE:CHUNK:N (a chunk's stored length), --set-count IMAGE:N
//   vykpack moz [--count N] [--swap-shape-crc] [--first-offset N] OUT.bin SHAPES.txt
//   vykpack list IN.vyk                            the images, read back as the engine reads them
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Lib/app/MosaicArea.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Lib/user/vyk/VykLoader.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/VykWriter.h"

namespace {

namespace fs = std::filesystem;

// Returns the exit code for wrong arguments, so a caller can end with "return Usage()"; work that
// fails returns 1 instead.
int Usage() {
    std::fprintf(stderr,
                 "usage: vykpack pack [--from DIR] [--owner TEXT] [--key-name TEXT] [faults] OUT.vyk "
                 "(MANIFEST.txt | PICTURE...)\n"
                 "       vykpack moz [--count N] [--swap-shape-crc] [--first-offset N] OUT.bin SHAPES.txt\n"
                 "       vykpack list IN.vyk\n");
    return 2;
}

// Base 0 lets the prefix choose the base: "16" and "0x10" are both 16, but "010" is 8. A leading
// minus is refused because strtoull would wrap "-1" to a huge value. On failure *out keeps its old
// value.
bool Number(const std::string& text, unsigned long long max, unsigned long long* out) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // A character left at end means trailing text, as in "12x". A number too big for strtoull
    // comes back as its largest value, which is over each max passed in this file and so is
    // refused too.
    if (*end || v > max) return false;
    *out = v;
    return true;
}

// "A:B" or "A:B:C" into numbers.
bool Numbers(const std::string& text, size_t count, std::vector<unsigned long long>* out) {
    out->clear();
    size_t from = 0;
    for (size_t i = 0; i < count; ++i) {
        // The last number takes all the remaining text. "2:0:64" with count 3 splits at 1 and 3
        // and leaves "64"; "1:2:3" with count 2 leaves "2:3", which Number refuses at the colon.
        const size_t colon = i + 1 < count ? text.find(':', from) : std::string::npos;
        if (i + 1 < count && colon == std::string::npos) return false;
        unsigned long long v = 0;
        if (!Number(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from),
                    0xFFFFFFFF, &v))
            return false;
        out->push_back(v);
        // After the last number colon is npos and this wraps to 0, which does no harm because the
        // loop ends there.
        from = colon + 1;
    }
    return true;
}

// Takes the text as UTF-8 and goes through UTF-16 to code page 932, the encoding List decodes the
// owner text from.
std::string Cp932(const std::string& utf8) {
    return Platform::Utf16ToCp932(Platform::Utf8ToUtf16(utf8));
}

// Works in three stages: options are collected, the container is filled from a manifest or from
// pictures, and the overrides are laid over it just before writing. Later stages therefore win
// over what the manifest set.
int Pack(int argc, char** argv) {
    std::string from, owner, keyName;
    Tools::SVykFaults faults;
    // Kept aside until the inputs are read, because the images and chunks they point at do not
    // exist yet.
    std::vector<std::vector<unsigned long long>> lengths, counts;
    int i = 2;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--swap-header-crc") {
            faults.swapHeaderCrc = true;
            continue;
        }
        // Every option from here on takes a value, so one at the end of the line is a usage error.
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        unsigned long long v = 0;
        std::vector<unsigned long long> parts;
        if (option == "--from") {
            from = value;
        } else if (option == "--owner") {
            owner = Cp932(value);
        } else if (option == "--key-name") {
            keyName = Cp932(value);
        } else if (option == "--signature" && value.size() == 4) {
            // The check on the value is part of each condition, so a bad value falls through to
            // the final else and prints the usage: "--signature ABC" is too short, and "--version
            // 70000" is over 0xFFFF.
            faults.signature = value;
        } else if (option == "--version" && Number(value, 0xFFFF, &v)) {
            faults.version = static_cast<WORD>(v);
        } else if (option == "--flip" && Number(value, 0xFFFFFFFF, &v)) {
            faults.flipByte = static_cast<size_t>(v);
        } else if (option == "--truncate" && Number(value, 0xFFFFFFFF, &v)) {
            faults.truncate = static_cast<size_t>(v);
        } else if (option == "--chunk-length" && Numbers(value, 3, &parts)) {
            lengths.push_back(parts);
        } else if (option == "--set-count" && Numbers(value, 2, &parts)) {
            counts.push_back(parts);
        } else {
            return Usage();
        }
    }
    if (argc - i < 2) return Usage();
    const std::string out = argv[i];
    std::string error;
    Tools::SVykContainer container;
    const std::string first = argv[i + 1];
    // A manifest is recognised only as the single input and by the exact extension ".txt". With
    // two or more inputs, or with ".TXT", the files are read as pictures, and --from has no
    // effect.
    if (argc - i == 2 && fs::path(first).extension() == ".txt") {
        std::string manifest;
        if (!Tools::ReadFileText(first, &manifest)) {
            std::fprintf(stderr, "vykpack: cannot read %s\n", first.c_str());
            return 1;
        }
        const std::string base = from.empty() ? fs::path(first).parent_path().string() : from;
        if (!Tools::ParseVykManifest(manifest, base, &container, &error)) {
            std::fprintf(stderr, "vykpack: %s: %s\n", first.c_str(), error.c_str());
            return 1;
        }
    } else {
        for (int k = i + 1; k < argc; ++k) {
            Tools::Bytes bytes;
            if (!Tools::ReadFileBytes(argv[k], &bytes)) {
                std::fprintf(stderr, "vykpack: cannot read %s\n", argv[k]);
                return 1;
            }
            Tools::SVykImage image;
            // The name goes in first, so for an image made here chunk 0 is the name and chunk 1
            // the picture: "--chunk-length 0:1:5" gives the first image's picture chunk a stored
            // length of 5.
            image.chunks.push_back(Tools::VykNameChunk(Cp932(fs::path(argv[k]).filename().string())));
            image.chunks.push_back(Tools::VykPictureChunk(bytes));
            container.images.push_back(std::move(image));
        }
    }
    // Replaced only when a text was given, so that an owner already in the container stays. An
    // empty --owner counts as not given.
    if (!owner.empty()) container.owner = owner;
    container.keyName = keyName;
    container.faults = faults;
    for (const auto& l : lengths) {
        // The image index must be tested first, since the second test uses it to reach the chunks.
        // Both count from 0.
        if (l[0] >= container.images.size() || l[1] >= container.images[l[0]].chunks.size()) return Usage();
        container.images[l[0]].chunks[l[1]].storedLength = static_cast<DWORD>(l[2]);
    }
    for (const auto& c : counts) {
        if (c[0] >= container.images.size()) return Usage();
        // Only the count field changes; the list of chunks keeps its real size, which is how the
        // two can be made to disagree.
        container.images[c[0]].chunkCount = static_cast<DWORD>(c[1]);
    }
    if (!Tools::WriteVykContainer(out, container, &error)) {
        std::fprintf(stderr, "vykpack: %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// Writes a mosaic block as a file of its own, with no container around it. The value of an option
// is skipped only once it has parsed; otherwise the usage is printed.
int Moz(int argc, char** argv) {
    Tools::SMozFaults faults;
    int i = 2;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        unsigned long long v = 0;
        if (option == "--swap-shape-crc") {
            faults.swapShapeCrc = true;
        } else if (option == "--count" && i + 1 < argc && Number(argv[i + 1], 0xFFFFFFFF, &v)) {
            faults.count = static_cast<DWORD>(v);
            ++i;
        } else if (option == "--first-offset" && i + 1 < argc && Number(argv[i + 1], 0xFFFFFFFF, &v)) {
            faults.firstOffset = static_cast<DWORD>(v);
            ++i;
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    std::string text, error;
    std::vector<Tools::SMozShape> shapes;
    if (!Tools::ReadFileText(argv[i + 1], &text) || !Tools::ParseMosaicShapes(text, &shapes, &error)) {
        // ReadFileText is not given the error string here, so an empty one means that the file
        // could not be read rather than parsed.
        std::fprintf(stderr, "vykpack: %s: %s\n", argv[i + 1], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::vector<BYTE> block = Tools::BuildMosaicBlock(shapes, faults);
    if (!Tools::WriteFileBytes(argv[i], block)) {
        std::fprintf(stderr, "vykpack: cannot write %s\n", argv[i]);
        return 1;
    }
    return 0;
}

// Opens the container as the game does: the key from the file name, the data key from the owner.
int List(const std::string& path) {
    // The name always comes from the path given, as list has no counterpart to pack's --key-name.
    const std::string keyName = Tools::VykKeyNameOfPath(path);
    const std::vector<BYTE> material = VykKeyBlock(keyName.c_str());
    CPim004Loader loader;
    const std::u16string wide = Platform::Utf8ToUtf16(path);
    if (DWORD e = loader.OpenFile(wide.c_str(), material.data(), static_cast<DWORD>(material.size()))) {
        std::fprintf(stderr, "vykpack: %s: error %u\n", path.c_str(), e);
        return 1;
    }
    SPim004Header header{};
    header.size = sizeof header;
    loader.GetHeader(&header);
    // The order matters: the data key is made from the owner text, so the header has to be fetched
    // before the key can be set, and the key is set before any image is asked for.
    const std::vector<BYTE> key = VykOwnerKey(header.owner, sizeof header.owner);
    if (key.empty() || loader.SetKeyData(key.data(), static_cast<DWORD>(key.size()))) {
        std::fprintf(stderr, "vykpack: %s: no owner text\n", path.c_str());
        return 1;
    }
    const char* owner = reinterpret_cast<const char*>(header.owner);
    // The owner field is a fixed array, and strnlen keeps the read inside it should the text fill
    // it with no terminating zero.
    const std::string text(owner, strnlen(owner, sizeof header.owner));
    std::printf("owner \"%s\", %u images\n", Platform::Utf16ToUtf8(Platform::Cp932ToUtf16(text)).c_str(),
                header.imageCount);
    // An image that cannot be read is reported and skipped, so the rest are still listed, but the
    // exit code becomes 1.
    int result = 0;
    for (DWORD n = 0; n < header.imageCount; ++n) {
        SPim004ImageInfo info{};
        info.size = sizeof info;
        if (DWORD e = loader.GetImageInfo(n, &info)) {
            std::printf("%4u: error %u\n", n, e);
            result = 1;
            continue;
        }
        const char* encodings[] = {"PNG", "JPEG"};
        const DWORD encoding = VykPartEncoding(info.picture.flags);
        std::printf("%4u: %ux%u %s", n, info.picture.width, info.picture.height,
                    encoding < 2 ? encodings[encoding] : "?");
        if (info.layout.alphaLength) std::printf(", alpha %ux%u", info.alpha.width, info.alpha.height);
        for (DWORD k = 0; k < info.layout.nameCount; ++k) {
            std::vector<WCHAR> name(info.layout.names[k].length, u'\0');
            // A name that fails to read is left off the line and does not change the exit code;
            // only GetImageInfo failing does that.
            if (loader.ReadImageName(n, k, name.data(), static_cast<DWORD>(name.size())) == PIM_OK)
                std::printf(", name \"%s\"", Platform::Utf16ToUtf8(name.data()).c_str());
        }
        if (info.layout.mosaicLength) {
            std::vector<BYTE> block(info.layout.mosaicLength);
            CMosaicArea area;
            // The block has to be read before it can be loaded, and the shape count is printed
            // only when both succeed.
            if (loader.ReadMosaicData(n, block.data(), static_cast<DWORD>(block.size())) == PIM_OK &&
                area.LoadFromMemory(block.data(), static_cast<DWORD>(block.size())) == MOSAIC_OK)
                std::printf(", %zu mosaic shapes", area.Shapes().size());
        }
        if (info.layout.commentLength) std::printf(", comment of %u bytes", info.layout.commentLength - 2);
        std::printf("\n");
    }
    return result;
}

}  // namespace

// Only list has its argument count checked here; Pack and Moz check their own, starting at
// argv[2], after the verb.
int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "pack") return Pack(argc, argv);
    if (verb == "moz") return Moz(argc, argv);
    if (verb == "list" && argc == 3) return List(argv[2]);
    return Usage();
}
