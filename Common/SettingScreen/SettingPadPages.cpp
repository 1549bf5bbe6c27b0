// The controller pages: the pad type, DirectInput and XInput vibration, the analog dead zones.
#include "Common/SettingScreen/SettingListPropProc.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SettingScreen/SettingPageProc.h"
#include "Lib/app/Log.h"
#include "Lib/dx/360Controller.h"
#include "Platform/win/Format.h"
#include "Platform/win/WindowFocus.h"

using Platform::Ui::CDialogState;

// Holds the handlers of the four controller pages and the tables of texts shown for the control
// under the pointer. The handlers declare no fields of their own, since InrPageProc shares one
// object per class: settings live in the CSettingWork passed to each call, and page state in its
// m_pageWork. CPageProc creates that page work, then calls Fill to load the controls; later events
// write edits straight to the work and call SetModified. Timers end a vibration test or refresh
// the analog bars, and Destroyed stops what may still be running before the page work is released.
const SSettingDescRow kPadDescriptions[] = {
    {{IDC_PAD_NONE}, u"ゲームコントローラを使用しません。\n"},
    {{IDC_PAD_DIRECTINPUT}, u"DirectInput に対応したゲームコントローラを使用します。\n\n標準的なゲームコントローラはこのタイプです。"},
    {{IDC_PAD_XINPUT}, u"XInput に対応したゲームコントローラを使用します。\n\n振動機能が利用できます。\n\nXbox 360 controller for Windows が使用できます。"},
    {{IDC_PAD_FOCUS_VIBRATION}, u"選択肢やボタンを選択（フォーカス）した際にゲームコントローラを振動させます。\n"},
    {{IDC_DI_SLIDER_INPUT}, u"スライダーからの入力を受け付けるようにします。\n"},
    {{IDC_DI_FORCE_PAD_LABEL, IDC_DI_FORCE_PAD}, u"振動機能（フォースフィードバック）を使用するコントローラを設定します。\n\n振動機能（フォースフィードバック）の無いゲームコントローラの場合は、この設定は無視されます。"},
    {{IDC_DI_HIGH_EFFECT_LABEL}, u"ゲーム内での高周波振動（小モーターの回転）を再現するために使用するフォースフィードバック機能の設定です。\n"},
    {{IDC_DI_LOW_EFFECT_LABEL}, u"ゲーム内での低周波振動（大モーターの回転）を再現するために使用するフォースフィードバック機能の設定です。\n"},
    {{IDC_DI_EFFECT_GROUP}, u"ゲームコントローラの振動制御を行う為に使用するフォースフィードバック機能のフォースエフェクトを設定します。\n\nコントローラを振動させる為に、ここで設定したフォースエフェクトをゲームコントローラに送信します。\n"},
    {{IDC_DI_HIGH_EFFECT}, u"高周波振動用のフォースエフェクトを設定します。\n"},
    {{IDC_DI_LOW_EFFECT}, u"低周波振動用のフォースエフェクトを設定します。\n"},
    {{IDC_DI_STRENGTH_GROUP}, u"振動の強さを設定します。\n"},
    {{IDC_DI_HIGH_STRENGTH, IDC_DI_HIGH_STRENGTH_VALUE}, u"高周波振動の強さを設定します。\n"},
    {{IDC_DI_LOW_STRENGTH, IDC_DI_LOW_STRENGTH_VALUE}, u"低周波振動の強さを設定します。\n"},
    {{IDC_DI_TEST_HIGH, IDC_DI_TEST_LOW}, u"振動機能（フォースフィードバック）が実際に動作するかテストします。"},
    {{IDC_XI_VIBRATION}, u"振動機能（バイブレーションフィードバック）を使用するようにします。\n\n振動機能（バイブレーションフィードバック）の無いゲームコントローラの場合は、この設定は無視されます。"},
    {{IDC_XI_TEST}, u"振動機能（バイブレーションフィードバック）が実際に動作するかテストします。"},
    {{IDC_XI_STRENGTH_LABEL, IDC_XI_STRENGTH, IDC_XI_STRENGTH_VALUE}, u"振動の強さを設定します。\n"},
    {{}, nullptr},
};

namespace {

// An analog page's table: for each axis row its label, then its plus and minus trackbars (a trigger
// of the XInput page has one trackbar and the trigger texts); the pad list and reset last.
struct SAnalogRowText {
    // Index from 0 to 7 in the order CAnalogPage::Timer reads a DirectInput pad: X, Y, Z, the
    // three rotations, then the two sliders. The control ids are derived from it.
    DWORD axis;
    const WCHAR* name;
    // Changes the label's wording only; whether a minus text is made depends on oneTrackbar.
    bool trigger;
    // Set for the XInput triggers, whose minus trackbars CAnalogPage hides; the row then yields
    // two texts instead of three.
    bool oneTrackbar;
};

// Composes the texts at run time and owns them, while the rows handed out hold bare pointers into
// m_texts. The object must therefore outlive every user of Rows(), and a copy's rows would still
// point into the source's strings. Both users keep it as a function-local static.
class CAnalogDescriptions {
public:
    template <size_t N>
    explicit CAnalogDescriptions(const SAnalogRowText (&rows)[N]) {
        // First pass: the texts are only collected here. The eight DirectInput rows give 8 × 3
        // texts, and the six XInput rows give 4 × 3 + 2 × 2.
        for (const SAnalogRowText& r : rows) {
            const std::u16string a = r.name;
            const WORD label = AnalogAxisLabel(r.axis), plus = AnalogPlusTrackbar(r.axis), minus = AnalogMinusTrackbar(r.axis);
            Add({label}, a + (r.trigger ? u"のデッドゾーン（トリガーの中心付近の入力を無視する範囲）を設定します。"
                                           : u"のデッドゾーン（軸の中心付近の入力を無視する範囲）を設定します。"));
            if (r.oneTrackbar) {
                Add({plus}, a + u"のデッドゾーンを設定します。\nゲームコントローラの" + a +
                                  u"を入力した後にゆっくり手を離し、その状態で表示されているバーの外側にくるようにツマミを移動してください。\n");
                continue;
            }
            // One text per direction, built from the same sentence: the axis name Ｘ軸 gives one
            // text with プラス for the plus trackbar and one with マイナス for the minus trackbar.
            for (const auto& [id, d] : {std::pair{plus, u"プラス"}, std::pair{minus, u"マイナス"}})
                Add({id}, a + u"の" + d + u"方向のデッドゾーンを設定します。\nゲームコントローラの" + a + u"を" + d +
                              u"方向に入力した後にゆっくり手を離し、その状態で表示されているバーの外側にくるようにツマミを移動してください。\n");
        }
        Add({IDC_ANALOG_PAD}, u"設定を行うゲームコントローラを選択します。");
        Add({IDC_ANALOG_RESET}, u"設定を行っているゲームコントローラの設定を初期状態に戻します。");
        // Second pass, run only after the last Add. While m_texts still grows, its strings may be
        // moved, and a short string kept inside the object would change its address, leaving an
        // earlier c_str() pointer dangling.
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_rows.push_back({{m_ids[i]}, m_texts[i].c_str()});
        // The closing row with no ids and a null text ends the table, as in kPadDescriptions;
        // Rows() passes on no length.
        m_rows.push_back({{}, nullptr});
    }
    const SSettingDescRow* Rows() const { return m_rows.data(); }

private:
    // Keeps the first id only, so each text belongs to a single control. The list must not be
    // empty, because its first element is read unchecked.
    void Add(std::initializer_list<WORD> ids, std::u16string text) {
        m_ids.push_back(*ids.begin());
        m_texts.push_back(std::move(text));
    }
    // Runs parallel to m_texts: entry i of both makes row i, so the two may only grow together,
    // through Add.
    std::vector<WORD> m_ids;
    std::vector<std::u16string> m_texts;
    std::vector<SSettingDescRow> m_rows;
};

}  // namespace

// The table is built on the first call and kept for later ones, so the returned pointer stays
// valid until static destruction. It has 8 × 3 axis rows, the pad list, the reset button and the
// closing row, 27 in all.
const SSettingDescRow* DInputAnalogDescriptions() {
    static const SAnalogRowText rows[] = {
        {0, u"Ｘ軸", false, false},      {1, u"Ｙ軸", false, false},        {2, u"Ｚ軸", false, false},
        {3, u"Ｘ回転", false, false},    {4, u"Ｙ回転", false, false},      {5, u"Ｚ回転", false, false},
        {6, u"トリガー１", true, false}, {7, u"トリガー２", true, false},
    };
    static const CAnalogDescriptions table(rows);
    return table.Rows();
}

// Axes 2 and 5 are left out because CAnalogPage hides their controls in its XInput form. That
// leaves 4 × 3 + 2 × 2 axis rows, the two shared ones and the closing row, 19 in all. The pad
// list's row stays although that list is hidden too.
const SSettingDescRow* XInputAnalogDescriptions() {
    static const SAnalogRowText rows[] = {
        {0, u"左スティックのＸ軸", false, false}, {1, u"左スティックのＹ軸", false, false},
        {3, u"右スティックのＸ軸", false, false}, {4, u"右スティックのＹ軸", false, false},
        {6, u"ＬＴ（左トリガー）", true, true},   {7, u"ＲＴ（右トリガー）", true, true},
    };
    static const CAnalogDescriptions table(rows);
    return table.Rows();
}

namespace {

// Adds no state, but CPageProc needs a work type to create, and OnMouseMove keeps the hovered
// control in its base.
class SPage15Work final : public CSettingPageWork {};

class CPadTypePage final : public CPageProc<SPage15Work> {
    // The position is the stored padType: 0 for none, 1 for DirectInput, 2 for XInput. The other
    // pages compare padType with 1 and 2 to decide on their notice, so the order must not change.
    static constexpr WORD kRadios[] = {IDC_PAD_NONE, IDC_PAD_DIRECTINPUT, IDC_PAD_XINPUT};
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        for (DWORD i = 0; i < std::size(kRadios); ++i)
            page.CheckItem(kRadios[i], work.m_data.padType == i);
        page.CheckItem(IDC_PAD_FOCUS_VIBRATION, work.m_data.padFocusVibration);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        // The value comes from which button sent the command; the button's checked state is not
        // read. An id that matches no radio falls through to the check box below.
        for (DWORD i = 0; i < std::size(kRadios); ++i) {
            if (kRadios[i] != id) continue;
            work.m_data.padType = i;
            work.SetModified();
            return;
        }
        if (id == IDC_PAD_FOCUS_VIBRATION) {
            work.m_data.padFocusVibration = page.IsItemChecked(id);
            work.SetModified();
        }
    }
};

// Edits the force feedback pad, the effect and strength for each of the two motors, and runs a
// timed test of one motor.
class CDInputVibrationPage final : public CPageProc<SPage16Work> {
    // Works in two levels: a chosen pad enables the effect lists, and each motor's strength and
    // test also need an effect for that motor. With pad 3, high effect 1 and low effect 0, the
    // high strength and test are enabled and the low ones greyed. Run it again after any change to
    // these three values.
    static void Enable(CDialogState& page, const SSettingWorkData& d) {
        const bool pad = d.forceFeedbackDevice != 0;
        for (WORD id : {IDC_DI_EFFECT_GROUP, IDC_DI_STRENGTH_GROUP, IDC_DI_HIGH_EFFECT_LABEL, IDC_DI_LOW_EFFECT_LABEL, IDC_DI_HIGH_EFFECT, IDC_DI_LOW_EFFECT})
            page.EnableItem(id, pad);
        for (WORD id : {IDC_DI_HIGH_STRENGTH, IDC_DI_HIGH_STRENGTH_VALUE, IDC_DI_TEST_HIGH})
            page.EnableItem(id, pad && d.highFreqEffect != 0);
        for (WORD id : {IDC_DI_LOW_STRENGTH, IDC_DI_LOW_STRENGTH_VALUE, IDC_DI_TEST_LOW})
            page.EnableItem(id, pad && d.lowFreqEffect != 0);
    }
    // The trackbar moves in steps of ten percent, so the division drops the remainder: 75 puts it
    // at 7 while the text still says 75%.
    static void Strength(CDialogState& page, WORD trackbar, WORD text, DWORD percent) {
        page.SetTrackbarPos(trackbar, static_cast<int>(percent / 10));
        page.SetItemText(text, Platform::Format(u"%d%%", static_cast<int>(percent)));
    }
    // Silences every opened pad instead of the selected one, because the selection may have
    // changed since the test began.
    static void Stop(CSettingWork& work) {
        for (CJoyStick& pad : work.m_pads) {
            if (!pad.GetDevice()) continue;
            pad.SetVibration(0, 0);
            pad.ApplyVibration();
        }
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        InrShowPadNotice(page, d.padType != 1);
        page.CheckItem(IDC_DI_SLIDER_INPUT, d.padSliderInput);
        // With "なし" first, list index n stands for pad n counted from 1 and can be stored as
        // forceFeedbackDevice directly, 0 meaning none.
        InrFillPadList(page, IDC_DI_FORCE_PAD, work, true);
        // A stored number beyond the pads shows as none; the working copy keeps its value until
        // the user picks an entry.
        page.SetListSelection(IDC_DI_FORCE_PAD, d.forceFeedbackDevice <= KEY_EDIT_PADS ? static_cast<int>(d.forceFeedbackDevice) : 0);
        // The entries are added in the order of the stored values, 0 none, 1 X axis, 2 Y axis,
        // since SelectionChange saves the list index as it is.
        for (WORD id : {IDC_DI_HIGH_EFFECT, IDC_DI_LOW_EFFECT}) {
            page.AddListEntry(id, u"なし", 0);
            page.AddListEntry(id, GetForceAxisName(FORCE_AXIS_X), 1);
            page.AddListEntry(id, GetForceAxisName(FORCE_AXIS_Y), 2);
        }
        page.SetListSelection(IDC_DI_HIGH_EFFECT, d.highFreqEffect <= 2 ? static_cast<int>(d.highFreqEffect) : 0);
        page.SetListSelection(IDC_DI_LOW_EFFECT, d.lowFreqEffect <= 2 ? static_cast<int>(d.lowFreqEffect) : 0);
        for (WORD id : {IDC_DI_HIGH_STRENGTH, IDC_DI_LOW_STRENGTH})
            page.SetTrackbarRange(id, 0, 10);
        Strength(page, IDC_DI_HIGH_STRENGTH, IDC_DI_HIGH_STRENGTH_VALUE, d.highFreqStrength);
        Strength(page, IDC_DI_LOW_STRENGTH, IDC_DI_LOW_STRENGTH_VALUE, d.lowFreqStrength);
        Enable(page, d);
    }
    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        const int index = page.GetListSelection(id);
        // A negative index means that nothing is selected; cast to DWORD it would become a huge
        // pad or effect number.
        if (index < 0) return;
        if (id == IDC_DI_FORCE_PAD) work.m_data.forceFeedbackDevice = static_cast<DWORD>(index);
        else if (id == IDC_DI_HIGH_EFFECT) work.m_data.highFreqEffect = static_cast<DWORD>(index);
        else if (id == IDC_DI_LOW_EFFECT) work.m_data.lowFreqEffect = static_cast<DWORD>(index);
        else return;
        Enable(page, work.m_data);
        work.SetModified();
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        // Picks the field that belongs to the trackbar, and null for any other control. Position 7
        // is stored as 7 × 100 / 10 = 70 percent, the reverse of Strength().
        DWORD* value = id == IDC_DI_HIGH_STRENGTH ? &work.m_data.highFreqStrength : id == IDC_DI_LOW_STRENGTH ? &work.m_data.lowFreqStrength : nullptr;
        if (!value) return;
        *value = static_cast<DWORD>(page.GetTrackbarPos(id)) * 100 / 10;
        page.SetItemText(id == IDC_DI_HIGH_STRENGTH ? IDC_DI_HIGH_STRENGTH_VALUE : IDC_DI_LOW_STRENGTH_VALUE, Platform::Format(u"%d%%", static_cast<int>(*value)));
        work.SetModified();
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        SSettingWorkData& d = work.m_data;
        if (id == IDC_DI_SLIDER_INPUT) {
            d.padSliderInput = page.IsItemChecked(id);
            work.SetModified();
            return;
        }
        if (id != IDC_DI_TEST_HIGH && id != IDC_DI_TEST_LOW) return;
        const bool high = id == IDC_DI_TEST_HIGH;
        // Each motor has its own timer id. The timer starts before the pad is checked, so a test
        // that returns early still gets its tick, which then just stops the pads and ends the
        // timer.
        page.SetTimer(high ? 100 : 101, SETTING_VIBRATION_TEST_MS);
        // Zero is no pad, and a number above KEY_EDIT_PADS would index past the pads. The value
        // counts from 1, hence the subtraction in the next step.
        if (d.forceFeedbackDevice == 0 || d.forceFeedbackDevice > KEY_EDIT_PADS) return;
        CJoyStick& pad = work.m_pads[d.forceFeedbackDevice - 1];
        if (!pad.GetDevice()) return;
        const float fraction = static_cast<float>(high ? d.highFreqStrength : d.lowFreqStrength) / 100.0f;
        // The fraction runs from 0 to 1, so 70 percent gives 0.7 of JOYSTICK_STRENGTH_MAX with the
        // decimals cut off. That maximum has to fit a WORD, or the conversion would not hold it.
        const LONG strength = static_cast<WORD>(fraction * JOYSTICK_STRENGTH_MAX);
        // Passed on each test, so that the test uses the effects chosen in the lists at this
        // moment, even if they are not yet applied elsewhere.
        pad.SetMotorMapping(d.highFreqEffect, d.lowFreqEffect);
        // The other motor is set to 0, so that each button lets the user feel one motor alone.
        pad.SetVibration(high ? strength : 0, high ? 0 : strength);
        pad.ApplyVibration();
    }
    // Ends a test. A window timer repeats until it is killed, so killing it here is what makes the
    // test run once.
    void Timer(CDialogState& page, CSettingWork& work, UINT_PTR timer) override {
        if (timer != 100 && timer != 101) return;
        Stop(work);
        page.KillTimer(timer);
    }
    // If the page closes during a test, its timer no longer arrives to end the vibration, so the
    // pads are stopped here.
    void Destroyed(CDialogState&, CSettingWork& work) override { Stop(work); }
};

// The XInput counterpart of the page above: one switch and one strength shared by both motors,
// tested through timer 102.
class CXInputVibrationPage final : public CPageProc<SPage17Work> {
    // Gives both motors the same speed, on controller index 0 only; 0 stops them.
    static void Speeds(WORD speed) {
        XINPUT_VIBRATION vibration{speed, speed};
        UxiSetState(0, &vibration);
    }
    // The strength and its test mean something only while vibration is switched on, so Fill and
    // the check box both pass that switch here.
    static void Enable(CDialogState& page, bool on) {
        for (WORD id : {IDC_XI_STRENGTH_LABEL, IDC_XI_STRENGTH, IDC_XI_STRENGTH_VALUE, IDC_XI_TEST})
            page.EnableItem(id, on);
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow*) override {
        const SSettingWorkData& d = work.m_data;
        InrShowPadNotice(page, d.padType != 2);
        page.CheckItem(IDC_XI_VIBRATION, d.xinputVibration);
        page.SetTrackbarRange(IDC_XI_STRENGTH, 0, 10);
        // As on the DirectInput page, ten percent is one trackbar step: 80 is shown at position 8,
        // and Scroll turns 8 back into 80.
        page.SetTrackbarPos(IDC_XI_STRENGTH, static_cast<int>(d.xinputVibrationStrength / 10));
        page.SetItemText(IDC_XI_STRENGTH_VALUE, Platform::Format(u"%d%%", static_cast<int>(d.xinputVibrationStrength)));
        Enable(page, d.xinputVibration);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id == IDC_XI_VIBRATION) {
            work.m_data.xinputVibration = page.IsItemChecked(id);
            Enable(page, work.m_data.xinputVibration);
            work.SetModified();
        } else if (id == IDC_XI_TEST) {
            page.SetTimer(102, SETTING_VIBRATION_TEST_MS);
            const float fraction = static_cast<float>(work.m_data.xinputVibrationStrength) / 100.0f;
            // 65535 is the largest motor speed a WORD holds, so 100 percent uses the full range
            // and 50 percent gives 32767 after the fraction is cut off.
            Speeds(static_cast<WORD>(fraction * 65535.0f));
        }
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id != IDC_XI_STRENGTH) return;
        work.m_data.xinputVibrationStrength = static_cast<DWORD>(page.GetTrackbarPos(id)) * 100 / 10;
        page.SetItemText(IDC_XI_STRENGTH_VALUE, Platform::Format(u"%d%%", static_cast<int>(work.m_data.xinputVibrationStrength)));
        work.SetModified();
    }
    void Timer(CDialogState& page, CSettingWork&, UINT_PTR timer) override {
        // Only the test's own timer stops the motors; it is killed below so that it does not
        // repeat.
        if (timer != 102) return;
        Speeds(0);
        page.KillTimer(timer);
    }
    // Covers a page closed in the middle of a test, when the timer can no longer stop the motors.
    void Destroyed(CDialogState&, CSettingWork&) override { Speeds(0); }
};

// Serves two pages with one class: m_sub 2 is the XInput form, anything else the DirectInput form
// with its pad list. m_setting points at the setting being edited inside the working copy's
// m_analog, so changes are written there directly. Timer draws the live input into the same
// trackbars, letting the user place each thumb just outside the resting pad's bar.
class CAnalogPage final : public CPageProc<CPage20Work> {
    // The cast holds because CPageProc creates exactly this type before Fill and releases it after
    // Destroyed. It dereferences without a check, so call it only between those two.
    static CPage20Work& Work(CSettingWork& work) { return static_cast<CPage20Work&>(*work.m_pageWork); }
    // The minus trackbars are mirrored: no dead zone is at their far end, and a larger one moves
    // the thumb towards 0. With a range of 4096, a value of 600 on both sides puts plus at 600 and
    // minus at 3496.
    static void Positions(CDialogState& page, CPage20Work& w) {
        if (!w.m_setting) return;
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            page.SetTrackbarPos(AnalogPlusTrackbar(axis), static_cast<int>(w.m_setting->GetValue(axis, false)));
            page.SetTrackbarPos(AnalogMinusTrackbar(axis), static_cast<int>(w.m_range - w.m_setting->GetValue(axis, true)));
        }
    }
    void Fill(CDialogState& page, CSettingWork& work, const SSettingPageRow* row) override {
        CPage20Work& w = Work(work);
        // The page row's subIndex selects the form; without a row the DirectInput form is used.
        w.m_sub = row ? row->subIndex : 1;
        page.ShowItem(IDC_ANALOG_DEBUG_LABEL, false);
        if (w.m_sub == 2) {
            page.ShowItem(IDC_ANALOG_PAD, false);
            w.m_range = 32767;
            // The single XInput setting is stored at this index, while the DirectInput form
            // addresses its settings by pad index from 0.
            w.m_setting = work.m_analog.GetSetting(ANALOG_DIRECTINPUT_PADS);
            constexpr std::pair<WORD, const WCHAR*> kLabels[] = {
                {AnalogAxisLabel(0), u"左スティックＸ軸(&X) :"}, {AnalogAxisLabel(1), u"左スティックＹ軸(&Y) :"},
                {AnalogAxisLabel(3), u"右スティックＸ軸(&A) :"}, {AnalogAxisLabel(4), u"右スティックＹ軸(&B) :"},
                {AnalogAxisLabel(6), u"LT(&1) :"},               {AnalogAxisLabel(7), u"RT(&2) :"}};
            for (const auto& [id, text] : kLabels)
                page.SetItemText(id, text);
            // No Z axis nor Z rotation; the triggers have their plus trackbar only.
            for (WORD id : {AnalogAxisLabel(2), AnalogPlusTrackbar(2), AnalogMinusTrackbar(2), AnalogAxisLabel(5),
                            AnalogPlusTrackbar(5), AnalogMinusTrackbar(5), AnalogMinusTrackbar(6), AnalogMinusTrackbar(7),
                            WORD{IDC_ANALOG_MAX_LABEL}, WORD{IDC_ANALOG_CENTRE_LABEL}})
                page.ShowItem(id, false);
            InrShowPadNotice(page, work.m_data.padType != 2);
        } else {
            // No "なし" entry here, so list index n is m_pads[n] itself, without the offset of one
            // used on the vibration page.
            InrFillPadList(page, IDC_ANALOG_PAD, work, false);
            page.SetListSelection(IDC_ANALOG_PAD, 0);
            w.m_range = 4096;
            w.m_pad = &work.m_pads[0];
            w.m_setting = work.m_analog.GetSetting(0);
            InrShowPadNotice(page, work.m_data.padType != 1);
        }
        // Ranges are set before positions, because a trackbar limits a position to its current
        // range. The positions set here mean no dead zone and remain if there is no setting for
        // Positions to load.
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            page.SetTrackbarRange(AnalogPlusTrackbar(axis), 0, static_cast<int>(w.m_range));
            page.SetTrackbarRange(AnalogMinusTrackbar(axis), 0, static_cast<int>(w.m_range));
            page.SetTrackbarPos(AnalogPlusTrackbar(axis), 0);
            page.SetTrackbarPos(AnalogMinusTrackbar(axis), static_cast<int>(w.m_range));
        }
        Positions(page, w);
        page.SetTimer(SETTING_ANALOG_TIMER, SETTING_ANALOG_TICK_MS);
    }
    void Timer(CDialogState& page, CSettingWork& work, UINT_PTR timer) override {
        if (timer != SETTING_ANALOG_TIMER) return;
        // Live input only while the sheet's window is the active one.
        const CDialogState* sheet = work.m_frame ? work.m_frame->GetDialog() : nullptr;
        // GetActiveWindow looks at the calling thread's windows only and returns null while
        // another program is in front, so a sheet with an owner then skips the tick.
        if (GetActiveWindow() != (sheet ? sheet->Owner() : nullptr)) return;
        CPage20Work& w = Work(work);
        // Starts at zero, so an axis that has no source below shows an empty bar.
        LONG values[ANALOG_AXES] = {};
        if (w.m_sub == 2) {
            w.m_xinput.Update(SETTING_ANALOG_TICK_MS, false);
            // Maps the page's axis index to the index of the converted XInput state: axis 3, the
            // right stick's X, reads state 2, and axis 6, the left trigger, reads state 4.
            constexpr int kAxes[] = {0, 1, -1, 2, 3, -1, 4, 5};  // Z and Z rotation have none
            for (DWORD axis = 0; axis < ANALOG_AXES; ++axis)
                if (kAxes[axis] >= 0) values[axis] = w.m_xinput.GetConvertedState(static_cast<DWORD>(kAxes[axis]));
        } else {
            DIJOYSTATE state{};
            // Returns before any trackbar is touched, so the bars keep what they last showed; the
            // same holds for a failed poll.
            if (!w.m_pad || !w.m_pad->GetDevice()) return;
            if (!w.m_pad->PollState(&state)) {
                Log(SRC_LOC, LOG_WARNING, u"analog page : the pad could not be read");
                return;
            }
            // This order defines the axis numbers used for the control ids, the settings and the
            // description tables.
            const LONG read[ANALOG_AXES] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz,
                                            state.rglSlider[0], state.rglSlider[1]};
            std::copy(std::begin(read), std::end(read), values);
        }
        const LONG r = static_cast<LONG>(w.m_range);
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            const bool none = w.m_sub == 2 && (axis == 2 || axis == 5);
            // Each value fills one side of its pair. With a range of 4096, 700 marks 0 to 700 on
            // the plus trackbar and leaves minus empty at 4096, while -500 leaves plus empty and
            // marks 3596 to 4096 on minus.
            page.SetTrackbarSelection(AnalogPlusTrackbar(axis), 0, none ? 0 : static_cast<int>(std::max<LONG>(values[axis], 0)));
            page.SetTrackbarSelection(AnalogMinusTrackbar(axis), none ? static_cast<int>(r) : static_cast<int>(r - std::max<LONG>(-values[axis], 0)),
                                      static_cast<int>(r));
        }
    }
    void Scroll(CDialogState& page, CSettingWork& work, WORD id) override {
        CPage20Work& w = Work(work);
        if (!w.m_setting) return;
        for (DWORD axis = 0; axis < ANALOG_AXES; ++axis) {
            // The plus position is the value itself; the minus position is mirrored back, so 3496
            // of 4096 stores 600, matching Positions.
            if (id == AnalogPlusTrackbar(axis)) w.m_setting->SetValue(axis, false, page.GetTrackbarPos(id));
            else if (id == AnalogMinusTrackbar(axis)) w.m_setting->SetValue(axis, true, static_cast<LONG>(w.m_range) - page.GetTrackbarPos(id));
            else continue;
            work.SetModified();
            return;
        }
    }
    void SelectionChange(CDialogState& page, CSettingWork& work, WORD id) override {
        CPage20Work& w = Work(work);
        const int n = page.GetListSelection(id);
        // Only the DirectInput form has a pad list, and the index must stay inside m_pads and the
        // settings before it is used.
        if (id != IDC_ANALOG_PAD || w.m_sub != 1 || n < 0 || n >= static_cast<int>(KEY_EDIT_PADS)) return;
        w.m_pad = &work.m_pads[n];
        w.m_setting = work.m_analog.GetSetting(static_cast<DWORD>(n));
        // Choosing another pad only changes what is shown, so the sheet is not marked modified.
        // Edits to the previous pad are already in its own setting.
        Positions(page, w);
    }
    void Command(CDialogState& page, CSettingWork& work, WORD id) override {
        if (id != IDC_ANALOG_RESET) return;
        CPage20Work& w = Work(work);
        if (!w.m_setting) return;
        // Resets the pad in view only; Positions must follow, since the trackbars still show the
        // old values.
        w.m_setting->Reset();
        Positions(page, w);
        work.SetModified();
    }
    // Ends the live input before the page work that Timer dereferences is released.
    void Destroyed(CDialogState& page, CSettingWork&) override { page.KillTimer(SETTING_ANALOG_TIMER); }
};

}  // namespace

IListPropPageProc* SettingPadTypePageProc() { return InrPageProc<CPadTypePage>(); }
IListPropPageProc* SettingDInputVibrationPageProc() { return InrPageProc<CDInputVibrationPage>(); }
IListPropPageProc* SettingXInputVibrationPageProc() { return InrPageProc<CXInputVibrationPage>(); }
// Both analog pages share this handler; the subIndex of the row given to Fill tells them apart.
IListPropPageProc* SettingAnalogPageProc() { return InrPageProc<CAnalogPage>(); }
