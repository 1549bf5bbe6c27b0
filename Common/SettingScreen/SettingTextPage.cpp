// The text page: the window opacity, the text speed and auto waits with their preview, the switches.
#include "Common/SettingScreen/SettingListPropProc.h"

#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingPageProc.h"

using Platform::Ui::CDialogState;

// Edits the window opacity, text speed, auto mode waits and text switches, and plays a looping
// preview of the timing. Two tables tie controls to fields of the working copy, and both Fill and
// the event handlers walk them. The preview is a small state machine in SPage02Work driven by a
// page timer; it reads the working copy on each tick, so a moved slider takes effect at once.
const SSettingDescRow kTextDescriptions[] = {
    {{IDC_TEXT_OPACITY, IDC_TEXT_OPACITY_LABEL}, u"メッセージウインドウ内部の不透明度を設定します。"},
    {{IDC_TEXT_SPEED, IDC_TEXT_SPEED_LABEL}, u"次の文字を表示するまでの時間を設定します。"},
    {{IDC_TEXT_AUTO_BASE, IDC_TEXT_AUTO_WAIT_LABEL}, u"オートモードが有効になっている時に、改ページを行うまでの基本待ち時間を設定します。\n※改頁待ち時間 ＝ 基本 ＋ 文字数 × 文字単位"},
    {{IDC_TEXT_AUTO_PER_CHAR, IDC_TEXT_AUTO_PER_CHAR_LABEL}, u"オートモードが有効になっている時に、改ページを行うまでの文字単位での待ち時間を設定します。\n※改頁待ち時間 ＝ 基本 ＋ 文字数 × 文字単位"},
    {{IDC_TEXT_PREVIEW}, u"文字送りと改ページの速度のプレビューです。"},
    {{IDC_TEXT_FAST_FORWARD_SIMPLE}, u"スキップモードや早送りの際に、アンチエイリアス無し、文字装飾無しでテキストを表示することで早送りを高速化します。"},
    {{IDC_TEXT_DECORATION}, u"文字に影や縁を付けて表示します。"},
    {{IDC_TEXT_CHARACTER_COLOUR}, u"キャラクターの台詞の文字をキャラクター毎に設定した色で表示します。"},
    {{IDC_TEXT_CHOICE_STOPS_SKIP}, u"選択肢が表示された時に、スキップモードを解除します。"},
    {{IDC_TEXT_CHOICE_STOPS_AUTO}, u"選択肢が表示された時に、オートモードを解除します。"},
    {{IDC_TEXT_CLICK_STOPS_SKIP}, u"スキップモードを skip ボタン以外をクリックしても解除できるようにします。"},
    {{IDC_TEXT_CLICK_STOPS_AUTO}, u"オートモードを auto ボタン以外をクリックしても解除できるようにします。"},
    {{IDC_TEXT_SKIP_UNREAD}, u"未読テキストもスキップするようにします。"},
    {{}, nullptr},
};

namespace {

// One row serves Fill and Scroll, so a slider is always read back with the limits and step count
// it was set up with.
struct STextSlider {
    WORD id;
    LONG min, max, steps;
    DWORD SSettingWorkData::*value;
};
// The last number divides the range into steps: text speed moves by 100 / 10 = 10 ms, the base
// wait by 500 ms, the wait per character by 20 ms, and the opacity by 1.
constexpr STextSlider kTextSliders[] = {
    {IDC_TEXT_OPACITY, 0, 256, 256, &SSettingWorkData::windowOpacity},
    {IDC_TEXT_SPEED, 0, 100, 10, &SSettingWorkData::textSpeed},
    {IDC_TEXT_AUTO_BASE, 0, 5000, 10, &SSettingWorkData::autoWaitBase},
    {IDC_TEXT_AUTO_PER_CHAR, 0, 200, 10, &SSettingWorkData::autoWaitPerChar},
};
constexpr SCheck kTextChecks[] = {
    {IDC_TEXT_DECORATION, &SSettingWorkData::textDecoration},  {IDC_TEXT_CHARACTER_COLOUR, &SSettingWorkData::characterTextColor},
    {IDC_TEXT_CHOICE_STOPS_SKIP, &SSettingWorkData::choiceStopsSkip}, {IDC_TEXT_CLICK_STOPS_SKIP, &SSettingWorkData::clickStopsSkip},
    {IDC_TEXT_CHOICE_STOPS_AUTO, &SSettingWorkData::choiceStopsAuto}, {IDC_TEXT_CLICK_STOPS_AUTO, &SSettingWorkData::clickStopsAuto},
    {IDC_TEXT_SKIP_UNREAD, &SSettingWorkData::skipUnread},      {IDC_TEXT_FAST_FORWARD_SIMPLE, &SSettingWorkData::fastForwardSimpleText},
    {IDC_TEXT_ANTI_ALIAS, &SSettingWorkData::antiAlias},
};

class CTextPage final : public CPageProc<SPage02Work> {
    // Draws one square for each character typed so far; 0 clears the preview.
    static void Show(CDialogState& page, DWORD count) {
        page.SetItemText(IDC_TEXT_PREVIEW, std::u16string(count, u'\u25A0'));
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        for (const STextSlider& s : kTextSliders)
            SetSlider(page, s.id, s.min, s.max, static_cast<LONG>(work.m_data.*s.value), s.steps);
        InrFillChecks(page, work.m_data, kTextChecks);
        page.SetItemText(IDC_TEXT_PREVIEW, u"");
        page.SetTimer(SETTING_PREVIEW_TIMER, SETTING_PREVIEW_TICK_MS);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        InrCommandCheck(page, work, id, kTextChecks);
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        for (const STextSlider& s : kTextSliders) {
            if (s.id != id) continue;
            const DWORD value = static_cast<DWORD>(SliderToValue(page, id, s.min, s.max, s.steps));
            DWORD& stored = work.m_data.*s.value;
            // Compared before the new value is stored. A scroll event that lands on the same value
            // leaves the preview running, though the sheet is still marked modified.
            const bool changed = stored != value;
            stored = value;
            work.SetModified();
            // A new speed or wait starts the preview's state over; the opacity leaves it.
            auto* preview = static_cast<SPage02Work*>(work.m_pageWork.get());
            if (changed && id != IDC_TEXT_OPACITY && preview) {
                preview->m_count = 0;
                preview->m_elapsed = 0;
                Show(page, 0);
            }
        }
    }
    // Runs the preview in a loop: state 0 pauses 30 ms, 1 types the characters, 2 holds the full
    // text for the auto wait, and 3 pauses 30 ms, then clears the count and returns to 0.
    void Timer(CDialogState& page, CSettingWork& work, UINT_PTR timer) override {
        auto* p = static_cast<SPage02Work*>(work.m_pageWork.get());
        if (timer != SETTING_PREVIEW_TIMER || !p) return;
        const SSettingWorkData& d = work.m_data;
        const DWORD before = p->m_count;
        // Time is counted in nominal ticks, not measured.
        p->m_elapsed += SETTING_PREVIEW_TICK_MS;
        if (p->m_state == 0 && p->m_elapsed >= 30) {
            // The remainder is carried into the typing, which can begin in this same tick because
            // state 1 is tested next.
            p->m_elapsed -= 30;
            p->m_state = 1;
        }
        if (p->m_state == 1) {
            // A tick longer than the text speed types several characters: with 25 ms elapsed and a
            // speed of 10, two appear and 5 ms remain. At speed 0 the time test always passes, so
            // the character limit alone ends the loop and the whole text appears at once.
            while (p->m_elapsed >= d.textSpeed && p->m_count < SETTING_PREVIEW_CHARS) {
                ++p->m_count;
                p->m_elapsed -= d.textSpeed;
            }
            if (p->m_count >= SETTING_PREVIEW_CHARS) {
                p->m_state = 2;
                p->m_elapsed = 0;
            }
        } else if (p->m_state == 2) {
            // The page wait described to the user, base + characters × wait per character: 1000 ms
            // and 20 ms give 1000 + 20 × SETTING_PREVIEW_CHARS.
            if (p->m_elapsed >= d.autoWaitBase + SETTING_PREVIEW_CHARS * d.autoWaitPerChar) {
                p->m_state = 3;
                p->m_elapsed = 0;
            }
        } else if (p->m_state == 3 && p->m_elapsed >= 30) {
            p->m_count = 0;
            p->m_state = 0;
            p->m_elapsed = 0;
        }
        // The control is rewritten only when the count has changed, which spares a redraw on the
        // waiting ticks.
        if (p->m_count != before) Show(page, p->m_count);
    }
    void Destroyed(CDialogState& page, CSettingWork&) override {
        // Ends the ticks before CPageProc releases the page work that holds the preview's state.
        page.KillTimer(SETTING_PREVIEW_TIMER);
    }
};

}  // namespace

IListPropPageProc* SettingTextPageProc() { return InrPageProc<CTextPage>(); }
