// The shared base of the settings sheet's pages: a page procedure over its work object, the
// pointer descriptions and the change mark, with the check-box helpers every page uses. Only the
// page files include it.
#pragma once

#include <memory>
#include <string>

#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingListPropProc.h"

using Platform::Ui::CDialogState;

inline CSettingWork* InrWork(void* user) {
    return static_cast<CSettingWork*>(user);
}

// The text of the table row that names the control, null for none.
const WCHAR* InrDescription(const SSettingDescRow* table, WORD id);
// "1.5 秒".
std::u16string InrSeconds(DWORD ms);
// A pad list: "なし" first when asked, then the 16 pads, each taken over by the sheet's window.
void InrFillPadList(CDialogState& page, WORD id, CSettingWork& work, bool none);
// The notice that the page's pad type is not the one chosen, with its icon.
void InrShowPadNotice(CDialogState& page, bool off);

template <class TWork>
class CPageProc : public IListPropPageProc {
public:
    void OnInitDialog(CDialogState& page, void* user, LPARAM param) final {
        CSettingWork* work = InrWork(user);
        if (!work) return;
        work->m_pageWork = std::make_unique<TWork>();
        Fill(page, *work, reinterpret_cast<const SSettingPageRow*>(param));
    }
    void OnDestroy(CDialogState& page, void* user) final {
        if (CSettingWork* work = InrWork(user)) {
            Destroyed(page, *work);
            work->m_pageWork.reset();
        }
    }
    void OnCommand(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) Command(page, *work, id);
    }
    void OnScroll(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) Scroll(page, *work, id);
    }
    void OnTimer(CDialogState& page, void* user, UINT_PTR timer) final {
        if (CSettingWork* work = InrWork(user)) Timer(page, *work, timer);
    }
    void OnSelectionChange(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) SelectionChange(page, *work, id);
    }
    void OnEditUpdate(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) EditUpdate(page, *work, id);
    }
    void OnDoubleClick(CDialogState& page, void* user, WORD id) final {
        if (CSettingWork* work = InrWork(user)) DoubleClick(page, *work, id);
    }
    void OnListClick(CDialogState& page, void* user, WORD id, const Platform::Ui::SListClick& click) final {
        if (CSettingWork* work = InrWork(user)) ListClick(page, *work, id, click);
    }
    void OnMouseMove(CDialogState&, void* user, WORD id) final {
        CSettingWork* work = InrWork(user);
        if (!work || !work->m_pageWork || !work->m_frame) return;
        const SSettingDescRow* table = work->m_row ? work->m_row->descriptions : nullptr;
        WORD& hovered = work->m_pageWork->m_hovered;
        if (id == hovered) return;
        if (hovered != 0 && InrDescription(table, hovered)) work->m_frame->RequestClearDescription(hovered);
        hovered = id;
        if (const WCHAR* text = InrDescription(table, id)) work->m_frame->ShowDescription(id, text);
    }

protected:
    virtual void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow* row) = 0;
    virtual void Command(CDialogState&, CSettingWork&, WORD) {}
    virtual void Scroll(CDialogState&, CSettingWork&, WORD) {}
    virtual void Timer(CDialogState&, CSettingWork&, UINT_PTR) {}
    virtual void SelectionChange(CDialogState&, CSettingWork&, WORD) {}
    virtual void EditUpdate(CDialogState&, CSettingWork&, WORD) {}
    virtual void DoubleClick(CDialogState&, CSettingWork&, WORD) {}
    virtual void ListClick(CDialogState&, CSettingWork&, WORD, const Platform::Ui::SListClick&) {}
    virtual void Destroyed(CDialogState&, CSettingWork&) {}
};

// A check box and the value of the working copy it shows.
struct SCheck {
    WORD id;
    bool SSettingWorkData::*value;
};
template <size_t N>
bool InrCommandCheck(CDialogState& page, CSettingWork& work, WORD id, const SCheck (&checks)[N]) {
    for (const SCheck& c : checks) {
        if (c.id != id) continue;
        work.m_data.*c.value = page.IsItemChecked(id);
        work.SetModified();
        return true;
    }
    return false;
}

template <size_t N>
void InrFillChecks(CDialogState& page, const SSettingWorkData& d, const SCheck (&checks)[N]) {
    for (const SCheck& c : checks)
        page.CheckItem(c.id, d.*c.value);
}

// The one handler of a page kind. Never destroyed: a sheet still open when the program exits
// closes its page from a static destructor, which may run after function-local statics are gone.
template <class TPage>
IListPropPageProc* InrPageProc() {
    static TPage* const proc = new TPage;
    return proc;
}
