/*
 * Checks the item tree of a CControl: the order of children, positions relative to parents,
 * inherited disabling, hit tests, deletion and the ways a creation is refused. Items made by the
 * fixture's Create get RecordingProc, which notes destroy messages in the recorder that g_recorder
 * points to and passes every message on to the default procedure. The fixture sets that pointer
 * before any item exists and clears it when the test ends.
 */
#include "Common/UserInterface/GsUIFItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/UserInterface/GsUIFControl.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GsUIF;

// Records destroy messages by item id.
struct SRecorder {
    std::vector<std::string> events;
};
// A global because SetProcedure replaces the procedure only, so the recorder is not handed in
// through the user pointer. It must be set whenever an item with RecordingProc can be destroyed.
SRecorder* g_recorder = nullptr;

int RecordingProc(CItem* item, DWORD message, void* parameter, void* user) {
    if (message == UIF_MSG_DESTROY)
        g_recorder->events.push_back("destroy " + std::to_string(item->GetDesc().id));
    return DefaultItemProc(item, message, parameter, user);
}

// Items are 10 by 10 and all fields not named here stay zero.
SUIFItemDesc Desc(WORD id, INT x, INT y, DWORD flags = UIF_ITEM_FOCUSABLE) {
    SUIFItemDesc desc{};
    desc.id = id;
    desc.flags = flags;
    desc.x = x;
    desc.y = y;
    desc.width = 10;
    desc.height = 10;
    return desc;
}

class GsUIFItemTest : public ::testing::Test {
protected:
    GsUIFItemTest() {
        g_recorder = &m_recorder;
        EXPECT_TRUE(m_control.Init());
    }
    // Runs before m_control is destroyed, so a test should delete its recorded items itself, as
    // the nesting test does by deleting the box.
    ~GsUIFItemTest() override { g_recorder = nullptr; }

    CItem* Create(CItem* parent, WORD id, INT x, INT y, DWORD flags = UIF_ITEM_FOCUSABLE) {
        CItem* item = nullptr;
        const SUIFItemDesc desc = Desc(id, x, y, flags);
        EXPECT_EQ(m_control.CreateItem(&item, parent, u"Item", &desc, nullptr), S_OK);
        // The procedure is swapped after creation, so messages sent while the item is being
        // created do not pass through RecordingProc.
        if (item) item->SetProcedure(RecordingProc);
        return item;
    }

    TestSupport::LogCapture m_log;
    SRecorder m_recorder;
    CControl m_control;
};

TEST_F(GsUIFItemTest, ItemsNestByIdAndFollowTheirParents) {
    CItem* root = m_control.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetDesc().width, 800);
    CItem* box = Create(nullptr, 9, 100, 50);
    // Created before id 2 on purpose: the first child is still the one with the lower id, so order
    // comes from ids and not from creation.
    CItem* late = Create(box, 30, 5, 6);
    CItem* early = Create(box, 2, 1, 1, UIF_ITEM_FOCUSABLE | UIF_ITEM_KEEP_ENABLED);
    EXPECT_EQ(box->GetFirstChild(), early);
    EXPECT_EQ(box->FindChild(30), late);
    EXPECT_EQ(late->GetAbsoluteX(), 105);
    box->SetPosition(200, 0);
    // The absolute position is worked out from the parents: 100 + 5 = 105 before the move, 200 + 5
    // = 205 after it.
    EXPECT_EQ(late->GetAbsoluteX(), 205);
    EXPECT_EQ(late->GetAbsoluteY(), 6);
    // A disabled parent disables its children but those that keep themselves enabled.
    box->Enable(false);
    EXPECT_TRUE(late->IsDisabled());
    EXPECT_FALSE(early->IsDisabled());
    box->Enable(true);
    EXPECT_FALSE(late->IsDisabled());
    // A negative size is refused and the item stays 10 by 10, which the hit tests below rely on:
    // it covers x from 205 to 215, so 206 hits and 216 misses.
    EXPECT_FALSE(late->SetSize(-1, 4));
    SUIFPoint hit{206, 7}, miss{216, 7};
    EXPECT_EQ(late->SendMessage(UIF_MSG_HIT_TEST, &hit), 1);
    EXPECT_EQ(late->SendMessage(UIF_MSG_HIT_TEST, &miss), 0);

    // Deleting a container tells it first, then its children in id order.
    EXPECT_TRUE(m_control.DeleteItem(box));
    EXPECT_EQ(m_recorder.events, (std::vector<std::string>{"destroy 9", "destroy 2", "destroy 30"}));
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    // An item the control did not create can't be deleted through it, and neither can its root.
    CItem stranger;
    EXPECT_FALSE(m_control.DeleteItem(&stranger));
    EXPECT_FALSE(m_control.DeleteItem(root));
}

TEST_F(GsUIFItemTest, CreationFailures) {
    CItem* item = nullptr;
    const SUIFItemDesc desc = Desc(1, 0, 0);
    EXPECT_EQ(m_control.CreateItem(nullptr, nullptr, u"Item", &desc, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_control.CreateItem(&item, nullptr, u"Item", nullptr, nullptr), E_INVALIDARG);
    // Type names are case-sensitive: "item" finds nothing where "Item" works.
    EXPECT_EQ(m_control.CreateItem(&item, nullptr, u"item", &desc, nullptr), MakeHr(0x80070490));
    ASSERT_EQ(m_control.CreateItem(&item, nullptr, u"Item", &desc, nullptr), S_OK);
    CItem* twin = nullptr;
    // The same id under the same parent is refused, and the output stays null.
    EXPECT_EQ(m_control.CreateItem(&twin, nullptr, u"Item", &desc, nullptr), MakeHr(0x80071392));
    EXPECT_EQ(twin, nullptr);
    CControl other;
    ASSERT_TRUE(other.Init());
    // The parent belongs to another control. This has to run before Release below, while item
    // still exists.
    EXPECT_EQ(other.CreateItem(&twin, item, u"Item", &desc, nullptr), E_INVALIDARG);
    m_control.Release();
    EXPECT_EQ(m_control.GetRootItem(), nullptr);
    // After Release there is no root to stand in for the null parent.
    EXPECT_EQ(m_control.CreateItem(&twin, nullptr, u"Item", &desc, nullptr), E_INVALIDARG);
}

}  // namespace
