// A property sheet whose page list is a tree: it replaces one placeholder control of a host dialog
// by the tree and a second by the current page, a child dialog made from the page's own dialog
// form. Pages are small integer keys and may nest. The sheet tells the host (and the leaving page)
// of page changes, and the host of the pointer entering and leaving the tree. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Platform/ui/DialogState.h"
#include "Platform/win/WinTypes.h"

class CListPropSheet;

constexpr DWORD LIST_PROP_KEY_LIMIT = 0x10000;  // keys are below it
constexpr DWORD LIST_PROP_TITLE_CHARS = 64;     // a title is cut to this many characters

// Notification codes.
constexpr DWORD LPN_PAGE_CHANGING = 1;  // a non-zero answer of the page or the host keeps the page
constexpr DWORD LPN_PAGE_CHANGED = 2;
constexpr DWORD LPN_TREE_ENTER = 3;
constexpr DWORD LPN_TREE_LEAVE = 4;

struct SListPropPage;

// What a page's procedure hears; user is the page's user value, given to every call.
class IListPropPageProc {
public:
    virtual ~IListPropPageProc() = default;
    virtual void OnInitDialog(Platform::Ui::CDialogState& page, void* user, LPARAM param) = 0;
    virtual void OnDestroy(Platform::Ui::CDialogState& page, void* user) = 0;
    virtual void OnCommand(Platform::Ui::CDialogState& page, void* user, WORD id) {
        (void)page, (void)user, (void)id;
    }
    virtual void OnSelectionChange(Platform::Ui::CDialogState& page, void* user, WORD id) {
        (void)page, (void)user, (void)id;
    }
    virtual void OnScroll(Platform::Ui::CDialogState& page, void* user, WORD id) {
        (void)page, (void)user, (void)id;
    }
    virtual void OnMouseMove(Platform::Ui::CDialogState& page, void* user, WORD id) {
        (void)page, (void)user, (void)id;
    }
    virtual void OnTimer(Platform::Ui::CDialogState& page, void* user, UINT_PTR timer) {
        (void)page, (void)user, (void)timer;
    }
    virtual void OnEditUpdate(Platform::Ui::CDialogState& page, void* user, WORD id) {
        (void)page, (void)user, (void)id;
    }
    virtual void OnDoubleClick(Platform::Ui::CDialogState& page, void* user, WORD id) {
        (void)page, (void)user, (void)id;
    }
    virtual void OnListClick(Platform::Ui::CDialogState& page, void* user, WORD id,
                             const Platform::Ui::SListClick& click) {
        (void)page, (void)user, (void)id, (void)click;
    }
    // The sheet's notification to the current page; non-zero vetoes a page change.
    virtual LRESULT OnSheetNotify(Platform::Ui::CDialogState& page, void* user, const struct SListPropNotify& n) {
        (void)page, (void)user, (void)n;
        return 0;
    }
};

struct SListPropPage {
    DWORD key;             // below LIST_PROP_KEY_LIMIT, unique in the sheet
    LONG parentKey;        // -1 for a top-level page
    const WCHAR* title;    // null: "item %u" with the key
    DWORD titleLength;     // characters
    WORD dialogId;         // the page's dialog form
    IListPropPageProc* proc;
    void* user;            // given to every call of the procedure
    LPARAM initParam;      // given to the procedure's OnInitDialog
};

struct SListPropNotify {
    DWORD code;
    CListPropSheet* sheet;
    // Codes 1 and 2.
    LONG newKey;
    LONG oldKey;
    const SListPropPage* newPage;
    const SListPropPage* oldPage;
    // Codes 3 and 4.
    WORD treeId;
};

// The host dialog's side: the sheet's notification under the message number given to Create.
class IListPropSheetHost {
public:
    virtual ~IListPropSheetHost() = default;
    virtual LRESULT OnSheetNotify(UINT message, const SListPropNotify& n) = 0;
};

// The dialog forms of the program (its dialog resources), by id; null when there is none.
using ListPropFormFinder = const Platform::Ui::SDialogTemplate* (*)(WORD id);

class CListPropSheet {
public:
    CListPropSheet() = default;
    virtual ~CListPropSheet();
    CListPropSheet(const CListPropSheet&) = delete;
    CListPropSheet& operator=(const CListPropSheet&) = delete;

    // Replaces the two placeholders of the host and shows the empty page; false (logged) when a
    // placeholder, the empty page's form or an argument is missing.
    bool Create(Platform::Ui::CDialogState* host, IListPropSheetHost* hostProc, WORD treeId, WORD pageId,
                WORD emptyPageId, UINT message, ListPropFormFinder finder);
    // Refuses (logged) null, a key at or above the limit, a key present and an absent parent.
    bool AddPage(const SListPropPage* page);
    // Selects the key's tree entry (-1: the first page in key order); the page changes through the
    // selection. An empty sheet or an unknown key is refused (logged).
    bool SelectPage(LONG key);
    // Without force, the current key answers true at once. -1 shows the empty page.
    bool ChangePage(LONG key, bool force);
    bool RefreshPage() { return ChangePage(m_currentKey, true); }
    void ClosePage();
    bool GetPage(DWORD key, SListPropPage* out) const;
    void Destroy();
    LONG GetCurrentKey() const { return m_currentKey; }
    Platform::Ui::CDialogState* GetPageDialog() const { return m_page.get(); }
    WORD GetTreeId() const { return m_treeId; }

    // The host hands these on first. A tree selection about to move: *allow answers whether it
    // may (true when the tree is not this sheet's). Answers whether it was the sheet's tree.
    bool HandleSelectionChanging(WORD id, int index, bool* allow);
    // The pointer over a control of the host (0: none): entering and leaving the tree.
    void HandleMouseMove(WORD id);

private:
    struct SEntry {
        SListPropPage page;
        WCHAR title[LIST_PROP_TITLE_CHARS + 1];
    };
    // The page window's handler: hands everything to the current page's procedure.
    class CPageHandler final : public Platform::Ui::IDialogHandler {
    public:
        explicit CPageHandler(CListPropSheet* sheet) : m_sheet(sheet) {}
        void OnInitDialog(Platform::Ui::CDialogState& page) override;
        void OnCommand(Platform::Ui::CDialogState& page, WORD id) override;
        void OnSelectionChange(Platform::Ui::CDialogState& page, WORD id) override;
        void OnMouseMove(Platform::Ui::CDialogState& page, WORD id) override;
        void OnTimer(Platform::Ui::CDialogState& page, UINT_PTR timer) override;
        void OnScroll(Platform::Ui::CDialogState& page, WORD id) override;
        void OnEditUpdate(Platform::Ui::CDialogState& page, WORD id) override;
        void OnDoubleClick(Platform::Ui::CDialogState& page, WORD id) override;
        void OnListClick(Platform::Ui::CDialogState& page, WORD id, const Platform::Ui::SListClick& click) override;

    private:
        const SListPropPage* InrPage() const;
        CListPropSheet* m_sheet;
    };

    bool InrShowPage(WORD dialogId);
    void InrDestroyPage();
    LRESULT InrNotify(const SListPropNotify& n);
    bool InrChange(LONG key, const SEntry* entry);
    int InrTreeIndex(DWORD key) const;
    bool InrInsertTreeEntry(int at, const std::u16string& title, DWORD key, int depth);

    Platform::Ui::CDialogState* m_host = nullptr;
    IListPropSheetHost* m_hostProc = nullptr;
    ListPropFormFinder m_finder = nullptr;
    WORD m_treeId = 0;
    POINT m_pageOffset{};
    WORD m_emptyPageId = 0;
    UINT m_message = 0;
    bool m_tracking = false;
    std::map<DWORD, SEntry> m_entries;
    LONG m_currentKey = -1;
    const SListPropPage* m_current = nullptr;
    CPageHandler m_pageHandler{this};
    std::unique_ptr<Platform::Ui::CDialogState> m_page;
};
