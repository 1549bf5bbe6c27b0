/*
 * Runs the choice window through its life, with a recording parent task and with frames and input
 * fed in by the test world. Open turns plain test choices into records and creates the window;
 * frames then carry it from loading its picture through the appearing buttons to DEST_PHASE_WAIT,
 * Decide picks a button, and PhasesUntilGone follows it until slot is null. The fixture owns slot
 * and result, whose addresses the window is given, so a test that opens several windows lets one
 * go before it opens the next.
 */
#include "Common/WindowControl/Dest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using TestSupport::CWindowUiWorld;

struct SChoice {
    std::u16string text;
    DWORD state;
};

// The window's parent: it records the focus hand-overs it is sent.
class CParentWork : public ITaskWork {
public:
    std::vector<DWORD> directions;
};

// Answers 1 for a focus message it has recorded and 0 for everything else, including a message
// that comes while the task has no work object. The direction is read out during the call; the
// pointer in arg is not kept.
int ParentMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    auto* work = static_cast<CParentWork*>(task->GetWork());
    if (msg != TASKMSG_RESULT || !work) return 0;
    work->directions.push_back(reinterpret_cast<const SWindowFocusMsg*>(arg)->direction);
    return 1;
}

class DestTest : public ::testing::Test {
protected:
    DestTest() {
        world.WriteWindowPicture("Dest.vyk", 320, 200, 0xFFFFFFFF);
        const UINT side = 512;
        EXPECT_EQ(glyphs.Create(&g_Graphics, 1, &side), S_OK);
        parentTask = CreateTask(SRC_LOC, &parentSlot, u"parent");
        parent = AttachTaskWorkOf<CParentWork>(parentTask);
        parentTask->SetMoveFunc(TaskDoneFunc, nullptr);
        parentTask->SetMessageFunc(ParentMessage);
        EXPECT_TRUE(AddTaskToParent(nullptr, parentTask, 0));
        // The pointer is parked outside the button column, which spans x 100 to 700, so hovering
        // can't disturb the focus the tests look at.
        world.Pointer(780, 10);
    }
    ~DestTest() override {
        EndTask(parentTask);
        // EndTask is followed by a frame so that the ended task is dealt with before the glyph
        // textures go.
        world.Frame();
        glyphs.ReleaseTextures();
    }

    HRESULT Open(const std::vector<SChoice>& choices, CTaskInfo* bar = nullptr,
                 CSSurface* thumbnail = nullptr) {
        std::vector<SDestChoice> records(choices.size());
        for (size_t i = 0; i < choices.size(); ++i) {
            // copy() writes no terminator; the value-initialised record supplies the zeros after
            // the text. The text therefore has to be shorter than the record's field.
            choices[i].text.copy(records[i].text, choices[i].text.size());
            records[i].state = choices[i].state;
        }
        return CreateDestWindow(&slot, parentTask, DEST_ADV_MOVE_PRIORITY, DEST_ADV_DRAW_PRIORITY,
                                static_cast<DWORD>(records.size()), records.data(), &glyphs, &result, bar,
                                thumbnail);
    }
    // Null once the window has gone, because slot is cleared with the task. Phase relies on this
    // to answer DEST_PHASE_NONE, and a pointer taken from here must not be used after the window
    // has closed.
    CTWork_Dest* Work() const { return slot ? static_cast<CTWork_Dest*>(slot->GetWork()) : nullptr; }
    DWORD Phase() const { return Work() ? Work()->m_Phase : DEST_PHASE_NONE; }
    bool WaitForChoice() {
        // The limit of 200 frames turns a window that is stuck in a phase into a failed test
        // instead of an endless loop.
        for (int i = 0; i < 200 && Phase() != DEST_PHASE_WAIT; ++i)
            Step();
        return Phase() == DEST_PHASE_WAIT;
    }
    // A frame; the picture's job is waited for first.
    void Step() {
        // Without this wait the number of frames spent in DEST_PHASE_WAIT_IMAGE would depend on
        // the speed of the worker thread and could use up the callers' 200 frames.
        if (Phase() == DEST_PHASE_WAIT_IMAGE && Work()->m_JobId) g_ThreadWorker.Wait(Work()->m_JobId);
        world.Frame();
    }
    // The phase after each frame, without repeats, until the window has gone.
    std::vector<DWORD> PhasesUntilGone(std::vector<DWORD>* framesInPhase = nullptr) {
        // The phase is read after the frame, so the frame in which slot becomes null still adds
        // DEST_PHASE_NONE as the last element. That frame is not counted in framesInPhase, which
        // is indexed by phase and has to be sized by the caller.
        std::vector<DWORD> phases;
        for (int i = 0; i < 200 && slot; ++i) {
            world.Frame();
            const DWORD phase = Phase();
            if (phases.empty() || phases.back() != phase) phases.push_back(phase);
            if (framesInPhase && slot) ++(*framesInPhase)[phase];
        }
        return phases;
    }
    // The number counts the window's buttons, not the caller's choices: with a left-out choice
    // between A and C, item 1 is C. After the press one frame runs, so the window has already
    // acted on the decision on return.
    void Decide(DWORD item) {
        ASSERT_TRUE(Work()->m_Items[item].button->SetFocus(0));
        world.Press(INPUT_DECIDE);
        world.Frame();
    }

    // Declared first, so it is built before the fonts and the glyph buffer and destroyed after
    // them.
    CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CTextFieldCharTextureBuffer glyphs;
    CTaskInfo* parentSlot = nullptr;
    CTaskInfo* parentTask = nullptr;
    CParentWork* parent = nullptr;
    CTaskInfo* slot = nullptr;
    // No index can be -1, so this value surviving means that nothing was chosen.
    INT result = -1;
};

TEST_F(DestTest, ButtonsStandCentredAndLeftOutChoicesTakeNoPlace) {
    struct SCase {
        std::vector<SChoice> choices;
        INT top;
        INT bottom;
    };
    // One button is 44 high and the next starts 49 further down. The top is 300 less half the
    // column's height in integers: two buttons take 93, giving 300 - 46 = 254 to 347, and ten take
    // 485, giving 300 - 242 = 58 to 543.
    const std::vector<SCase> cases = {
        {{{u"A", DEST_SELECTABLE}}, 278, 322},
        {{{u"A", DEST_SELECTABLE}, {u"B", DEST_LEFT_OUT}, {u"C", DEST_SELECTABLE}}, 254, 347},
        {std::vector<SChoice>(10, {u"A", DEST_SELECTABLE}), 58, 543},
    };
    for (const SCase& c : cases) {
        ASSERT_EQ(Open(c.choices), S_OK);
        ASSERT_TRUE(WaitForChoice());
        const CTWork_Dest& work = *Work();
        const GsUIF::CItem* first = work.m_Items[0].button;
        const GsUIF::CItem* last = work.m_Items[work.m_Count - 1].button;
        EXPECT_EQ(first->GetAbsoluteY(), c.top) << c.choices.size();
        EXPECT_EQ(last->GetAbsoluteY() + last->GetDesc().height, c.bottom) << c.choices.size();
        EXPECT_EQ(first->GetAbsoluteX(), 100);
        EXPECT_EQ(first->GetDesc().width, 600);
        // In the second case this is item 1, yet the result has to be 2, the place of C among the
        // three choices passed in.
        Decide(work.m_Count - 1);
        PhasesUntilGone();
        EXPECT_EQ(result, static_cast<INT>(c.choices.size() - 1)) << "the index in the caller's array";
    }
}

// With a capture surface the window's thumbnail is made once the buttons have come in: the white
// plates stand in its middle rows, the screen above them stays black.
TEST_F(DestTest, TheThumbnailShowsTheButtonsOnceTheyHaveComeIn) {
    CSSurface thumbnail;
    ASSERT_EQ(CreateThumbnailSurface(&thumbnail), S_OK);
    ASSERT_EQ(Open({{u"A", DEST_SELECTABLE}, {u"B", DEST_SELECTABLE}}, nullptr, &thumbnail), S_OK);
    ASSERT_TRUE(WaitForChoice());
    // Reads one pixel without its top byte. The pitch is in bytes, so the row offset is added
    // before the cast to DWORD and x after it.
    const auto pixel = [&](UINT x, UINT y) {
        void* bits = nullptr;
        INT pitch = 0;
        EXPECT_EQ(thumbnail.LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
        if (!bits) return 0xDEADBEEFu;
        const DWORD value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch)[x];
        thumbnail.UnlockRect();
        return value & 0xFFFFFFu;
    };
    // Buttons span 100..700 x 254..347 of the screen: 12..87 x 31..43 of the thumbnail.
    EXPECT_GT(pixel(50, 34) & 0xFF, 0x80u) << std::hex << pixel(50, 34);
    // At one eighth of the screen size this is screen point (400, 80), above the column; (5, 34)
    // below is (40, 272), left of it. The bright point (50, 34) is (400, 272), inside the first
    // button.
    EXPECT_EQ(pixel(50, 10), 0u);
    EXPECT_EQ(pixel(5, 34), 0u);
    Decide(0);
    PhasesUntilGone();
    // The capture and its reductions live until shutdown: they go before the device.
    for (CSSurface& surface : g_SaveThumbnailSurfaces)
        surface.Release();
    g_MosaicArea.Release();
}

// The plate is drawn over each button (the test picture is white all over); greyed texts are grey.
TEST_F(DestTest, ThePlatesCoverTheButtons) {
    g_SystemInf.SetInterfaceAnimation(false);
    ASSERT_EQ(Open({{u"A", DEST_SELECTABLE}}), S_OK);
    ASSERT_TRUE(WaitForChoice());
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    // A single button covers x 100 to 700 and y 278 to 322. These points lie within its edges, and
    // the black ones below lie just past its left, top and right edges.
    for (const POINT p : {POINT{102, 280}, POINT{400, 300}, POINT{697, 318}})
        EXPECT_TRUE(TestSupport::RgbNear(screen[p.y * 800 + p.x], 0xFFFFFF)) << p.x << "," << p.y;
    for (const POINT p : {POINT{98, 300}, POINT{400, 270}, POINT{702, 300}})
        EXPECT_TRUE(TestSupport::RgbNear(screen[p.y * 800 + p.x], 0x000000)) << p.x << "," << p.y;
}

TEST_F(DestTest, ChoicesThatCannotBeTakenAreRefused) {
    EXPECT_EQ(Open({{u"A", DEST_GREYED}, {u"B", DEST_LEFT_OUT}}), E_FAIL);
    EXPECT_TRUE(world.log.HasRecord("選択可能な選択肢が１つもありません。"));
    EXPECT_EQ(Open({{u"A", DEST_SELECTABLE}, {u"B", 3}}), E_INVALIDARG);
    // Ten choices are the most that fit; the centring test opens a window with exactly that many.
    EXPECT_EQ(Open(std::vector<SChoice>(11, {u"A", DEST_SELECTABLE})), E_INVALIDARG);
    world.Frame();
    // A refused call leaves no task behind, not even one that would turn up in the next frame.
    EXPECT_EQ(slot, nullptr);
}

TEST_F(DestTest, WithoutAnimationEveryPhaseStillRunsOnce) {
    for (const bool animation : {true, false}) {
        g_SystemInf.SetInterfaceAnimation(animation);
        ASSERT_EQ(Open({{u"A", DEST_SELECTABLE}, {u"B", DEST_SELECTABLE}}), S_OK);
        std::vector<DWORD> opening;
        // Step is used here, not WaitForChoice, so that each phase on the way can be noted down.
        for (int i = 0; i < 200 && Phase() != DEST_PHASE_WAIT; ++i) {
            Step();
            if (opening.empty() || opening.back() != Phase()) opening.push_back(Phase());
        }
        EXPECT_EQ(opening,
                  (std::vector<DWORD>{DEST_PHASE_LOAD_IMAGE, DEST_PHASE_WAIT_IMAGE, DEST_PHASE_UPLOAD_IMAGE,
                                      DEST_PHASE_MAKE_TEXTS, DEST_PHASE_PLACE_BUTTONS,
                                      DEST_PHASE_START_APPEAR, DEST_PHASE_APPEAR, DEST_PHASE_INPUT_READY,
                                      DEST_PHASE_FOCUS_FIRST, DEST_PHASE_WAIT}))
            << animation;
        Decide(1);
        EXPECT_EQ(Phase(), DEST_PHASE_MARK_DECIDED)
            << "decided in the input dispatch, then DEST_PHASE_DECIDED in the same frame";
        // The phases serve as indexes, so the size has to reach one past DEST_PHASE_CLOSE, the
        // last phase in which slot is still set.
        std::vector<DWORD> frames(DEST_PHASE_CLOSE + 1);
        EXPECT_EQ(PhasesUntilGone(&frames),
                  (std::vector<DWORD>{DEST_PHASE_START_VANISH, DEST_PHASE_VANISH, DEST_PHASE_VANISHED,
                                      DEST_PHASE_CLOSE, DEST_PHASE_NONE}))
            << animation;
        if (animation) {
            EXPECT_GT(frames[DEST_PHASE_VANISH], 5u) << "the buttons vanish one after another";
        } else {
            // Turning animation off shortens the phase to a single frame but does not skip it, so
            // both rounds expect the same phase list.
            EXPECT_EQ(frames[DEST_PHASE_VANISH], 1u);
        }
        EXPECT_EQ(result, 1);
    }
}

TEST_F(DestTest, CancelKeepsTheWindowOpen) {
    ASSERT_EQ(Open({{u"A", DEST_SELECTABLE}, {u"B", DEST_SELECTABLE}}), S_OK);
    ASSERT_TRUE(WaitForChoice());
    ASSERT_NE(g_UIControl.GetFocusItem(), nullptr);
    world.Press(INPUT_CANCEL);
    world.Frame();
    world.Frame();
    EXPECT_EQ(Phase(), DEST_PHASE_WAIT);
    // Cancelling is not a choice: result keeps its starting value and the window goes on waiting.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(g_UIControl.GetFocusItem(), nullptr) << "the button gives the focus up";
}

TEST_F(DestTest, AGreyedFirstChoiceLeavesTheFocusToTheFirstSelectableOne) {
    ASSERT_EQ(Open({{u"A", DEST_GREYED}, {u"B", DEST_SELECTABLE}, {u"C", DEST_SELECTABLE}}), S_OK);
    ASSERT_TRUE(WaitForChoice());
    // A greyed choice keeps its button, unlike a left-out one, so A is item 0 and the first
    // selectable button is item 1.
    EXPECT_EQ(g_UIControl.GetFocusItem(), Work()->m_Items[1].button);
    EXPECT_EQ(FindDestSelectableItem(slot, true), Work()->m_Items[1].button);
    // The flag picks the end to search from: true finds the first selectable button, false the
    // last.
    EXPECT_EQ(FindDestSelectableItem(slot, false), Work()->m_Items[2].button);
    EXPECT_EQ(Work()->m_Items[0].look, 3u);
    // Sideways the focus leaves the column: the parent is asked where it goes.
    world.Press(INPUT_RIGHT);
    world.Frame();
    // Comparing the whole vector also proves that the parent was told once, not once per frame.
    EXPECT_EQ(parent->directions, std::vector<DWORD>{0x40});
    EXPECT_FALSE(IsDestWindowInTransition(slot));
    EXPECT_EQ(EnableDestInput(slot, false), S_OK);
    EXPECT_TRUE(Work()->m_pItem->IsDisabled());
    EXPECT_EQ(EnableDestInput(slot, true), S_OK);
    EXPECT_FALSE(Work()->m_pItem->IsDisabled());
}

TEST_F(DestTest, TheBarAllowsEverythingWhileTheWindowWaitsAndOnlyTheModesAfterAChoice) {
    g_SystemInf.SetSystemTrayAutoHide(false);
    world.WriteWindowPicture("SystemTray.vyk", 200, 160, 0xFFFFFFFF);
    ASSERT_EQ(LoadSystemTrayResources(), S_OK);
    CTaskInfo* bar = nullptr;
    const SSystemTrayCreateParams params{SYSTEM_TRAY_MOVE_PRIORITY, SYSTEM_TRAY_DRAW_PRIORITY, &g_UIControl,
                                         SYSTEM_TRAY_ITEM_ID, 0xF};
    ASSERT_EQ(CreateSystemTrayTask(&bar, parentTask, &params), S_OK);
    const auto* tray = static_cast<CTWork_SystemTray*>(bar->GetWork());

    ASSERT_EQ(Open({{u"A", DEST_SELECTABLE}, {u"B", DEST_SELECTABLE}}, bar), S_OK);
    // The window is entered with the bar by the create call itself, before any frame has run.
    EXPECT_EQ(tray->m_Windows.size(), 1u);
    ASSERT_TRUE(WaitForChoice());
    // A set bit forbids a button, so the complement of a mask means that exactly the buttons in
    // that mask are allowed.
    EXPECT_EQ(tray->m_Disallowed, ~TRAY_BUTTONS_ALL);
    Decide(0);
    // Decide ends in DEST_PHASE_MARK_DECIDED; one more frame brings the window to the start of its
    // vanishing, where the two lowest bits are the ones still allowed.
    world.Frame();
    EXPECT_EQ(tray->m_Disallowed, ~0x3u);
    PhasesUntilGone();
    EXPECT_EQ(result, 0);
    world.Frame();
    EXPECT_TRUE(tray->m_Windows.empty()) << "released with its task";
    // The bar's task is ended and given a frame before its resources are released, so that it is
    // not left running without them.
    EndTask(bar);
    world.Frame();
    ReleaseSystemTrayResources();
}

}  // namespace
