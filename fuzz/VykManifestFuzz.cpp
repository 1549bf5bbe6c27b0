// The vykpack tool's manifest, naming two small pictures of the input folder (8x8 and 4x4) and
// any other file, which it cannot read.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/PictureDraw.h"
#include "tools/lib/VykWriter.h"

namespace {

// Parses the input as a manifest and, if it is accepted, builds a container whose bytes are
// discarded. The pictures have to be in the input folder before parsing, because the manifest may
// name them; the static initialiser writes them on the first input only.
void WritePictures() {
    static const bool written = [] {
        for (const auto& [name, source] : {std::pair{"a.png", "size 8 8\ngradient #ffffff #000000\n"},
                                           std::pair{"b.png", "size 4 4\ngradient #000000 #ffffff\n"}}) {
            Tools::SPicture p;
            std::vector<BYTE> bytes;
            if (!Tools::DrawPicture(source, &p) || !Tools::EncodePicturePng(p, &bytes)) __builtin_trap();
            FuzzSupport::WriteInput(name, std::string(bytes.begin(), bytes.end()));
        }
        return true;
    }();
    (void)written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    WritePictures();
    Tools::SVykContainer container;
    std::string error;
    if (!Tools::ParseVykManifest(std::string(reinterpret_cast<const char*>(data), size), FuzzSupport::InputFolder(),
                                 &container, &error))
        return 0;
    // Set after parsing, so the key name is the same for every accepted manifest.
    container.keyName = "fuzz.vyk";
    std::vector<BYTE> bytes;
    // The result is not examined: a manifest may parse and still fail to build.
    Tools::BuildVykContainer(container, &bytes, nullptr, &error);
    return 0;
}
