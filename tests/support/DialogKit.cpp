/*
 * Puts generated dialog pictures through the real load and upload path, then keeps a parent task
 * alive under which tests open dialogs. The destructor ends that task and runs frames before it
 * releases the textures.
 */
#include "tests/support/DialogKit.h"

#include <gtest/gtest.h>

#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

void SetUpDialogArt(CWindowUiWorld& world) {
    // The archive must exist before InitDialogResources loads it. The first picture's colour
    // becomes 0xFF2040C0, fully opaque.
    WriteVyk(
        world.dir, "wnd/dialog.vyk",
        CImageLoadWorld::Container({SolidPng(128, 192, 0xFF000000 | kDialogWindowRgb), SolidPng(256, 256, 0xFFFFFFFF)}));
    EXPECT_EQ(InitDialogResources(), S_OK);
    EXPECT_EQ(InitQueryDialogResources(), S_OK);
    EXPECT_EQ(UploadDialogTextures(), S_OK);
}

CDialogWorld::CDialogWorld() {
    SetUpDialogArt(world);
    parent = CreateTask(SRC_LOC, &parentSlot, u"parent");
    parent->SetMoveFunc(TaskDoneFunc, nullptr);
    EXPECT_TRUE(AddTaskToParent(nullptr, parent, 0));
    world.Pointer(790, 590);
    world.Frame();
}

CDialogWorld::~CDialogWorld() {
    EndTask(parent);
    world.Frame();
    world.Frame();
    ReleaseDialogTextures();
}

bool CDialogWorld::FramesUntilGone(CTaskInfo* const& slot, int limit) {
    // The slot is captured by reference so that each check reads its current value; a copy of the
    // pointer would never turn null.
    return world.FrameUntil([&slot] { return slot == nullptr; }, limit);
}

}  // namespace TestSupport
