#include "Common/SaveControl/SaveThumbnail.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "tests/support/WindowUiKit.h"

namespace {

class CHalvesWork : public ITaskWork {};

// The screen: red on the left half, blue on the right, a green band over rows 300 to 303.
STaskResult DrawHalves(CTaskInfo*) {
    g_Graphics.DrawScene([] {
        const RECT left{0, 0, 400, 600}, right{400, 0, 800, 600}, band{0, 300, 800, 304};
        DrawFillRect(&g_Graphics, &left, 0, 0, 1.0f, 1.0f, 0.0f, 0x0000FF, 255, 0);
        DrawFillRect(&g_Graphics, &right, 0, 0, 1.0f, 1.0f, 0.0f, 0xFF0000, 255, 0);
        DrawFillRect(&g_Graphics, &band, 0, 0, 1.0f, 1.0f, 0.0f, 0x00FF00, 255, 0);
        return S_OK;
    });
    return TASK_DONE;
}

DWORD Pixel(CSSurface* surface, UINT x, UINT y) {
    void* bits = nullptr;
    INT pitch = 0;
    EXPECT_EQ(surface->LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
    if (!bits) return 0xDEADBEEF;
    const DWORD pixel = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch)[x];
    surface->UnlockRect();
    return pixel & 0xFFFFFF;
}

// The next frame is drawn into the capture; the thumbnail is its 8 x 8 box means.
TEST(SaveThumbnailTest, TheCapturedFrameShrinksToBoxMeansAndNothingCapturedIsRefused) {
    TestSupport::CWindowUiWorld world;
    for (CSSurface& surface : SaveThumbnailSurfaces)
        surface.Release();
    CSSurface mine;
    ASSERT_EQ(CreateThumbnailSurface(&mine), S_OK);
    EXPECT_EQ(Pixel(&mine, 50, 37), 0u);
    EXPECT_EQ(MakeSaveThumbnail(&mine), E_SAVE_NO_CAPTURE);

    CTaskInfo* slot = nullptr;
    const SChildTaskDesc desc{.what = u"halves", .move = TaskDoneFunc, .draw = DrawHalves, .shown = true};
    ASSERT_EQ(CreateChildTask<CHalvesWork>(SRC_LOC, &slot, desc, nullptr), S_OK);
    world.Frame();
    ASSERT_EQ(CaptureScreenForSave(), S_OK);
    world.Frame();
    ASSERT_EQ(MakeSaveThumbnail(&mine), S_OK);
    ASSERT_EQ(MakeSaveThumbnail(nullptr), S_OK);
    for (CSSurface* thumbnail : {&mine, &SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE]}) {
        ASSERT_EQ(thumbnail->GetWidth(), SAVE_THUMBNAIL_WIDTH);
        ASSERT_EQ(thumbnail->GetHeight(), SAVE_THUMBNAIL_HEIGHT);
        EXPECT_EQ(Pixel(thumbnail, 10, 10), 0xFF0000u);
        EXPECT_EQ(Pixel(thumbnail, 90, 60), 0x0000FFu);
        // Rows 296 to 303 of the screen: half of them green.
        EXPECT_EQ(Pixel(thumbnail, 10, 37), 0x7F7F00u);
    }
    EndTask(slot);
    world.Frame();
    for (CSSurface& surface : SaveThumbnailSurfaces)
        surface.Release();
    g_MosaicArea.Release();
}

}  // namespace
