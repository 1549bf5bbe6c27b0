// A world for the transition tests: the window world's program device and task controller, the
// shared screen texture and the transition manager made as the start-up makes them, and a scene
// task at draw priority 0 that fills the screen with `scene` (a COLORREF) each frame. Tests start
// transitions above it, change `scene` to the new scene's colour, and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Common/EffectControl/TransManager.h"
#include "tests/support/WindowUiKit.h"

namespace TestSupport {

// A task whose move and draw run the test's functions (each may be empty).
class CScriptedTaskWork : public ITaskWork {
public:
    std::function<void()> move;
    std::function<void()> draw;
};

class CTransWorld : public CWindowUiWorld {
public:
    CTransWorld();
    ~CTransWorld();

    // A top-level task of the scene with the functions, at the priorities.
    CTaskInfo* AddTask(DWORD movePriority, DWORD drawPriority, std::function<void()> move,
                       std::function<void()> draw);
    // A fill of the rectangle (null: the screen) in the COLORREF, opaque, inside its own scene.
    static void Fill(const RECT* rect, COLORREF colour);
    // The back buffer's pixel as 0xRRGGBB.
    DWORD Pixel(INT x, INT y);
    // The transition work in the slot, of the kind's class; null when none.
    template <class T>
    static T* WorkIn(CTaskInfo* slot) {
        return slot ? dynamic_cast<T*>(slot->GetWork()) : nullptr;
    }
    // The same, where the test needs one there (a failure when there is none).
    template <class T>
    static T* RunningWork(CTaskInfo* slot) {
        T* work = WorkIn<T>(slot);
        EXPECT_NE(work, nullptr) << "no transition of the kind in the slot";
        return work;
    }
    // A move of the task outside the frame with the game delta, as the next frame would run it,
    // so that a step that ends the task can be read before the controller releases it.
    static void MoveOnce(CTaskInfo* task, DWORD delta);
    // A picture's top-left screen as 0xRRGGBB rows of 800.
    std::vector<DWORD> Picture(CSTexture& picture);

    COLORREF scene = 0x0000FF;  // red
    CTaskInfo* sceneTask = nullptr;
    // Owner slots for the test's transitions: the world ends what is left in them before it goes.
    CTaskInfo* slots[4]{};

private:
    std::vector<CTaskInfo*> m_Tasks;
    std::vector<std::unique_ptr<CTaskInfo*>> m_Slots;
    std::vector<DWORD> m_Screen;
};

}  // namespace TestSupport
