// The staff roll's image pack for tests, written as the loose file "gd/StaffRole.vyk" of a data
// folder: all 87 images, picture 3 screen-sized and blue so that credits lie on it, image 77 white
// inside the title's cut-out (1, 1)-(170, 118) and clear elsewhere, the rest small squares.
#pragma once

#include "Platform/win/WinTypes.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

constexpr DWORD kStaffRollBlue = 0xFF2040C0;
constexpr DWORD kStaffRollWhite = 0xFFFFFFFF;

// The first `count` images only.
void WriteStaffRollPack(const CTempDir& dataFolder, DWORD count = 87);

}  // namespace TestSupport
