// The vyk utilities over arbitrary bytes opened as a file named "fuzz.vyk": the name lookup, the
// table of contents, the origin records and the mosaic areas of the first images.
#include <cstdint>

#include "Common/DirectGraphics/VykUtility.h"
#include "Lib/app/MosaicAreaEs.h"
#include "fuzz/ImageFuzzInput.h"
#include "fuzz/support/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x400000) return 0;
    FuzzImage::Quiet();
    CFuzzFile file(data, size);
    const HANDLE handle = file.Handle();
    DWORD index = 0;
    FindVykImageIndex(&index, handle, u"fuzz.vyk", u"bg\\a.png", false, nullptr, 0);
    file.Rewind();
    C4ykContentsInfo contents;
    contents.Load(handle, u"fuzz.vyk", nullptr, 0);
    contents.IndexOf(u"a.png", true);
    CEsMosaicArea area;
    area.Create(100, 800, 600);
    for (DWORD i = 0; i < 4; ++i) {
        POINT point{};
        file.Rewind();
        ReadVykImageOrigin(&point, handle, u"fuzz.vyk", i, nullptr, 0);
        file.Rewind();
        LoadMosaicFromVykHandle(handle, i, nullptr, 0, &area);
    }
    CRWFile whole;
    POINT point{};
    if (SUCCEEDED(whole.DuplicateFrom(handle))) ReadVykOriginRecord(&point, &whole);
    return 0;
}
