/*
 * Runs the boot settings dialog without a real window. A scripted Direct3D supplies the adapters,
 * the fixture supplies the stored parameters, and a dialog state takes clicks, selections, pointer
 * moves and clock ticks. Outcomes are read back from the control states, the parameters, the
 * process-wide show switch, the captured log and the message boxes caught by a hook. Parameters
 * and switch have to be set before the dialog is opened, because its initialisation reads them,
 * fills the lists and may already warn or end the dialog. A few tests go through the modal host
 * instead, to look at drawn frames or to prove that none was drawn.
 */
#include "Common/SettingScreen/BootSettingDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/SystemOption/BootParam.h"
#include "Common/SystemOption/SystemInf.h"
#include "Platform/ui/DialogHost.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/DialogLogicKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedDirect3D.h"

namespace {

using Platform::Ui::CDialogState;
using TestSupport::CScriptedDirect3D;
using TestSupport::SScriptedAdapter;

// The control ids are repeated here as plain numbers, and the scripted step "hover:1286" below
// repeats one more time. A control renumbered in the dialog template has to be renumbered in these
// places as well.
constexpr WORD kMonitor = 1286, kScreenMode = 1287, kDeviceType = 1294, kTnL = 1188, kDontShow = 1292,
               kDescription = 1307;

// Compared as a whole with the recorded boxes, so a change of wording in the dialog has to be made
// here too.
const std::u16string kCannotStart = u"指定されたモードで起動することはできません。";

// The typical adapter, startable windowed on its desktop and full-screen in X8R8G8B8 on both types.
SScriptedAdapter StartableAdapter() {
    SScriptedAdapter a = TestSupport::TypicalAdapter();
    // Hardware T&L is added by hand because the T&L test expects the check box to be enabled on
    // HAL.
    a.caps[D3DDEVTYPE_HAL].DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    a.startable = {{D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8}, {D3DDEVTYPE_REF, D3DFMT_X8R8G8B8}};
    return a;
}

// Holds everything the dialog logic gets a pointer to except the Direct3D object, which belongs to
// the test: parameters, device list and centre point. A test changes these members first, calls
// Open, and reads the same members again after a click on OK to see what was stored.
class BootSettingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The switch lives in a process-wide record. It is saved before the first change and put
        // back in TearDown, otherwise a test that stores "do not show" would change the start
        // conditions of the tests after it.
        m_savedSwitch = g_SystemInf.IsShowBootDialog();
        g_SystemInf.SetShowBootDialog(true);
        // Answers OK at once and records text and type, so no test waits for a person. The lambda
        // captures this fixture, which is why TearDown has to remove the hook before the fixture
        // is destroyed.
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT type) {
            boxes.emplace_back(text);
            boxTypes.push_back(type);
            return IDOK;
        });
        // A stored choice that the startable adapter still offers: with exactly these values the
        // log test expects the "same settings as last time" line. Tests that need a stale or
        // unusual choice change one field and leave the rest alone.
        params.width = 800;
        params.height = 600;
        params.pixelShaderLimit = BOOT_PIXEL_SHADER_LIMIT;
        params.vertexShaderLimit = BOOT_VERTEX_SHADER_LIMIT;
        params.adapter = 0;
        params.deviceType = D3DDEVTYPE_HAL;
        params.screenFormat = 0;
        params.textureFormat = D3DFMT_A8R8G8B8;
        params.textureFilter = 0;
        params.multiSample = 0;
    }
    void TearDown() override {
        Platform::SetMessageBoxHook(nullptr);
        g_SystemInf.SetShowBootDialog(m_savedSwitch);
    }

    // The logic is made first because the dialog state takes a pointer to it, and Init then lets
    // it fill the controls. The dialog may come back already ended, as with no usable device. The
    // returned reference is good until the next Open, which replaces both objects.
    CDialogState& Open(CScriptedDirect3D& d3d) {
        logic = std::make_unique<CBootSettingDialog>(&d3d, &params, &devices, &centre);
        dialog = std::make_unique<CDialogState>(BootSettingDialogTemplate(), logic.get(), nullptr);
        dialog->Init();
        return *dialog;
    }

    // Asks for entries from index 0 until GetListEntry refuses one, so an empty list gives an
    // empty vector and no separate count is needed.
    std::vector<std::u16string> Entries(WORD id) const {
        std::vector<std::u16string> out;
        CDialogState::SListEntry entry;
        for (int i = 0; dialog->GetListEntry(id, i, &entry); ++i)
            out.push_back(entry.text);
        return out;
    }
    // Looks an entry up by the value attached to it, such as a D3DFORMAT, so a test need not know
    // the displayed text or the position. Gives -1 when no entry carries the value.
    int IndexOfData(WORD id, DWORD_PTR data) const {
        CDialogState::SListEntry entry;
        for (int i = 0; dialog->GetListEntry(id, i, &entry); ++i)
            if (entry.data == data) return i;
        return -1;
    }
    int IndexOf(WORD id, std::u16string_view text) const {
        const auto entries = Entries(id);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == text) return static_cast<int>(i);
        return -1;
    }

    // A fresh log for each case of a table.
    void FreshLog() {
        // The old capture is gone before the new one starts. A line logged in an earlier case of a
        // loop therefore cannot satisfy the check of a later one.
        log.reset();
        log.emplace();
    }

    // Built in place with the fixture, so the capture already runs during SetUp and the first
    // Open.
    std::optional<TestSupport::LogCapture> log{std::in_place};
    std::vector<std::u16string> boxes;
    std::vector<UINT> boxTypes;
    CDeviceInfoList devices;
    SBootParam params{};
    // A point that no centred dialog in these tests gives, so a later match with the computed
    // centre shows that OK wrote it.
    POINT centre{-1, -1};
    std::unique_ptr<CBootSettingDialog> logic;
    std::unique_ptr<CDialogState> dialog;

private:
    bool m_savedSwitch = true;
};

// Both stored values differ from the fixture's defaults. A dialog that quietly fell back to its
// first entries would change them, and the last two checks would notice.
TEST_F(BootSettingDialogTest, SwitchedOffWithValidSettingsStartsWithoutShowingOrAsking) {
    g_SystemInf.SetShowBootDialog(false);
    params.screenFormat = D3DFMT_X8R8G8B8;
    params.deviceType = D3DDEVTYPE_REF;
    CScriptedDirect3D d3d({StartableAdapter()});
    int frames = 0;
    // Counts the frames the host hands out. Zero frames together with IDOK proves that the dialog
    // accepted the settings during its initialisation and was not drawn even briefly.
    Platform::Ui::SetDialogFrameHook([&](const CDialogState&, UINT, UINT, const std::vector<BYTE>&) { ++frames; });
    logic = std::make_unique<CBootSettingDialog>(&d3d, &params, &devices, &centre);
    const LONG_PTR result = Platform::Ui::RunModalDialog(BootSettingDialogTemplate(), logic.get(), nullptr);
    // The hook holds a reference to the local counter, so it has to be removed before the test
    // returns.
    Platform::Ui::SetDialogFrameHook(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(frames, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(g_SystemInf.IsShowBootDialog());
    EXPECT_EQ(params.screenFormat, static_cast<DWORD>(D3DFMT_X8R8G8B8));
    EXPECT_EQ(params.deviceType, static_cast<DWORD>(D3DDEVTYPE_REF));
}

TEST_F(BootSettingDialogTest, SwitchedOffWithAFormatNoLongerOfferedWarnsThenShowsTheFirstEntries) {
    g_SystemInf.SetShowBootDialog(false);
    params.screenFormat = D3DFMT_A8R8G8B8;  // never a full-screen format
    CScriptedDirect3D d3d({StartableAdapter()});
    CDialogState& d = Open(d3d);
    EXPECT_FALSE(d.HasEnded());
    ASSERT_EQ(boxes, std::vector<std::u16string>{kCannotStart});
    // The mask keeps just the icon bits of the box type (MB_ICONWARNING is 0x30), so the button
    // style may change without breaking the test.
    EXPECT_EQ(boxTypes[0] & 0xF0, MB_ICONWARNING);
    // The refused settings turn the switch back on, and this is what lets the dialog stay open for
    // a new choice although it had been switched off.
    EXPECT_TRUE(g_SystemInf.IsShowBootDialog());
    EXPECT_EQ(d.GetListSelection(kScreenMode), 0);
    EXPECT_EQ(Entries(kScreenMode)[0], u"ウィンドウ");
    EXPECT_TRUE(d.IsItemEnabled(IDOK));  // the first entries can start
    EXPECT_TRUE(log->HasRecord("新しい設定を選択しました。"));
}

// Covers the two guards on a choice that cannot start: the disabled button, and the check made
// again inside the OK handler. The stored screen format 0 selects the windowed entry, which this
// adapter cannot start because its one startable format is not the desktop's.
TEST_F(BootSettingDialogTest, InvalidChoiceDisablesOkAndOkWarnsAndStays) {
    SScriptedAdapter adapter = StartableAdapter();
    adapter.startable = {{D3DDEVTYPE_HAL, D3DFMT_R5G6B5}};  // not the desktop's: no windowed start
    CScriptedDirect3D d3d({adapter});
    CDialogState& d = Open(d3d);
    EXPECT_FALSE(d.IsItemEnabled(IDOK));
    d.EnableItem(IDOK, true);  // as the switched-off path reaches OK
    d.Click(IDOK);
    EXPECT_FALSE(d.HasEnded());
    EXPECT_EQ(boxes, std::vector<std::u16string>{kCannotStart});
    // Choosing the full-screen entry for R5G6B5, the one pair the adapter can start, has the
    // choice checked again and OK enabled.
    ASSERT_TRUE(d.Select(kScreenMode, IndexOfData(kScreenMode, D3DFMT_R5G6B5)));
    EXPECT_TRUE(d.IsItemEnabled(IDOK));
}

// The case is produced by the fullScreenOnly parameter, not by a small adapter. With 0 the window
// entry is offered and stands first; with 1 the list holds full-screen entries alone.
TEST_F(BootSettingDialogTest, ADesktopTooSmallOffersNoWindowedEntry) {
    CScriptedDirect3D d3d({StartableAdapter()});
    for (BYTE fullScreenOnly : {0, 1}) {
        params.fullScreenOnly = fullScreenOnly;
        Open(d3d);
        const auto entries = Entries(kScreenMode);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(IndexOf(kScreenMode, u"ウィンドウ") >= 0, fullScreenOnly == 0);
        // The start index steps over the window entry when there is one. rfind with position 0
        // matches at the start of the text or not at all, which makes it a prefix test.
        for (size_t i = fullScreenOnly ? 0 : 1; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].rfind(u"フルスクリーン ", 0), 0u) << Platform::Utf16ToUtf8(entries[i]);
    }
}

// Follows one setting through a round trip. It starts as 1 and checked, is cleared by choosing
// REF, stays cleared after going back to HAL, and OK stores 0. Merely passing through REF
// therefore loses the user's earlier choice.
TEST_F(BootSettingDialogTest, TheReferenceDeviceUnchecksAndDisablesHardwareTnL) {
    params.hardwareTnL = 1;
    CScriptedDirect3D d3d({StartableAdapter()});
    CDialogState& d = Open(d3d);
    EXPECT_TRUE(d.IsItemEnabled(kTnL));
    EXPECT_TRUE(d.IsItemChecked(kTnL));
    ASSERT_TRUE(d.Select(kDeviceType, IndexOf(kDeviceType, u"REF")));
    EXPECT_FALSE(d.IsItemEnabled(kTnL));
    EXPECT_FALSE(d.IsItemChecked(kTnL));
    ASSERT_TRUE(d.Select(kDeviceType, IndexOf(kDeviceType, u"HAL")));
    EXPECT_TRUE(d.IsItemEnabled(kTnL));
    EXPECT_FALSE(d.IsItemChecked(kTnL));  // re-enabled, not re-checked
    d.Click(IDOK);
    EXPECT_EQ(params.hardwareTnL, 0);
}

TEST_F(BootSettingDialogTest, ADeviceWithOneBlendStageIsOfferedAndLogged) {
    SScriptedAdapter adapter = StartableAdapter();
    // One stage is below the two named in the log line. The shortfall is reported but does not
    // keep the device out of the list. REF is erased so that the list can be compared with a
    // single entry.
    adapter.caps[D3DDEVTYPE_HAL].MaxTextureBlendStages = 1;
    adapter.caps.erase(D3DDEVTYPE_REF);
    CScriptedDirect3D d3d({adapter});
    Open(d3d);
    EXPECT_EQ(Entries(kDeviceType), std::vector<std::u16string>{u"HAL"});
    EXPECT_TRUE(log->HasRecord("no support : MaxTextureBlendStages 2"));
}

TEST_F(BootSettingDialogTest, NoUsableDeviceShowsItsBoxAndCancels) {
    SScriptedAdapter adapter = StartableAdapter();
    adapter.caps.clear();
    CScriptedDirect3D d3d({adapter});
    CDialogState& d = Open(d3d);
    // The dialog ends itself inside Init, before any click. Its result is read only after this
    // check, since an open dialog has no result worth comparing.
    ASSERT_TRUE(d.HasEnded());
    EXPECT_EQ(d.Result(), IDCANCEL);
    EXPECT_EQ(boxes, std::vector<std::u16string>{
                         u"利用可能な３Ｄデバイスが無いためゲームを起動することができません。\nアプリケーションを終了します。"});
}

TEST_F(BootSettingDialogTest, OkWithDoNotShowInformsOnceAndStoresTheSwitchOff) {
    for (bool dontShow : {true, false}) {
        boxes.clear();
        // The round with the box ticked stored the switch as off. Without turning it on again the
        // second round would take the path that skips the dialog.
        g_SystemInf.SetShowBootDialog(true);
        CScriptedDirect3D d3d({StartableAdapter()});
        CDialogState& d = Open(d3d);
        d.MarkShown();
        if (dontShow) d.Click(kDontShow);
        ASSERT_TRUE(d.Click(IDOK));
        EXPECT_EQ(d.Result(), IDOK);
        EXPECT_EQ(boxes.size(), dontShow ? 1u : 0u);
        if (dontShow) {
            EXPECT_NE(boxes[0].find(u"「次回からこのダイアログを表示しない」"), std::u16string::npos);
        }
        EXPECT_EQ(g_SystemInf.IsShowBootDialog(), !dontShow);
        // OK leaves the centre of the dialog's window in the point the caller passed in;
        // BootDialogCentre does the arithmetic and has a test of its own below.
        EXPECT_EQ(centre.x, BootDialogCentre(d.GetWindowRect()).x);
    }
}

TEST_F(BootSettingDialogTest, TheLogSaysWhetherTheStoredSettingsWereFound) {
    struct SCase {
        DWORD textureFormat;
        DWORD multiSample;
        const char* line;
    };
    // One stored value is varied at a time: first a set that is offered, then a texture format and
    // then a sample count that this adapter does not offer. A single value that is not found is
    // enough for the "new settings" line.
    const SCase cases[] = {
        {D3DFMT_A8R8G8B8, 0, "前回と同じ設定を選択しました。\n"},
        {D3DFMT_A4R4G4B4, 0, "新しい設定を選択しました。\n"},  // not a render-target format on HAL
        {D3DFMT_A8R8G8B8, 8, "新しい設定を選択しました。\n"},
    };
    for (const SCase& c : cases) {
        FreshLog();
        params.textureFormat = c.textureFormat;
        params.multiSample = c.multiSample;
        CScriptedDirect3D d3d({StartableAdapter()});
        Open(d3d);
        bool found = false;
        for (const auto& line : log->Lines())
            if (line.level == LOG_REPORT && line.text.find(c.line) != std::string::npos) found = true;
        EXPECT_TRUE(found) << c.line;
    }
}

TEST_F(BootSettingDialogTest, TheTitleNamesTheProgramAndItsVersion) {
    CScriptedDirect3D d3d({StartableAdapter()});
    CDialogState& d = Open(d3d);
    const std::string title = Platform::Utf16ToUtf8(d.GetTitle());
    // regex_match has to cover the whole title, so text before the name or after the closing word
    // fails. The dots are escaped, and the version must have four numeric parts.
    EXPECT_TRUE(std::regex_match(title, std::regex("Orvia ver\\. [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+ - 起動設定")))
        << title;
}

TEST_F(BootSettingDialogTest, ADescriptionClearsHalfASecondAfterThePointerLeaves) {
    CScriptedDirect3D d3d({StartableAdapter()});
    CDialogState& d = Open(d3d);
    // The pointer leaves at 1000, which makes the clearing due at 1500. Had the second move at
    // 1200 started the wait again, the text would last until 1700, so the ticks at 1499 and 1500
    // pin down both the delay and its starting point.
    d.SetClock(1000);
    d.MouseMove(kMonitor);
    EXPECT_EQ(d.GetItemText(kDescription).rfind(u"使用するモニターと３Ｄデバイスを設定します。", 0), 0u);
    d.MouseMove(0);
    d.Tick(1200);
    d.MouseMove(0);  // moving on over the dialog does not put the clearing off
    d.Tick(1499);
    EXPECT_FALSE(d.GetItemText(kDescription).empty());
    d.Tick(1500);
    EXPECT_TRUE(d.GetItemText(kDescription).empty());
    d.MouseMove(IDOK);
    d.MouseMove(0);
    // Reaching a control at 1500 cancels the clearing that the leave had just started, so the text
    // is still there at 3000, well after it would have been due at 2000.
    d.MouseMove(IDCANCEL);  // back on a control before the timer: it stays
    d.Tick(3000);
    EXPECT_EQ(d.GetItemText(kDescription), u"『Orvia』を終了します。");
}

TEST(BootDialogCentreTest, OddSizesAreRoundedUpToEvenFirst) {
    struct SCase {
        RECT window;
        POINT centre;
    };
    // First row: 450 wide, 100 + 225 = 325. Second: 451 is rounded up to 452, 100 + 226 = 326,
    // where the plain mean of the edges would give 325. Third, left of zero: 11 becomes 12, -11 +
    // 6 = -5, and the height 7 becomes 8, -7 + 4 = -3.
    const SCase cases[] = {
        {{100, 50, 550, 456}, {325, 253}},
        {{100, 50, 551, 457}, {326, 254}},
        {{-11, -7, 0, 0}, {-5, -3}},
    };
    for (const SCase& c : cases) {
        const POINT p = BootDialogCentre(c.window);
        EXPECT_EQ(p.x, c.centre.x) << c.window.left << "," << c.window.right;
        EXPECT_EQ(p.y, c.centre.y) << c.window.top << "," << c.window.bottom;
    }
}

// An adapter without a usable device is left out of the list, so that list positions and adapter
// ordinals differ: the stored number is the ordinal everywhere.
TEST_F(BootSettingDialogTest, TheAdapterNumberIsTheOrdinalThroughout) {
    // Ordinal 0 has no device and ordinal 1 is usable, so the single list entry sits at position 0
    // while its adapter number is 1. Code that mixed up the two would ask about, or store, adapter
    // 0.
    SScriptedAdapter unusable = StartableAdapter();
    unusable.caps.clear();
    for (DWORD stored : {1u, 0u}) {
        FreshLog();
        params.adapter = stored;
        CScriptedDirect3D d3d({unusable, StartableAdapter()});
        CDialogState& d = Open(d3d);
        EXPECT_EQ(Entries(kMonitor).size(), 1u);
        EXPECT_EQ(log->HasRecord("前回と同じ設定を選択しました。"), stored == 1);
        EXPECT_TRUE(d.IsItemEnabled(IDOK));
        // Checked first because the loop below would pass without a single comparison if nothing
        // had been recorded.
        ASSERT_FALSE(d3d.checkedAdapters.empty());
        for (UINT adapter : d3d.checkedAdapters)
            EXPECT_EQ(adapter, 1u);
        d.Click(IDOK);
        EXPECT_EQ(d.Result(), IDOK);
        // Holds for a stored 0 as well: that adapter is not listed, the entry that is listed gets
        // selected, and OK writes its ordinal over the old number.
        EXPECT_EQ(params.adapter, 1u);
    }
}

}  // namespace

namespace {

using TestSupport::DarkPixels;

// The description brings characters the first frame's font lacked: the face is rebuilt between
// frames, and the last frame still shows every text.
TEST_F(BootSettingDialogTest, TheStandAloneHostDrawsTheJapaneseLabels) {
    // The steps have to be in the environment before the host runs. They put the pointer on the
    // monitor list, which fills the description, and wait for more frames; when they are used up
    // the host ends the dialog with IDCANCEL.
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", "hover:1286,wait:40");
    CScriptedDirect3D d3d({StartableAdapter()});
    TestSupport::CDialogPicture picture;
    logic = std::make_unique<CBootSettingDialog>(&d3d, &params, &devices, &centre);
    EXPECT_EQ(Platform::Ui::RunModalDialog(BootSettingDialogTemplate(), logic.get(), nullptr), IDCANCEL);
    const std::vector<BYTE>& last = picture.rgba;
    const UINT width = picture.width, height = picture.height;
    ASSERT_FALSE(last.empty());
    ASSERT_EQ(width, static_cast<UINT>(Platform::Ui::DialogUnitsToPixelsX(300)));
    struct SRegion {
        const char* what;
        RECT units;
        bool lit;
    };
    // The rectangles are in dialog units, so they hold at whatever scale the host draws. The lit
    // ones need at least one dark pixel; the unlit ones are gaps that must stay empty, which
    // catches controls drawn out of place.
    const SRegion regions[] = {
        {"label モニター", {7, 8, 68, 20}, true},
        {"check box 1292", {7, 122, 293, 132}, true},
        {"button ゲームを起動", {7, 228, 82, 244}, true},
        {"description", {13, 148, 289, 170}, true},
        {"gap left of the buttons' row", {0, 102, 6, 246}, false},
        {"gap below the buttons", {0, 246, 300, 250}, false},
    };
    for (const SRegion& r : regions)
        EXPECT_EQ(DarkPixels(last, width, height, r.units) > 0, r.lit) << r.what;
}

// No text of the dialog needs more room than its control gives, with the lists filled.
TEST_F(BootSettingDialogTest, EveryTextFitsItsControl) {
    CScriptedDirect3D d3d({StartableAdapter()});
    CDialogState& d = Open(d3d);
    // Passes when the list of overflows is empty. Each entry found is reported as its own failure,
    // so one run names all the controls that are too small.
    for (const Platform::Ui::STextOverflow& o : Platform::Ui::FindTextOverflows(d))
        ADD_FAILURE() << "control " << o.id << " \"" << Platform::Utf16ToUtf8(o.text) << "\" needs " << o.needed
                      << " px, has " << o.room;
}

// The pointer over a control, moved as the player's is, fills the description box.
TEST_F(BootSettingDialogTest, ThePointerOverAControlShowsItsDescription) {
    // The script wants pixels, so the point is converted from dialog units and stays on the same
    // control at another scale.
    const std::string at = std::to_string(Platform::Ui::DialogUnitsToPixelsX(150)) + ":" +
                           std::to_string(Platform::Ui::DialogUnitsToPixelsY(30));
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", ("wait:40,point:" + at + ",wait:200").c_str());
    CScriptedDirect3D d3d({StartableAdapter()});
    std::u16string shown;
    Platform::Ui::SetDialogFrameHook([&](const CDialogState& dialog, UINT, UINT, const std::vector<BYTE>&) {
        // Keeps the first text that appears and leaves it alone afterwards, so later frames cannot
        // replace it before it is compared.
        if (shown.empty()) shown = dialog.GetItemText(1307);
    });
    logic = std::make_unique<CBootSettingDialog>(&d3d, &params, &devices, &centre);
    EXPECT_EQ(Platform::Ui::RunModalDialog(BootSettingDialogTemplate(), logic.get(), nullptr), IDCANCEL);
    Platform::Ui::SetDialogFrameHook(nullptr);
    EXPECT_NE(shown.find(u"デバイスの基本動作タイプ"), std::u16string::npos) << "the device list's description";
}

}  // namespace
