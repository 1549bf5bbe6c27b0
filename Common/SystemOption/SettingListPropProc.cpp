/*
 * Connects the controls of each settings page to one working copy of the settings. The sheet's
 * callbacks arrive with an untyped user pointer; CPageProc turns it into the CSettingWork, drops
 * the call when it is null and passes the rest to the page's Fill, Command, Scroll, Timer and
 * Destroyed. Fill shows the working copy, while Command and Scroll write a control's new value
 * into m_data and then mark it modified. Tables pair control ids with members, so most boxes and
 * sliders need a row rather than code. The page objects are shared and hold no state: what lasts
 * between callbacks lives in the CSettingWork and its m_pageWork, which exists from OnInitDialog
 * to OnDestroy.
 */
#include "Common/SystemOption/SettingListPropProc.h"

#include <memory>

#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SystemOption/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/Log.h"
#include "Platform/win/Format.h"

using Platform::Ui::CDialogState;

// ---------------------------------------------------------------------------------------------
// Description tables.

const SSettingDescRow kSoundDescriptions[] = {
    {{1026, 1049}, u"ＢＧＭの音量を設定します。"},
    {{1030, 1050}, u"音声再生時のＢＧＭフェード機能が有効な場合のＢＧＭフェード後の音量を、フェード前の音量に対する割合で設定します。"},
    {{1027, 1052}, u"効果音の音量を設定します。"},
    {{1028, 1055}, u"音声の音量を設定します。"},
    {{1032, 1056}, u"ムービーの音量を設定します。"},
    {{1029, 1062}, u"選択や決定操作の効果音の音量を設定します。"},
    {{1059}, u"ＢＧＭを再生します。"},
    {{1060}, u"効果音を再生します。"},
    {{1061}, u"音声を再生します。"},
    {{1064}, u"ムービーの音を再生します。"},
    {{1063}, u"システム関係の効果音を再生します。"},
    {{1160}, u"音声再生時にＢＧＭの音量を下げるようにします。"},
    {{1068, 1031}, u"フェードにかける時間を設定します。"},
    {{1161}, u"フェードが終了するまで音声を再生しないようにします。"},
    {{1273}, u"ページ送りと同時に再生中の音声を停止するようにします。"},
    {{}, nullptr},
};

// Control ids have a meaning only within their page: 1061 is the base wait here but the voice
// switch in the sound table. A lookup therefore has to use the table of the page on show.
const SSettingDescRow kTextDescriptions[] = {
    {{1032, 1149}, u"メッセージウインドウ内部の不透明度を設定します。"},
    {{1034, 1150}, u"次の文字を表示するまでの時間を設定します。"},
    {{1061, 1152}, u"オートモードが有効になっている時に、改ページを行うまでの基本待ち時間を設定します。\n※改頁待ち時間 ＝ 基本 ＋ 文字数 × 文字単位"},
    {{1060, 1151}, u"オートモードが有効になっている時に、改ページを行うまでの文字単位での待ち時間を設定します。\n※改頁待ち時間 ＝ 基本 ＋ 文字数 × 文字単位"},
    {{1121}, u"文字送りと改ページの速度のプレビューです。"},
    {{1051}, u"スキップモードや早送りの際に、アンチエイリアス無し、文字装飾無しでテキストを表示することで早送りを高速化します。"},
    {{1045}, u"文字に影や縁を付けて表示します。"},
    {{1050}, u"キャラクターの台詞の文字をキャラクター毎に設定した色で表示します。"},
    {{1046}, u"選択肢が表示された時に、スキップモードを解除します。"},
    {{1047}, u"選択肢が表示された時に、オートモードを解除します。"},
    {{1048}, u"スキップモードを skip ボタン以外をクリックしても解除できるようにします。"},
    {{1049}, u"オートモードを auto ボタン以外をクリックしても解除できるようにします。"},
    {{1095}, u"未読テキストもスキップするようにします。"},
    {{}, nullptr},
};

const SSettingDescRow kOthersDescriptions[] = {
    {{1123}, u"セーブ時にコメントを入力できるようにします。"},
    {{1052}, u"選択肢が表示されたり、別の画面に切り替わった際に自動的にデフォルトの選択肢やボタンを選択します。\nただし、直前の操作がマウスによるものだった場合は、この機能はキャンセルされます。"},
    {{1122}, u"ゲームのウインドウが非アクティブになったら動作を停止させます。\n※ＢＧＭ等のサウンドは停止しません。"},
    {{1117}, u"ゲーム起動時に起動設定ダイアログを表示するようにします。\n起動設定ダイアログではゲームの Direct3D に関係する詳細な設定を行えます。"},
    {{}, nullptr},
};

const SSettingDescRow kConfirmDescriptions[] = {
    {{1145}, u"未読状態のテキストをスキップしようとした際に警告を表示します。\n\n※未読テキストをスキップできる設定にしている場合は、この設定は無視されます。"},
    {{1146}, u"セーブデータを上書きする際に確認をとります。"},
    {{1050}, u"セーブデータをロードする際に確認をとります。"},
    {{1051}, u"クイックセーブする際に確認をとります。"},
    {{1054}, u"クリックロードする際に確認をとります。"},
    {{1060}, u"セーブデータを削除する際に確認をとります。"},
    {{1056}, u"設定を確定する際に確認をとります。"},
    {{1057}, u"設定を確定せずにダイアログを閉じる際に確認をとります。"},
    {{1058}, u"タイトルに戻る際に確認をとります。"},
    {{1059}, u"ゲームを終了させる際に確認をとります。"},
    {{1064}, u"シナリオ上で途中経過のセーブの確認を行います。"},
    {{1147}, u"アプリセット画面で、キャラクターのアプリセットのうち、何もセットされていない所があった時に警告を出します。"},
    {{1148}, u"デッキを上書きする際に確認を取ります。"},
    {{1149}, u"デッキを読込む時や、構築済みデッキを選択した場合に確認を取ります。"},
    {{1150}, u"既に装備済みのアプリを選択した時に確認を取ります。"},
    {{1151}, u"既に装備済みのメモリを選択した時に確認を取ります。"},
    {{1396}, u"メニューからスクリーンモードの切り替えを行う際に確認をとります。"},
    {{1397}, u"メニューから戦闘を開始する際に確認をとります。"},
    {{1398}, u"メニューからチュートリアルを開始する際に確認をとります。"},
    {{1399}, u"メニューからチュートリアルを終了する際に確認をとります。"},
    {{1152}, u"トレーニングを選択した時に、確認を取ります。"},
    {{1153}, u"おすすめボタンを押した時に、確認を取ります。"},
    {{}, nullptr},
};

// A row with two ids gives both controls the same text, so moving the pointer from one to the
// other shows that text again under the new id.
const SSettingDescRow kMouseDescriptions[] = {
    {{1099}, u"マウスホイールを下回転（手前に回転）させることでテキストを進められるようにします。"},
    {{1056}, u"テキスト表示中にマウスホイールを上（奥）に回転させることで履歴を開くようにします。"},
    {{1053}, u"履歴表示中、スクロールバーが下端にあるときに\n更にマウスホイールを下（手前）に回転させることで履歴を閉じられるようにします。"},
    {{1059}, u"マウスカーソルを自動的にデフォルトのボタンの上に移動するようにします。\nただし、直前の操作がマウス以外のものだった場合はこの機能はキャンセルされます。"},
    {{1326, 1327}, u"マウスカーソルを自動的に移動する際の移動時間です。"},
    {{1060}, u"マウスカーソルが自動的にデフォルトのボタンの上に移動している最中に、マウスを移動することで自動移動を中断できるようにします。"},
    {{1092, 1093}, u"マウスカーソルを隠すまでの待ち時間を設定します。"},
    {{1159}, u"マウスカーソルを隠すまでの時間です。"},
    {{1058}, u"一定時間マウスを動かさなかった際にマウスカーソルを自動的に隠すようにします。"},
    {{1276, 1279}, u"OS で設定した標準のカーソルを使用します。"},
    {{1277, 1280}, u"モノクロカーソルを使用します。"},
    {{1278, 1281}, u"カラーカーソルを使用します。"},
    {{1283, 1282}, u"カラーカーソルを使用します。"},
    {{1285, 1284}, u"カラーカーソルを使用します。"},
    {{}, nullptr},
};

const SSettingDescRow kScreenDescriptions[] = {
    {{1044}, u"トランジションやフラッシュ等の画面エフェクトを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{1045}, u"ボカシ等の処理の負荷が高い画像エフェクトを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{1094}, u"効果アニメーションを使用するかどうかを設定します。\n※一部対応していないものがあります。"},
    {{1053}, u"ゲームのインターフェースをアニメーションさせます。"},
    {{1304}, u"フレームレートを調整します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{1117}, u"フレームレートを 15 fps に制限します。\nCPU の負荷を軽減したい場合に有効です。\n※垂直同期が有効になっている場合は無視されます。"},
    {{1118}, u"フレームレートを 30 fps に制限します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{1119}, u"フレームレートを 60 fps に制限します。（推奨）\n※垂直同期が有効になっている場合は無視されます。"},
    {{1120}, u"フレームレートを制限せず、フルパワーで動作します。\n※垂直同期が有効になっている場合は無視されます。"},
    {{}, nullptr},
};

// Holds only the end row, so a lookup finds nothing at once and a page without texts still has a
// valid table to point to.
const SSettingDescRow kNoDescriptions[] = {{{}, nullptr}};

// ---------------------------------------------------------------------------------------------
// Helpers.

void ValueToSlider(CDialogState& page, WORD id, LONG min, LONG max, LONG value, LONG steps) {
    // An empty range would divide by zero below, so the trackbar keeps its position.
    if (min == max) {
        Log(SRC_LOC, LOG_ERROR, u"setting page : slider %u : empty range %d", id, min);
        return;
    }
    // Worked out in double so that the fraction survives until the 0.5 rounds it. With 500 to 5000
    // in 45 steps, 1200 gives 700 × 45 / 4500 + 0.5 = 7.5, cut to position 7.
    const double position = static_cast<double>(value - min) * steps / (max - min) + 0.5;
    page.SetTrackbarPos(id, static_cast<int>(position));
}

// The range is set first, so that the position is placed on the new scale of 0 to steps. For an
// empty value range the scale is still set and only the position is left.
void SetSlider(CDialogState& page, WORD id, LONG min, LONG max, LONG value, LONG steps) {
    page.SetTrackbarRange(id, 0, steps);
    ValueToSlider(page, id, min, max, value, steps);
}

// Reverses ValueToSlider only for values that lie on a step. A text speed of 34 on 0 to 100 in 10
// steps is shown at position 3, and reading that position back gives 30. Filling a page leaves the
// stored 34 alone; it is replaced once the slider is scrolled.
LONG SliderToValue(const CDialogState& page, WORD id, LONG min, LONG max, LONG steps) {
    if (steps <= 0) {
        Log(SRC_LOC, LOG_ERROR, u"setting page : slider %u : %d steps", id, steps);
        return 0;
    }
    // Multiplies before dividing, since (max - min) / steps in whole numbers would lose the
    // remainder: 999 / 10 is 99, and ten such steps would stop at 991 instead of 1000.
    return min + (max - min) * page.GetTrackbarPos(id) / steps;
}

namespace {

// The pointer must have been a CSettingWork* when it became void*, as the cast checks nothing.
// Null passes through, and the callers test for it.
CSettingWork* InrWork(void* user) {
    return static_cast<CSettingWork*>(user);
}

// Returns the text of the first row that names the control, or null. Id 0 never matches because 0
// fills the unused places of a row, and a null table gives null as well.
const WCHAR* InrDescription(const SSettingDescRow* table, WORD id) {
    for (const SSettingDescRow* row = table; row && row->text; ++row)
        for (WORD c : row->ids)
            if (c != 0 && c == id) return row->text;
    return nullptr;
}

std::u16string InrSeconds(DWORD ms) {
    return Platform::Format(u"%.1f 秒", static_cast<double>(ms) / 1000.0);
}

// The common part of every page: its work object, the pointer descriptions and a change mark.
template <class TWork>
class CPageProc : public IListPropPageProc {
public:
    // The work object is made before Fill, so that a page can rely on m_pageWork from its first
    // callback on. param carries a pointer to the page's row as an integer. These callbacks are
    // final: a page gets in only through the hooks below, after the null test.
    void OnInitDialog(CDialogState& page, void* user, LPARAM param) final {
        CSettingWork* work = InrWork(user);
        if (!work) return;
        work->m_pageWork = std::make_unique<TWork>();
        Fill(page, *work, reinterpret_cast<const SSettingPageRow*>(param));
    }
    // The page's own clean-up runs while its work object still exists; only then is the object
    // released. A pointer move that comes later finds m_pageWork null and is ignored.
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
    // Acts only when the pointer enters another control, which m_hovered remembers between calls.
    // The old text's removal is requested before the new one is shown, and only if the old control
    // had a text. A control without a text is remembered too, so coming back from it shows the
    // earlier text again.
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
    // The one hook a page must supply. The others do nothing by default, so a page without sliders
    // or timers leaves them out.
    virtual void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow* row) = 0;
    virtual void Command(CDialogState&, CSettingWork&, WORD) {}
    virtual void Scroll(CDialogState&, CSettingWork&, WORD) {}
    virtual void Timer(CDialogState&, CSettingWork&, UINT_PTR) {}
    virtual void Destroyed(CDialogState&, CSettingWork&) {}
};

// A check box and the value of the working copy it shows.
struct SCheck {
    WORD id;
    // A member pointer names the field without tying it to an object, so the constant tables can
    // be applied to whichever working copy is passed in.
    bool SSettingWorkData::*value;
};
// Stores the state of the box and returns true when the id is in the table. Callers use the result
// to add effects for certain boxes, at which point the working copy already holds the new value.
template <size_t N>
bool InrCommandCheck(CDialogState& page, CSettingWork& work, WORD id, const SCheck (&checks)[N]) {
    for (const SCheck& c : checks) {
        if (c.id != id) continue;
        // The state is read from the control, not toggled here, so the box must have switched
        // before the command arrives.
        work.m_data.*c.value = page.IsItemChecked(id);
        work.SetModified();
        return true;
    }
    return false;
}

// Only shows the values; the working copy is const here and is not marked modified by opening a
// page.
template <size_t N>
void InrFillChecks(CDialogState& page, const SSettingWorkData& d, const SCheck (&checks)[N]) {
    for (const SCheck& c : checks)
        page.CheckItem(c.id, d.*c.value);
}


// ----- sound

struct SVolumeControl {
    WORD trackbar;
    // The control that shows the level as text.
    WORD value;
    // Index into the volumes of the working copy, and the channel number given to
    // CSystemInf::SetVolume.
    DWORD channel;
};
// The rows are not in channel order: the second one is channel 5. Levels must be looked up through
// the channel field, not through the row's index.
constexpr SVolumeControl kVolumes[] = {
    {1026, 1164, 0}, {1030, 1163, 5}, {1027, 1165, 1}, {1028, 1166, 2}, {1032, 1168, 3}, {1029, 1167, 4},
};
// Controls that matter only while 1160, the fade switch, is on. None of them is in
// kNoDeviceDisabled, so a page without sound has to turn off both lists.
constexpr WORD kFadeControls[] = {1050, 1030, 1163, 1068, 1031, 1170, 1161};
constexpr WORD kNoDeviceDisabled[] = {1049, 1026, 1052, 1027, 1055, 1028, 1164, 1059, 1165, 1060, 1166, 1061,
                                      1056, 1032, 1168, 1064, 1062, 1029, 1167, 1063, 1160};

// The switches the page keeps to the working copy (1059 and 1060 are heard at once besides).
constexpr SCheck kSoundChecks[] = {
    {1059, &SSettingWorkData::bgmPlay},        {1060, &SSettingWorkData::sePlay},
    {1061, &SSettingWorkData::voicePlay},      {1064, &SSettingWorkData::moviePlay},
    {1063, &SSettingWorkData::systemSePlay},   {1160, &SSettingWorkData::bgmFadeOnVoice},
    {1161, &SSettingWorkData::voiceWaitForFade}, {1273, &SSettingWorkData::stopVoiceOnPage},
};

// Adds nothing to the base: the page needs no more than m_hovered, but CPageProc wants a type to
// create.
class SPage01Work final : public CSettingPageWork {};

class CSoundPage final : public CPageProc<SPage01Work> {
    // Channel 5 is a share of another volume and keeps one decimal, the rest are whole percentages
    // rounded down. A level of 128 reads 50.2% on channel 5 and 50 elsewhere.
    static void Label(CDialogState& page, const SVolumeControl& v, DWORD volume) {
        page.SetItemText(v.value, v.channel == 5 ? Platform::Format(u"%.1f%%", volume * 100.0 / 255.0)
                                                 : Platform::Format(u"%d", static_cast<int>(volume * 100 / 255)));
    }
    static void EnableFade(CDialogState& page, bool on) {
        for (WORD id : kFadeControls)
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        // Missing sound locks the controls only while the game runs; from outside the game they
        // can still be set.
        const bool silent = !IsSoundOn() && !work.m_outsideGame;
        for (const auto& v : kVolumes) {
            if (!silent) page.SetTrackbarRange(v.trackbar, 0, 255);
            // The trackbar runs backwards: volume 255 is position 0 and volume 200 is position 55.
            // Scroll subtracts from 255 again to get the volume back.
            page.SetTrackbarPos(v.trackbar, 255 - static_cast<int>(d.volumes[v.channel]));
            Label(page, v, d.volumes[v.channel]);
        }
        InrFillChecks(page, d, kSoundChecks);
        // 45 steps over 500 to 5000 ms make each step 100 ms.
        SetSlider(page, 1031, 500, 5000, static_cast<LONG>(d.voiceFadeTime), 45);
        page.SetItemText(1170, InrSeconds(d.voiceFadeTime));
        EnableFade(page, d.bgmFadeOnVoice);
        // Comes last because it must override the EnableFade above, which may just have enabled
        // the fade controls. 1273 is in neither list and stays usable.
        if (silent) {
            for (WORD id : kNoDeviceDisabled)
                page.EnableItem(id, false);
            EnableFade(page, false);
        }
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        // Has to run before the rest, which reads the new values from the working copy. Ids that
        // are not in the table end here.
        if (!InrCommandCheck(page, work, id, kSoundChecks)) return;
        const SSettingWorkData& d = work.m_data;
        if (id == 1059 || id == 1060) {
            // The program's record takes the switch before ReplayAll is called, so that the new
            // setting is in place by then.
            if (id == 1059) g_SystemInf.SetBgmPlay(d.bgmPlay);
            if (id == 1060) g_SystemInf.SetSePlay(d.sePlay);
            g_SndManager.ReplayAll();
        } else if (id == 1160) {
            EnableFade(page, d.bgmFadeOnVoice);
        }
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == 1031) {
            d.voiceFadeTime = static_cast<DWORD>(SliderToValue(page, 1031, 500, 5000, 45));
            page.SetItemText(1170, InrSeconds(d.voiceFadeTime));
            work.SetModified();
            return;
        }
        for (const auto& v : kVolumes) {
            if (v.trackbar != id) continue;
            // Relies on the 0 to 255 range set in Fill: a larger position would wrap the unsigned
            // difference round to a huge volume in the working copy.
            const DWORD volume = 255 - static_cast<DWORD>(page.GetTrackbarPos(id));
            d.volumes[v.channel] = volume;
            // Heard at once: the program's record and every playing sound.
            g_SystemInf.SetVolume(v.channel, static_cast<LONG>(volume));
            g_SndManager.ApplyAllVolumes();
            Label(page, v, volume);
            work.SetModified();
        }
    }
};

// ----- text

struct STextSlider {
    WORD id;
    LONG min, max, steps;
    // The setting is unsigned and the slider helpers work with LONG, so it is cast on the way in
    // and out.
    DWORD SSettingWorkData::*value;
};
// One step is 1 for the opacity, 10 ms for the text speed, 500 ms for the base wait and 20 ms for
// the wait per character. The text speed is the time each character takes, so 0 is the fastest.
constexpr STextSlider kTextSliders[] = {
    {1032, 0, 256, 256, &SSettingWorkData::windowOpacity},
    {1034, 0, 100, 10, &SSettingWorkData::textSpeed},
    {1061, 0, 5000, 10, &SSettingWorkData::autoWaitBase},
    {1060, 0, 200, 10, &SSettingWorkData::autoWaitPerChar},
};
constexpr SCheck kTextChecks[] = {
    {1045, &SSettingWorkData::textDecoration},  {1050, &SSettingWorkData::characterTextColor},
    {1046, &SSettingWorkData::choiceStopsSkip}, {1048, &SSettingWorkData::clickStopsSkip},
    {1047, &SSettingWorkData::choiceStopsAuto}, {1049, &SSettingWorkData::clickStopsAuto},
    {1095, &SSettingWorkData::skipUnread},      {1051, &SSettingWorkData::fastForwardSimpleText},
    {1043, &SSettingWorkData::antiAlias},
};

// Besides its sliders and boxes, this page runs a typing preview in control 1121. The preview's
// progress is kept in SPage02Work, while its speeds are read from the working copy on every tick,
// so a moved slider takes effect without being passed on.
class CTextPage final : public CPageProc<SPage02Work> {
    static void Show(CDialogState& page, DWORD count) {
        page.SetItemText(1121, std::u16string(count, u'\u25A0'));
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        for (const STextSlider& s : kTextSliders)
            SetSlider(page, s.id, s.min, s.max, static_cast<LONG>(work.m_data.*s.value), s.steps);
        InrFillChecks(page, work.m_data, kTextChecks);
        // Matches the new SPage02Work, whose count is 0. Timer writes the text only when the count
        // changes, so an old text would otherwise stay until the first square.
        page.SetItemText(1121, u"");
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
            // Compared before the value is overwritten. Scrolling within one step gives the same
            // value again, and without this test each such message would send the preview back to
            // its start.
            const bool changed = stored != value;
            stored = value;
            work.SetModified();
            // A new speed or wait starts the preview's state over; the opacity leaves it.
            auto* preview = static_cast<SPage02Work*>(work.m_pageWork.get());
            if (changed && id != 1032 && preview) {
                preview->m_count = 0;
                preview->m_elapsed = 0;
                Show(page, 0);
            }
        }
    }
    // Steps the preview through four states: 0 is a short pause, 1 types the squares, 2 waits as
    // auto mode would, and 3 pauses again before clearing the text and returning to 0. Time is
    // counted as 16 ms a tick, not measured, so late ticks slow the preview down.
    void Timer(CDialogState& page, CSettingWork& work, UINT_PTR timer) override {
        auto* p = static_cast<SPage02Work*>(work.m_pageWork.get());
        if (timer != SETTING_PREVIEW_TIMER || !p) return;
        const SSettingWorkData& d = work.m_data;
        const DWORD before = p->m_count;
        p->m_elapsed += SETTING_PREVIEW_TICK_MS;
        // The second tick brings 32 ms and passes this test. The 2 ms left over are carried into
        // the typing, and as the next test is not an else, typing can begin in the same tick.
        if (p->m_state == 0 && p->m_elapsed >= 30) {
            p->m_elapsed -= 30;
            p->m_state = 1;
        }
        if (p->m_state == 1) {
            // One tick may type several squares, and the remainder is kept so that the average
            // speed is right. At 10 ms, 16 ms give one square and leave 6; the next tick makes 22,
            // two squares and 2 left. At speed 0 the time test always holds and only the count
            // ends the loop, so all the squares appear in one tick.
            while (p->m_elapsed >= d.textSpeed && p->m_count < SETTING_PREVIEW_CHARS) {
                ++p->m_count;
                p->m_elapsed -= d.textSpeed;
            }
            if (p->m_count >= SETTING_PREVIEW_CHARS) {
                p->m_state = 2;
                // The remainder is dropped here, so the auto wait is counted from the last square.
                p->m_elapsed = 0;
            }
        } else if (p->m_state == 2) {
            // With a base of 1000 ms and 40 ms per character the wait is 1000 + 37 × 40 = 2480 ms,
            // which is 155 ticks.
            if (p->m_elapsed >= d.autoWaitBase + SETTING_PREVIEW_CHARS * d.autoWaitPerChar) {
                p->m_state = 3;
                p->m_elapsed = 0;
            }
        } else if (p->m_state == 3 && p->m_elapsed >= 30) {
            p->m_count = 0;
            p->m_state = 0;
            p->m_elapsed = 0;
        }
        // Compared with the count at entry, so the ticks that only wait do not write the same text
        // again.
        if (p->m_count != before) Show(page, p->m_count);
    }
    // Called from OnDestroy before the work object is released, so the timer is stopped before the
    // state it drives goes away.
    void Destroyed(CDialogState& page, CSettingWork&) override {
        page.KillTimer(SETTING_PREVIEW_TIMER);
    }
};

// ----- others

constexpr SCheck kOthersChecks[] = {
    {1117, &SSettingWorkData::showBootDialog},
    {1123, &SSettingWorkData::saveCommentInput},
    {1122, &SSettingWorkData::stopWhenInactive},
};

class SPage03Work final : public CSettingPageWork {};

// Driven by its table alone: a further box with a bool setting needs only a row in kOthersChecks.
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

// Each box shows one bit of the confirmations word, and kConfirmControls gives the bit number. The
// numbers do not follow the order of the boxes: 1058 is bit 7, mask 0x80, while 1056 is bit 9,
// mask 0x200.
class CConfirmPage final : public CPageProc<SPage06Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        // A control that the dialog does not have is passed over here and in Command, so its bit
        // keeps its value.
        for (const SConfirmControl& c : kConfirmControls)
            if (page.Find(c.control)) page.CheckItem(c.control, (work.m_data.confirmations >> c.id) & 1);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (const SConfirmControl& c : kConfirmControls) {
            if (c.control != id || !page.Find(id)) continue;
            // Only this box's bit changes. The shift stays valid because the ids in the table go
            // no higher than 24.
            if (page.IsItemChecked(id))
                work.m_data.confirmations |= 1u << c.id;
            else
                work.m_data.confirmations &= ~(1u << c.id);
            work.SetModified();
        }
    }
};

// ----- mouse

constexpr WORD kCursorRadios[] = {1276, 1277, 1278, 1283, 1285};
// 1058 has a further effect: Command also enables or disables the controls of the hide delay.
constexpr SCheck kMouseChecks[] = {
    {1099, &SSettingWorkData::wheelAdvancesText},   {1056, &SSettingWorkData::wheelOpensBackLog},
    {1053, &SSettingWorkData::wheelClosesBackLog},  {1059, &SSettingWorkData::cursorAutoMove},
    {1060, &SSettingWorkData::cursorAutoMoveCancel}, {1058, &SSettingWorkData::cursorAutoHide},
};

class SPage08Work final : public CSettingPageWork {};

class CMousePage final : public CPageProc<SPage08Work> {
    static void EnableHide(CDialogState& page, bool on) {
        for (WORD id : {WORD{1092}, WORD{1093}, WORD{1159}})
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        // A radio's place in kCursorRadios is the shape number, so 1283 stands for shape 3 and
        // reordering the array would change what stored settings mean. A shape above 4 leaves all
        // the radios off.
        for (DWORD shape = 0; shape < std::size(kCursorRadios); ++shape)
            page.CheckItem(kCursorRadios[shape], shape == d.cursorShape);
        InrFillChecks(page, d, kMouseChecks);
        // Ten steps over 1 to 1000 ms, cut to whole numbers: position 0 is 1 ms, position 1 is 1 +
        // 99 = 100 ms and position 10 is 1000 ms. Position 0 reads as 0.0 seconds.
        SetSlider(page, 1327, 1, 1000, static_cast<LONG>(d.cursorMoveTime), 10);
        page.SetItemText(1328, InrSeconds(d.cursorMoveTime));
        // Nine steps over 1000 to 10000 ms, so each step is one second.
        SetSlider(page, 1093, 1000, 10000, static_cast<LONG>(d.cursorHideDelay), 9);
        page.SetItemText(1159, InrSeconds(d.cursorHideDelay));
        EnableHide(page, d.cursorAutoHide);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        for (DWORD shape = 0; shape < std::size(kCursorRadios); ++shape) {
            if (kCursorRadios[shape] == id) {
                // Records only the chosen shape; the other radios are not touched here.
                work.m_data.cursorShape = shape;
                work.SetModified();
                return;
            }
        }
        // The order of the two tests matters. InrCommandCheck has to run for every box to store
        // it, and it must have stored cursorAutoHide before EnableHide reads it.
        if (InrCommandCheck(page, work, id, kMouseChecks) && id == 1058) EnableHide(page, work.m_data.cursorAutoHide);
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == 1327) {
            d.cursorMoveTime = static_cast<DWORD>(SliderToValue(page, id, 1, 1000, 10));
            page.SetItemText(1328, InrSeconds(d.cursorMoveTime));
        } else if (id == 1093) {
            d.cursorHideDelay = static_cast<DWORD>(SliderToValue(page, id, 1000, 10000, 9));
            page.SetItemText(1159, InrSeconds(d.cursorHideDelay));
        } else {
            // Other ids leave before SetModified, so a stray scroll does not mark the settings as
            // changed.
            return;
        }
        work.SetModified();
    }
};

// ----- screen

constexpr WORD kFrameRateRadios[] = {1117, 1118, 1119, 1120};
constexpr SCheck kScreenChecks[] = {
    {1044, &SSettingWorkData::screenEffect},
    {1045, &SSettingWorkData::blurEffect},
    {1053, &SSettingWorkData::interfaceAnimation},
};

class SPage13Work final : public CSettingPageWork {};

class CScreenPage final : public CPageProc<SPage13Work> {
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        InrFillChecks(page, work.m_data, kScreenChecks);
        // The index follows the order of the intervals in CSystemInf::GetFrameInterval: 1119 is
        // index 2, which is 16 ms there. The two lists have to be kept in step.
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
        // Reached only by ids that are not frame rate radios, since the loop returns on a match.
        InrCommandCheck(page, work, id, kScreenChecks);
    }
};

// Creates no page work object and does not look at the user pointer, so it also works when that
// pointer is null.
class CNullPage final : public IListPropPageProc {
public:
    void OnInitDialog(CDialogState&, void*, LPARAM) override {}
    void OnDestroy(CDialogState&, void*) override {}
};

}  // namespace

// The object is built on the first call and lives until the program ends, so callers must not
// delete the pointer. Sharing one object is possible because the page keeps its state in the
// CSettingWork.
IListPropPageProc* SettingSoundPageProc() {
    static CSoundPage proc;
    return &proc;
}
IListPropPageProc* SettingTextPageProc() {
    static CTextPage proc;
    return &proc;
}
IListPropPageProc* SettingOthersPageProc() {
    static COthersPage proc;
    return &proc;
}
IListPropPageProc* SettingConfirmPageProc() {
    static CConfirmPage proc;
    return &proc;
}
IListPropPageProc* SettingMousePageProc() {
    static CMousePage proc;
    return &proc;
}
IListPropPageProc* SettingScreenPageProc() {
    static CScreenPage proc;
    return &proc;
}
IListPropPageProc* SettingNullPageProc() {
    static CNullPage proc;
    return &proc;
}
