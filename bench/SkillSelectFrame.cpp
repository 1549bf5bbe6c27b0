// A frame of the skill set screen as a player first sees it (grid mode, every cell holding a named
// skill, a cell focused with detail card 0 open beside its row), drawn by the screen's own draw
// over the sample's status-window images; beside the same pictures and names sent through one
// sprite and the same glyph buffer from a list made once, without the screen's bookkeeping (its
// motion, tints, states and layer rules). Both are timed on this thread's CPU clock from BeginScene
// to EndScene, frame for frame in the same run. The counters give both frame times and their ratio
// (screen / bare), which is meant to stay at or under 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/StatusWindow/SkillEntry.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "bench/BenchFrame.h"
#include "tests/support/AiBattleChar.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

constexpr RECT Src(INT x, INT y, INT w, INT h) { return {x, y, x + w, y + h}; }

// One layer of the bare frame: its texture, blend mode and quads.
struct SBareQuad {
    INT x, y;
    RECT source;
    COLORREF colour;
    WORD alpha;
};
struct SBareLayer {
    CVTexture* texture;
    DWORD blend;
    std::vector<SBareQuad> quads;
};

// The screen's frame laid out once: the portrait, the panels, the selectors, the tabs and the
// recommend button, the cursor, then each cell's entry quads followed by its name.
struct SBareFrame {
    std::vector<SBareLayer> layers;  // layers[0..5] before the cells
    std::vector<SBareLayer> cells;
    std::vector<CStatusText*> names;
    SBareLayer cursor;
};

SBareFrame MakeBareFrame(CTWork_SkillSelect& work, CStatusWindowResource& images) {
    CVTexture* page = images.GetPageTexture(0);
    SBareFrame frame;
    frame.layers.push_back({images.GetPortraitPage(), 0,
                            {{400, 0, Src(STATUS_PORTRAIT_X, STATUS_PORTRAIT_Y, STATUS_PORTRAIT_WIDTH,
                                          STATUS_PORTRAIT_HEIGHT), 0xFFFFFF, 255}}});
    frame.layers.push_back({page, 0,
                            {{0, 0, Src(0, 0, 416, 45), 0xFFFFFF, 255},
                             {52, 72, Src(0, 46, 422, 118), 0xFFFFFF, 255},
                             {36, 55, Src(0, 165, 93, 32), 0xFFFFFF, 255},
                             {52, 233, Src(0, 46, 422, 118), 0xFFFFFF, 255},
                             {36, 216, Src(94, 165, 93, 32), 0xFFFFFF, 255},
                             {52, 392, Src(0, 46, 422, 118), 0xFFFFFF, 255},
                             {36, 376, Src(188, 165, 93, 32), 0xFFFFFF, 255}}});
    frame.layers.push_back({page, 0,
                            {{440, 17, Src(0, 200, 105, 73), 0xFFFFFF, 255},
                             {512, 12, Src(81, 926, 28, 28), 0xFFFFFF, 255},
                             {533, 40, Src(29, 926, 24, 27), 0xFFFFFF, 255},
                             {511, 69, Src(54, 926, 26, 24), 0xFFFFFF, 255}}});
    frame.layers.push_back({page, 0,
                            {{2, 537, Src(133, 280, 132, 41), 0xFFFFFF, 255},
                             {396, 541, Src(0, 322, 92, 32), 0xFFFFFF, 255}}});
    const POINT focused = SkillCellPosition(5);
    frame.cursor = {page, 1, {{focused.x - 4, focused.y - 6, Src(0, 433, 248, 52), 0xFFFFFF, 200}}};
    // Each cell's entry: the quads the shared entry drawing queues, captured from the sprite.
    CGsSprite capture;
    capture.Create(100);
    capture.SetTexture(page);
    for (DWORD i = 0; i < SKILL_CELLS; ++i) {
        const SSkillSelectButton& b = work.m_Buttons[SKILL_ID_CELL + i];
        const POINT p = SkillCellPosition(i);
        SBareLayer cell{page, 0, {}};
        const SSkillEntry entry{page, &capture, b.skill, b.name, b.kind, p.x, p.y, 0xFFFFFF, 255};
        AddSkillEntryQuads(entry, SkillCellColumnKind(i), 0, false, 255, false);
        const SSpriteVertex* v = capture.GetVertices();
        for (UINT q = 0; q < capture.GetCount(); ++q) {
            const SSpriteVertex* corner = v + q * 6;
            // Two triangles of pre-transformed corners: the box and its source back in pixels.
            float x0 = corner[0].x, y0 = corner[0].y, x1 = x0, y1 = y0, u0 = corner[0].u, v0 = corner[0].v, u1 = u0,
                  v1 = v0;
            for (int k = 1; k < 6; ++k) {
                x0 = std::min(x0, corner[k].x), y0 = std::min(y0, corner[k].y);
                x1 = std::max(x1, corner[k].x), y1 = std::max(y1, corner[k].y);
                u0 = std::min(u0, corner[k].u), v0 = std::min(v0, corner[k].v);
                u1 = std::max(u1, corner[k].u), v1 = std::max(v1, corner[k].v);
            }
            const float side = 1024.0f;
            const RECT source{static_cast<LONG>(u0 * side + 0.5f), static_cast<LONG>(v0 * side + 0.5f),
                              static_cast<LONG>(u1 * side + 0.5f), static_cast<LONG>(v1 * side + 0.5f)};
            cell.quads.push_back({static_cast<INT>(x0 + 0.5f), static_cast<INT>(y0 + 0.5f), source, 0xFFFFFF, 255});
        }
        capture.Clear();
        frame.cells.push_back(std::move(cell));
        frame.names.push_back(b.name);
    }
    return frame;
}

HRESULT DrawLayer(CGsSprite& sprite, const SBareLayer& layer) {
    sprite.SetTexture(layer.texture);
    HRESULT hr = sprite.SetBlendMode(layer.blend);
    for (const SBareQuad& q : layer.quads)
        if (SUCCEEDED(hr))
            hr = sprite.AddRect(q.x, q.y, q.source.right - q.source.left, q.source.bottom - q.source.top, &q.source,
                                q.colour, q.alpha);
    if (SUCCEEDED(hr)) hr = sprite.Draw(&g_Graphics, nullptr);
    return hr;
}

HRESULT DrawBareFrame(CGsSprite& sprite, const SBareFrame& frame, CFloatWindow_Skill& card, const SCharSkill* skill) {
    HRESULT hr = S_OK;
    for (const SBareLayer& layer : frame.layers)
        if (SUCCEEDED(hr)) hr = DrawLayer(sprite, layer);
    for (size_t i = 0; i < frame.cells.size() && SUCCEEDED(hr); ++i) {
        hr = DrawLayer(sprite, frame.cells[i]);
        if (SUCCEEDED(hr)) hr = frame.names[i]->Draw(255);
    }
    if (SUCCEEDED(hr)) hr = DrawLayer(sprite, frame.cursor);
    if (SUCCEEDED(hr)) hr = card.Draw(&sprite, frame.cells[0].texture, skill, 1.0f, 255);
    return hr;
}

void BM_SkillSelectFrame(benchmark::State& state) {
    setenv("TALVONEX_BIN_DIR", TALVONEX_BIN_DIR_PATH, 0);
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CStatusWindowResource images;
    const DWORD portraits[4] = {0, 1, 2, 3};
    if (!world.CopySampleArchive("gd.arc") || FAILED(images.StartLoad(portraits, true)) ||
        !world.FrameUntilEvent([&] { return images.PollLoad() != 1; }) || FAILED(images.CreatePages())) {
        state.SkipWithError("the sample's gd.arc is not built (TALVONEX_BIN_DIR)");
        return;
    }
    SCharSkill skill;
    skill.Init();
    skill.current.attack = 30;
    skill.current.gaugeCost = 120;
    skill.current.attribute = 7;
    skill.base = skill.current;
    SCharDefineData define{};
    define.id = 2;
    TestSupport::CAiChar member;
    member.SetDefine(&define);
    CCharData* members[3] = {&member, nullptr, nullptr};
    CTWork_SkillSelect work;
    work.m_pResource = &images;
    work.m_FadeAlphaInt = 255;
    work.m_pMembers = members;
    work.m_MemberCount = 1;
    work.m_Phase = SKILL_PHASE_GRID;
    work.m_GridEnabled = 1;
    const UINT side = 512;
    std::vector<CStatusText> names(SKILL_CELLS);
    bool ready = SUCCEEDED(work.m_Sprite.Create(100)) &&
                 SUCCEEDED(work.m_GlyphBuffer.Create(&g_Graphics, 1, &side)) &&
                 SUCCEEDED(work.m_InfoWindow.Setup(images.GetPageTexture(0), &work.m_GlyphBuffer));
    for (DWORD i = 0; i < SKILL_CELLS && ready; ++i) {
        ready = SUCCEEDED(names[i].Init(&work.m_GlyphBuffer)) &&
                SUCCEEDED(names[i].SetText(u"烈風", 16, 0, 0, STATUS_TEXT_ALIGNMENT));
        work.m_Buttons[SKILL_ID_CELL + i].skill = &skill;
        work.m_Buttons[SKILL_ID_CELL + i].name = &names[i];
    }
    work.m_FocusedId = SKILL_ID_CELL + 5;
    work.m_Buttons[SKILL_ID_CELL + 5].state = 1;
    work.m_RowHighlightTimer = 200;
    CGsSprite sprite;
    CFloatWindow_Skill card;
    ready = ready && SUCCEEDED(sprite.Create(100)) && SUCCEEDED(card.Setup(&work.m_GlyphBuffer));
    if (!ready) {
        state.SkipWithError("the screen could not be set up");
        work.m_GlyphBuffer.ReleaseTextures();
        return;
    }
    card.SetPosition(500, 233);
    const SBareFrame bare = MakeBareFrame(work, images);
    double screenSeconds = 0, bareSeconds = 0;
    bool failed = false;
    for (auto _ : state) {
        g_Graphics.ClearScreen();
        double start = Bench::ThreadCpuSeconds();
        failed |= FAILED(g_Graphics.DrawScene([&] { return work.Draw(); }));
        screenSeconds += Bench::ThreadCpuSeconds() - start;
        g_Graphics.ClearScreen();
        start = Bench::ThreadCpuSeconds();
        failed |= FAILED(g_Graphics.DrawScene([&] { return DrawBareFrame(sprite, bare, card, &skill); }));
        bareSeconds += Bench::ThreadCpuSeconds() - start;
        world.Frame();
    }
    if (failed) state.SkipWithError("a frame failed");
    const double runs = static_cast<double>(state.iterations());
    state.counters["screen_us"] = screenSeconds * 1e6 / runs;
    state.counters["bare_us"] = bareSeconds * 1e6 / runs;
    state.counters["ratio"] = bareSeconds > 0 ? screenSeconds / bareSeconds : 0;
    for (CStatusText& name : names)
        name.Field().Release();
    work.m_GlyphBuffer.ReleaseTextures();
    images.Release();
}
BENCHMARK(BM_SkillSelectFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
