// The key pages (keyboard, DirectInput and XInput): the key table of the working copy as a list.
#include "Common/SettingScreen/SettingListPropProc.h"

#include <algorithm>

#include "Common/GameRes/GameLabels.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingPageProc.h"
#include "Lib/app/Log.h"

using Platform::Ui::CDialogState;

// Edits one key table of the working copy through a list with one row per assigned key. Fill
// chooses the table from the sub-page and FillRows copies it into m_rows and the list, whose
// indices must stay equal from then on. Picking a row readies the edit box, EditUpdate decides
// whether the typed key may be assigned, and Assign or Delete changes the table first, then
// m_rows, then the list row. An action without keys keeps a placeholder entry with KEY_CODE_NONE,
// so that it can still be selected.
const SSettingDescRow kKeyDescriptions[] = {
    {{IDC_KEY_PAD}, u"設定を行うゲームコントローラです。"},
    {{IDC_KEY_LIST}, u"キー設定の一覧です。\n\n新しくキーを割り当てる場合は、割り当て先の操作/機能を選択し、「キー」テキストボックスをクリックてください。\n割り当てているキーを削除する場合は、削除したいキーを選択した後に「削除」ボタンをクリックしてください。"},
    {{IDC_KEY_EDIT, IDC_KEY_EDIT_LABEL}, u"一覧で選択した操作/機能に新しく割り当てるキー/ボタンをここに入力してください。\n\nこのテキストボックスをクリックしてから直接キーボードのキーやゲームコントローラのボタンを押すことでキーの名前が入力されます。\n名前が入力されている状態で「割り当て」ボタンをクリックすることで新しく割り当てされます。\n既に割り当て済みのキーは新しく割り当てる事はできません。"},
    {{IDC_KEY_ASSIGN}, u"「キー」テキストボックスに表示されているキーを一覧で選択している操作/機能に追加で割り当てます。"},
    {{IDC_KEY_HOLDER, IDC_KEY_HOLDER_LABEL}, u"「キー」テキストボックスに表示されているキーに既に割り当てられている操作/機能の名前です。"},
    {{IDC_KEY_DELETE}, u"一覧で選択しているキーの割り当てを削除します。"},
    {{}, nullptr},
};

// Mixes three quarters of the background with one quarter of the text colour. With white and black
// each channel is 255 * 6 / 8 + 0 = 191, which gives 0xBFBFBF.
COLORREF PlaceholderKeyColour() {
    // Each channel is cut out before it is mixed, and the sum is at most 191 + 63 = 254, so
    // nothing carries into the next channel.
    auto mix = [](DWORD shift) {
        const DWORD background = (KEY_PAGE_WINDOW_COLOUR >> shift) & 0xFF, text = (KEY_PAGE_TEXT_COLOUR >> shift) & 0xFF;
        return (background * 6 / 8 + text / 4) << shift;
    };
    return mix(0) | mix(8) | mix(16);
}

namespace {

// The helpers are static because the page's state lives in SPage05Work and the working copy, not
// in this object.
class CKeyPage final : public CPageProc<SPage05Work> {
    // The cast is unchecked: it holds only while the current page's work object is the SPage05Work
    // of this page.
    static SPage05Work& Work(CSettingWork& work) { return static_cast<SPage05Work&>(*work.m_pageWork); }
    static CKeyAssignInfo& Table(CSettingWork& work) { return work.m_keys[Work(work).m_table]; }

    // An action is a 64-bit mask, while the label functions take its low and high halves:
    // 0x100000000 is passed as 0 and 1. Without a label the first column stays empty and only the
    // key is shown.
    static CDialogState::SListEntry Row(const SKeyAssignEntry& e, bool label) {
        CDialogState::SListEntry row;
        if (label) row.text = GetInputActionLabel(static_cast<DWORD>(e.mask), static_cast<DWORD>(e.mask >> 32));
        std::u16string name;
        GetKeyRecordName(&name, &e.key);
        row.cells.push_back(name);
        row.cellColour = e.key.code == KEY_CODE_NONE ? PlaceholderKeyColour() : KEY_PAGE_TEXT_COLOUR;
        return row;
    }
    // A row with its label only when the row above belongs to another action.
    static void PutRow(CDialogState& page, SPage05Work& w, int index, bool insert) {
        const SKeyAssignEntry& e = w.m_rows[index];
        // Rows of masks A, A, B get a label, none, and a label. m_rows must already hold the new
        // state when this runs, since both the row and the one above are read from it.
        const bool label = index == 0 || w.m_rows[index - 1].mask != e.mask;
        if (insert)
            page.InsertListEntry(IDC_KEY_LIST, index, Row(e, label));
        else
            page.SetListEntry(IDC_KEY_LIST, index, Row(e, label));
    }
    static void FillRows(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        page.ResetList(IDC_KEY_LIST);
        w.m_rows.clear();
        for (const SKeyAssignEntry& e : Table(work)) {
            // The entry goes into m_rows before PutRow, which reads it back by index.
            w.m_rows.push_back(e);
            PutRow(page, w, static_cast<int>(w.m_rows.size()) - 1, true);
        }
    }
    // The pointer goes into m_rows and dies with the next insert or erase, so callers that change
    // the rows copy the entry first. Null means no selection or an index outside the rows.
    static const SKeyAssignEntry* Selected(CDialogState& page, SPage05Work& w) {
        const int row = page.GetListSelection(IDC_KEY_LIST);
        return row >= 0 && row < static_cast<int>(w.m_rows.size()) ? &w.m_rows[row] : nullptr;
    }
    // Shows which action of the current table already has the key in the edit box; a mask of 0
    // means none and clears the text.
    static void ShowHolder(CDialogState& page, CSettingWork& work) {
        const SKeyRecord& key = work.m_keyEdit.GetKey();
        const ULONGLONG holder = Table(work).GetActionForKey(&key);
        page.SetItemText(IDC_KEY_HOLDER,
                         holder ? GetInputActionLabel(static_cast<DWORD>(holder), static_cast<DWORD>(holder >> 32)) : u"");
    }
    static void SelectionChanged(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        const SKeyAssignEntry* e = Selected(page, w);
        if (!e) {
            page.SetItemText(IDC_KEY_HELP, u"");
            page.EnableItem(IDC_KEY_ASSIGN, false);
            page.EnableItem(IDC_KEY_DELETE, false);
            page.EnableItem(IDC_KEY_EDIT, false);
            page.EnableItem(IDC_KEY_EDIT_LABEL, false);
            return;
        }
        page.SetItemText(IDC_KEY_HELP, GetInputActionHelp(static_cast<DWORD>(e->mask), static_cast<DWORD>(e->mask >> 32)));
        // A placeholder has no key that could be deleted.
        page.EnableItem(IDC_KEY_DELETE, e->key.code != KEY_CODE_NONE);
        page.SetItemText(IDC_KEY_HOLDER, u"");
        page.EnableItem(IDC_KEY_ASSIGN, false);
        const SKeyRecord none{KEY_CODE_NONE, 0, 0, 0};
        // Empties the edit box, so that a key typed for the previous row is not carried over to
        // this one.
        page.SendControlMessage(IDC_KEY_EDIT, WM_KEYEDIT_SETKEY, 0, reinterpret_cast<LPARAM>(&none));
        page.EnableItem(IDC_KEY_EDIT, true);
        page.EnableItem(IDC_KEY_EDIT_LABEL, true);
    }

    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow* row) override {
        SPage05Work& w = Work(work);
        w.m_sub = row ? row->subIndex : 0;
        // Table 0 is the keyboard, 1 to 16 are the DirectInput pads and 17 is XInput. The
        // DirectInput page starts with the first pad, matching the list selection set below.
        w.m_table = w.m_sub == 1 ? 1 : w.m_sub == 2 ? 17 : 0;
        work.m_keyEdit.SetMode(w.m_sub, w.m_sub == 1 ? 0 : -1);
        // The notice appears when the page's kind of controller is not the chosen padType, for
        // example on the XInput page with padType 1. The keyboard page never shows it, and the
        // keys stay editable either way.
        const bool off = (w.m_sub == 1 && work.m_data.padType != 1) || (w.m_sub == 2 && work.m_data.padType != 2);
        page.ShowItem(IDC_KEY_NOTICE, off);
        page.ShowItem(IDC_KEY_NOTICE_ICON, off);
        if (w.m_sub == 1) {
            CJoyStick* pads[KEY_EDIT_PADS];
            for (DWORD n = 0; n < KEY_EDIT_PADS; ++n)
                pads[n] = &work.m_pads[n];
            // No "none" entry is asked for, so list index n is pad n, which SelectionChange relies
            // on.
            InrFillPadList(page, IDC_KEY_PAD, work, false);
            page.SetListSelection(IDC_KEY_PAD, 0);
            work.m_keyEdit.Attach(&page, IDC_KEY_EDIT, 0, pads);
        } else {
            work.m_keyEdit.Attach(&page, IDC_KEY_EDIT, 0, nullptr);
            page.ShowItem(IDC_KEY_PAD, false);
        }
        page.SetListColumns(IDC_KEY_LIST, {{u"操作/機能", 150}, {u"キー", 150}});
        FillRows(page, work);
        // Nothing can be assigned or deleted until a row is picked; SelectionChanged then enables
        // what fits that row.
        for (WORD id : {IDC_KEY_ASSIGN, IDC_KEY_DELETE, IDC_KEY_EDIT, IDC_KEY_EDIT_LABEL})
            page.EnableItem(id, false);
        page.SetItemText(IDC_KEY_HOLDER, u"");
        page.SetItemText(IDC_KEY_HELP, u"");
    }

    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == IDC_KEY_LIST) {
            SelectionChanged(page, work);
        } else if (id == IDC_KEY_PAD && Work(work).m_sub == 1) {
            const int n = page.GetListSelection(IDC_KEY_PAD);
            if (n < 0 || n >= static_cast<int>(KEY_EDIT_PADS)) return;
            // Pad n edits table n + 1, so the last one, n = 15, uses table 16. The edit box has to
            // follow to the same pad, and the rows are rebuilt because they still show the
            // previous pad's table.
            Work(work).m_table = 1 + static_cast<DWORD>(n);
            work.m_keyEdit.SetMode(KEY_EDIT_MODE_DIRECTINPUT, n);
            FillRows(page, work);
            SelectionChanged(page, work);
        }
    }

    void DoubleClick(CDialogState& page, CSettingWork&, WORD id) override {
        if (id == IDC_KEY_LIST) page.SetFocus(IDC_KEY_EDIT);
    }

    void EditUpdate(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id != IDC_KEY_EDIT) return;
        const bool text = !page.GetItemText(IDC_KEY_EDIT).empty();
        page.EnableItem(IDC_KEY_ASSIGN, text);
        if (!text) return;
        const SKeyRecord& key = work.m_keyEdit.GetKey();
        ShowHolder(page, work);
        // Only a real key that no action in this table holds can be assigned. A key in use has to
        // be deleted from its action first.
        page.EnableItem(IDC_KEY_ASSIGN, Table(work).GetActionForKey(&key) == 0 && key.code != KEY_CODE_NONE);
    }

    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == IDC_KEY_ASSIGN) Assign(page, work);
        if (id == IDC_KEY_DELETE) Delete(page, work);
    }

    // Adds the typed key to the selected action. A placeholder is replaced in its row, while an
    // action that already has keys gains another row.
    static void Assign(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        const SKeyAssignEntry* selected = Selected(page, w);
        if (!selected) {
            Log(SRC_LOC, LOG_ERROR, u"key page : assign without a selected row");
            return;
        }
        const int row = page.GetListSelection(IDC_KEY_LIST);
        // Copied because selected points into m_rows, which is changed below.
        const SKeyAssignEntry entry = *selected;
        CKeyAssignInfo& table = Table(work);
        const bool placeholder = entry.key.code == KEY_CODE_NONE;
        const SKeyRecord key = work.m_keyEdit.GetKey();
        if (placeholder) {
            // The placeholder must go before the key is added, otherwise the action would have
            // both an empty entry and a real one.
            table.RemoveAction(entry.mask);
            if (table.FindFirst(entry.mask)) {
                Log(SRC_LOC, LOG_ERROR, u"key page : action 0x%llx still has entries", entry.mask);
                return;
            }
        }
        if (!table.Add(entry.mask, &key)) {
            Log(SRC_LOC, LOG_ERROR, u"key page : key 0x%x refused for action 0x%llx", key.code, entry.mask);
            if (placeholder) table.Add(entry.mask, &entry.key);  // the table stays as it was
            return;
        }
        const LONG index = table.IndexOf(entry.mask, &key);
        // An index equal to the number of rows is valid and appends at the end. Beyond that the
        // rows no longer match the table, so they are rebuilt from it.
        if (index < 0 || index > static_cast<LONG>(w.m_rows.size())) {
            Log(SRC_LOC, LOG_ERROR, u"key page : the new entry is not in the table");
            FillRows(page, work);
            return;
        }
        const SKeyAssignEntry added{entry.mask, key};
        if (placeholder) {
            w.m_rows[row] = added;
            PutRow(page, w, row, false);
        } else {
            // The table decides the place: if IndexOf answers 6, the row is inserted at 6, and it
            // has no label when row 5 belongs to the same action.
            w.m_rows.insert(w.m_rows.begin() + index, added);
            PutRow(page, w, index, true);
        }
        // The key now has a holder, so assigning it again is blocked until another key is typed.
        page.EnableItem(IDC_KEY_ASSIGN, false);
        page.EnableItem(IDC_KEY_DELETE, true);
        ShowHolder(page, work);
        work.SetModified();
    }

    static void Delete(CDialogState& page, CSettingWork& work) {
        SPage05Work& w = Work(work);
        const SKeyAssignEntry* selected = Selected(page, w);
        if (!selected) {
            Log(SRC_LOC, LOG_ERROR, u"key page : delete without a selected row");
            return;
        }
        const int row = page.GetListSelection(IDC_KEY_LIST);
        const SKeyAssignEntry entry = *selected;
        CKeyAssignInfo& table = Table(work);
        if (!table.RemoveKey(&entry.key)) {
            Log(SRC_LOC, LOG_ERROR, u"key page : key 0x%x could not be removed", entry.key.code);
            return;
        }
        // Other keys remain for the action, so the row can disappear. If it was the action's
        // first, the row that moves up needs the label and is drawn again.
        if (table.FindFirst(entry.mask)) {
            page.DeleteListEntry(IDC_KEY_LIST, row);
            w.m_rows.erase(w.m_rows.begin() + row);
            if (row < static_cast<int>(w.m_rows.size()) && w.m_rows[row].mask == entry.mask)
                PutRow(page, w, row, false);
        } else {
            const SKeyRecord none{KEY_CODE_NONE, 0, 0, 0};
            // The last key is gone, so a placeholder takes over the same row and the action stays
            // in the list.
            table.Add(entry.mask, &none);
            w.m_rows[row] = SKeyAssignEntry{entry.mask, none};
            PutRow(page, w, row, false);
        }
        const int count = static_cast<int>(w.m_rows.size());
        // Keeps the selection in place or moves it to the new last row: deleting row 7 of 8 leaves
        // 7 rows and selects row 6.
        page.SetListSelection(IDC_KEY_LIST, count == 0 ? -1 : std::min(row, count - 1));
        SelectionChanged(page, work);
        work.SetModified();
    }

    // Undoes the Attach made in Fill, since m_keyEdit belongs to the working copy and not to the
    // page that is going away.
    void Destroyed(CDialogState&, CSettingWork& work) override { work.m_keyEdit.Detach(); }
};

}  // namespace

// Serves all three key pages; the subIndex of the row passed to Fill tells them apart.
IListPropPageProc* SettingKeyPageProc() { return InrPageProc<CKeyPage>(); }
