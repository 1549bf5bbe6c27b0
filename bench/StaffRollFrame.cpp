// A frame of the staff roll's variant 5 (its move and draw: two cards under the added glow, the
// honeycomb with 20 tiles shown, and every credit line) against the same quads drawn directly with
// the same textures, measured side by side in one run. The images are the sample's, drawn from
// their sources. The time is the calling thread's CPU between BeginScene and EndScene; OpenGL is
// waited for outside it. The counters give both times and their ratio (scene / direct).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Game/StaffRole/StaffRoll.h"
#include "Game/StaffRole/StaffRollWork.h"
#include "bench/BenchDevice.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"
#include "tests/support/WindowUiKit.h"
#include "tools/lib/PictureDraw.h"

namespace {

constexpr DWORD kFrameMs = 16;

std::string ReadSample(const std::string& path) {
    std::ifstream in(std::string(TALVONEX_SAMPLE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample's pack as staffrole.cmake makes it: pNN, textNN for the credit images, else blank.
bool WriteSamplePack(const TestSupport::CTempDir& dir) {
    std::vector<TestSupport::Bytes> pictures;
    for (DWORD i = 0; i < SR_IMAGE_COUNT; ++i) {
        const bool text = (i >= 77 && i <= 80) || i == 85;
        std::string source = ReadSample("pictures/staffrole/" + std::string(text ? "text" : "p") +
                                        (i < 10 ? "0" : "") + std::to_string(i) + ".txt");
        if (source.empty()) source = ReadSample("pictures/staffrole/blank.txt");
        Tools::SPicture picture;
        std::vector<BYTE> png;
        if (!Tools::DrawPicture(source, &picture) || !Tools::EncodePicturePng(picture, &png)) return false;
        pictures.push_back(png);
    }
    TestSupport::WriteVyk(dir, "gd/StaffRole.vyk", TestSupport::CImageLoadWorld::Container(pictures));
    return true;
}

void BM_StaffRollFrame(benchmark::State& state) {
    TestSupport::CWindowUiWorld world;
    if (!WriteSamplePack(world.dir)) {
        state.SkipWithError("the sample's pictures can't be drawn");
        return;
    }
    CTaskInfo* slot = nullptr;
    CTWork_StaffRole* work = nullptr;
    if (FAILED(StartStaffRollWork(&slot, nullptr, 5)) || GetTaskWorkAs(slot, &work) != S_OK) {
        state.SkipWithError("the staff roll does not start");
        return;
    }
    // Into the roll, where both cards, the glow and the credits show.
    world.FrameUntilEvent([&] { return work->Elapsed() >= 22000; }, 500);
    for (DWORD i = 0; i < 100; ++i)
        world.Frame();
    CRaudomHoneycomb& comb = work->Honeycomb();
    const auto fill = [&] {
        // Twenty tiles shown: picked, then past their fade-in, kept from fading out.
        comb.ResetCells();
        for (DWORD i = 0; i < HONEYCOMB_MAX_BUSY; ++i)
            comb.PickCell();
        comb.Update(HONEYCOMB_FADE_MS);
    };
    const SStaffRollResources* res = nullptr;
    GetStaffRollResources(5, &res);

    bool failed = false;
    const auto sceneFrame = [&] { failed |= FAILED(work->Move(kFrameMs)) || FAILED(work->Draw()); };
    // The same quads: the layers 2, 1, 0 (0 added), the tiles, every credit line, the same states.
    const auto directFrame = [&] {
        const SStaffRollKeyFrame& frame = work->CurrentFrame();
        g_Graphics.SetDefaultFilter(0);
        for (int i = 2; i >= 0; --i) {
            const SStaffRollLayer& layer = frame.layers[i];
            if (layer.alpha <= 0 || static_cast<DWORD>(layer.image) >= SR_IMAGE_COUNT) continue;
            CVTexture* texture = work->Image(static_cast<DWORD>(layer.image)).GetVideoTexture();
            if (!texture) continue;
            failed |= FAILED(DrawTextureF(&g_Graphics, nullptr, layer.x, layer.y, texture, nullptr, 0, 0, 1,
                                          1, 0, 0xFFFFFF, static_cast<WORD>(layer.alpha), i == 0 ? 1 : 0));
        }
        g_Graphics.SetPointFilter(0);
        g_Graphics.ApplyDefaultStates();
        CVTexture* tile = work->Image(SR_IMAGE_TILE).GetVideoTexture();
        for (const SHoneycombCell& cell : comb.Cells()) {
            if (cell.state == HONEYCOMB_FREE || cell.alpha == 0) continue;
            failed |= FAILED(DrawTexture(&g_Graphics, nullptr, cell.x, cell.y, tile, &kStaffRollHoneycombTile,
                                         0, 0, 1, 1, 0, 0xFFFFFF,
                                         static_cast<WORD>(cell.alpha * frame.layers[0].alpha / 255), 0));
        }
        g_Graphics.ApplyDefaultStates();
        g_Graphics.SetDefaultTransforms();
        g_Graphics.SetDefaultFilter(0);
        const auto& lines = work->Placements();
        for (DWORD i = 0; i < res->creditCount; ++i) {
            CVTexture* texture = work->Image(static_cast<DWORD>(res->credits[i].image)).GetVideoTexture();
            failed |=
                FAILED(DrawTextureF(&g_Graphics, nullptr, lines[i].x + static_cast<float>(res->creditOffsetX),
                                    lines[i].y, texture, &lines[i].source, 0, 0, 1, 1, 0, 0xFFFFFF, 255, 0));
        }
        g_Graphics.SetPointFilter(0);
    };
    Bench::CompareFrames(state, "scene", fill, sceneFrame, directFrame);
    if (failed) state.SkipWithError("a frame failed to draw");
    EndTask(slot);
    world.Frame();
}
BENCHMARK(BM_StaffRollFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
