/*
 * Writes background and bust-up archives into the adventure world's data folder, then plays a
 * test's script against them. The constructor makes the pictures first, so they exist before Run
 * compiles "main2" and starts the game. Tests then step frames with RunUntil, which polls a script
 * variable, and fetch the resulting objects from the global object manager.
 */
#include "tests/support/AdvSceneKit.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

namespace {

Tools::SVykContainer OneImageEach(const std::vector<Bytes>& pictures) {
    return CImageLoadWorld::Container(pictures);
}

}  // namespace

Bytes SolidPicture(DWORD width, DWORD height, DWORD rgb) {
    // The high byte is alpha: 0x2040C0 becomes 0xFF2040C0.
    return SolidPng(width, height, 0xFF000000 | rgb);
}

CAdvSceneWorld::CAdvSceneWorld() {
    WriteVyk(world.ui.dir, "bg0000.vyk",
             OneImageEach({SolidPicture(800, 600, SCENE_BG_BLUE), SolidPicture(800, 600, SCENE_BG_GREEN)}));
    // List order sets the picture number: the first entry is 1, so insert new pictures at the end.
    WriteVyk(world.ui.dir, "bu0000.vyk",
             OneImageEach({Tools::VykWithOrigin(SolidPicture(100, 200, SCENE_BU_RED), 50, 190),
                           Tools::VykWithOrigin(SolidPicture(120, 180, SCENE_BU_YELLOW), 60, 170),
                           Tools::VykWithOrigin(SolidPicture(1100, 10, SCENE_BU_RED), 0, 0),
                           SolidPicture(40, 40, SCENE_BU_RED)}));
}

bool CAdvSceneWorld::Run(const std::string& source) {
    world.WriteScript("main2", source);
    world.Block().GetAdvSaveData().Reset();  // a new game: main2 from its start
    // The script and the reset save block must be in place before the adventure task starts.
    if (world.Start() != S_OK) return false;
    return world.RunUntilRunning();
}

bool CAdvSceneWorld::RunUntil(const char16_t* marker, DWORD value) {
    return world.ui.FrameUntilEvent([&] { return Marker(marker) == value; });
}

bool CAdvSceneWorld::RunUntil(const char16_t* marker, DWORD value, int frames) {
    return world.ui.FrameUntil([&] { return Marker(marker) == value; }, frames);
}

AdvObject::CObject* CAdvSceneWorld::Bg(DWORD number) const {
    return g_AdvObjectManager.FindObject(AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BG, number));
}

AdvObject::CObject* CAdvSceneWorld::Bustup(DWORD number) const {
    return g_AdvObjectManager.FindObject(AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BUSTUP, number));
}

// Needs a live adventure, since Work() is dereferenced unchecked; the reference is the work's own
// slot.
CTaskInfo*& CAdvSceneWorld::TransitionSlot() const {
    return world.Work()->TransitionSlot();
}

}  // namespace TestSupport
