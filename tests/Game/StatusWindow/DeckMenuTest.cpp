/*
 * Drives the deck menu through creation, layout, choice and cancel, with real key presses and the
 * system sounds as evidence. A case builds entries, creates the menu on the shared g_UIControl,
 * moves and opens it, then steps it frame by frame. Each step presses an action, runs a world
 * frame and updates the menu, after which the result, the closed state and the sounds heard are
 * compared. The control is global, so menus made in a loop delete their base item before the next
 * one is created.
 */
#include "Game/StatusWindow/DeckMenu.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/SoundControl/SoundBank.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/SoundKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

// Entries of ids 10, 11, 12 ... with the heights given and a y that the menu must not keep.
std::vector<SDeckMenuEntry> Entries(std::initializer_list<INT> heights) {
    std::vector<SDeckMenuEntry> entries;
    for (INT h : heights) {
        SDeckMenuEntry e{};
        e.id = static_cast<WORD>(10 + entries.size());
        e.x = 77;
        // The y values fall (500, 497, 494) while stacked items go down the screen, so a menu that
        // kept them would fail the layout case.
        e.y = 500 - 3 * static_cast<INT>(entries.size());
        e.width = 133;
        e.height = h;
        e.images[0] = {693, 815, 97, 25, {}};
        entries.push_back(e);
    }
    return entries;
}

class DeckMenuTest : public ::testing::Test {
protected:
    DeckMenuTest() { EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.dir.Path())); }
    // This body runs before world and resource are destroyed, so the sounds and the control are
    // shut down while both still exist. Init leaves the global control ready for the next case.
    ~DeckMenuTest() override {
        TestSupport::StopTestSystemSounds();
        g_UIControl.Release();
        g_UIControl.Init();
    }
    // Three entries at (29, 290), opened, the first focused.
    void Open(CDeckMenu& menu) {
        const auto entries = Entries({25, 25, 25});
        ASSERT_EQ(menu.Create(entries.data(), 3, &resource, &g_UIControl, nullptr, 46), S_OK);
        menu.MoveTo(29, 290);
        menu.Open();
        world.Frame();
        // Drops any sound made by opening, so a later Heard reports only what the steps caused.
        Heard();
    }
    // One frame with the actions pressed, and the menu's own step.
    void Step(CDeckMenu& menu, ULONGLONG actions) {
        // The press must come before the frame that reads it, and the menu's Update after that
        // frame, since the test calls it by hand.
        world.Press(actions);
        world.Frame();
        menu.Update(16);
    }
    // Reading also stops every sound, so each call reports only those started since the last one,
    // in ascending index order.
    static std::vector<DWORD> Heard() {
        std::vector<DWORD> playing;
        for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
            if (IsStaticSePlaying(i)) playing.push_back(i);
        StopStaticSe(STATIC_SE_ALL);
        return playing;
    }

    TestSupport::CWindowUiWorld world;
    CStatusWindowResource resource;
};

TEST_F(DeckMenuTest, CreateRefusesCountsOutside1To100AndMissingParts) {
    // 101 real entries back the over-limit count, so a refusal can only come from the count.
    std::vector<SDeckMenuEntry> many(101, Entries({25})[0]);
    struct SCase {
        const SDeckMenuEntry* entries;
        DWORD count;
        bool resource;
        bool control;
        HRESULT expected;
    };
    const SCase cases[] = {
        {many.data(), 0, true, true, E_INVALIDARG},   {many.data(), 101, true, true, E_INVALIDARG},
        {many.data(), 100, true, true, S_OK},         {nullptr, 3, true, true, E_INVALIDARG},
        {many.data(), 3, false, true, E_INVALIDARG},  {many.data(), 3, true, false, E_INVALIDARG},
    };
    for (const SCase& c : cases) {
        CDeckMenu menu;
        EXPECT_EQ(menu.Create(c.entries, c.count, c.resource ? &resource : nullptr,
                              c.control ? &g_UIControl : nullptr, nullptr, 46),
                  c.expected)
            << "count " << c.count;
        if (c.expected == S_OK) {
            EXPECT_EQ(menu.GetCount(), c.count);
            EXPECT_TRUE(menu.IsClosed());
            EXPECT_TRUE(menu.GetEntryItem(99)->IsDisabled()) << "a closed menu takes input";
            g_UIControl.DeleteItem(menu.GetBaseItem());
        }
    }
}

// The items stack by the heights before them, whatever x and y the entries carried, and follow
// the menu's origin.
TEST_F(DeckMenuTest, ItemsStackByTheHeightsAbove) {
    CDeckMenu menu;
    const auto entries = Entries({25, 40, 10});
    ASSERT_EQ(menu.Create(entries.data(), 3, &resource, &g_UIControl, nullptr, 46), S_OK);
    menu.MoveTo(29, 290);
    // Each y is the sum of the heights above: 0, 25, 25 + 40 = 65. The last height, 10, moves
    // nothing.
    const INT expected[] = {0, 25, 65};
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.GetEntry(i).x, 0);
        EXPECT_EQ(menu.GetEntry(i).y, expected[i]);
        EXPECT_EQ(menu.GetEntryItem(i)->GetAbsoluteX(), 29) << i;
        EXPECT_EQ(menu.GetEntryItem(i)->GetAbsoluteY(), 290 + expected[i]) << i;
    }
    menu.MoveTo(0, 0);
    EXPECT_EQ(menu.GetEntryItem(2)->GetAbsoluteY(), 65);
}

// A disabled entry keeps its focus but refuses the choice with sound 5 and stays open; an
// enabled one answers its id + 2, with the closed byte left at 0.
TEST_F(DeckMenuTest, ADisabledEntryRefusesAndAnEnabledOneAnswersIdPlus2) {
    CDeckMenu menu;
    ASSERT_NO_FATAL_FAILURE(Open(menu));
    EXPECT_EQ(menu.GetFocused(), 0);
    EXPECT_EQ(menu.SetEntryEnabled(10, false), 0u);
    EXPECT_EQ(menu.SetEntryEnabled(99, false), 1u) << "no entry has id 99";
    Step(menu, INPUT_DECIDE);
    EXPECT_EQ(Heard(), std::vector<DWORD>{SYSTEM_SE_REFUSED});
    EXPECT_FALSE(menu.IsClosed());
    EXPECT_EQ(menu.GetResult(), DECK_MENU_PENDING);

    Step(menu, INPUT_DOWN);
    EXPECT_EQ(menu.GetFocused(), 1);
    EXPECT_EQ(Heard(), std::vector<DWORD>{SYSTEM_SE_FOCUS});
    // The focus is on the second entry, id 11, so the answer is 11 + 2 = 13.
    Step(menu, INPUT_DECIDE);
    EXPECT_EQ(Heard(), std::vector<DWORD>{SYSTEM_SE_DECIDE});
    EXPECT_TRUE(menu.IsClosed());
    EXPECT_EQ(menu.GetResult(), 13u);
    EXPECT_EQ(menu.IsCancelled(), 0);
    EXPECT_EQ(menu.GetMouse(), 0);
    EXPECT_TRUE(menu.GetBaseItem()->IsDisabled());

    menu.Open();
    EXPECT_EQ(menu.GetResult(), DECK_MENU_PENDING) << "opening again forgets the choice";
}

// The right key on an entry, the cancel key and a right click all cancel: result 1, sound 4, the
// mouse byte only for the click.
TEST_F(DeckMenuTest, RightKeyCancelAndRightClickCancel) {
    const struct {
        ULONGLONG action;
        BYTE mouse;
    } cases[] = {{INPUT_RIGHT, 0}, {INPUT_CANCEL, 0}, {INPUT_RIGHT_CLICK, 1}};
    for (const auto& c : cases) {
        CDeckMenu menu;
        ASSERT_NO_FATAL_FAILURE(Open(menu));
        Step(menu, c.action);
        EXPECT_EQ(menu.GetResult(), DECK_MENU_CANCELLED) << "action " << c.action;
        EXPECT_TRUE(menu.IsClosed());
        EXPECT_EQ(menu.GetMouse(), c.mouse) << "action " << c.action;
        // Comparing the whole list also proves that no second sound, such as the decide sound,
        // played along.
        EXPECT_EQ(Heard(), std::vector<DWORD>{SYSTEM_SE_CLOSE}) << "action " << c.action;
        EXPECT_TRUE(menu.GetEntryItem(0)->IsDisabled());
        g_UIControl.DeleteItem(menu.GetBaseItem());
    }
}

}  // namespace
