/*
 * Writes the staff roll's image pack with PNGs made in memory, in index order, so that each
 * picture's place in the vector is its number in the pack.
 */
#include "tests/support/StaffRollKit.h"

#include <vector>

#include "Game/StaffRole/StaffRollResources.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

void WriteStaffRollPack(const CTempDir& dataFolder, DWORD count) {
    std::vector<Bytes> pictures;
    for (DWORD i = 0; i < count; ++i) {
        if (i == 3) {
            pictures.push_back(SolidPng(800, 600, kStaffRollBlue));
        } else if (i == 77) {
            pictures.push_back(ArgbPng(256, 128, [](DWORD x, DWORD y) {
                return x >= 1 && x < 170 && y >= 1 && y < 118 ? kStaffRollWhite : 0u;
            }));
        } else {
            // The product is cut to 24 bits under full alpha; picture 1 gets 0xFF2F1D37, picture 2
            // 0xFF5E3A6E.
            const DWORD colour = 0xFF000000 | (i * 0x2F1D37u & 0xFFFFFF);
            pictures.push_back(SolidPng(8, 8, colour));
        }
    }
    WriteVyk(dataFolder, "gd/StaffRole.vyk", CImageLoadWorld::Container(pictures));
}

}  // namespace TestSupport
