/*
 * Runs a property sheet inside a host dialog: a tree lists the pages, and the current page's
 * dialog form is shown as the host's child. Create turns two placeholder controls into the tree
 * and the page position, and AddPage then fills the tree. Changes made through ChangePage or the
 * tree's selection end in InrChange, which tears down the old page, builds the new one and
 * notifies the host. m_current points into m_entries, so a page must go before the entries do.
 */
#include "Lib/app/ListPropSheet.h"

#include <algorithm>

#include "Lib/app/Log.h"
#include "Platform/win/Format.h"

using Platform::Ui::CDialogState;
using Platform::Ui::DialogUnitsToPixelsX;
using Platform::Ui::DialogUnitsToPixelsY;
using Platform::Ui::EControlKind;
using Platform::Ui::SControlTemplate;

// The host is called here when Destroy has not run yet, so it must outlive the sheet.
CListPropSheet::~CListPropSheet() {
    Destroy();
}

// Destroy clears the entries, so pages are added after this call. Both placeholders must already
// be in the host dialog; the tree takes the id and box of the first.
bool CListPropSheet::Create(CDialogState* host, IListPropSheetHost* hostProc, WORD treeId, WORD pageId,
                            WORD emptyPageId, UINT message, ListPropFormFinder finder) {
    Destroy();
    if (!host || !finder) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : null host dialog or form finder");
        return false;
    }
    const CDialogState::SControl* treeHolder = host->Find(treeId);
    if (!treeHolder) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : no tree placeholder %u", treeId);
        return false;
    }
    SControlTemplate tree{treeId, EControlKind::Tree, u"", treeHolder->form.box};
    host->RemoveControl(treeId);
    if (!host->AddControl(tree)) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : the tree %u could not be made", treeId);
        return false;
    }
    // Recorded as soon as the tree exists, so that Destroy can remove it even when a later step
    // here fails.
    m_host = host;
    m_treeId = treeId;
    const CDialogState::SControl* pageHolder = host->Find(pageId);
    if (!pageHolder) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : no page placeholder %u", pageId);
        return false;
    }
    m_pageOffset = POINT{DialogUnitsToPixelsX(pageHolder->form.box.left), DialogUnitsToPixelsY(pageHolder->form.box.top)};
    host->RemoveControl(pageId);
    m_finder = finder;
    m_emptyPageId = emptyPageId;
    m_currentKey = -1;
    m_current = nullptr;
    if (!InrShowPage(emptyPageId)) return false;
    m_hostProc = hostProc;
    m_message = message;
    m_tracking = false;
    return true;
}

// The page is attached to the host before Init runs, and its events go through m_pageHandler to
// the procedure of m_current. For the empty page m_current is null, so its events are dropped.
bool CListPropSheet::InrShowPage(WORD dialogId) {
    const Platform::Ui::SDialogTemplate* form = m_finder ? m_finder(dialogId) : nullptr;
    if (!form || !m_host) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : no dialog form %u for the page", dialogId);
        return false;
    }
    m_page = std::make_unique<CDialogState>(*form, &m_pageHandler, nullptr);
    m_host->SetChild(m_page.get(), m_pageOffset);
    m_page->Init();
    m_page->MarkShown();
    return true;
}

void CListPropSheet::InrDestroyPage() {
    if (!m_page) return;
    // OnDestroy comes first, while the dialog and m_current are still there for the procedure to
    // use. The host then lets go of the child before the object is deleted.
    if (m_current && m_current->proc) m_current->proc->OnDestroy(*m_page, m_current->user);
    if (m_host) m_host->SetChild(nullptr, POINT{});
    m_page.reset();
    m_currentKey = -1;
    m_current = nullptr;
}

// The entry is stored first and erased again when the tree gets no entry for it. That is also the
// outcome without a host, as the insert position then stays -1.
bool CListPropSheet::AddPage(const SListPropPage* page) {
    if (!page) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : null page");
        return false;
    }
    if (page->key >= LIST_PROP_KEY_LIMIT) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : key 0x%X is too large", page->key);
        return false;
    }
    if (m_entries.count(page->key)) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : key %u is present", page->key);
        return false;
    }
    // -1 puts the page at the top level; other negative keys are refused before the cast to DWORD.
    // A parent has to be added before its children.
    if (page->parentKey != -1 && (page->parentKey < 0 || !m_entries.count(static_cast<DWORD>(page->parentKey)))) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : page %u : parent %d is not present", page->key,
            page->parentKey);
        return false;
    }
    SEntry& entry = m_entries[page->key];
    entry.page = *page;
    // At most the buffer's characters, whatever length the page claims.
    std::u16string title;
    if (page->title) {
        for (DWORD i = 0; i < page->titleLength && i < LIST_PROP_TITLE_CHARS && page->title[i]; ++i)
            title += page->title[i];
    } else {
        // A page with key 7 and a null title is listed as "item 7".
        title = Platform::Format(u"item %u", page->key);
    }
    std::fill(std::begin(entry.title), std::end(entry.title), u'\0');
    std::copy(title.begin(), title.end(), entry.title);
    // From here on the stored page points to the entry's own buffer, so the caller's title need
    // not outlive the call.
    entry.page.title = entry.title;
    entry.page.titleLength = static_cast<DWORD>(title.size());

    // The last child of its parent: after the parent's last descendant.
    int at = -1;
    int depth = 0;
    if (m_host) {
        const int count = m_host->GetListCount(m_treeId);
        if (page->parentKey == -1) {
            at = count;
        } else {
            const int parent = InrTreeIndex(static_cast<DWORD>(page->parentKey));
            CDialogState::SListEntry e;
            m_host->GetListEntry(m_treeId, parent, &e);
            depth = e.depth + 1;
            at = parent + 1;
            // Skips the parent's whole subtree. With the parent at index 2 and depth 0, a child at
            // 3, a grandchild at 4 and a depth 0 entry at 5, the loop stops at 5, and the new
            // entry goes there with depth 1.
            while (at < count && m_host->GetListEntry(m_treeId, at, &e) && e.depth >= depth)
                ++at;
        }
    }
    if (at < 0 || !InrInsertTreeEntry(at, title, page->key, depth)) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : page %u : the tree refused the entry", page->key);
        m_entries.erase(page->key);
        return false;
    }
    return true;
}

bool CListPropSheet::InrInsertTreeEntry(int at, const std::u16string& title, DWORD key, int depth) {
    // The tree's entries are rebuilt with the new one in place (the host keeps a plain list).
    const CDialogState::SControl* tree = m_host->Find(m_treeId);
    if (!tree || tree->form.kind != EControlKind::Tree) return false;
    // A copy, because ResetList below works on the control that owns this list.
    std::vector<CDialogState::SListEntry> entries = tree->entries;
    const int selection = tree->selection;
    CDialogState::SListEntry entry;
    entry.text = title;
    entry.data = key;
    entry.depth = depth;
    entries.insert(entries.begin() + at, std::move(entry));
    m_host->ResetList(m_treeId);
    for (const auto& e : entries)
        m_host->AddListEntry(m_treeId, e.text, e.data, e.depth);
    // Keeps the same entry selected: with index 3 selected, an insertion at 2 moves the selection
    // to 4, while one at 4 leaves it at 3.
    m_host->SetListSelection(m_treeId, selection >= at ? selection + 1 : selection);
    return true;
}

// Searches the tree in order for the key kept in each entry's data; -1 when it is absent or there
// is no host.
int CListPropSheet::InrTreeIndex(DWORD key) const {
    if (!m_host) return -1;
    CDialogState::SListEntry e;
    for (int i = 0; m_host->GetListEntry(m_treeId, i, &e); ++i)
        if (e.data == key) return i;
    return -1;
}

// Key -1 picks the first entry of m_entries here, whereas in ChangePage it stands for the empty
// page.
bool CListPropSheet::SelectPage(LONG key) {
    if (m_entries.empty() || !m_host) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : select page %d : the sheet has no page", key);
        return false;
    }
    const DWORD wanted = key == -1 ? m_entries.begin()->first : static_cast<DWORD>(key);
    const int index = InrTreeIndex(wanted);
    if (index < 0) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : select page %d : no such page", key);
        return false;
    }
    // This can happen after ClosePage, which leaves the tree's selection alone while no page is
    // current.
    if (m_host->GetListSelection(m_treeId) == index) {
        // The tree does not hear a selection of its selected entry: change the page directly.
        return ChangePage(static_cast<LONG>(wanted), false);
    }
    return m_host->Select(m_treeId, index);
}

LRESULT CListPropSheet::InrNotify(const SListPropNotify& n) {
    return m_hostProc ? m_hostProc->OnSheetNotify(m_message, n) : 0;
}

// Does not move the tree's selection. Without force, asking for the current key does nothing; with
// force, the same page goes through a full change again.
bool CListPropSheet::ChangePage(LONG key, bool force) {
    if (!force && key == m_currentKey) return true;
    const SEntry* entry = nullptr;
    if (key != -1) {
        const auto it = key >= 0 ? m_entries.find(static_cast<DWORD>(key)) : m_entries.end();
        if (it == m_entries.end()) {
            Log(SRC_LOC, LOG_ERROR, u"list property sheet : change page : no page %d", key);
            return false;
        }
        entry = &it->second;
    }
    return InrChange(key, entry);
}

bool CListPropSheet::InrChange(LONG key, const SEntry* entry) {
    // Saved before InrDestroyPage resets the members. oldPage points into m_entries, not into the
    // dialog, so LPN_PAGE_CHANGED can still carry it once the old page is gone.
    const LONG oldKey = m_currentKey;
    const SListPropPage* oldPage = m_current;
    const SListPropPage* newPage = entry ? &entry->page : nullptr;
    SListPropNotify n{LPN_PAGE_CHANGING, this, key, oldKey, newPage, oldPage, 0};
    // The page about to be left is asked first, then the host. A non-zero answer from either keeps
    // the old page, and nothing has been torn down by then.
    if (m_page && m_current && m_current->proc && m_current->proc->OnSheetNotify(*m_page, m_current->user, n) != 0)
        return true;
    if (InrNotify(n) != 0) return true;
    InrDestroyPage();
    if (!entry) {
        if (!InrShowPage(m_emptyPageId)) return false;
    } else {
        // Current first, so that the page's procedure sees its page while it is made.
        m_currentKey = key;
        m_current = &entry->page;
        if (!InrShowPage(entry->page.dialogId)) {
            Log(SRC_LOC, LOG_ERROR, u"list property sheet : page %d could not be made", key);
            // Undone by hand, since InrDestroyPage returns at once when m_page is null and would
            // leave the key and m_current set. No page is shown after this, and LPN_PAGE_CHANGED
            // is not sent.
            m_currentKey = -1;
            m_current = nullptr;
            m_page.reset();
            if (m_host) m_host->SetChild(nullptr, POINT{});
            return false;
        }
    }
    n.code = LPN_PAGE_CHANGED;
    InrNotify(n);
    return true;
}

// Leaves the sheet with no page at all, not even the empty one; the tree and the entries stay.
void CListPropSheet::ClosePage() {
    InrDestroyPage();
}

// The copy's title still points into the sheet's own entry, so it must not be used after Destroy.
bool CListPropSheet::GetPage(DWORD key, SListPropPage* out) const {
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || !out) return false;
    *out = it->second.page;
    return true;
}

void CListPropSheet::Destroy() {
    // OnDestroy is reached through m_current, which points into m_entries, so this comes before
    // the entries are cleared. It also needs m_host to detach the child.
    InrDestroyPage();
    if (m_host && m_treeId) m_host->RemoveControl(m_treeId);
    m_host = nullptr;
    m_hostProc = nullptr;
    m_treeId = 0;
    m_currentKey = -1;
    m_current = nullptr;
    m_tracking = false;
    m_entries.clear();
}

// Answers false when the event is not about this sheet's tree, with allow left true. An index
// without an entry, or an entry whose key has no page, is handled but not allowed.
bool CListPropSheet::HandleSelectionChanging(WORD id, int index, bool* allow) {
    *allow = true;
    if (!m_host || id != m_treeId) return false;
    CDialogState::SListEntry e;
    if (!m_host->GetListEntry(m_treeId, index, &e)) {
        *allow = false;
        return true;
    }
    const auto it = m_entries.find(static_cast<DWORD>(e.data));
    if (it == m_entries.end()) {
        Log(SRC_LOC, LOG_ERROR, u"list property sheet : the tree's entry names no page (%u)",
            static_cast<DWORD>(e.data));
        *allow = false;
        return true;
    }
    // The page is already up, so the selection may move without tearing it down and building it
    // again.
    if (static_cast<LONG>(it->first) == m_currentKey) return true;
    *allow = InrChange(static_cast<LONG>(it->first), &it->second);
    return true;
}

// m_tracking reduces a stream of moves to one notification per crossing: moves over the tree, the
// tree again and another control give LPN_TREE_ENTER, nothing and LPN_TREE_LEAVE.
void CListPropSheet::HandleMouseMove(WORD id) {
    if (!m_host) return;
    const bool overTree = id == m_treeId && id != 0;
    if (overTree && !m_tracking) {
        m_tracking = true;
        InrNotify(SListPropNotify{LPN_TREE_ENTER, this, 0, 0, nullptr, nullptr, m_treeId});
    } else if (!overTree && m_tracking) {
        m_tracking = false;
        InrNotify(SListPropNotify{LPN_TREE_LEAVE, this, 0, 0, nullptr, nullptr, m_treeId});
    }
}

// Null for the empty page and for a page without a procedure; the handlers below then ignore the
// event.
const SListPropPage* CListPropSheet::CPageHandler::InrPage() const {
    return m_sheet->m_current && m_sheet->m_current->proc ? m_sheet->m_current : nullptr;
}

void CListPropSheet::CPageHandler::OnInitDialog(CDialogState& page) {
    if (const SListPropPage* p = InrPage()) p->proc->OnInitDialog(page, p->user, p->initParam);
}

void CListPropSheet::CPageHandler::OnCommand(CDialogState& page, WORD id) {
    if (const SListPropPage* p = InrPage()) p->proc->OnCommand(page, p->user, id);
}

void CListPropSheet::CPageHandler::OnSelectionChange(CDialogState& page, WORD id) {
    if (const SListPropPage* p = InrPage()) p->proc->OnSelectionChange(page, p->user, id);
}

void CListPropSheet::CPageHandler::OnMouseMove(CDialogState& page, WORD id) {
    if (const SListPropPage* p = InrPage()) p->proc->OnMouseMove(page, p->user, id);
}

void CListPropSheet::CPageHandler::OnTimer(CDialogState& page, UINT_PTR timer) {
    if (const SListPropPage* p = InrPage()) p->proc->OnTimer(page, p->user, timer);
}

void CListPropSheet::CPageHandler::OnScroll(CDialogState& page, WORD id) {
    if (const SListPropPage* p = InrPage()) p->proc->OnScroll(page, p->user, id);
}

void CListPropSheet::CPageHandler::OnEditUpdate(CDialogState& page, WORD id) {
    if (const SListPropPage* p = InrPage()) p->proc->OnEditUpdate(page, p->user, id);
}

void CListPropSheet::CPageHandler::OnDoubleClick(CDialogState& page, WORD id) {
    if (const SListPropPage* p = InrPage()) p->proc->OnDoubleClick(page, p->user, id);
}

void CListPropSheet::CPageHandler::OnListClick(CDialogState& page, WORD id, const Platform::Ui::SListClick& click) {
    if (const SListPropPage* p = InrPage()) p->proc->OnListClick(page, p->user, id, click);
}
