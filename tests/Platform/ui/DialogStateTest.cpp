/*
 * Drives dialogs by direct calls such as Click, Select, SendControlMessage and Tick, and checks
 * what their handlers hear. Each handler writes its callbacks as text into a vector, and a test
 * compares that whole vector, so order, extra calls and absent calls all count. The templates are
 * shared constants, while checks, selections, timers and positions belong to the dialog a test
 * builds. Time moves only through SetClock and Tick, which makes the timer tests exact. Handlers
 * and logs are reached by pointer, so they have to live as long as the dialog may still call them.
 */
#include "Platform/ui/DialogState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/win/VirtualKey.h"

namespace {

using Platform::Ui::CDialogState;
using Platform::Ui::EControlKind;
using Platform::Ui::SDialogTemplate;

// Records what reaches the logic, as "command 5", "select 7", "move 0", "timer 1".
class CRecordingHandler final : public Platform::Ui::IDialogHandler {
public:
    // Gives list 7 the rows 0 and 1, which the selection test counts on. It runs from Init, so a
    // test that skips Init has an empty list.
    void OnInitDialog(CDialogState& dialog) override {
        dialog.AddListEntry(7, u"a", 10);
        dialog.AddListEntry(7, u"b", 20);
    }
    void OnCommand(CDialogState&, WORD id) override { calls.push_back("command " + std::to_string(id)); }
    void OnSelectionChange(CDialogState&, WORD id) override { calls.push_back("select " + std::to_string(id)); }
    void OnMouseMove(CDialogState&, WORD id) override { calls.push_back("move " + std::to_string(id)); }
    void OnTimer(CDialogState& dialog, UINT_PTR timer) override {
        calls.push_back("timer " + std::to_string(timer));
        if (timer == 2) dialog.KillTimer(3);  // a timer killed by another one's handler stays quiet
    }
    std::vector<std::string> calls;
};

const SDialogTemplate& Form() {
    using K = EControlKind;
    // The two flags that may end a control's line are hidden, then disabled: 6 sets the first, 8
    // passes false for it to reach the second. Built once and handed out by reference, so the
    // tests must not depend on changing it.
    static const SDialogTemplate form{u"t",
                                      {100, 80},
                                      {{1, K::DefaultButton, u"OK", {0, 0, 10, 10}},
                                       {5, K::CheckBox, u"&Check", {0, 10, 10, 20}},
                                       {6, K::Button, u"hidden", {0, 20, 10, 30}, true},
                                       {7, K::DropDownList, u"", {0, 30, 10, 40}},
                                       {8, K::Button, u"off", {0, 40, 10, 50}, false, true},
                                       {9, K::Label, u"text", {0, 50, 10, 60}}}};
    return form;
}

TEST(DialogStateTest, OnlyVisibleEnabledControlsTakeInputAndTheLogicHearsOfIt) {
    // Declared before the dialog and so destroyed after it; the dialog keeps a pointer to it.
    CRecordingHandler logic;
    CDialogState dialog(Form(), &logic, nullptr);
    dialog.Init();
    EXPECT_TRUE(dialog.Click(5));
    EXPECT_TRUE(dialog.IsItemChecked(5));
    EXPECT_FALSE(dialog.Click(6));   // hidden
    EXPECT_FALSE(dialog.Click(8));   // disabled
    EXPECT_FALSE(dialog.Click(9));   // a label
    EXPECT_FALSE(dialog.Click(42));  // missing
    // Rows count from 0 and the list has two, so 2 is one past the end. The refusal leaves the
    // selection alone and logs nothing.
    EXPECT_FALSE(dialog.Select(7, 2));
    EXPECT_TRUE(dialog.Select(7, 1));
    EXPECT_EQ(dialog.GetListSelection(7), 1);
    dialog.MouseMove(6);  // hidden: the dialog itself
    dialog.MouseMove(5);
    // The first result stands: the second call does not turn 3 into 4. Once ended, the dialog also
    // refuses a click on button 1, which is visible and enabled.
    dialog.EndDialog(3);
    dialog.EndDialog(4);
    EXPECT_FALSE(dialog.Click(1));
    EXPECT_EQ(dialog.Result(), 3);
    // The four refused clicks and the refused selection left no entry. Id 0 in "move 0" means the
    // dialog itself, which is what a move over the hidden control 6 is reported as.
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"command 5", "select 7", "move 0", "move 5"}));
}

TEST(DialogStateTest, TimersFireWhenDueAndRearm) {
    CRecordingHandler logic;
    CDialogState dialog(Form(), &logic, nullptr);
    // The clock must be set before the timers, since they count from it: timer 1 is due at 100 +
    // 50 = 150, timers 2 and 3 at 180. Timer 1 rearms at 150 for 200, which gives its second
    // entry.
    dialog.SetClock(100);
    dialog.SetTimer(1, 50);
    dialog.SetTimer(2, 80);
    dialog.SetTimer(3, 80);
    dialog.Tick(149);
    EXPECT_TRUE(logic.calls.empty());
    dialog.Tick(150);
    dialog.Tick(180);
    dialog.Tick(200);
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"timer 1", "timer 2", "timer 1"}));
    // Timers 2 and 3 fall due in the same tick, at 180. The handler of 2 kills 3 before its turn,
    // so 3 neither fires nor stays set.
    EXPECT_FALSE(dialog.IsTimerSet(3));
}

// Trackbars, radio buttons and a tree, in a dialog with a page of its own inside.
class CControlsHandler final : public Platform::Ui::IDialogHandler {
public:
    void OnInitDialog(CDialogState&) override {}
    void OnCommand(CDialogState&, WORD id) override { calls.push_back("command " + std::to_string(id)); }
    void OnSelectionChange(CDialogState&, WORD id) override { calls.push_back("select " + std::to_string(id)); }
    void OnMouseMove(CDialogState&, WORD id) override { calls.push_back("move " + std::to_string(id)); }
    void OnTimer(CDialogState&, UINT_PTR timer) override { calls.push_back("timer " + std::to_string(timer)); }
    // Reads the position back from the dialog instead of being given it, so the log also proves
    // that the new position is stored before the handler is called.
    void OnScroll(CDialogState& dialog, WORD id) override {
        calls.push_back("scroll " + std::to_string(id) + " " + std::to_string(dialog.GetTrackbarPos(id)));
    }
    // Returning false vetoes a selection before it is made. With refused at -1, any row from 0 up
    // is let through.
    bool OnSelectionChanging(CDialogState&, WORD, int index) override { return index != refused; }
    std::vector<std::string> calls;
    int refused = -1;
};

// Ids 1 and 5 also exist in Form() but with other kinds of control. The parent and child test
// needs this overlap to show which of the two dialogs answers.
const SDialogTemplate& ControlsForm() {
    using K = EControlKind;
    static const SDialogTemplate form{u"t",
                                      {100, 80},
                                      {{1, K::Trackbar, u"", {0, 0, 50, 10}},
                                       {2, K::RadioButton, u"a", {0, 10, 10, 20}},
                                       {3, K::RadioButton, u"b", {10, 10, 20, 20}},
                                       {4, K::Tree, u"", {0, 20, 50, 60}},
                                       {5, K::Button, u"shared id", {50, 0, 60, 10}}}};
    return form;
}

TEST(DialogStateTest, TrackbarsRadioButtonsAndTreesTakeTheirInput) {
    CControlsHandler logic;
    CDialogState dialog(ControlsForm(), &logic, nullptr);
    ASSERT_TRUE(dialog.SetTrackbarRange(1, 10, 20));
    // A range whose end lies below its start is refused and the earlier 10 to 20 stays, as the
    // slide to 25 shows by stopping at 20.
    EXPECT_FALSE(dialog.SetTrackbarRange(1, 5, 4));
    EXPECT_TRUE(dialog.Slide(1, 25));  // clamped to the range
    EXPECT_FALSE(dialog.Slide(2, 1));  // not a trackbar
    // Both clicks are heard as commands, but the second one clears the first button: only one of
    // the two radio buttons stays checked.
    ASSERT_TRUE(dialog.Click(2));
    ASSERT_TRUE(dialog.Click(3));
    EXPECT_FALSE(dialog.IsItemChecked(2));
    EXPECT_TRUE(dialog.IsItemChecked(3));
    // The result is the row of the new entry, 0 and then 1. The last argument is the entry's depth
    // in the tree, read back below.
    EXPECT_EQ(dialog.AddListEntry(4, u"x", 7, 1), 0);
    EXPECT_EQ(dialog.AddListEntry(4, u"y", 8), 1);
    // The handler now vetoes row 1. Select reports the failure, the selection stays at -1 (none),
    // and no "select" entry is logged; row 0 then passes.
    logic.refused = 1;
    EXPECT_FALSE(dialog.Select(4, 1));
    EXPECT_EQ(dialog.GetListSelection(4), -1);
    EXPECT_TRUE(dialog.Select(4, 0));
    CDialogState::SListEntry entry;
    ASSERT_TRUE(dialog.GetListEntry(4, 0, &entry));
    EXPECT_EQ(entry.depth, 1);
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"scroll 1 20", "command 2", "command 3", "select 4"}));
}

// A page key or a click in the channel moves a trackbar by its page size (a fifth of the range when
// none is set); the arrow keys by one, Home and End to the ends; each move is heard as a scroll.
TEST(DialogStateTest, TrackbarsPageByTheirPageSizeAndTakeTheirKeys) {
    struct SCase {
        const char* name;
        int pageSize;  // -1: none set
        int from;
        std::vector<BYTE> keys;
        int to;
    };
    // Each case runs in the range 0 to 255. Page down from 100 gives 100 + 51 = 151, and from 240
    // it would give 291 and stops at 255. Without a page size the step is 255 / 5 = 51. The arrows
    // go 10, 11, 12, 13 and back to 12.
    const SCase cases[] = {
        {"page down by the page size", 51, 100, {VK_NEXT}, 151},
        {"page up by the page size", 51, 100, {VK_PRIOR}, 49},
        {"page down stops at the maximum", 51, 240, {VK_NEXT}, 255},
        {"page up stops at the minimum", 51, 30, {VK_PRIOR, VK_PRIOR}, 0},
        {"no page size: a fifth of the range", -1, 0, {VK_NEXT}, 51},
        {"arrows move by one", 51, 10, {VK_RIGHT, VK_DOWN, VK_DOWN, VK_LEFT}, 12},
        {"up stops at the minimum", 51, 0, {VK_UP}, 0},
        {"home and end", 51, 100, {VK_END, VK_HOME, VK_END}, 255},
        {"other keys leave it", 51, 100, {VK_RETURN, 'A'}, 100},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that no page size or position carries over; the case
        // without a page size depends on it.
        CControlsHandler logic;
        CDialogState dialog(ControlsForm(), &logic, nullptr);
        ASSERT_TRUE(dialog.SetTrackbarRange(1, 0, 255));
        // The marker -1 must not reach the setter, which refuses negative sizes.
        if (c.pageSize >= 0) ASSERT_TRUE(dialog.SetTrackbarPageSize(1, c.pageSize));
        ASSERT_TRUE(dialog.SetTrackbarPos(1, c.from));
        for (BYTE key : c.keys)
            dialog.SendControlMessage(1, WM_KEYDOWN, key, 1);
        EXPECT_EQ(dialog.GetTrackbarPos(1), c.to);
    }
    CControlsHandler logic;
    CDialogState dialog(ControlsForm(), &logic, nullptr);
    ASSERT_TRUE(dialog.SetTrackbarRange(1, 0, 255));
    ASSERT_TRUE(dialog.SetTrackbarPageSize(1, 51));
    EXPECT_EQ(dialog.GetTrackbarPageStep(1), 51);
    EXPECT_FALSE(dialog.SetTrackbarPageSize(1, -1));
    EXPECT_FALSE(dialog.SetTrackbarTickFrequency(1, -1));
    EXPECT_FALSE(dialog.SetTrackbarTickFrequency(2, 43));  // not a trackbar
    // From position 0 two pages forward give 51 and 102, and one back gives 51 again. The flag
    // chooses the direction, true being towards the maximum.
    EXPECT_TRUE(dialog.PageTrackbar(1, true));
    EXPECT_TRUE(dialog.PageTrackbar(1, true));
    EXPECT_TRUE(dialog.PageTrackbar(1, false));
    EXPECT_FALSE(dialog.PageTrackbar(2, true));
    ASSERT_TRUE(dialog.EnableItem(1, false));
    EXPECT_FALSE(dialog.PageTrackbar(1, true));  // a disabled trackbar takes no page
    // Setting the range and the page size is not heard as a scroll, nor are the refused pages on
    // the radio button and on the disabled trackbar.
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"scroll 1 51", "scroll 1 102", "scroll 1 51"}));
}

TEST(DialogStateTest, AChildTakesWhatItsParentLacksAndRunsItsTimers) {
    CControlsHandler parentLogic, childLogic;
    CDialogState parent(Form(), &parentLogic, nullptr);
    CDialogState child(ControlsForm(), &childLogic, nullptr);
    parent.SetClock(1000);
    parent.SetChild(&child, POINT{10, 10});
    // Nothing here ticks the child: its timer runs only because the parent's Tick passes the time
    // on.
    child.SetTimer(9, 50);
    EXPECT_TRUE(parent.Click(5));  // the parent's own check box, though the child has a 5
    EXPECT_TRUE(parent.Click(2));  // the child's radio button
    EXPECT_FALSE(parent.Slide(1, 3));  // the parent's button 1 hides the child's trackbar 1
    // The parent has no control 3, so the move goes on to the child and is logged by the child's
    // handler alone.
    parent.MouseMove(3);
    parent.Tick(1049);
    parent.Tick(1050);
    EXPECT_EQ(parentLogic.calls, (std::vector<std::string>{"command 5"}));
    EXPECT_EQ(childLogic.calls,
              (std::vector<std::string>{"command 2", "move 3", "timer 9"}));
    EXPECT_TRUE(parent.AddControl({20, EControlKind::Label, u"new", {0, 0, 1, 1}}));
    // An id can be added only once to a dialog; the second 20 is refused although its text
    // differs.
    EXPECT_FALSE(parent.AddControl({20, EControlKind::Label, u"twice", {0, 0, 1, 1}}));
    EXPECT_TRUE(parent.RemoveControl(20));
    EXPECT_EQ(parent.Find(20), nullptr);
    // A null child detaches the present one. Control 2 existed only there, so the click that
    // worked before now finds nothing.
    parent.SetChild(nullptr, POINT{});
    EXPECT_FALSE(parent.Click(2));
}

// Records its calls in a log it shares with other handlers, each line led by its name.
class CNamedHandler final : public Platform::Ui::IDialogHandler {
public:
    // The log is borrowed, not owned. It must outlive the dialog's end, because OnDestroy still
    // writes to it.
    CNamedHandler(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void OnInitDialog(CDialogState& dialog) override {
        Put("init");
        // Ends the dialog from inside its own initialisation; the entries below are then added to
        // a dialog that has already ended.
        if (endAtInit) dialog.EndDialog(1);
        dialog.AddListEntry(7, u"a", 10);
        dialog.AddListEntry(7, u"b", 20);
    }
    void OnCommand(CDialogState&, WORD id) override { Put("command " + std::to_string(id)); }
    void OnSelectionChange(CDialogState& dialog, WORD id) override {
        Put("select " + std::to_string(id) + " " + std::to_string(dialog.GetListSelection(id)));
    }
    void OnMouseMove(CDialogState&, WORD) override {}
    void OnTimer(CDialogState&, UINT_PTR timer) override { Put("timer " + std::to_string(timer)); }
    void OnScroll(CDialogState&, WORD id) override { Put("scroll " + std::to_string(id)); }
    void OnListClick(CDialogState&, WORD id, const Platform::Ui::SListClick& click) override {
        Put("list click " + std::to_string(id) + " " + std::to_string(click.row) + " " + std::to_string(click.column));
    }
    void OnActivate(CDialogState& dialog, bool active) override {
        Put(active ? "active" : "inactive");
        if (!active && endWhenInactive) dialog.EndDialog(0);
    }
    void OnDestroy(CDialogState&) override { Put("destroy"); }
    bool endAtInit = false;
    bool endWhenInactive = false;

private:
    void Put(const std::string& what) { m_log->push_back(m_name + " " + what); }
    std::string m_name;
    std::vector<std::string>* m_log;
};

const SDialogTemplate& ListForm() {
    using K = EControlKind;
    static const SDialogTemplate form{u"l", {60, 40}, {{7, K::ListView, u"", {0, 0, 60, 40}}}};
    return form;
}

TEST(DialogStateTest, PopUpsRunOverTheirOwnerAndEndBeforeIt) {
    std::vector<std::string> log;
    CNamedHandler owner("owner", &log), popup("popup", &log), refused("refused", &log);
    // Set before OpenPopup, which runs OnInitDialog before it returns.
    refused.endAtInit = true;
    popup.endWhenInactive = true;
    CDialogState dialog(Form(), &owner, nullptr);
    dialog.Init();
    dialog.SetClock(100);
    EXPECT_EQ(dialog.OpenPopup(ListForm(), &refused), nullptr) << "ended in its initialisation";
    CDialogState* open = dialog.OpenPopup(ListForm(), &popup);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->IsModal());
    EXPECT_EQ(dialog.Popups(), std::vector<CDialogState*>{open});
    // Due at 100 + 10 = 110, so the owner's next tick fires it. It would be due again at 120, but
    // the pop-up is gone by then and the log holds one "timer 4".
    open->SetTimer(4, 10);
    dialog.Tick(110);  // a pop-up's timers run with its owner's
    // The handler ends the pop-up from within this call, so the pointer is not used again
    // afterwards.
    open->Deactivate();
    EXPECT_TRUE(dialog.Popups().empty()) << "it ended when it lost the activation";
    dialog.Tick(120);

    std::vector<std::string> second;
    CNamedHandler later("later", &second);
    auto owned = std::make_unique<CNamedHandler>("owned", &second);
    ASSERT_NE(dialog.OpenPopup(ListForm(), &later), nullptr);
    // This overload takes the handler over with the unique_ptr, whereas the others stay with the
    // test. The last argument makes the pop-up modal.
    CDialogState* modal = dialog.OpenPopup(ListForm(), std::move(owned), true);
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(modal->IsModal());
    // Ends both open pop-ups, in the order they were opened. It has to happen here: "later" and
    // its log are declared after the dialog and so are destroyed before it.
    dialog.EndDialog(2);
    EXPECT_EQ(log, (std::vector<std::string>{"owner init", "refused init", "refused destroy", "popup init", "popup timer 4",
                                             "popup inactive", "popup destroy", "owner destroy"}));
    EXPECT_EQ(second, (std::vector<std::string>{"later init", "owned init", "later destroy", "owned destroy"}))
        << "the pop-ups end before their owner";
    EXPECT_EQ(dialog.OpenPopup(ListForm(), &popup), nullptr) << "an ended dialog opens none";
}

TEST(DialogStateTest, AListClickSelectsItsRowFirstAndPassedScrollsReachTheHandler) {
    struct SCase {
        int row;
        bool taken;
        std::vector<std::string> calls;
    };
    const SCase cases[] = {
        {1, true, {"d select 7 1", "d list click 7 1 2"}},
        {-1, true, {"d list click 7 -1 2"}},  // empty space with nothing selected: no change
        {2, false, {}},                       // past the last row
        {-2, false, {}},
    };
    for (const SCase& c : cases) {
        std::vector<std::string> log;
        CNamedHandler logic("d", &log);
        CDialogState dialog(ListForm(), &logic, nullptr);
        dialog.Init();
        // Drops the "d init" entry, leaving only what the click causes.
        log.clear();
        Platform::Ui::SListClick click;
        click.row = c.row;
        click.column = 2;
        EXPECT_EQ(dialog.ClickList(7, click), c.taken) << c.row;
        EXPECT_EQ(log, c.calls) << c.row;
    }
    std::vector<std::string> log;
    CNamedHandler logic("d", &log);
    CDialogState dialog(ListForm(), &logic, nullptr);
    // No control of ListForm() has the id 1324; the scroll still reaches the handler, with its id
    // unchanged.
    dialog.PassScroll(1324);
    EXPECT_EQ(log, std::vector<std::string>{"d scroll 1324"});
}

TEST(DialogStateTest, AChildsWindowMovesWithItsParent) {
    CControlsHandler parentLogic, childLogic;
    CDialogState parent(Form(), &parentLogic, nullptr);
    CDialogState child(ControlsForm(), &childLogic, nullptr);
    parent.MoveWindowTo(100, 50);
    // The point is an offset from the parent's window, kept for later moves: 100 + 10 = 110 and 50
    // + 20 = 70 now, 200 + 10 = 210 and 0 + 20 = 20 after the second move.
    parent.SetChild(&child, POINT{10, 20});
    EXPECT_EQ(child.GetWindowRect().left, 110);
    EXPECT_EQ(child.GetWindowRect().top, 70);
    parent.MoveWindowTo(200, 0);
    EXPECT_EQ(child.GetWindowRect().left, 210);
    EXPECT_EQ(child.GetWindowRect().top, 20);
}

TEST(DialogStateTest, AccessMarksAreStripped) {
    // A single & goes and the letter after it stays, a doubled one becomes one real &, and one at
    // the very end is dropped.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"環境設定(&E)", u"環境設定(E)"}, {u"HardwareT&&L(&L)", u"HardwareT&L(L)"}, {u"end&", u"end"}, {u"", u""}};
    for (const auto& [text, shown] : cases)
        EXPECT_TRUE(Platform::Ui::StripAccessMarks(text) == shown);
}

}  // namespace
