// The small pages: others, the two confirmation pages, the mouse and the screen.
#include "Common/SettingScreen/SettingListPropProc.h"

#include <iterator>

#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingPageProc.h"

using Platform::Ui::CDialogState;

// Moves the settings of these pages between their controls and the working copy's m_data. Fill
// paints the controls from m_data when a page is set up; from then on Command (check boxes and
// radios) and Scroll (sliders) write each change straight back. The pages hold no state of their
// own, so m_data is all they share. The description tables stand apart from this: InrDescription
// searches them by control id for the text to show.
const SSettingDescRow kOthersDescriptions[] = {
    {{IDC_OTHERS_SAVE_COMMENT}, u"セーブ時にコメントを入力できるようにします。"},
    {{IDC_OTHERS_SELECT_DEFAULT}, u"選択肢が表示されたり、別の画面に切り替わった際に自動的にデフォルトの選択肢やボタンを選択します。\nただし、直前の操作がマウスによるものだった場合は、この機能はキャンセルされます。"},
    {{IDC_OTHERS_STOP_WHEN_INACTIVE}, u"ゲームのウインドウが非アクティブになったら動作を停止させます。\n※ＢＧＭ等のサウンドは停止しません。"},
    {{IDC_OTHERS_BOOT_DIALOG}, u"ゲーム起動時に起動設定ダイアログを表示するようにします。\n起動設定ダイアログではゲームの Direct3D に関係する詳細な設定を行えます。"},
    {{}, nullptr},
};

// InrDescription takes the first row that names the control, so the order of the rows is free. The
// row with null text must stay last, because it is what ends the search.
const SSettingDescRow kConfirmDescriptions[] = {
    {{IDC_CONFIRM_SKIP_UNREAD}, u"未読状態のテキストをスキップしようとした際に警告を表示します。\n\n※未読テキストをスキップできる設定にしている場合は、この設定は無視されます。"},
    {{IDC_CONFIRM_SAVE}, u"セーブデータを上書きする際に確認をとります。"},
    {{IDC_CONFIRM_LOAD}, u"セーブデータをロードする際に確認をとります。"},
    {{IDC_CONFIRM_QUICK_SAVE}, u"クイックセーブする際に確認をとります。"},
    {{IDC_CONFIRM_QUICK_LOAD}, u"クリックロードする際に確認をとります。"},
    {{IDC_CONFIRM_DELETE}, u"セーブデータを削除する際に確認をとります。"},
    {{IDC_CONFIRM_APPLY}, u"設定を確定する際に確認をとります。"},
    {{IDC_CONFIRM_CANCEL}, u"設定を確定せずにダイアログを閉じる際に確認をとります。"},
    {{IDC_CONFIRM_TITLE}, u"タイトルに戻る際に確認をとります。"},
    {{IDC_CONFIRM_QUIT}, u"ゲームを終了させる際に確認をとります。"},
    {{IDC_CONFIRM_SCENARIO_SAVE}, u"シナリオ上で途中経過のセーブの確認を行います。"},
    {{IDC_CONFIRM_EMPTY_APP}, u"アプリセット画面で、キャラクターのアプリセットのうち、何もセットされていない所があった時に警告を出します。"},
    {{IDC_CONFIRM_DECK_WRITE}, u"デッキを上書きする際に確認を取ります。"},
    {{IDC_CONFIRM_DECK_READ}, u"デッキを読込む時や、構築済みデッキを選択した場合に確認を取ります。"},
    {{IDC_CONFIRM_EQUIPPED_APP}, u"既に装備済みのアプリを選択した時に確認を取ります。"},
    {{IDC_CONFIRM_EQUIPPED_MEMORY}, u"既に装備済みのメモリを選択した時に確認を取ります。"},
    {{IDC_CONFIRM_SCREEN_MODE}, u"メニューからスクリーンモードの切り替えを行う際に確認をとります。"},
    {{IDC_CONFIRM_BATTLE}, u"メニューから戦闘を開始する際に確認をとります。"},
    {{IDC_CONFIRM_TUTORIAL_START}, u"メニューからチュートリアルを開始する際に確認をとります。"},
    {{IDC_CONFIRM_TUTORIAL_END}, u"メニューからチュートリアルを終了する際に確認をとります。"},
    {{IDC_CONFIRM_TRAINING}, u"トレーニングを選択した時に、確認を取ります。"},
    {{IDC_CONFIRM_RECOMMEND}, u"おすすめボタンを押した時に、確認を取ります。"},
    {{}, nullptr},
};

// A row with two ids gives a control and its label or picture the same text: IDC_MOUSE_CURSOR_MONO
// and IDC_MOUSE_CURSOR_MONO_PICTURE both find the monochrome cursor's line. A row holds at most
// four ids.
const SSettingDescRow kMouseDescriptions[] = {
    {{IDC_MOUSE_WHEEL_ADVANCES_TEXT}, u"マウスホイールを下回転（手前に回転）させることでテキストを進められるようにします。"},
    {{IDC_MOUSE_WHEEL_OPENS_LOG}, u"テキスト表示中にマウスホイールを上（奥）に回転させることで履歴を開くようにします。"},
    {{IDC_MOUSE_WHEEL_CLOSES_LOG}, u"履歴表示中、スクロールバーが下端にあるときに\n更にマウスホイールを下（手前）に回転させることで履歴を閉じられるようにします。"},
    {{IDC_MOUSE_AUTO_MOVE}, u"マウスカーソルを自動的にデフォルトのボタンの上に移動するようにします。\nただし、直前の操作がマウス以外のものだった場合はこの機能はキャンセルされます。"},
    {{IDC_MOUSE_MOVE_TIME_LABEL, IDC_MOUSE_MOVE_TIME}, u"マウスカーソルを自動的に移動する際の移動時間です。"},
    {{IDC_MOUSE_MOVE_CANCEL}, u"マウスカーソルが自動的にデフォルトのボタンの上に移動している最中に、マウスを移動することで自動移動を中断できるようにします。"},
    {{IDC_MOUSE_HIDE_DELAY_LABEL, IDC_MOUSE_HIDE_DELAY}, u"マウスカーソルを隠すまでの待ち時間を設定します。"},
    {{IDC_MOUSE_HIDE_DELAY_VALUE}, u"マウスカーソルを隠すまでの時間です。"},
    {{IDC_MOUSE_AUTO_HIDE}, u"一定時間マウスを動かさなかった際にマウスカーソルを自動的に隠すようにします。"},
    {{IDC_MOUSE_CURSOR_SYSTEM, IDC_MOUSE_CURSOR_SYSTEM_PICTURE}, u"OS で設定した標準のカーソルを使用します。"},
    {{IDC_MOUSE_CURSOR_MONO, IDC_MOUSE_CURSOR_MONO_PICTURE}, u"モノクロカーソルを使用します。"},
    {{IDC_MOUSE_CURSOR_COLOUR, IDC_MOUSE_CURSOR_COLOUR_PICTURE}, u"カラーカーソルを使用します。"},
    {{IDC_MOUSE_CURSOR_COLOUR_2, IDC_MOUSE_CURSOR_COLOUR_2_PICTURE}, u"カラーカーソルを使用します。"},
    {{IDC_MOUSE_CURSOR_COLOUR_3, IDC_MOUSE_CURSOR_COLOUR_3_PICTURE}, u"カラーカーソルを使用します。"},
    {{}, nullptr},
};

const SSettingDescRow kScreenDescriptions[] = {
    {{IDC_SCREEN_EFFECT}, u"トランジションやフラッシュ等の画面エフェクトを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{IDC_SCREEN_BLUR}, u"ボカシ等の処理の負荷が高い画像エフェクトを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{IDC_SCREEN_EFFECT_ANIMATION}, u"効果アニメーションを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{IDC_SCREEN_INTERFACE_ANIMATION}, u"ゲームのインターフェースをアニメーションさせます。"},
    {{IDC_SCREEN_FRAME_RATE_GROUP}, u"フレームレートを調整します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{IDC_SCREEN_FPS_15}, u"フレームレートを 15 fps に制限します。\nCPU の負荷を軽減したい場合に有効です。\n※垂直同期が有効になっている場合は無視されます。"},
    {{IDC_SCREEN_FPS_30}, u"フレームレートを 30 fps に制限します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{IDC_SCREEN_FPS_60}, u"フレームレートを 60 fps に制限します。（推奨）\n※垂直同期が有効になっている場合は無視されます。"},
    {{IDC_SCREEN_FPS_FREE}, u"フレームレートを制限せず、フルパワーで動作します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{}, nullptr},
};

namespace {

// ----- others

constexpr SCheck kOthersChecks[] = {
    {IDC_OTHERS_BOOT_DIALOG, &SSettingWorkData::showBootDialog},
    {IDC_OTHERS_SAVE_COMMENT, &SSettingWorkData::saveCommentInput},
    {IDC_OTHERS_STOP_WHEN_INACTIVE, &SSettingWorkData::stopWhenInactive},
};

class SPage03Work final : public CSettingPageWork {};

// Purely table driven: kOthersChecks ties each check box to its field, and the same table must be
// used for filling and for commands, or a box would show one field and change another.
class COthersPage final : public CPageProc<SPage03Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        InrFillChecks(page, work.m_data, kOthersChecks);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        InrCommandCheck(page, work, id, kOthersChecks);
    }
};

// ----- confirmations

class SPage06Work final : public CSettingPageWork {};

// Each confirmation is one bit of m_data.confirmations, numbered by SConfirmControl::id and not by
// its place in kConfirmControls. The bits without a control on the page are left as they are.
class CConfirmPage final : public CPageProc<SPage06Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        // kConfirmControls covers both confirmation pages, so Find skips the controls that the
        // current dialog lacks. IDC_CONFIRM_APPLY has id 9, for example, and is checked when
        // confirmations contains 0x200.
        for (const SConfirmControl& c : kConfirmControls)
            if (page.Find(c.control)) page.CheckItem(c.control, (work.m_data.confirmations >> c.id) & 1);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (const SConfirmControl& c : kConfirmControls) {
            if (c.control != id || !page.Find(id)) continue;
            // The bit is set from the box's present state instead of being flipped, so a repeated
            // notification cannot put the two out of step. Unchecking IDC_CONFIRM_LOAD (id 2)
            // clears 0x4 and turns 0x207 into 0x203. The shift needs ids below 32; the highest in
            // the table is 24.
            if (page.IsItemChecked(id))
                work.m_data.confirmations |= 1u << c.id;
            else
                work.m_data.confirmations &= ~(1u << c.id);
            work.SetModified();
        }
    }
};

// ----- mouse

constexpr WORD kCursorRadios[] = {IDC_MOUSE_CURSOR_SYSTEM, IDC_MOUSE_CURSOR_MONO, IDC_MOUSE_CURSOR_COLOUR, IDC_MOUSE_CURSOR_COLOUR_2, IDC_MOUSE_CURSOR_COLOUR_3};
constexpr SCheck kMouseChecks[] = {
    {IDC_MOUSE_WHEEL_ADVANCES_TEXT, &SSettingWorkData::wheelAdvancesText},   {IDC_MOUSE_WHEEL_OPENS_LOG, &SSettingWorkData::wheelOpensBackLog},
    {IDC_MOUSE_WHEEL_CLOSES_LOG, &SSettingWorkData::wheelClosesBackLog},  {IDC_MOUSE_AUTO_MOVE, &SSettingWorkData::cursorAutoMove},
    {IDC_MOUSE_MOVE_CANCEL, &SSettingWorkData::cursorAutoMoveCancel}, {IDC_MOUSE_AUTO_HIDE, &SSettingWorkData::cursorAutoHide},
};

class SPage08Work final : public CSettingPageWork {};

// Besides plain check boxes this page has a radio group stored as an index and two sliders stored
// in milliseconds. The ranges and step counts given to SetSlider in Fill must match those given to
// SliderToValue in Scroll, or the thumb and the stored time would disagree.
class CMousePage final : public CPageProc<SPage08Work> {
    // The delay's label, slider and value are usable only while automatic hiding is on. Disabling
    // them leaves cursorHideDelay unchanged, so the delay is still there when hiding is switched
    // on again.
    static void EnableHide(CDialogState& page, bool on) {
        for (WORD id : {IDC_MOUSE_HIDE_DELAY_LABEL, IDC_MOUSE_HIDE_DELAY, IDC_MOUSE_HIDE_DELAY_VALUE})
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        // cursorShape is the position in kCursorRadios, so reordering that array changes the
        // meaning of stored values: 0 is the system cursor, 1 the monochrome one. A value of 5 or
        // more leaves every radio unchecked.
        for (DWORD shape = 0; shape < std::size(kCursorRadios); ++shape)
            page.CheckItem(kCursorRadios[shape], shape == d.cursorShape);
        InrFillChecks(page, d, kMouseChecks);
        // Ten steps over 1 to 1000 ms: 500 ms gives 499 * 10 / 999 + 0.5 = 5.49, so position 5. A
        // time between two steps is only shown at the nearest one; m_data keeps the exact value
        // until the slider is moved.
        SetSlider(page, IDC_MOUSE_MOVE_TIME, 1, 1000, static_cast<LONG>(d.cursorMoveTime), 10);
        page.SetItemText(IDC_MOUSE_MOVE_TIME_VALUE, InrSeconds(d.cursorMoveTime));
        // Nine steps over 1000 to 10000 ms make each step exactly one second: 4000 ms is position
        // 3.
        SetSlider(page, IDC_MOUSE_HIDE_DELAY, 1000, 10000, static_cast<LONG>(d.cursorHideDelay), 9);
        page.SetItemText(IDC_MOUSE_HIDE_DELAY_VALUE, InrSeconds(d.cursorHideDelay));
        EnableHide(page, d.cursorAutoHide);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (DWORD shape = 0; shape < std::size(kCursorRadios); ++shape) {
            // A radio is handled completely here, and the return keeps its id from being looked up
            // among the check boxes as well.
            if (kCursorRadios[shape] == id) {
                work.m_data.cursorShape = shape;
                work.SetModified();
                return;
            }
        }
        // InrCommandCheck has to run first, since EnableHide reads the cursorAutoHide value that
        // it stores.
        if (InrCommandCheck(page, work, id, kMouseChecks) && id == IDC_MOUSE_AUTO_HIDE) EnableHide(page, work.m_data.cursorAutoHide);
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == IDC_MOUSE_MOVE_TIME) {
            // The lower bound of 1 keeps the time from becoming 0. Integer truncation then lands
            // on round values: position 1 gives 1 + 999 / 10 = 100 ms and position 5 gives 1 +
            // 4995 / 10 = 500 ms. Position 0 stores 1 ms, which the label shows as 0.0.
            d.cursorMoveTime = static_cast<DWORD>(SliderToValue(page, id, 1, 1000, 10));
            page.SetItemText(IDC_MOUSE_MOVE_TIME_VALUE, InrSeconds(d.cursorMoveTime));
        } else if (id == IDC_MOUSE_HIDE_DELAY) {
            d.cursorHideDelay = static_cast<DWORD>(SliderToValue(page, id, 1000, 10000, 9));
            page.SetItemText(IDC_MOUSE_HIDE_DELAY_VALUE, InrSeconds(d.cursorHideDelay));
        } else {
            // Scrolling from another control changes nothing here, so it must not reach
            // SetModified.
            return;
        }
        work.SetModified();
    }
};

// ----- screen

constexpr WORD kFrameRateRadios[] = {IDC_SCREEN_FPS_15, IDC_SCREEN_FPS_30, IDC_SCREEN_FPS_60, IDC_SCREEN_FPS_FREE};
constexpr SCheck kScreenChecks[] = {
    {IDC_SCREEN_EFFECT, &SSettingWorkData::screenEffect},
    {IDC_SCREEN_BLUR, &SSettingWorkData::blurEffect},
    {IDC_SCREEN_INTERFACE_ANIMATION, &SSettingWorkData::interfaceAnimation},
};

class SPage13Work final : public CSettingPageWork {};

// Combines a check box table with a frame rate radio group; kFrameRateRadios serves both
// directions and so defines what frameRateIndex means.
class CScreenPage final : public CPageProc<SPage13Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        InrFillChecks(page, work.m_data, kScreenChecks);
        // The index is stored, not the rate: 0 is 15 fps, 2 is 60 fps and 3 is unlimited. An index
        // past the end checks no radio.
        for (DWORD i = 0; i < std::size(kFrameRateRadios); ++i)
            page.CheckItem(kFrameRateRadios[i], i == work.m_data.frameRateIndex);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (DWORD i = 0; i < std::size(kFrameRateRadios); ++i) {
            if (kFrameRateRadios[i] == id) {
                work.m_data.frameRateIndex = i;
                work.SetModified();
                return;
            }
        }
        // Reached only when the id is no frame rate radio. The result can be ignored because no
        // other control on this page depends on these boxes.
        InrCommandCheck(page, work, id, kScreenChecks);
    }
};

}  // namespace

// The page classes are local to this file, so these four functions are how the page table gets at
// them.
IListPropPageProc* SettingOthersPageProc() { return InrPageProc<COthersPage>(); }
IListPropPageProc* SettingConfirmPageProc() { return InrPageProc<CConfirmPage>(); }
IListPropPageProc* SettingMousePageProc() { return InrPageProc<CMousePage>(); }
IListPropPageProc* SettingScreenPageProc() { return InrPageProc<CScreenPage>(); }
