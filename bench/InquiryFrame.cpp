// A frame of the question scene (its move and draw: the panel's two pictures with their trails,
// the three buttons with the tinted answer, its mark and the focus glow, and the cut-in playing)
// against the same quads queued on one sprite batch and the same cut-in on an eso player of its
// own, updated and drawn directly, measured side by side in one run. The scene is the sample's:
// its picture and cut-in made from the sample's sources, asked by the adventure as the sample's
// script asks it, with the answer found before. The time is the calling thread's CPU between
// BeginScene and EndScene; OpenGL is waited for outside it. The counters give both times and their
// ratio (scene / direct).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/eso/EsoPlayer.h"
#include "Game/AdvPart/Inquiry.h"
#include "Game/GameMain/GameObjects.h"
#include "bench/BenchDevice.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"
#include "tools/lib/EsoWriter.h"
#include "tools/lib/PictureDraw.h"

namespace {

using namespace AdvPart;

constexpr DWORD kFrameMs = 16;
constexpr int kTrailPoints = 10;

std::string ReadSample(const std::string& path) {
    std::ifstream in(std::string(TALVONEX_SAMPLE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool DrawSamplePicture(const std::string& path, std::vector<BYTE>* png) {
    Tools::SPicture picture;
    return Tools::DrawPicture(ReadSample(path), &picture) && Tools::EncodePicturePng(picture, png);
}

// The scene's picture and cut-in as loose files of the data folder.
bool WriteSampleScene(const TestSupport::CTempDir& dir) {
    std::vector<BYTE> panel, band;
    Tools::SEsoSource cutIn;
    if (!DrawSamplePicture("pictures/inquiry.txt", &panel) || !DrawSamplePicture("eso/cutin_png.txt", &band) ||
        !Tools::ParseEsoSource(ReadSample("eso/cutin.txt"), &cutIn, nullptr))
        return false;
    TestSupport::WriteVyk(dir, "gd/Inquiry.vyk", TestSupport::CImageLoadWorld::Container({panel}));
    const Tools::Bytes eso = Tools::BuildEsoFile(cutIn, {});
    dir.Write("ef/ツッコミカットイン.eso", std::string(eso.begin(), eso.end()));
    dir.Write("ef/cutin.png", std::string(band.begin(), band.end()));
    return true;
}

RECT SourceOf(const SInquiryImage& image) {
    return {image.srcX, image.srcY, image.srcX + image.width, image.srcY + image.height};
}

// Both sides draw every part each frame: the trails full, as while the panel slides, and the cut-in
// playing (started again, untimed, once it has run out).
void Refill(CTWork_AdvInquiry* scene, CTestESOPlay* direct, bool* directPlaying) {
    for (CGsSpriteAfterimage& trail : scene->m_Trails) {
        trail.m_Points.clear();
        for (int i = 0; i < kTrailPoints; ++i)
            trail.Add(799 + 30 * i, 575 + 5 * i);
    }
    if (!scene->m_CutInPlaying) {
        scene->m_CutIn.Start();
        scene->m_CutInPlaying = true;
    }
    if (!*directPlaying) {
        direct->Start();
        *directPlaying = true;
    }
}

void BM_InquirySceneFrame(benchmark::State& state) {
    TestSupport::CAdvWorld world;
    if (!WriteSampleScene(world.ui.dir)) {
        state.SkipWithError("the sample's sources can't be drawn");
        return;
    }
    g_GlobalSaveData.GetInquiry().Clear();
    g_GlobalSaveData.GetInquiry().Set(1, 1);
    const std::vector<DWORD> offsets =
        world.WriteScript("main2", "*start\nWait 600000, 0\nInquiryNumbered 1, l5, 1, 2, 1\nWait 600000, 0\n");
    const auto scene = [&]() -> CTWork_AdvInquiry* {
        CTaskInfo* task = world.Work() ? world.Work()->Windows().inquiry : nullptr;
        return task ? dynamic_cast<CTWork_AdvInquiry*>(task->GetWork()) : nullptr;
    };
    if (FAILED(world.Start()) || !world.RunUntilRunning() ||
        FAILED(StartScenarioAtOffset(world.Work()->ScenarioTask(), u"main2", offsets[1])) ||
        !world.FrameUntilJobsDone([&] { return scene() && scene()->m_Phase == INQUIRY_PHASE_WAIT; })) {
        state.SkipWithError("the question does not come");
        return;
    }
    CTWork_AdvInquiry* work = scene();
    CTestESOPlay cutIn;
    if (FAILED(cutIn.Init(false)) || FAILED(cutIn.Load(u"ツッコミカットイン.eso", u"出力")) ||
        FAILED(cutIn.Start())) {
        state.SkipWithError("the cut-in does not load");
        return;
    }
    cutIn.SetViewRect(0, 204, 800, 192, 0.0f, 1.0f);
    cutIn.SetScale(1, 3.125f, 1);
    bool directPlaying = true;
    CGsSprite sprite;
    if (FAILED(sprite.Create(100))) {
        state.SkipWithError("no sprite batch");
        return;
    }

    bool failed = false;
    const auto sceneFrame = [&] {
        failed |= FAILED(work->Move(kFrameMs)) || FAILED(work->Draw());
    };
    // The same quads: trails and panels, each button's base and face, then the added light of the
    // mark and the focus glow.
    const auto directFrame = [&] {
        if (cutIn.Update(kFrameMs)) directPlaying = false;
        CEsoCamera* camera = EsoCamera();
        camera->Update();
        camera->UpdateMove();
        camera->UpdateShake();
        failed |= FAILED(cutIn.Draw());
        g_Graphics.ResetViewport();
        g_Graphics.SetDefaultTransforms();
        g_Graphics.ApplyDefaultStates();
        sprite.SetTexture(work->m_pTexture);
        sprite.SetBlendMode(0);
        for (DWORD i = 0; i < 2; ++i) {
            work->m_Trails[i].Queue(&sprite);
            const RECT source = SourceOf(INQUIRY_PANELS[i]);
            sprite.Add(INQUIRY_PANELS[i].offsetX, INQUIRY_PANELS[i].offsetY, &source, 255);
        }
        for (const CTWork_AdvInquiry::SButton& button : work->m_Buttons) {
            const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
            const SInquiryImage& base = button.baseImages[button.frame];
            const SInquiryImage& face = button.stateImages[button.state];
            const RECT baseSource = SourceOf(base), faceSource = SourceOf(face);
            sprite.Add(x + base.offsetX, y + base.offsetY, &baseSource, 255);
            sprite.AddTransformed(x + face.offsetX, y + face.offsetY, &faceSource, 0, 0, 1, 1, 0,
                                  button.chosenBefore ? INQUIRY_CHOSEN_COLOUR : 0xFFFFFF, 255);
        }
        failed |= FAILED(sprite.Draw(&g_Graphics, nullptr));
        g_Graphics.SetDefaultFilter(0);
        sprite.SetTexture(work->m_pTexture);
        sprite.SetBlendMode(1);
        for (const CTWork_AdvInquiry::SButton& button : work->m_Buttons) {
            const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
            if (button.correct && button.chosenBefore) {
                const RECT source = SourceOf(INQUIRY_MARK);
                sprite.AddTransformed(x + static_cast<INT>(INQUIRY_MARK_PIVOT_X),
                                      y + INQUIRY_MARK.offsetY + static_cast<INT>(INQUIRY_MARK_PIVOT_Y), &source,
                                      INQUIRY_MARK_PIVOT_X, INQUIRY_MARK_PIVOT_Y, 1, 1, 0, 0xFFFFFF, 128);
            }
            if (button.state == 1) {
                const RECT source = SourceOf(*button.glow);
                sprite.Add(x + button.glow->offsetX, y + button.glow->offsetY, &source, 192);
            }
        }
        failed |= FAILED(sprite.Draw(&g_Graphics, nullptr));
        g_Graphics.SetPointFilter(0);
    };
    Bench::CompareFrames(state, "scene", [&] { Refill(work, &cutIn, &directPlaying); }, sceneFrame, directFrame);
    if (failed) state.SkipWithError("a frame failed to draw");
    sprite.Release();
    cutIn.ReleaseTextureList();
    cutIn.Stop();
    cutIn.Clear();
    world.Frame();
}
BENCHMARK(BM_InquirySceneFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
