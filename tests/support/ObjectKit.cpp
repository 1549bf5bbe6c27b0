/*
 * Sets up an object manager on a task controller and an image buffer, and runs frames whose back
 * buffer the tests read. A test creates objects, lets Settle run frames until their pictures are
 * built, then looks at pixels. Two free functions pass a module's parameters through its
 * SyncParams, once into a byte vector and once out of one.
 */
#include "tests/support/ObjectKit.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Utilitys/ThreadJob.h"

namespace TestSupport {

CObjectWorld::CObjectWorld(DWORD pages) {
    EXPECT_EQ(manager.Setup(800, 600, tasks.controller.get(), &g_Graphics, 10), S_OK);
    EXPECT_EQ(buffer.Create(&g_Graphics, 512, 2, pages), S_OK);
    EXPECT_TRUE(manager.SetImageBuffer(&buffer));
}

CObjectWorld::~CObjectWorld() {
    // The manager is released while the controller and the buffer, which are members too, still
    // exist.
    manager.Release();
    // The ended tasks go at the end of a frame.
    tasks.controller->Frame();
}

std::vector<DWORD> CObjectWorld::Frame(COLORREF clear, DWORD delta, bool* ok) {
    STaskFrameInput input;
    input.gameDelta = delta;
    // Each object's task opens its own scene, as in the running program.
    CTestFrame frame(images.gfx, clear, false);
    const bool result = tasks.controller->Frame(input);
    if (ok) *ok = result;
    return frame.End();
}

// Each round draws first and waits afterwards, so jobs queued by the frame are finished before the
// objects are checked. An object with dirty content still counts as settled when it has no room,
// and a world without objects settles after one frame.
bool CObjectWorld::Settle() {
    for (int i = 0; i < 10; ++i) {
        Frame();
        EXPECT_EQ(WaitThreadJob(THREAD_JOB_ALL), S_OK);
        bool built = true;
        for (AdvObject::CObject* object : manager.GetObjects())
            built = built && object->IsBuilt() && !object->IsLoading() &&
                    (!object->IsContentDirty() || object->HasNoRoom());
        if (built) return true;
    }
    return false;
}

AdvObject::CObject* CObjectWorld::Blank(DWORD id, INT width, INT height, DWORD flags, DWORD priority) {
    AdvObject::CObject* object = manager.CreateObject(id, priority, flags, nullptr);
    if (!object) return nullptr;
    object->SetSize(width, height);
    object->SetImage(60000000, false);
    return object;
}

AdvObject::CObject* CObjectWorld::Picture(DWORD id, INT imageId, DWORD flags, DWORD priority) {
    AdvObject::CObject* object = manager.CreateObject(id, priority, flags, nullptr);
    if (object) object->SetImage(imageId, false);
    return object;
}

std::vector<BYTE> SavedParams(AdvObject::CModule* module) {
    std::vector<BYTE> bytes;
    CSaveSync s(bytes, u"module parameters");
    EXPECT_EQ(module->SyncParams(s), S_OK);
    return bytes;
}

HRESULT LoadParams(AdvObject::CModule* module, const std::vector<BYTE>& bytes, DWORD size, DWORD* walked) {
    // The smaller value keeps the read inside the vector: of 40 bytes, size 12 gives a cut-off
    // snapshot and size 100 gives all 40.
    CSaveSync s(bytes.data(), std::min<DWORD>(size, static_cast<DWORD>(bytes.size())), u"module parameters");
    const HRESULT hr = module->SyncParams(s);
    // The count is stored even when SyncParams fails.
    if (walked) *walked = s.GetSize();
    return hr;
}

}  // namespace TestSupport
