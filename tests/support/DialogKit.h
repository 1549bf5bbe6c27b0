// A world for the dialog tests: the window test world with the box font as font 0, the two dialog
// images written into the data folder, loaded and uploaded (a window picture of 128 x 192 all in
// kDialogWindowRgb, a white one of 256 x 256 for the buttons and the box), and a resting parent
// task for the dialogs. The images are released at the end.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace TestSupport {

constexpr DWORD kDialogWindowRgb = 0x2040C0;

// The two dialog images into the world's data folder, loaded and uploaded; ReleaseDialogTextures
// undoes it.
void SetUpDialogArt(CWindowUiWorld& world);

class CDialogWorld {
public:
    CDialogWorld();
    ~CDialogWorld();
    CDialogWorld(const CDialogWorld&) = delete;
    CDialogWorld& operator=(const CDialogWorld&) = delete;

    // Frames until the task in the slot has gone, at most limit; false when it stayed.
    bool FramesUntilGone(CTaskInfo* const& slot, int limit = 100);

    CWindowUiWorld world;
    CTextFonts fonts;
    CTaskInfo* parentSlot = nullptr;
    CTaskInfo* parent = nullptr;
};

}  // namespace TestSupport
