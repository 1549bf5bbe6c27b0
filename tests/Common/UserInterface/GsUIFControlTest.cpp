#include "Common/UserInterface/GsUIFControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace {

using namespace GsUIF;

// What a probed item does: it records what it is sent and answers as told.
struct SProbe {
    std::vector<std::string>* events = nullptr;
    int refuseNotify = 0;  // notification code this item (as a parent) answers non-zero
    bool refuseLost = false;
    bool refuseGained = false;
    CControl* control = nullptr;
    CItem* deleteOnNotify = nullptr;  // deleted when a notification arrives here
};

int ProbeProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* probe = static_cast<SProbe*>(user);
    const std::string id = std::to_string(item->GetDesc().id);
    switch (message) {
        case UIF_MSG_NOTIFY: {
            const auto* notify = static_cast<const SUIFNotify*>(parameter);
            probe->events->push_back(id + " n" + std::to_string(notify->code));
            if (probe->deleteOnNotify) {
                CItem* doomed = probe->deleteOnNotify;
                probe->deleteOnNotify = nullptr;
                probe->control->DeleteItem(doomed);
            }
            return static_cast<int>(notify->code) == probe->refuseNotify;
        }
        case UIF_MSG_FOCUS_LOST:
            probe->events->push_back(id + " lost");
            return probe->refuseLost;
        case UIF_MSG_FOCUS_GAINED:
            probe->events->push_back(id + " gained");
            return probe->refuseGained;
        case UIF_MSG_INPUT:
        case UIF_MSG_POINTER:
        case UIF_MSG_WHEEL:
            probe->events->push_back(id + " m" + std::to_string(message));
            break;
        default:
            break;
    }
    return DefaultItemProc(item, message, parameter, user);
}

std::vector<std::string>* g_rootEvents = nullptr;

int RecordingRootProc(CItem* item, DWORD message, void* parameter, void* user) {
    if (message == UIF_MSG_WHEEL || message == UIF_MSG_INPUT)
        g_rootEvents->push_back("root m" + std::to_string(message));
    return RootItemProc(item, message, parameter, user);
}

class GsUIFControlTest : public ::testing::Test {
protected:
    GsUIFControlTest() { EXPECT_TRUE(m_control.Init()); }

    CItem* Make(CItem* parent, WORD id, DWORD flags = UIF_ITEM_FOCUSABLE, INT x = 0, INT y = 0,
                INT size = 10) {
        SUIFItemDesc desc{};
        desc.id = id;
        desc.flags = flags;
        desc.x = x;
        desc.y = y;
        desc.width = size;
        desc.height = size;
        desc.linkUp = desc.linkLeft = UIF_LINK_PREVIOUS;
        desc.linkDown = desc.linkRight = UIF_LINK_NEXT;
        CItem* item = nullptr;
        EXPECT_EQ(m_control.CreateItem(&item, parent, u"Item", &desc, nullptr), S_OK);
        if (!item) return nullptr;
        m_probes.push_back(std::make_unique<SProbe>());
        SProbe& probe = *m_probes.back();
        probe.events = &m_events;
        probe.control = &m_control;
        item->SetProcedure(ProbeProc);
        item->SetUserData(&probe);
        return item;
    }
    SProbe& Probe(CItem* item) { return *static_cast<SProbe*>(item->GetUserData()); }

    void Frame(DWORD pressed, INT x = -1, INT y = -1, DWORD idle = 100, DWORD held = 0, INT notches = 0) {
        SUIFFrameInput input{x, y, idle, {held | pressed, pressed, pressed, 0}};
        m_control.Dispatch(input, SWheelState{notches, 3}, false);
    }

    TestSupport::LogCapture m_log;
    std::vector<std::string> m_events;
    std::vector<std::unique_ptr<SProbe>> m_probes;
    CControl m_control;
};

TEST_F(GsUIFControlTest, TreeOrderCreationAndDisabling) {
    CItem* root = m_control.GetRootItem();
    for (WORD id : {0xFFFF, 0x8000, 7, 0})
        Make(nullptr, id);
    std::vector<int> ids;
    for (WORD n = 0; CItem* child = root->GetChild(n); ++n)
        ids.push_back(child->GetDesc().id);
    EXPECT_EQ(ids, (std::vector<int>{0, 7, 0x8000, 0xFFFF}));
    EXPECT_EQ(root->GetChild(4), nullptr);

    SUIFItemDesc desc{};
    desc.id = 7;
    CItem* item = nullptr;
    EXPECT_EQ(m_control.CreateItem(&item, nullptr, u"Item", &desc, nullptr), MakeHr(0x80071392));
    EXPECT_EQ(item, nullptr);
    CItem* plain = nullptr;
    ASSERT_EQ(CreatePlainItem(&plain, &m_control, nullptr, 9, 1, 2, nullptr, &m_events, 0), S_OK);
    EXPECT_EQ(plain->GetInputLevel(), -1);
    EXPECT_EQ(plain->GetDesc().data1, 2u);
    EXPECT_EQ(plain->GetDesc().linkUp, UIF_LINK_PREVIOUS);
    EXPECT_EQ(plain->GetUserData(), &m_events);
    EXPECT_EQ(plain->GetProcedure(), &DefaultItemProc);
    EXPECT_EQ(CreatePlainItem(nullptr, &m_control, nullptr, 1, 0, 0, nullptr, nullptr, 0), E_INVALIDARG);

    // Disabling reaches every descendant but those flagged to stay, and what they carry.
    CItem* box = Make(nullptr, 100, 0);
    CItem* middle = Make(box, 1);
    CItem* deep = Make(middle, 1);
    CItem* keeper = Make(middle, 2, UIF_ITEM_FOCUSABLE | UIF_ITEM_KEEP_ENABLED);
    CItem* underKeeper = Make(keeper, 1);
    ASSERT_TRUE(deep->SetFocus(0));
    box->Enable(false);
    EXPECT_TRUE(middle->IsDisabled());
    EXPECT_TRUE(deep->IsDisabled());
    EXPECT_FALSE(keeper->IsDisabled());
    EXPECT_FALSE(underKeeper->IsDisabled());
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    deep->SetFocus(0);
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    middle->Enable(false);
    box->Enable(true);
    EXPECT_TRUE(deep->IsDisabled());  // still by its parent's own flag
    middle->Enable(true);
    EXPECT_FALSE(deep->IsDisabled());
}

TEST_F(GsUIFControlTest, FocusRefusalsAndLevels) {
    CItem* left = Make(nullptr, 1, 0);
    CItem* right = Make(nullptr, 2, 0);
    CItem* a = Make(left, 1);
    CItem* b = Make(right, 1);
    ASSERT_TRUE(a->SetFocus(0));
    m_events.clear();

    // The old parent refuses: the focus stays.
    Probe(left).refuseNotify = UIF_NOTIFY_FOCUS_LEAVING;
    EXPECT_FALSE(b->SetFocus(0));
    EXPECT_EQ(m_control.GetFocusItem(), a);
    EXPECT_EQ(m_events, (std::vector<std::string>{"1 n9"}));
    Probe(left).refuseNotify = 0;
    // The new item refuses: nothing stays focused.
    Probe(b).refuseGained = true;
    m_events.clear();
    EXPECT_FALSE(b->SetFocus(1));
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    EXPECT_EQ(m_events, (std::vector<std::string>{"1 n9", "1 lost", "2 n8", "1 gained"}));
    Probe(b).refuseGained = false;

    // A new input level drops the old level's focus; popping brings the item back.
    ASSERT_TRUE(a->SetFocus(0));
    ASSERT_TRUE(m_control.PushInputLevel(nullptr));
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    EXPECT_FALSE(a->IsVisible());
    CItem* dialog = Make(nullptr, 3);
    EXPECT_EQ(dialog->GetInputLevel(), 1);
    EXPECT_TRUE(dialog->SetFocus(0));
    ASSERT_TRUE(m_control.PopInputLevel(nullptr));
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(m_control.PopInputLevel(nullptr));

    // With a token only its exclusive items (and level -1) take focus.
    DWORD* token = nullptr;
    ASSERT_EQ(m_control.CreateLevelOwner(&token), S_OK);
    DWORD* second = nullptr;
    EXPECT_EQ(m_control.CreateLevelOwner(&second), MakeHr(0x8000000A));
    DWORD stranger = 0;
    EXPECT_FALSE(m_control.PushInputLevel(&stranger));
    EXPECT_EQ(m_control.ReleaseLevelOwner(&stranger), E_INVALIDARG);
    SUIFItemDesc desc{};
    desc.id = 4;
    desc.flags = UIF_ITEM_FOCUSABLE;
    desc.exclusive = 1;
    CItem* mine = nullptr;
    ASSERT_EQ(m_control.CreateItem(&mine, nullptr, u"Item", &desc, nullptr), S_OK);
    a->SetFocus(0);
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    EXPECT_TRUE(mine->SetFocus(0));
    a->SetInputLevel(-1);
    EXPECT_TRUE(a->SetFocus(0));
    ASSERT_TRUE(m_control.PushInputLevel(token));
    EXPECT_EQ(m_control.GetInputLevel(1), 1);
    EXPECT_FALSE(mine->IsVisible());
    ASSERT_TRUE(m_control.PopInputLevel(token));
    EXPECT_EQ(m_control.ReleaseLevelOwner(token), S_OK);
    EXPECT_EQ(m_control.ReleaseLevelOwner(nullptr), 1);
    EXPECT_FALSE(mine->IsVisible());
    EXPECT_TRUE(b->SetFocus(0));
}

TEST_F(GsUIFControlTest, DeletingTheFocusedItemLeavesNoFocus) {
    CItem* box = Make(nullptr, 1, 0);
    CItem* focused = Make(box, 1);
    ASSERT_TRUE(focused->SetFocus(0));
    // The parent refuses every focus change and the item refuses to lose it: the focus must
    // still go with the item.
    Probe(box).refuseNotify = UIF_NOTIFY_FOCUS_LEAVING;
    Probe(focused).refuseLost = true;
    EXPECT_FALSE(focused->KillFocus());
    EXPECT_TRUE(m_control.DeleteItem(focused));
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    Frame(0x10);  // input goes to the root, not to a freed item

    // A handler that deletes the item being focused, and one that deletes the item losing it.
    CItem* next = Make(box, 2);
    CItem* other = Make(box, 3);
    Probe(box).refuseNotify = 0;
    Probe(box).deleteOnNotify = next;
    EXPECT_FALSE(next->SetFocus(0));
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
    ASSERT_TRUE(other->SetFocus(0));
    CItem* last = Make(box, 4);
    Probe(box).deleteOnNotify = other;
    EXPECT_TRUE(last->SetFocus(0));
    EXPECT_EQ(m_control.GetFocusItem(), last);
    EXPECT_EQ(box->FindChild(3), nullptr);
    // An item that deletes itself from its own parent's notification during input.
    Probe(box).deleteOnNotify = last;
    Frame(0x10);
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
}

TEST_F(GsUIFControlTest, RootKeysFocusTheFirstAndLastFocusable) {
    CItem* container = Make(nullptr, 1, 0);
    CItem* inner = Make(container, 1, UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP);
    Make(nullptr, 2);
    CItem* last = Make(nullptr, 3);
    Make(nullptr, 4, UIF_ITEM_FOCUSABLE | UIF_ITEM_DISABLED);
    struct SCase {
        DWORD key;
        CItem* expected;
    };
    for (const SCase& c : {SCase{0x10, inner}, SCase{0x40, inner}, SCase{0x08, last}, SCase{0x20, last}}) {
        m_control.SetFocusItem(nullptr, 0);
        Frame(c.key);
        EXPECT_EQ(m_control.GetFocusItem(), c.expected) << c.key;
    }
}

TEST_F(GsUIFControlTest, LinksFollowTheirTable) {
    CItem* a = Make(nullptr, 1);
    CItem* b = Make(nullptr, 2);
    CItem* c = Make(nullptr, 3);
    CItem* off = Make(nullptr, 4, UIF_ITEM_FOCUSABLE | UIF_ITEM_DISABLED);
    CItem* skipped = Make(nullptr, 5, UIF_ITEM_FOCUSABLE | UIF_ITEM_SKIPPED);
    struct SCase {
        CItem* from;
        DWORD link;
        DWORD search;
        CItem* expected;
    };
    const SCase cases[] = {
        {a, UIF_LINK_PREVIOUS, UIF_FIND_ARROWS | UIF_FIND_UP, c},  // wraps over off and skipped
        {a, UIF_LINK_PREVIOUS, UIF_FIND_ARROWS | UIF_FIND_NO_WRAP | UIF_FIND_UP, nullptr},
        {c, UIF_LINK_NEXT, UIF_FIND_ARROWS | UIF_FIND_UP, a},
        {c, UIF_LINK_NEXT, UIF_FIND_ENABLED | UIF_FIND_UP, skipped},
        {b, 4, UIF_FIND_ARROWS | UIF_FIND_UP, a},   // off's own up link (previous) leads on
        {b, 4, UIF_FIND_ENABLED | UIF_FIND_UP, a},  // off fails the enabled filter too
        {b, 4, UIF_FIND_NOT_SKIPPED | UIF_FIND_UP, off},
        {b, 9, UIF_FIND_ARROWS | UIF_FIND_UP, nullptr},
        {b, UIF_LINK_STAY, UIF_FIND_ARROWS | UIF_FIND_UP, b},
        {b, 0x20002, UIF_FIND_ARROWS | UIF_FIND_UP, nullptr},
        {b, 0x10000, UIF_FIND_ARROWS | UIF_FIND_UP, nullptr},
    };
    off->SetLinkUp(1);
    for (const SCase& test : cases) {
        test.from->SetLinkUp(test.link);
        EXPECT_EQ(test.from->FindNeighbour(test.search), test.expected)
            << test.from->GetDesc().id << " link " << test.link;
    }
    // A disabled target whose own link is no id: the start, or null without wrap.
    b->SetLinkUp(4);
    off->SetLinkUp(UIF_LINK_STAY);
    EXPECT_EQ(b->FindNeighbour(UIF_FIND_ARROWS | UIF_FIND_UP), b);
    EXPECT_EQ(b->FindNeighbour(UIF_FIND_ARROWS | UIF_FIND_NO_WRAP | UIF_FIND_UP), nullptr);
    // A chain back to the start yields the start.
    off->SetLinkUp(2);
    EXPECT_EQ(b->FindNeighbour(UIF_FIND_ARROWS | UIF_FIND_UP), b);
    // A loop that never reaches the start ends at the step limit, with an error.
    skipped->SetLinkUp(4);
    off->SetLinkUp(5);
    c->SetLinkUp(4);
    const size_t linesBefore = m_log.Lines().size();
    EXPECT_EQ(c->FindNeighbour(UIF_FIND_ARROWS | UIF_FIND_UP), nullptr);
    EXPECT_EQ(m_log.Lines().size(), linesBefore + 1);

    // The arrow keys move along the links; a search that finds nothing clears the focus.
    a->SetLinkDown(2);
    ASSERT_TRUE(a->SetFocus(0));
    Frame(0x10);
    EXPECT_EQ(m_control.GetFocusItem(), b);
    b->SetLinkRight(77);
    Frame(0x40);
    EXPECT_EQ(m_control.GetFocusItem(), nullptr);
}

TEST_F(GsUIFControlTest, PointerWheelAndHits) {
    std::vector<std::string> rootEvents;
    g_rootEvents = &rootEvents;
    m_control.GetRootItem()->SetProcedure(RecordingRootProc);
    // Wheel and input go to the root with nothing focused.
    Frame(0, 5, 5, 100, 0, -1);
    Frame(0x100);
    EXPECT_EQ(rootEvents, (std::vector<std::string>{"root m5", "root m3"}));
    g_rootEvents = nullptr;

    // Outermost focusable item along the first hit branch; containers pass hits on.
    CItem* pane = Make(nullptr, 1, 0, 0, 0, 100);
    CItem* button = Make(pane, 2, UIF_ITEM_FOCUSABLE, 10, 10, 20);
    Make(button, 1, UIF_ITEM_FOCUSABLE, 0, 0, 5);
    CItem* keeper = Make(button, 2, UIF_ITEM_FOCUSABLE | UIF_ITEM_KEEP_ENABLED, 6, 6, 5);
    CItem* behind = Make(nullptr, 2, UIF_ITEM_FOCUSABLE, 0, 0, 100);
    EXPECT_EQ(m_control.FindItemAt(m_control.GetRootItem(), 12, 12, 0), button);
    EXPECT_EQ(m_control.FindItemAt(m_control.GetRootItem(), 50, 50, 0), behind);
    EXPECT_EQ(m_control.FindItemAt(m_control.GetRootItem(), 500, 500, 0), nullptr);
    button->Enable(false);
    EXPECT_EQ(m_control.FindItemAt(m_control.GetRootItem(), 12, 12, 0), behind);
    EXPECT_EQ(m_control.FindItemAt(m_control.GetRootItem(), 17, 17, 0), keeper);
    button->Enable(true);

    // The pointer moves the focus when the mouse moved; a held click re-runs it when idle.
    Frame(0, 12, 12, 0);
    EXPECT_EQ(m_control.GetFocusItem(), button);
    m_events.clear();
    Frame(0, 12, 12, 500);
    EXPECT_TRUE(m_events.empty());
    Frame(0, 12, 12, 500, 0x1);
    EXPECT_EQ(m_events, (std::vector<std::string>{"2 m4", "2 m3", "1 n10"}));
    // With capture the focus stays and the item is told whether the pointer is inside.
    ASSERT_TRUE(button->BeginCapture());
    Frame(0, 60, 60, 0);
    EXPECT_EQ(m_control.GetFocusItem(), button);
    EXPECT_FALSE(behind->BeginCapture());
    m_control.GetRootItem()->SetProcedure(nullptr);
}

}  // namespace
