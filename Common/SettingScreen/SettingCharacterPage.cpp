// The character page: each speaker category's colour and voice volume, with the pop-up volume slider.
#include "Common/SettingScreen/SettingListPropProc.h"

#include "Common/GameRes/SpeakerCategory.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingPageProc.h"
#include "Common/SoundControl/SoundBank.h"
#include "Lib/app/Log.h"
#include "Platform/ui/ColourChooser.h"
#include "Platform/win/Format.h"
#include "Platform/win/WinError.h"

using Platform::Ui::CDialogState;

// Hover texts by control: each row gives one text to a control and the labels that belong to it;
// the empty row with a null text ends the table.
const SSettingDescRow kCharacterDescriptions[] = {
    {{IDC_CHARACTER_LIST, IDC_CHARACTER_LIST_LABEL}, u"設定の一覧です。\n設定を変更するキャラクターをこの一覧から選んでください。"},
    {{IDC_CHARACTER_COLOUR_ON}, u"指定した色でキャラクターのセリフの文字を表示するようにします。\n\n「テキスト」ページの「キャラクター毎にセリフの色を変える」のチェックマークが外れている場合この設定は無視されます。"},
    {{IDC_CHARACTER_COLOUR, IDC_CHARACTER_COLOUR_LABEL}, u"セリフの文字の色を設定します。"},
    {{IDC_CHARACTER_VOICE_ON}, u"キャラクターの音声を再生するようにします。\n\n「サウンド」ページの音声設定で音声を再生しない設定になっている場合、この設定は無視されます。"},
    {{IDC_CHARACTER_VOLUME_LABEL, IDC_CHARACTER_VOLUME_MIN, IDC_CHARACTER_VOLUME_MAX, IDC_CHARACTER_VOLUME}, u"キャラクターの音声の音量を設定します。\n\n「サウンド」ページの音声設定に対する割合で音量を指定します。"},
    {{}, nullptr},
};

// The slider lives in the page's work, so dropping that work closes a slider that is still open.
CPopupVolumeSlider::~CPopupVolumeSlider() {
    if (m_window) m_window->EndDialog(0);
}

// Opens the slider centred on x with its top at y. The values are kept in members before OpenPopup
// because OnInitDialog reads them when the popup is made. An open slider is ended first, so there
// is one at a time. A null owner, a missing form and a refused popup all answer the same error,
// 0x80070578.
HRESULT CPopupVolumeSlider::Open(CDialogState* owner, LONG x, LONG y, int min, int max, int pageSize, int position) {
    if (m_window) m_window->EndDialog(0);
    m_owner = owner;
    m_at = POINT{x, y};
    m_min = min;
    m_max = max;
    m_pageSize = pageSize;
    m_position = position;
    const Platform::Ui::SDialogTemplate* form = FindSettingDialogForm(IDD_POPUP_VOLUME);
    if (!owner || !form || !owner->OpenPopup(*form, this)) {
        const HRESULT hr = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
        Log(SRC_LOC, LOG_ERROR, u"volume slider : dialog %u could not be made over its page : hr=0x%08X",
            IDD_POPUP_VOLUME, static_cast<unsigned>(hr));
        return hr;
    }
    return S_OK;
}

void CPopupVolumeSlider::OnInitDialog(CDialogState& dialog) {
    m_window = &dialog;
    const RECT r = dialog.GetWindowRect();
    // x is the middle of the slider: 300 with a window 120 wide puts the left edge at 240.
    dialog.MoveWindowTo(m_at.x - (r.right - r.left) / 2, m_at.y);
    dialog.SetTrackbarRange(IDC_POPUP_VOLUME, m_min, m_max);
    dialog.SetTrackbarPageSize(IDC_POPUP_VOLUME, m_pageSize);
    dialog.SetTrackbarPos(IDC_POPUP_VOLUME, m_position);
}

// The slider stores nothing itself. The owner page gets the scroll under the slider's id, and the
// page's Scroll reads the position back through Window().
void CPopupVolumeSlider::OnScroll(CDialogState&, WORD id) {
    if (m_owner) m_owner->PassScroll(id);
}

// Clicking elsewhere takes the activation away and so closes the slider.
void CPopupVolumeSlider::OnActivate(CDialogState& dialog, bool active) {
    if (!active) dialog.EndDialog(0);
}

// Null is the sign for no open slider, tested by Open, the destructor and the page's Scroll.
void CPopupVolumeSlider::OnDestroy(CDialogState&) {
    m_window = nullptr;
}

namespace {

// ----- character

class CCharacterPage final : public CPageProc<SPage12Work> {
    // The cast holds only while m_pageWork is this page's own SPage12Work.
    static SPage12Work& Work(CSettingWork& work) { return static_cast<SPage12Work&>(*work.m_pageWork); }
    // Builds the three cells of a speaker: name, colour, voice. The category number travels as the
    // row's data, since the rows are not in category order and unlisted categories are left out.
    static CDialogState::SListEntry Row(const SSettingWorkData& d, DWORD category) {
        const auto& sp = d.speakers[category];
        CDialogState::SListEntry row;
        // Categories from 3 on stay ？？？ until IsSpeakerKnown says otherwise; 0 to 2 are named from
        // the start.
        row.text = category >= 3 && !IsSpeakerKnown(category) ? u"？？？" : GetSpeakerCategoryName(category);
        row.data = category;
        row.cells.push_back(sp.colourOn ? u"" : u"×");
        // The colour cell is painted in the colour; the voice cell keeps the window's background.
        row.cellFills = {sp.colourOn ? sp.colour & 0xFFFFFF : CDialogState::CELL_COLOUR_DEFAULT,
                         CDialogState::CELL_COLOUR_DEFAULT};
        // A volume of 255 reads 100.0%, 128 reads 50.2%; a speaker without a voice or with the
        // voice switched off gets ×.
        row.cells.push_back(SpeakerCategoryHasVoice(category) && sp.voiceOn
                                ? Platform::Format(u"%.1f%%", sp.voiceVolume * 100.0 / 255.0)
                                : std::u16string(u"×"));
        return row;
    }
    // ShowCurrent sets m_row and m_category together, so the category is the one shown in that
    // row.
    static void UpdateRow(CDialogState& page, CSettingWork& work) {
        const SPage12Work& w = Work(work);
        if (w.m_row >= 0) page.SetListEntry(IDC_CHARACTER_LIST, w.m_row, Row(work.m_data, w.m_category));
    }
    // The colour button's face: the current category's colour, the button face without a row.
    static void ShowColourButton(CDialogState& page, CSettingWork& work) {
        const SPage12Work& w = Work(work);
        page.SetItemColour(IDC_CHARACTER_COLOUR, w.m_row >= 0 ? work.m_data.speakers[w.m_category].colour & 0xFFFFFF
                                                              : CDialogState::CELL_COLOUR_DEFAULT);
    }
    static void ChooseColour(CDialogState& page, CSettingWork& work) {
        // One set of custom colours for the whole run of the program.
        static COLORREF custom[Platform::Ui::COLOUR_CHOOSER_CUSTOM] = {};
        const SPage12Work& w = Work(work);
        if (w.m_row < 0) return;
        // Taken by value: when the answer comes, another speaker may be selected, and the colour
        // still goes to the one the chooser was opened for.
        const DWORD category = w.m_category;
        const Platform::Ui::SChooseColour ask{work.m_data.speakers[category].colour, custom,
                                              Platform::Ui::CC_RGBINIT | Platform::Ui::CC_FULLOPEN};
        // The chooser is the page's pop-up: it is gone before the page and the working copy are.
        if (!Platform::Ui::ChooseColour(page, ask, [&page, &work, category](COLORREF colour) {
                work.m_data.speakers[category].colour = colour & 0xFFFFFF;
                if (Work(work).m_category == category) {
                    UpdateRow(page, work);
                    ShowColourButton(page, work);
                }
                work.SetModified();
            }))
            Log(SRC_LOC, LOG_ERROR, u"character page : the colour chooser of category %u could not be opened", category);
    }
    // Brings the controls in line with the selected row, and is the one place that sets m_row and
    // m_category. It runs at the end of Fill and on a selection change in the list. With no row,
    // the controls are disabled and cleared.
    static void ShowCurrent(CDialogState& page, CSettingWork& work) {
        SPage12Work& w = Work(work);
        w.m_row = page.GetListSelection(IDC_CHARACTER_LIST);
        CDialogState::SListEntry entry;
        if (w.m_row < 0 || !page.GetListEntry(IDC_CHARACTER_LIST, w.m_row, &entry)) {
            // -1 is what the other handlers test before they use m_category, which keeps its old
            // value here.
            w.m_row = -1;
            for (WORD id : {IDC_CHARACTER_COLOUR_ON, IDC_CHARACTER_VOICE_ON}) {
                page.EnableItem(id, false);
                page.CheckItem(id, false);
            }
            for (WORD id : kCharacterColourControls)
                page.EnableItem(id, false);
            for (WORD id : kCharacterVoiceControls)
                page.EnableItem(id, false);
            page.SetTrackbarPos(IDC_CHARACTER_VOLUME, 0);
            ShowColourButton(page, work);
            return;
        }
        w.m_category = static_cast<DWORD>(entry.data);
        const auto& sp = work.m_data.speakers[w.m_category];
        // A speaker without voices shows the switch off and the volume at 0, but the stored values
        // stay as they are.
        const bool voices = SpeakerCategoryHasVoice(w.m_category) != 0;
        page.EnableItem(IDC_CHARACTER_COLOUR_ON, true);
        page.CheckItem(IDC_CHARACTER_COLOUR_ON, sp.colourOn);
        for (WORD id : kCharacterColourControls)
            page.EnableItem(id, sp.colourOn);
        page.EnableItem(IDC_CHARACTER_VOICE_ON, voices);
        page.CheckItem(IDC_CHARACTER_VOICE_ON, voices && sp.voiceOn);
        for (WORD id : kCharacterVoiceControls)
            page.EnableItem(id, voices && sp.voiceOn);
        page.SetTrackbarPos(IDC_CHARACTER_VOLUME, voices ? static_cast<int>(sp.voiceVolume) : 0);
        ShowColourButton(page, work);
    }

    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        page.SetListColumns(IDC_CHARACTER_LIST, {{u"名前", 100}, {u"色", 30}, {u"声", 45}});
        for (DWORD n = 0; n < SPEAKER_CATEGORY_COUNT; ++n) {
            const DWORD category = (n + 3) % SPEAKER_CATEGORY_COUNT;  // 3 to 15, then 0 to 2
            if (!IsSpeakerCategoryListed(category)) continue;
            const auto row = Row(work.m_data, category);
            page.InsertListEntry(IDC_CHARACTER_LIST, page.GetListCount(IDC_CHARACTER_LIST), row);
        }
        InitVolumeTrackbar(page, IDC_CHARACTER_VOLUME);
        page.SetListSelection(IDC_CHARACTER_LIST, page.GetListCount(IDC_CHARACTER_LIST) > 0 ? 0 : -1);
        // Called directly, so the controls are also right for an empty list, where the selection
        // is set to -1.
        ShowCurrent(page, work);
    }
    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == IDC_CHARACTER_LIST) ShowCurrent(page, work);
    }
    // The cells act as buttons: the colour cell opens the chooser, the voice cell the slider just
    // under the cell. Both work on the speaker in m_row; click.row only tells that a row was hit.
    void ListClick(CDialogState& page, CSettingWork& work, WORD id, const Platform::Ui::SListClick& click) override {
        SPage12Work& w = Work(work);
        if (id != IDC_CHARACTER_LIST || click.row < 0 || w.m_row < 0) return;
        if (click.column == CHARACTER_COLUMN_COLOUR) {
            ChooseColour(page, work);
        } else if (click.column == CHARACTER_COLUMN_VOICE) {
            const int volume = static_cast<int>(work.m_data.speakers[w.m_category].voiceVolume);
            w.m_slider.Open(&page, click.point.x, click.cell.bottom, 0, VOLUME_TRACKBAR_MAX, VOLUME_TRACKBAR_PAGE, volume);
        }
    }
    // Other ids leave before UpdateRow and SetModified, so they don't mark the sheet as changed.
    // The dependent controls follow their switch at once.
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        SPage12Work& w = Work(work);
        if (w.m_row < 0) return;
        auto& sp = work.m_data.speakers[w.m_category];
        if (id == IDC_CHARACTER_COLOUR) {
            ChooseColour(page, work);
            return;
        }
        if (id == IDC_CHARACTER_COLOUR_ON) {
            sp.colourOn = page.IsItemChecked(id);
            for (WORD c : kCharacterColourControls)
                page.EnableItem(c, sp.colourOn);
        } else if (id == IDC_CHARACTER_VOICE_ON) {
            sp.voiceOn = page.IsItemChecked(id);
            for (WORD c : kCharacterVoiceControls)
                page.EnableItem(c, sp.voiceOn);
        } else {
            return;
        }
        UpdateRow(page, work);
        work.SetModified();
    }
    // Two sliders feed one value. The page's own is read directly; the popup's position is also
    // copied to the page's, so that the two agree.
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SPage12Work& w = Work(work);
        if (w.m_row < 0) return;
        DWORD& volume = work.m_data.speakers[w.m_category].voiceVolume;
        if (id == IDC_CHARACTER_VOLUME) {
            volume = static_cast<DWORD>(page.GetTrackbarPos(id));
        } else if (id == IDC_POPUP_VOLUME && w.m_slider.Window()) {
            volume = static_cast<DWORD>(w.m_slider.Window()->GetTrackbarPos(id));
            page.SetTrackbarPos(IDC_CHARACTER_VOLUME, static_cast<int>(volume));
        } else {
            return;
        }
        // The new value is in the working copy before the row is rebuilt, since Row reads it from
        // there.
        UpdateRow(page, work);
        work.SetModified();
    }
};

}  // namespace

IListPropPageProc* SettingCharacterPageProc() { return InrPageProc<CCharacterPage>(); }
