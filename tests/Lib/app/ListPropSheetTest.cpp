/*
 * Checks a property sheet whose pages are picked from a tree, using dialog state objects in place
 * of real windows. The fixture builds a host dialog, lets the sheet take over two placeholder
 * controls in it, and adds pages whose calls are recorded. Selection and pointer events go from
 * the host dialog to its handler and on to the sheet, which answers with notifications to the page
 * and the host. The tests compare those records, the tree's entries and the current key.
 */
#include "Lib/app/ListPropSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/win/MessageBox.h"
#include "tests/support/LogCapture.h"

namespace {

using Platform::Ui::CDialogState;
using Platform::Ui::EControlKind;
using Platform::Ui::SDialogTemplate;

// The first two are controls of the host form; the other two are form ids that the sheet looks up
// through FindForm.
constexpr WORD kTree = 10, kPageHolder = 11, kEmpty = 100, kPageForm = 200;
// Given to Create() and expected back with the sheet's notifications to the host.
constexpr UINT kMessage = 0x8000;

// The forms are static, so the returned pointers stay valid for every dialog built from them. An
// unknown id gives null.
const SDialogTemplate* FindForm(WORD id) {
    using K = EControlKind;
    // Both placeholders are plain labels; the sheet turns the first into its tree and removes the
    // second, putting page dialogs in its place.
    static const SDialogTemplate host{u"host",
                                      {200, 100},
                                      {{kTree, K::Label, u"", {0, 0, 50, 100}},
                                       {kPageHolder, K::Label, u"", {60, 0, 200, 80}},
                                       {IDOK, K::DefaultButton, u"OK", {60, 84, 100, 98}}}};
    static const SDialogTemplate empty{u"", {140, 80}, {}};
    static const SDialogTemplate page{u"", {140, 80}, {{20, K::Button, u"page button", {0, 0, 40, 14}}}};
    switch (id) {
        case 1: return &host;
        case kEmpty: return &empty;
        case kPageForm: return &page;
        default: return nullptr;
    }
}

// Records what the pages hear: "init 3", "destroy 3", "notify 1", and can veto a change.
class CRecordingPage final : public IListPropPageProc {
public:
    void OnInitDialog(CDialogState&, void* user, LPARAM param) override {
        // The param is the page's key, as Page() sets it. The user pointer must come back
        // unchanged, or the text no longer matches the expected call.
        calls.push_back("init " + std::to_string(param) + (user == this ? "" : " (wrong user)"));
    }
    void OnDestroy(CDialogState&, void*) override { calls.push_back("destroy"); }
    // A nonzero answer refuses the change. Other codes are not refused, even with the veto set.
    LRESULT OnSheetNotify(CDialogState&, void*, const SListPropNotify& n) override { return n.code == 1 && veto; }
    std::vector<std::string> calls;
    bool veto = false;
};

// Plays both sides of the host: it listens to the sheet's notifications and handles the dialog's
// events, passing pointer moves and selection changes on to the sheet. Without that forwarding,
// clicks in the tree would never reach the sheet.
class CRecordingHost final : public IListPropSheetHost, public Platform::Ui::IDialogHandler {
public:
    LRESULT OnSheetNotify(UINT message, const SListPropNotify& n) override {
        // A notification under the wrong message number is recorded as -1, which no expected list
        // contains.
        codes.push_back(message == kMessage ? static_cast<int>(n.code) : -1);
        return n.code == LPN_PAGE_CHANGING && veto;
    }
    void OnInitDialog(CDialogState&) override {}
    void OnCommand(CDialogState&, WORD) override {}
    void OnSelectionChange(CDialogState&, WORD) override {}
    void OnMouseMove(CDialogState&, WORD id) override { sheet->HandleMouseMove(id); }
    void OnTimer(CDialogState&, UINT_PTR) override {}
    bool OnSelectionChanging(CDialogState&, WORD id, int index) override {
        // The sheet clears this when the page or the host objects; the dialog then keeps its old
        // selection.
        bool allow = true;
        sheet->HandleSelectionChanging(id, index, &allow);
        return allow;
    }
    // Must be set before the dialog sends events, since the handlers use it unchecked.
    CListPropSheet* sheet = nullptr;
    std::vector<int> codes;
    bool veto = false;
};

class ListPropSheetTest : public ::testing::Test {
protected:
    ListPropSheetTest() : host(*FindForm(1), &hostLogic, nullptr) {
        hostLogic.sheet = &sheet;
        host.Init();
        EXPECT_TRUE(sheet.Create(&host, &hostLogic, kTree, kPageHolder, kEmpty, kMessage, FindForm));
    }
    // Uses one recording page as both the handler and the user pointer, so calls from different
    // pages land in one list and are told apart by their key. A null title gets length 0.
    SListPropPage Page(DWORD key, LONG parent, const WCHAR* title = u"t") {
        return SListPropPage{key, parent, title, title ? static_cast<DWORD>(std::u16string(title).size()) : 0,
                             kPageForm, &page, &page, static_cast<LPARAM>(key)};
    }
    // Shows depth as leading spaces: " a1" is an entry one level below the top. The walk ends at
    // the first index that has no entry.
    std::vector<std::u16string> TreeTexts() const {
        std::vector<std::u16string> out;
        CDialogState::SListEntry e;
        for (int i = 0; host.GetListEntry(kTree, i, &e); ++i)
            out.push_back(std::u16string(e.depth, u' ') + e.text);
        return out;
    }

    TestSupport::LogCapture log;
    CRecordingHost hostLogic;
    CRecordingPage page;  // outlives the sheet, which closes its page last
    CDialogState host;
    // Declared last, so it is destroyed first, while the host dialog, the page and the log it may
    // still use are alive.
    CListPropSheet sheet;
};

TEST_F(ListPropSheetTest, TheTreeTakesThePlaceholderAndTheEmptyPageIsShown) {
    const CDialogState::SControl* tree = host.Find(kTree);
    ASSERT_NE(tree, nullptr);
    // The form declared this control as a label.
    EXPECT_EQ(tree->form.kind, EControlKind::Tree);
    EXPECT_EQ(host.Find(kPageHolder), nullptr);
    ASSERT_NE(host.Child(), nullptr);
    EXPECT_TRUE(host.Child()->Controls().empty());
    // -1 stands for no page: the empty form fills the space but has no key.
    EXPECT_EQ(sheet.GetCurrentKey(), -1);
}

TEST_F(ListPropSheetTest, AddPageKeepsKeysUniqueParentsFirstAndBelowTheLimit) {
    struct SCase {
        DWORD key;
        LONG parent;
        bool added;
    };
    // Cases run in order on one sheet, so each depends on those before it: {2, 1} fails at first
    // and succeeds once page 1 exists.
    const SCase cases[] = {
        {2, 1, false},        // a child before its parent
        {1, -1, true},        //
        {2, 1, true},         //
        {1, -1, false},       // a key given twice
        {0xFFFF, -1, true},   // the largest key
        {0x10000, -1, false}, // beyond it
        {3, 7, false},        // an absent parent
    };
    for (const SCase& c : cases) {
        const SListPropPage p = Page(c.key, c.parent);
        EXPECT_EQ(sheet.AddPage(&p), c.added) << c.key << " under " << c.parent;
    }
    EXPECT_FALSE(sheet.AddPage(nullptr));
    // The three accepted pages are 1, its child 2, and 0xFFFF at the top level; the refused ones
    // left no entries.
    EXPECT_EQ(TreeTexts(), (std::vector<std::u16string>{u"t", u" t", u"t"}));
}

TEST_F(ListPropSheetTest, ChildrenGoLastUnderTheirParentAndTitlesAreCutToTheBuffer) {
    const std::u16string longTitle(80, u'x');
    // Page 5 is added before 1's children, yet these still go under 1. Page 4 comes after a1 and
    // a1's own child, and page 6, without a title, is named after its key.
    for (const SListPropPage& p : {Page(1, -1, u"a"), Page(5, -1, u"b"), Page(2, 1, u"a1"), Page(3, 2, u"a1x"),
                                   Page(4, 1, longTitle.c_str()), Page(6, 5, nullptr)}) {
        ASSERT_TRUE(sheet.AddPage(&p));
    }
    EXPECT_EQ(TreeTexts(), (std::vector<std::u16string>{u"a", u" a1", u"  a1x", u" " + std::u16string(64, u'x'), u"b",
                                                        u" item 6"}));
    // The stored page holds the title cut from 80 to 64 characters, not just the tree entry.
    SListPropPage stored{};
    ASSERT_TRUE(sheet.GetPage(4, &stored));
    EXPECT_EQ(std::u16string(stored.title), std::u16string(64, u'x'));
}

TEST_F(ListPropSheetTest, SelectPageOnAnEmptySheetIsRefusedAndLogged) {
    EXPECT_FALSE(sheet.SelectPage(-1));
    EXPECT_TRUE(log.HasRecord("the sheet has no page"));
    EXPECT_TRUE(page.calls.empty());
}

TEST_F(ListPropSheetTest, PagesChangeThroughTheTreeAndTheCurrentEntryCreatesNothing) {
    // Added in this order, page 3 is tree entry 0 and page 1 is entry 1.
    for (const SListPropPage& p : {Page(3, -1), Page(1, -1)})
        ASSERT_TRUE(sheet.AddPage(&p));
    ASSERT_TRUE(sheet.SelectPage(-1));  // the lowest key, though added second
    EXPECT_EQ(sheet.GetCurrentKey(), 1);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"init 1"}));
    // Control 20 exists only in the page form, so the empty form has been replaced.
    ASSERT_NE(host.Child()->Find(20), nullptr);

    EXPECT_TRUE(host.Select(kTree, host.GetListSelection(kTree)));  // clicking it again
    EXPECT_EQ(page.calls.size(), 1u);
    // The changing and changed codes come from the first selection; the repeated click adds none.
    EXPECT_EQ(hostLogic.codes, (std::vector<int>{1, 2}));

    ASSERT_TRUE(sheet.RefreshPage());
    // A refresh closes the dialog before creating it again, and keeps the key.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"init 1", "destroy", "init 1"}));

    EXPECT_TRUE(host.Select(kTree, 0));
    EXPECT_EQ(sheet.GetCurrentKey(), 3);
    EXPECT_EQ(page.calls.back(), "init 3");
    sheet.ClosePage();
    EXPECT_EQ(page.calls.back(), "destroy");
    EXPECT_EQ(sheet.GetCurrentKey(), -1);
}

TEST_F(ListPropSheetTest, AVetoOfTheChangeKeepsThePage) {
    for (const SListPropPage& p : {Page(1, -1), Page(2, -1)})
        ASSERT_TRUE(sheet.AddPage(&p));
    ASSERT_TRUE(sheet.ChangePage(1, false));
    // Runs once with the page refusing and once with the host refusing, since either must be
    // enough.
    for (bool* veto : {&page.veto, &hostLogic.veto}) {
        *veto = true;
        const size_t calls = page.calls.size();
        // True even though the change was vetoed: the result tells that the page exists, not that
        // it is shown. A caller that needs to know must ask GetCurrentKey().
        EXPECT_TRUE(sheet.ChangePage(2, false));
        EXPECT_EQ(sheet.GetCurrentKey(), 1);
        EXPECT_EQ(page.calls.size(), calls);
        *veto = false;
    }
    EXPECT_FALSE(sheet.ChangePage(9, false));
    EXPECT_TRUE(log.HasRecord("no page 9"));
}

TEST_F(ListPropSheetTest, ThePointerEnteringAndLeavingTheTreeIsToldOnce) {
    host.MouseMove(kTree);
    host.MouseMove(kTree);
    host.MouseMove(IDOK);
    host.MouseMove(0);
    host.MouseMove(kTree);
    // Entering gives 3 and leaving gives 4. The second move inside the tree and the move from OK
    // to no control change nothing, so five moves give three codes.
    EXPECT_EQ(hostLogic.codes, (std::vector<int>{3, 4, 3}));
}

}  // namespace
