/*
 * Drives button, radio, edit and scroll bar forms inside a CControl and compares the ordered
 * notifications their parent item receives, then covers entry ownership and focus queries of popup
 * menus. The forms tests create items under one screen item, feed it frames of pointer and key
 * masks through Frame or Key, and read the recorded codes with Take, which also empties the
 * record. Nothing is released on its own: a test that presses something sends the release frame
 * itself. Positions, states and capture are read from the form or the control directly, so a
 * sequence and its result are checked separately.
 */
#include "Common/UserInterface/GsUIFForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Menu/GsMenu.h"
#include "Common/TaskSystem/TaskInfo.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Platform/win/Caret.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GsUIF;

// The screen's side: the parent item records every notification but hit tests.
struct SScreen {
    // One string per notification: "8" is a bare code, "19:0" a code with its part index, "22=1" a
    // scroll with its new position.
    std::vector<std::string> seen;
    // The two answers work in opposite directions: non-zero here lets a cancel drop the focus,
    // while non-zero in leaveAnswer keeps the focus on the item that is about to lose it.
    int cancelAnswer = 0;
    int leaveAnswer = 0;
};

// Handles only UIF_MSG_NOTIFY itself. A notification is recorded before it is answered, so a
// refused focus change still appears in the record. The user pointer must be the fixture's
// SScreen, since it is cast without a check.
int ScreenProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* screen = static_cast<SScreen*>(user);
    if (message != UIF_MSG_NOTIFY) return DefaultItemProc(item, message, parameter, user);
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    const DWORD code = notify->code;
    if (code == UIF_NOTIFY_HIT_TEST) return 0;
    std::string text = std::to_string(code);
    // Only these codes are read as SUIFPartNotify; the cast depends on the code, so a new code
    // without an index must be kept out of this range. Code 22 falls between the two ranges and
    // takes its text from the position below.
    if ((code >= 18 && code <= 21) || code >= 24)
        text += ":" + std::to_string(static_cast<const SUIFPartNotify*>(parameter)->index);
    if (code == UIF_NOTIFY_SCROLLED)
        text += "=" + std::to_string(static_cast<const SUIFScrollNotify*>(parameter)->position);
    screen->seen.push_back(text);
    if (code == UIF_NOTIFY_CANCEL) return screen->cancelAnswer;
    if (code == UIF_NOTIFY_FOCUS_LEAVING) return screen->leaveAnswer;
    return 0;
}

using Seen = std::vector<std::string>;

class GsUIFFormsTest : public ::testing::Test {
protected:
    // The screen item hangs directly under the root and carries m_screen as its user pointer,
    // which is what ScreenProc casts back.
    GsUIFFormsTest() {
        EXPECT_TRUE(m_control.Init());
        EXPECT_EQ(CreatePlainItem(&m_screenItem, &m_control, nullptr, 1, 0, 0, ScreenProc, &m_screen, 0),
                  S_OK);
    }

    // Creates a focusable child of the screen item. A failed creation is reported by EXPECT and
    // does not stop the test, so the result can be null and callers that need it must check.
    CItem* Make(const WCHAR* type, WORD id, INT x, INT y, INT width, INT height, void* parameter) {
        SUIFItemDesc desc{};
        desc.id = id;
        desc.flags = UIF_ITEM_FOCUSABLE;
        desc.x = x;
        desc.y = y;
        desc.width = width;
        desc.height = height;
        // Linking both directions to the previous and next item lets an unconsumed arrow key move
        // the focus along the children, which several tests use to show that a form passed the key
        // on.
        desc.linkUp = desc.linkLeft = UIF_LINK_PREVIOUS;
        desc.linkDown = desc.linkRight = UIF_LINK_NEXT;
        CItem* item = nullptr;
        EXPECT_EQ(m_control.CreateItem(&item, m_screenItem, type, &desc, parameter), S_OK);
        return item;
    }

    // One frame: the pointer (idle 0 when it moved), then the masks.
    void Frame(INT x, INT y, DWORD idle, DWORD held, DWORD pressed = 0, DWORD repeat = 0, DWORD released = 0,
               INT notches = 0) {
        // A press is merged into the repeat mask, so it also counts as the first repeat: Frame(x,
        // y, 0, 0x1, 0x1) sends held, pressed and repeat all as 0x1. The wheel always scrolls
        // three lines per notch here.
        SUIFFrameInput input{x, y, idle, {held, pressed, repeat | pressed, released}};
        m_control.Dispatch(input, SWheelState{notches, 3}, false);
    }
    // Puts the pointer at (-1, -1) with a non-zero idle time, outside the items and not moving, so
    // that it cannot take the focus or a hover while a key is tested. It sends the press only, no
    // release.
    void Key(DWORD key, DWORD held = 0) { Frame(-1, -1, 100, held | key, key, key); }
    // Swapping leaves the record empty, so the next comparison starts after this call. It is also
    // called with the result dropped, to discard notifications from the setup.
    Seen Take() {
        Seen seen;
        seen.swap(m_screen.seen);
        return seen;
    }

    TestSupport::LogCapture m_log;
    // Declared before m_control, so it is destroyed after it, and a notification sent while the
    // control is torn down would still find a live recorder.
    SScreen m_screen;
    CControl m_control;
    CItem* m_screenItem = nullptr;
};

TEST_F(GsUIFFormsTest, ButtonKeysAndClicks) {
    CItem* button = Make(u"Button", 1, 100, 100, 50, 20, nullptr);
    CItem* other = Make(u"Button", 2, 300, 100, 50, 20, nullptr);
    ASSERT_TRUE(button->SetFocus(0));
    EXPECT_EQ(Take(), (Seen{"8", "3"}));
    // A key decide sends only its own notification and never presses the button.
    Key(0x80);
    EXPECT_EQ(Take(), (Seen{"10", "12"}));
    // The state is still 1 after the key, which shows the decide did not go through the pressed
    // state.
    EXPECT_EQ(static_cast<CButtonForm*>(button->GetUserData())->GetState(), 1u);

    // A click: pressed, a repeat while held, clicked on release.
    Frame(110, 105, 0, 0x1, 0x1);
    Frame(110, 105, 100, 0x1, 0, 0x1);
    Frame(110, 105, 100, 0, 0, 0, 0x1);
    EXPECT_EQ(Take(), (Seen{"10", "4", "10", "5", "10", "11"}));
    EXPECT_FALSE(m_control.IsCaptured());

    // Dragged out and released outside: no click, and the focus goes.
    Frame(110, 105, 100, 0x1, 0x1);
    Frame(400, 400, 0, 0x1);
    Frame(110, 105, 0, 0x1);
    Frame(400, 400, 0, 0x1);
    // While the button is held it keeps the focus even with the pointer outside; only the release
    // at that place gives it up.
    EXPECT_TRUE(button->HasFocus());
    Frame(400, 400, 100, 0, 0, 0, 0x1);
    // Each crossing of the edge adds its own code before that frame's 10: the press gives 10, 4;
    // leaving gives 6, 10; coming back 4, 10; leaving again 6, 10; the release outside gives 10,
    // then 9 and 7 as the focus goes. No 11 appears.
    EXPECT_EQ(Take(), (Seen{"10", "4", "6", "10", "4", "10", "6", "10", "10", "9", "7"}));
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);

    // Cancel answered non-zero drops the focus; a right click counts only with its option.
    ASSERT_TRUE(other->SetFocus(0));
    m_screen.cancelAnswer = 1;
    Key(0x100);
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    const SUIFButtonOptions options{0, 1};
    CItem* right = Make(u"Button", 3, 500, 100, 50, 20, const_cast<SUIFButtonOptions*>(&options));
    // The cancel above left no focus, so it is set again, and Take below drops the records of both
    // steps.
    ASSERT_TRUE(other->SetFocus(0));
    Take();
    Frame(310, 105, 100, 0x2, 0x2);  // not a click for a plain button: the default procedure's
    Frame(310, 105, 100, 0, 0, 0, 0x2);
    Frame(510, 105, 0, 0x2, 0x2);
    Frame(510, 105, 100, 0, 0, 0, 0x2);
    // The first four are the two right-button frames on the plain button, each reported by the
    // form and again by the default procedure. Moving to the third button then gives 9, 7, 8, 2,
    // and its press and release give 10, 4 and 10, 11.
    EXPECT_EQ(Take(), (Seen{"10", "10", "10", "10", "9", "7", "8", "2", "10", "4", "10", "11"}));
    EXPECT_TRUE(right->HasFocus());
}

TEST_F(GsUIFFormsTest, DisabledFocusedButtonLeavesDecideToTheDefault) {
    CItem* button = Make(u"Button", 1, 0, 0, 50, 20, nullptr);
    ASSERT_TRUE(button->SetFocus(0));
    // Must be set before the button is disabled. Otherwise disabling it could move the focus away,
    // and the case under test, a disabled button that still has the focus, would not arise.
    m_screen.leaveAnswer = 1;  // the screen keeps the focus where it is
    button->Enable(false);
    ASSERT_TRUE(button->HasFocus());
    Take();
    // Sent straight to the item, without going through Dispatch, with the masks in the order held,
    // pressed, repeat, released.
    SUIFInputMsg decide{0x80, 0x80, 0x80, 0};
    button->SendMessage(UIF_MSG_INPUT, &decide);
    SUIFInputMsg click{0x1, 0x1, 0x1, 0};
    button->SendMessage(UIF_MSG_INPUT, &click);
    // The form's notification 10, then the default procedure's own: no 12, no 4.
    EXPECT_EQ(Take(), (Seen{"10", "10", "10", "10"}));
}

TEST_F(GsUIFFormsTest, RadioGroupByKeysAndPointer) {
    // Entry positions are relative to the item. With the group at x = 100 they cover 100 to 120,
    // 130 to 150 and 160 to 180, so 125 lies in a gap and 165 is on entry 2.
    const SUIFRadioEntry entries[] = {{0, 0, 0, 20, 20}, {0, 30, 0, 20, 20}, {0, 60, 0, 20, 20}};
    SUIFRadioCreate create{UIF_RADIO_LEFT_RIGHT | UIF_RADIO_HIT_ENTRIES, 3, 0, entries};
    CItem* radio = Make(u"Radio", 1, 100, 100, 80, 20, &create);
    auto* form = static_cast<CRadioButtonForm*>(radio->GetUserData());
    ASSERT_TRUE(radio->SetFocus(0));
    EXPECT_EQ(form->GetCurrent(), 0);
    Key(0x40);
    Key(0x80);
    EXPECT_EQ(form->GetSelected(), 1);
    // 27 carries the entry that stops being current and 24 the one that takes over, here 27:0 then
    // 24:1. A selection by key is reported as 29, one by pointer as 28 further down.
    EXPECT_EQ(Take(), (Seen{"8", "3", "10", "27:0", "24:1", "24:1", "10", "29:1", "10"}));

    // By pointer: hover, press and release on entry 2; the gap between entries is no hit.
    SUIFPoint gap{125, 105};
    EXPECT_EQ(radio->SendMessage(UIF_MSG_HIT_TEST, &gap), 0);
    Frame(165, 105, 0, 0);
    Frame(165, 105, 100, 0x1, 0x1);
    Frame(165, 105, 100, 0, 0, 0, 0x1);
    EXPECT_EQ(form->GetSelected(), 2);
    EXPECT_EQ(Take(), (Seen{"27:1", "24:2", "10", "25:2", "10", "28:2", "24:2"}));

    // A group whose entries are all disabled ignores the arrows (the default procedure moves on).
    const SUIFRadioEntry off[] = {{UIF_RADIO_ENTRY_DISABLED, 0, 0, 5, 5},
                                  {UIF_RADIO_ENTRY_DISABLED, 5, 0, 5, 5}};
    SUIFRadioCreate dead{UIF_RADIO_LEFT_RIGHT, 2, 0, off};
    CItem* deadRadio = Make(u"Radio", 2, 0, 300, 10, 5, &dead);
    ASSERT_TRUE(deadRadio->SetFocus(0));
    Frame(5, 302, 100, 0);  // the hit test the release asked for: no entry under the pointer
    EXPECT_EQ(Take(), (Seen{"9", "27:2", "7", "8", "3", "27:0"}));
    Key(0x40);
    // The form finds no enabled entry and passes the key on, hence the second 10, and the item's
    // link then moves the focus: 9, 7 for leaving and 8, 3 for entering.
    EXPECT_EQ(Take(), (Seen{"10", "10", "9", "7", "8", "3"}));

    // A group the create parameter can't make is not created.
    CItem* refused = nullptr;
    SUIFItemDesc desc{};
    desc.id = 9;
    SUIFRadioCreate single{0, 1, 0, entries};
    EXPECT_EQ(m_control.CreateItem(&refused, m_screenItem, u"Radio", &desc, &single), E_FAIL);
    SUIFRadioCreate none{0, 3, 0, nullptr};
    EXPECT_EQ(m_control.CreateItem(&refused, m_screenItem, u"Radio", &desc, &none), E_FAIL);
    EXPECT_TRUE(m_log.HasRecord("no imp."));
    // A refused creation must also leave nothing behind in the tree under its id.
    EXPECT_EQ(m_screenItem->FindChild(9), nullptr);
}

TEST_F(GsUIFFormsTest, EditBoxTakesEveryInputWhileEditing) {
    CItem* edit = Make(u"Edit", 1, 40, 50, 200, 24, nullptr);
    Make(u"Button", 2, 40, 100, 50, 20, nullptr);
    ASSERT_TRUE(edit->SetFocus(0));
    Key(0x80);
    Platform::SCaretState caret = Platform::GetCaretState();
    EXPECT_TRUE(caret.exists);
    // The caret takes its x and its height from the edit item itself, 40 and 24.
    EXPECT_EQ(caret.x, 40);
    EXPECT_EQ(caret.height, 24);
    EXPECT_TRUE(m_control.IsCaptured());
    Take();
    Key(0x10);  // consumed: the focus stays
    EXPECT_TRUE(edit->HasFocus());
    Key(0x100);
    EXPECT_FALSE(Platform::GetCaretState().exists);
    EXPECT_FALSE(m_control.IsCaptured());
    Key(0x10);  // no longer editing: the arrows move on
    EXPECT_FALSE(edit->HasFocus());
    // The two keys pressed while editing give a single 10 each, because the form consumes them.
    // The last key gives the form's 10 and the default procedure's, followed by the focus moving
    // to the button.
    EXPECT_EQ(Take(), (Seen{"10", "10", "10", "10", "9", "7", "8", "3"}));
}

class GsUIFScrollBarTest : public GsUIFFormsTest {
protected:
    // Builds the bar the tests share: 10 by 120 at (200, 100), with a 10 pixel arrow at each end,
    // so the track runs from y = 110 to 210. The range 0 to 10 in steps of 1 with a page of 4
    // gives ten positions.
    CScrollBarForm* MakeBar(DWORD options) {
        SUIFScrollBarCreate create{options, 10, 0};
        m_bar = Make(u"ScrollBar", 5, 200, 100, 10, 120, &create);
        auto* form = m_bar ? static_cast<CScrollBarForm*>(m_bar->GetUserData()) : nullptr;
        const SUIFScrollRange range{0, 10, 1, 4};
        EXPECT_TRUE(ScrollBarSetRange(form, &range));
        return form;
    }
    CItem* m_bar = nullptr;
};

TEST_F(GsUIFScrollBarTest, ThumbArithmetic) {
    CScrollBarForm* bar = MakeBar(UIF_SCROLL_VERTICAL | UIF_SCROLL_PAGE_LIMITED);
    ASSERT_NE(bar, nullptr);
    // The thumb takes the page's share of the track: 100 * 4 / 10 = 40, which leaves 60 pixels to
    // move in. Page-limited, the last position is 10 - 4 = 6, so one position is 60 / 6 = 10
    // pixels.
    EXPECT_EQ(bar->GetThumbSize(), 40);
    EXPECT_EQ(bar->GetMovableLength(), 60);
    struct SCase {
        INT position;
        INT offset;
    };
    // Positions past either end are drawn at the end: 10 gives the same offset as 6, and -5 the
    // same as 0.
    for (const SCase& c : {SCase{6, 60}, SCase{3, 30}, SCase{1, 10}, SCase{10, 60}, SCase{-5, 0}}) {
        bar->SetPosition(c.position);
        EXPECT_EQ(bar->GetThumbOffset(), c.offset) << c.position;
    }
    bar->SetPosition(3);
    EXPECT_EQ(bar->GetHitRect(UIF_SCROLL_HIT_THUMB).top, 100 + 10 + 30);
    // With the thumb at 140, y = 115 is on the track above it, 215 is on the lower arrow (210 to
    // 220) and 105 on the upper one (100 to 110). x = 300 is beside the bar.
    EXPECT_EQ(bar->HitIndex(205, 115), UIF_SCROLL_HIT_BEFORE);
    EXPECT_EQ(bar->HitIndex(205, 215), UIF_SCROLL_HIT_INCREMENT);
    EXPECT_EQ(bar->HitIndex(205, 105), UIF_SCROLL_HIT_DECREMENT);
    EXPECT_EQ(bar->HitIndex(300, 105), UIF_SCROLL_HIT_NONE);

    bar->SetCount(50000);
    EXPECT_EQ(bar->GetCount(), 30000);
    // 100 * 4 / 30000 rounds down to 0, so the size is raised to one pixel.
    EXPECT_EQ(bar->GetThumbSize(), 1);  // the minimum thumb
    bar->SetCount(0);
    EXPECT_EQ(bar->GetCount(), 1);
    // The page was 4 and shrinks with the count, as it cannot be larger than the count.
    EXPECT_EQ(bar->GetPageSize(), 1);
    // A step of 0 or less would divide by zero: refused, nothing changes.
    const SUIFScrollRange flat{0, 10, 0, 4}, backwards{0, 10, -2, 4};
    EXPECT_FALSE(ScrollBarSetRange(bar, &flat));
    EXPECT_FALSE(ScrollBarSetRange(bar, &backwards));
    EXPECT_FALSE(ScrollBarSetValue(bar, &flat, 5));
    EXPECT_EQ(bar->GetCount(), 1);
    const SUIFScrollRange range{100, 200, 10, 2};
    ASSERT_TRUE(ScrollBarSetRange(bar, &range));
    EXPECT_EQ(bar->GetCount(), 10);
    // Here the first field is a value in the range and the second the expected position: 150 gives
    // (150 - 100) / 10 = 5, while 50 and 900 are held to the ends, 0 and 10. The page limit does
    // not lower the 10 to 8.
    for (const SCase& c : {SCase{50, 0}, SCase{150, 5}, SCase{900, 10}}) {
        ASSERT_TRUE(ScrollBarSetValue(bar, &range, c.position));
        EXPECT_EQ(bar->GetPosition(), c.offset) << c.position;
    }
    EXPECT_TRUE(Take().empty());  // the owner's changes are not notified

    SUIFScrollBarCreate negative{UIF_SCROLL_VERTICAL, -1, 0};
    SUIFItemDesc desc{};
    desc.id = 40;
    CItem* refused = nullptr;
    EXPECT_EQ(m_control.CreateItem(&refused, m_screenItem, u"ScrollBar", &desc, &negative), E_FAIL);
    EXPECT_EQ(m_control.CreateItem(&refused, m_screenItem, u"ScrollBar", &desc, nullptr), E_FAIL);
}

TEST_F(GsUIFScrollBarTest, ArrowRepeatsWhileHeld) {
    CScrollBarForm* bar = MakeBar(UIF_SCROLL_VERTICAL | UIF_SCROLL_PAGE_LIMITED);
    ASSERT_NE(bar, nullptr);
    Frame(205, 215, 0, 0x1, 0x1);        // press on the increment arrow
    Frame(205, 215, 100, 0x1, 0, 0x1);   // a repeat
    Frame(205, 215, 100, 0x1);           // held, no repeat
    Frame(205, 215, 100, 0, 0, 0, 0x1);  // released
    // The press scrolls at once (22=1) and the repeat once more (22=2). The third frame, held
    // without a repeat, adds nothing.
    EXPECT_EQ(Take(), (Seen{"8", "2", "18:0", "19:0", "22=1", "22=2", "18:0"}));
    EXPECT_EQ(bar->GetState(), 2u);
    EXPECT_EQ(bar->GetPosition(), 2);
    // The wheel towards the user moves forward by the scroll lines, page-limited.
    Frame(205, 215, 100, 0, 0, 0, 0, -1);
    // One notch is three lines, so 2 becomes 5. The next would reach 8 but stops at 10 - 4 = 6.
    EXPECT_EQ(bar->GetPosition(), 5);
    Frame(205, 215, 100, 0, 0, 0, 0, -1);
    EXPECT_EQ(bar->GetPosition(), 6);
    EXPECT_EQ(Take(), (Seen{"22=5", "22=6"}));
}

TEST_F(GsUIFScrollBarTest, DragLeavesAndComesBack) {
    CScrollBarForm* bar = MakeBar(UIF_SCROLL_VERTICAL | UIF_SCROLL_PAGE_LIMITED);
    ASSERT_NE(bar, nullptr);
    Frame(205, 120, 0, 0x1, 0x1);  // on the thumb at offset 0
    Frame(205, 150, 0, 0x1);       // 30 down
    // The thumb was grabbed at y = 120, and 30 pixels at 10 pixels per position make 3.
    EXPECT_EQ(bar->GetPosition(), 3);
    Frame(300, 150, 0, 0x1);  // more than 32 pixels off the track
    // x = 300 is 90 pixels past the bar's right edge, so the thumb returns to where the drag
    // started, but the drag itself goes on.
    EXPECT_EQ(bar->GetThumbOffset(), 0);
    EXPECT_EQ(bar->GetPosition(), 0);
    // 20 pixels past the edge is within the 32 allowed. The thumb goes back to the offset the
    // pointer's y asks for, 150 - 120 = 30.
    Frame(230, 150, 0, 0x1);  // back within reach
    EXPECT_EQ(bar->GetThumbOffset(), 30);
    Frame(230, 150, 100, 0, 0, 0, 0x1);
    EXPECT_EQ(Take(), (Seen{"8", "2", "18:2", "19:2", "22=0", "22=3", "20:2", "22=0", "19:2", "22=3", "22=3",
                            "21:2"}));
    EXPECT_FALSE(m_control.IsCaptured());
}

TEST_F(GsUIFScrollBarTest, KeysScrollUnlessIgnored) {
    struct SCase {
        DWORD options;
        INT position;
        Seen seen;
    };
    const SCase cases[] = {
        {UIF_SCROLL_VERTICAL | UIF_SCROLL_PAGE_LIMITED, 2, {"8", "3", "19:0", "22=1", "22=2", "21:0"}},
        // Ignored arrows go on to the default procedure, which moves the focus.
        {UIF_SCROLL_VERTICAL | UIF_SCROLL_PAGE_LIMITED | UIF_SCROLL_NO_KEYS,
         0,
         {"8", "3", "10", "9", "7", "8"}},
    };
    for (const SCase& c : cases) {
        CScrollBarForm* bar = MakeBar(c.options);
        ASSERT_NE(bar, nullptr);
        // Gives the arrow key an item to move to when the bar ignores it. A plain item reports
        // only 8 on gaining the focus, without the 3 the forms add.
        Make(u"Item", 6, 0, 0, 5, 5, nullptr);
        ASSERT_TRUE(m_bar->SetFocus(0));
        Key(0x10);
        // Only a bar that used the key still has the focus; the repeat then takes position 1 to 2
        // and the release ends the scroll with 21:0.
        if (m_bar->HasFocus()) {
            Frame(-1, -1, 100, 0x10, 0, 0x10);  // a repeat of the held key
            Frame(-1, -1, 100, 0, 0, 0, 0x10);  // let go
        }
        EXPECT_EQ(bar->GetPosition(), c.position) << c.options;
        EXPECT_EQ(Take(), c.seen) << c.options;
        // Both items must go before the next case, which creates ids 5 and 6 again under the same
        // parent, where a duplicate id is refused. The last Take discards what the deletions
        // report.
        m_control.DeleteItem(m_bar);
        m_control.DeleteItem(m_screenItem->FindChild(6));
        Take();
    }
}

// Counts its deletions.
struct SCounted : GsMenu::CMenuEntryObject {
    explicit SCounted(int* deleted) : deleted(deleted) {}
    ~SCounted() override { ++*deleted; }
    int* deleted;
};

TEST(GsMenuTest, EntriesAndPopupQueries) {
    TestSupport::LogCapture log;
    int deleted = 0;
    {
        GsMenu::CMenu menu;
        EXPECT_TRUE(menu.AddEntry(std::make_unique<SCounted>(&deleted)));
        EXPECT_TRUE(menu.AddEntry(std::make_unique<SCounted>(&deleted)));
        EXPECT_FALSE(menu.AddEntry(nullptr));
        EXPECT_EQ(menu.GetEntryCount(), 2u);
    }
    EXPECT_EQ(deleted, 2);

    CTaskInfo task;
    EXPECT_FALSE(GsMenu::IsPopupMenuTask(nullptr));
    // A task without work is not a popup menu; it becomes one once its work is a CTWork_PopupMenu.
    EXPECT_FALSE(GsMenu::IsPopupMenuTask(&task));
    EXPECT_TRUE(log.HasRecord("80040203"));
    GsMenu::CTWork_PopupMenu popup;
    task.SetWork(&popup);
    EXPECT_TRUE(GsMenu::IsPopupMenuTask(&task));
    // The popup has no container yet, so nothing in it can hold the focus.
    EXPECT_FALSE(GsMenu::IsPopupMenuItemFocused(&task));

    CControl control;
    ASSERT_TRUE(control.Init());
    CItem* container = nullptr;
    CItem* entry = nullptr;
    ASSERT_EQ(CreatePlainItem(&container, &control, nullptr, 1, 0, 0, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(CreatePlainItem(&entry, &control, container, 1, 0, 0, nullptr, nullptr, UIF_ITEM_FOCUSABLE),
              S_OK);
    // The query depends on where the control's focus is: having a container is not enough, the
    // focus must be on an item inside it.
    popup.m_pContainer = container;
    EXPECT_FALSE(GsMenu::IsPopupMenuItemFocused(&task));
    ASSERT_TRUE(entry->SetFocus(0));
    EXPECT_TRUE(GsMenu::IsPopupMenuItemFocused(&task));
    // popup is declared after task and so is destroyed first; the task must let go of it before
    // the scope ends.
    task.SetWork(nullptr);
}

}  // namespace
