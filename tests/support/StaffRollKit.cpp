#include "tests/support/StaffRollKit.h"

#include <vector>

#include "Game/StaffRole/StaffRollResources.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

namespace {

template <class F>
Bytes Png(DWORD width, DWORD height, F argb) {
    Bytes rgba;
    rgba.reserve(static_cast<size_t>(width) * height * 4);
    for (DWORD y = 0; y < height; ++y) {
        for (DWORD x = 0; x < width; ++x) {
            const DWORD p = argb(x, y);
            rgba.insert(rgba.end(), {static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8),
                                     static_cast<BYTE>(p), static_cast<BYTE>(p >> 24)});
        }
    }
    return RgbaPng(width, height, rgba);
}

}  // namespace

void WriteStaffRollPack(const CTempDir& dataFolder, DWORD count) {
    std::vector<Bytes> pictures;
    for (DWORD i = 0; i < count; ++i) {
        if (i == 3) {
            pictures.push_back(Png(800, 600, [](DWORD, DWORD) { return kStaffRollBlue; }));
        } else if (i == 77) {
            pictures.push_back(Png(256, 128, [](DWORD x, DWORD y) {
                return x >= 1 && x < 170 && y >= 1 && y < 118 ? kStaffRollWhite : 0u;
            }));
        } else {
            const DWORD colour = 0xFF000000 | (i * 0x2F1D37u & 0xFFFFFF);
            pictures.push_back(Png(8, 8, [colour](DWORD, DWORD) { return colour; }));
        }
    }
    WriteVyk(dataFolder, "gd/StaffRole.vyk", CImageLoadWorld::Container(pictures));
}

}  // namespace TestSupport
