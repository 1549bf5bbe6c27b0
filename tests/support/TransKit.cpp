/*
 * Sets up a scene of scripted tasks in which transitions can run. The constructor makes the shared
 * screen texture, then the transition manager, then a background task that repaints the back
 * buffer. A scripted task keeps the test's functions in its work object, where two common
 * callbacks look them up. Colours are read back without alpha. The destructor ends the tasks, runs
 * one last frame and only then releases the manager and the texture.
 */
#include "tests/support/TransKit.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"

namespace TestSupport {

namespace {

STaskResult InrScriptedMove(CTaskInfo* task) {
    auto* work = dynamic_cast<CScriptedTaskWork*>(task->GetWork());
    if (work && work->move) work->move();
    return TASK_DONE;
}

STaskResult InrScriptedDraw(CTaskInfo* task) {
    auto* work = dynamic_cast<CScriptedTaskWork*>(task->GetWork());
    if (work && work->draw) work->draw();
    return TASK_DONE;
}

}  // namespace

CTransWorld::CTransWorld() {
    EXPECT_EQ(CreateSharedScreenTexture(&g_Graphics), S_OK);
    EXPECT_EQ(SetupTransManager(), S_OK);
    // The lambda reads `scene` at draw time, so a colour assigned by the test shows from the next
    // frame.
    sceneTask = AddTask(0, 0, nullptr, [this] { Fill(nullptr, scene); });
}

CTransWorld::~CTransWorld() {
    for (CTaskInfo*& slot : slots) EndTask(slot);
    for (CTaskInfo* task : m_Tasks)
        if (task) EndTask(task);
    // Ended tasks are released by the controller in a frame, which has to come while the manager
    // and the texture still exist.
    Frame();
    ReleaseTransManager();
    ReleaseSharedScreenTexture(&g_Graphics);
}

CTaskInfo* CTransWorld::AddTask(DWORD movePriority, DWORD drawPriority, std::function<void()> move,
                                std::function<void()> draw) {
    // The owner slot is allocated on its own so that its address stays put when m_Slots grows.
    m_Slots.push_back(std::make_unique<CTaskInfo*>(nullptr));
    const SChildTaskDesc desc{.what = u"scripted task",
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = InrScriptedMove,
                              .draw = InrScriptedDraw,
                              .shown = true};
    SChildTask<CScriptedTaskWork> made;
    EXPECT_EQ(CreateChildTask<CScriptedTaskWork>(SRC_LOC, m_Slots.back().get(), desc, &made), S_OK);
    if (made.work) {
        made.work->move = std::move(move);
        made.work->draw = std::move(draw);
    }
    m_Tasks.push_back(made.task);
    return made.task;
}

void CTransWorld::Fill(const RECT* rect, COLORREF colour) {
    if (FAILED(g_Graphics.BeginScene())) return;
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    DrawFillRect(&g_Graphics, rect, 0, 0, 1.0f, 1.0f, 0.0f, colour, 255, 0);
    g_Graphics.EndScene();
}

DWORD CTransWorld::Pixel(INT x, INT y) {
    const std::vector<DWORD> screen = Screen();
    // A masked pixel has a zero top byte, so this value cannot be mistaken for a colour.
    if (screen.size() != 800u * 600u) return 0xDEADBEEF;
    return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
}

void CTransWorld::MoveOnce(CTaskInfo* task, DWORD delta) {
    STaskFrameInput input;
    input.gameDelta = delta;
    g_pTaskController->SetFrameInput(input);
    EXPECT_EQ(task->RunMove(), TASK_DONE);
}

std::vector<DWORD> CTransWorld::Picture(CSTexture& picture) {
    std::vector<DWORD> texels = gfx.ReadTexture(picture.GetTexture());
    std::vector<DWORD> rows;
    const UINT side = picture.GetSize();
    // Rows are cut out of a square texture: with a side of 1024, row 1 starts at texel 1024, not
    // 800. A smaller side or a failed read gives an empty result.
    if (texels.size() != static_cast<size_t>(side) * side || side < 800) return rows;
    for (UINT y = 0; y < 600; ++y)
        for (UINT x = 0; x < 800; ++x) rows.push_back(texels[y * side + x] & 0xFFFFFF);
    return rows;
}

}  // namespace TestSupport
