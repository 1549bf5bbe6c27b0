/*
 * Runs the modal dialog that picks the monitor, device type, screen mode, texture format, filter
 * and antialiasing before the game starts. Opening it enumerates the devices and fills the lists
 * from the stored parameters, each list depending on the choices in those before it. A changed
 * choice refills the lists that depend on it and tests again whether OK may be pressed. OK checks
 * the choice against Direct3D and only then writes it to the caller's SBootParam; cancelling
 * leaves that untouched. With the dialog switched off in the system settings, opening it goes
 * straight to OK, and the dialog stays open only if that fails.
 */
#include "Common/SettingScreen/BootSettingDialog.h"

#include <cstring>
#include <string>

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/SystemOption/AnalogKeySetting.h"
#include "Common/SettingScreen/BootDeviceCaps.h"
#include "Common/SystemOption/BootParam.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/AppTitle.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Lib/app/Log.h"
#include "Platform/ui/DialogHost.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinModule.h"

using Platform::Ui::CDialogState;
using Platform::Ui::EControlKind;
using Platform::Ui::IDC_STATIC;
using Platform::Ui::SDialogTemplate;

namespace {

// These ids tie three places together: the template's controls, the help texts and the switches in
// the handlers. A new control needs its id in each of them that applies.
constexpr WORD IDC_MONITOR = 1286;
constexpr WORD IDC_SCREEN_MODE = 1287;
constexpr WORD IDC_COLOURS = 1288;
constexpr WORD IDC_SETTINGS = 1289;
constexpr WORD IDC_IGNORE_CAPS = 1290;
constexpr WORD IDC_VSYNC = 1291;
constexpr WORD IDC_DONT_SHOW = 1292;
constexpr WORD IDC_MULTISAMPLE = 1293;
constexpr WORD IDC_DEVICE_TYPE = 1294;
constexpr WORD IDC_FILTER = 1295;
constexpr WORD IDC_DESCRIPTION = 1307;
constexpr WORD IDC_TNL = 1188;
constexpr WORD IDC_PIXEL_SHADER = 1189;
constexpr WORD IDC_VERTEX_SHADER = 1190;
constexpr WORD IDC_MIPMAP = 1191;
constexpr WORD IDC_HELP = 3;
constexpr UINT_PTR DESCRIPTION_TIMER = 1;
// The delay keeps a help text standing while the mouse crosses a gap between two controls.
constexpr DWORD DESCRIPTION_CLEAR_MS = 500;

// The single entry of a list that has nothing to offer. It carries the value 0 and its list is
// disabled, which is how InrSelected tells it from a real 0 such as windowed mode.
constexpr const WCHAR* kNotSelectable = u"選択不可";

struct SDescription {
    WORD id;
    const WCHAR* text;
};

// Help texts shown while the mouse is over a control. An id without an entry here gives an empty
// description, so a missing row does no harm beyond the blank text.
constexpr SDescription kDescriptions[] = {
    {IDC_MONITOR,
     u"使用するモニターと３Ｄデバイスを設定します。\n\nフルスクリーン表示する際は、ここで指定したモニターにフルスクリーン表示されることになります。\n環境によっては指定したモニター以外にウィンドウを移動させると描画が遅くなることがあります。"},
    {IDC_DEVICE_TYPE,
     u"デバイスの基本動作タイプを設定します。\n\n『HAL』\nハードウェア（３Ｄデバイス）を使用して描画します。高速に描画できます。\n\n『REF』\nソフトウェア（ＣＰＵ）を使用して描画します。非常に低速に動作します。"},
    {IDC_SCREEN_MODE, u"ゲーム画面の表示方法を設定します。\n\nフルスクリーンの場合は画面の色数も指定できます。"},
    {IDC_COLOURS,
     u"画像（テクスチャ）の色数を設定します。\n\nbit 数が多いほど画像が綺麗に表示されますが、その分ビデオメモリを多く消費します。"},
    {IDC_FILTER,
     u"拡大や縮小した画像（テクスチャ）を滑らかに表示する方法を設定します。\n\n『なし』\n拡大した画像がモザイク状に表示されますが、最も高速に描画できます。\n\n『バイリニア』\n標準的な方法です。\n\n『異方性』\nバイリニアよりも詳細な処理を行います。倍率が大きいほど精度が高くなりますが、その分処理が重くなります。"},
    {IDC_MULTISAMPLE,
     u"３Ｄオブジェクトのポリゴンの境界線を滑らかに表示する度合いを設定します。\n\n倍率が上がるほどより滑らかに表示されますが、その分処理が重くなります。\nまた、通常よりビデオメモリを多く消費します。\n\n正常に描画できない場合は「なし」に設定してください。"},
    {IDC_TNL,
     u"３Ｄデバイスを使用して頂点処理と光源処理を行うようにします。\n\nこの機能を使用すると３Ｄオブジェクトの表示が高速化します。\n正常に描画されない場合はチェックマークを外してください。\n\n３Ｄデバイスを使用しない場合はＣＰＵを使用して処理を行います。"},
    {IDC_PIXEL_SHADER, u"ピクセルシェーダを使用します。\n\n正常に描画できない場合はこのチェックをはずしてください。"},
    {IDC_VERTEX_SHADER, u"バーテックスシェーダを使用します。\n\n正常に描画できない場合はこのチェックをはずしてください。"},
    {IDC_MIPMAP,
     u"ミップマップを使用します。\n\nこの機能を使用すると、縮小した画像（テクスチャ）が滑らかに表示されます。\n\nこの機能を使用するとより多くのビデオメモリが必要になります。\n正常に描画できない場合はこのチェックをはずしてください。"},
    {IDC_VSYNC,
     u"モニターのリフレッシュレートに従って描画します。\n\nちらつきが抑えられますが、フレームレートがモニターのリフレッシュレートに依存することになります。"},
    {IDC_DONT_SHOW, u"次回の起動時から、起動設定を表示せずに同じ設定でゲームを起動するようにします。"},
    {IDOK, u"ゲームを始めます。"},
    {IDCANCEL, u"『Orvia』を終了します。"},
    {IDC_SETTINGS, u"環境設定を表示します。\n\n環境設定はゲームの動作に関する詳細な設定が行えます。"},
};

const WCHAR* InrDescription(WORD id) {
    for (const auto& d : kDescriptions)
        if (d.id == id) return d.text;
    return nullptr;
}

// Answers 0 when no type is selected. D3DDEVTYPE_HAL is 1 and D3DDEVTYPE_REF is 2, so 0 never
// means a real device. The enabled state needs no test, because the placeholder entry carries 0 as
// well.
DWORD InrSelectedType(const CDialogState& dialog) {
    CDialogState::SListEntry entry;
    const int index = dialog.GetListSelection(IDC_DEVICE_TYPE);
    return dialog.GetListEntry(IDC_DEVICE_TYPE, index, &entry) ? static_cast<DWORD>(entry.data) : 0;
}

}  // namespace

// Each rectangle gives left, top, right and bottom edges, not a size: the start button {7, 228,
// 82, 244} is 75 wide and 16 high. The form is built on the first call and lives until the program
// ends, so the reference stays valid.
const SDialogTemplate& BootSettingDialogTemplate() {
    using K = EControlKind;
    static const SDialogTemplate form{
        u"起動設定",
        {300, 250},
        {
            {IDC_STATIC, K::Label, u"モニター", {7, 10, 72, 20}},
            {IDC_MONITOR, K::DropDownList, u"", {74, 8, 293, 20}},
            {IDC_STATIC, K::Label, u"デバイス", {7, 26, 72, 36}},
            {IDC_DEVICE_TYPE, K::DropDownList, u"", {74, 24, 293, 36}},
            {IDC_STATIC, K::Label, u"画面モード", {7, 42, 72, 52}},
            {IDC_SCREEN_MODE, K::DropDownList, u"", {74, 40, 293, 52}},
            {IDC_STATIC, K::Label, u"テクスチャ", {7, 58, 72, 68}},
            {IDC_COLOURS, K::DropDownList, u"", {74, 56, 293, 68}},
            {IDC_STATIC, K::Label, u"フィルタ", {7, 74, 72, 84}},
            {IDC_FILTER, K::DropDownList, u"", {74, 72, 293, 84}},
            {IDC_STATIC, K::Label, u"アンチエイリアス", {7, 90, 72, 100}},
            {IDC_MULTISAMPLE, K::DropDownList, u"", {74, 88, 293, 100}},
            {IDC_TNL, K::CheckBox, u"HardwareT&&L(&L)", {7, 108, 100, 118}},
            {IDC_MIPMAP, K::CheckBox, u"ミップマップ(&M)", {105, 108, 195, 118}},
            {IDC_VSYNC, K::CheckBox, u"垂直同期(&Y)", {197, 108, 293, 118}},
            {IDC_PIXEL_SHADER, K::CheckBox, u"PixelShader(&P)", {7, 120, 100, 130}, true},
            {IDC_VERTEX_SHADER, K::CheckBox, u"VertexShader(&V)", {105, 120, 195, 130}, true},
            {IDC_IGNORE_CAPS, K::CheckBox, u"デバイス能力を無視(&N)", {197, 120, 293, 130}, true},
            {IDC_DONT_SHOW, K::CheckBox, u"次回からこのダイアログを表示しない(&W)", {7, 122, 293, 132}},
            {IDC_STATIC, K::GroupBox, u"説明", {7, 136, 293, 222}},
            {IDC_DESCRIPTION, K::Label, u"", {13, 148, 289, 218}},
            {IDOK, K::DefaultButton, u"ゲームを起動", {7, 228, 82, 244}},
            {IDC_SETTINGS, K::Button, u"環境設定(&E)", {88, 228, 163, 244}},
            {IDC_HELP, K::Button, u"ヘルプ(&H)", {169, 228, 211, 244}, true, true},
            {IDCANCEL, K::Button, u"終了する", {218, 228, 293, 244}},
        }};
    return form;
}

// An odd width or height is rounded up to even before it is halved. A window from 100 to 401 is
// 301 wide, counts as 302 and has its centre at 251.
POINT BootDialogCentre(const RECT& window) {
    LONG width = window.right - window.left;
    LONG height = window.bottom - window.top;
    width += width & 1;
    height += height & 1;
    return POINT{window.left + width / 2, window.top + height / 2};
}

CBootSettingDialog::CBootSettingDialog(IDirect3D9* d3d, SBootParam* params, CDeviceInfoList* devices,
                                       POINT* position)
    : m_d3d(d3d), m_params(params), m_devices(devices), m_position(position) {}

// Every early return ends the dialog with IDCANCEL first, so the caller sees a failed start as a
// cancelled one and the parameters keep their stored values.
void CBootSettingDialog::OnInitDialog(CDialogState& dialog) {
    // Remembered once, because InrOk itself changes the setting after a failed start and must
    // still know how this dialog was opened.
    m_openedWithSwitchOn = g_SystemInf.IsShowBootDialog();
    // The enumeration applies CheckBootDeviceCaps to the devices it finds. Everything below reads
    // its result from m_devices, so it has to come first.
    HRESULT hr = m_devices->Enumerate(m_d3d, m_params->width, m_params->height, m_params->pixelShaderLimit,
                                      m_params->vertexShaderLimit, CheckBootDeviceCaps, 0);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"boot setting : device enumeration failed");
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // The same condition decides in InrFillMonitors which adapters are listed, so getting past
    // this check means the monitor list will have at least one entry.
    bool usable = false;
    for (DWORD i = 0; i < m_devices->GetCount(); ++i) {
        const CDeviceInfo* info = m_devices->GetDeviceInfo(i);
        if (info && (info->IsHalUsable() || info->IsRefUsable())) usable = true;
    }
    if (!usable) {
        MessageBoxW(dialog.Owner(),
                    u"利用可能な３Ｄデバイスが無いためゲームを起動することができません。\nアプリケーションを終了します。",
                    APP_TITLE, MB_ICONWARNING | MB_SETFOREGROUND);
        dialog.EndDialog(IDCANCEL);
        return;
    }

    // The stored adapter number is an adapter ordinal everywhere: the list's item data, the
    // reselection, the validation and OK all use the ordinal, never a position in the list.
    m_filling = true;
    // Starts true and is only ever narrowed with &=, so one stored value that is no longer offered
    // makes it false for good. InrOk needs it when the dialog is switched off.
    m_storedFound = true;
    // The order matters: the device types come from the selected monitor, the screen modes from
    // monitor and type, and the texture and multisample lists from the selected mode. Filling a
    // list before those it depends on would leave it empty and disabled.
    InrFillMonitors(dialog, m_params->adapter);
    m_storedFound &= InrFillList(dialog, IDC_DEVICE_TYPE, m_params->deviceType);
    m_storedFound &= InrFillList(dialog, IDC_SCREEN_MODE, m_params->screenFormat);
    m_storedFound &= InrFillList(dialog, IDC_COLOURS, m_params->textureFormat);
    m_storedFound &= InrFillList(dialog, IDC_FILTER, m_params->textureFilter);
    m_storedFound &= InrFillList(dialog, IDC_MULTISAMPLE, m_params->multiSample);
    dialog.CheckItem(IDC_TNL, m_params->hardwareTnL != 0);
    dialog.CheckItem(IDC_VSYNC, m_params->vsync != 0);
    dialog.CheckItem(IDC_PIXEL_SHADER, m_params->pixelShader != 0);
    dialog.CheckItem(IDC_VERTEX_SHADER, m_params->vertexShader != 0);
    dialog.CheckItem(IDC_MIPMAP, m_params->mipmap != 0);
    // Must follow the CheckItem calls above: it clears stored check marks that the selected device
    // cannot honour. Such a cleared box does not count against m_storedFound.
    InrUpdateChecks(dialog);
    m_filling = false;
    Log(SRC_LOC, LOG_REPORT, m_storedFound ? u"前回と同じ設定を選択しました。\n" : u"新しい設定を選択しました。\n");

    // The executable's own version resource, as the main window's title shows it.
    WCHAR module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when the path was cut off, so only a shorter
    // length means a whole path.
    DWORD version = length > 0 && length < MAX_PATH ? GetExeFileVersion(module) : EXE_FILE_VERSION_ERROR;
    if (version == EXE_FILE_VERSION_ERROR) {
        Log(SRC_LOC, LOG_ERROR, u"boot setting : no file version of \"%s\"", module);
        version = 0;
    }
    dialog.SetTitle(Platform::Format(u"%s ver. %u.%u.%u.%u - 起動設定", APP_TITLE, version >> 24,
                                     (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF));
    dialog.SetItemText(IDC_DESCRIPTION, u"");
    InrEnableOk(dialog);
    // With the dialog switched off this accepts the stored settings at once. If InrOk refuses them
    // it returns without ending the dialog, which then stays open for the player to choose.
    if (!m_openedWithSwitchOn) InrOk(dialog);
}

// Lists the adapters that have a usable HAL or REF device and selects the one whose ordinal is
// `want`. If it is not listed, the first entry is selected and m_storedFound becomes false.
void CBootSettingDialog::InrFillMonitors(CDialogState& dialog, DWORD_PTR want) {
    dialog.ResetList(IDC_MONITOR);
    int select = 0;
    bool found = false;
    for (DWORD i = 0; i < m_devices->GetCount(); ++i) {
        const CDeviceInfo* info = m_devices->GetDeviceInfo(i);
        // Skipped adapters still use up a number in the label: if the first of two is unusable,
        // the only entry reads モニター2.
        if (!info || !(info->IsHalUsable() || info->IsRefUsable())) continue;
        const D3DADAPTER_IDENTIFIER9& identifier = info->GetIdentifier();
        // The description is a fixed-size char array, so the length is bounded by the array in
        // case there is no terminator.
        const std::string description(identifier.Description,
                                      strnlen(identifier.Description, sizeof identifier.Description));
        const int index = dialog.AddListEntry(
            IDC_MONITOR, Platform::Format(u"[モニター%u] %s", i + 1, Platform::Cp932ToUtf16(description)),
            static_cast<DWORD_PTR>(info->GetAdapter()));
        if (!found && static_cast<DWORD_PTR>(info->GetAdapter()) == want) {
            select = index;
            found = true;
        }
    }
    // -1 stands for no selection, used when the list stayed empty.
    dialog.SetListSelection(IDC_MONITOR, dialog.GetListCount(IDC_MONITOR) > 0 ? select : -1);
    m_storedFound &= found;
}

// Reads the value behind a list's selected entry. False for a disabled list or one without a
// selection, and then *data is not written, so callers set their default beforehand or afterwards.
bool CBootSettingDialog::InrSelected(const CDialogState& dialog, WORD id, DWORD_PTR* data) const {
    CDialogState::SListEntry entry;
    if (!dialog.IsItemEnabled(id) || !dialog.GetListEntry(id, dialog.GetListSelection(id), &entry)) return false;
    *data = entry.data;
    return true;
}

// The chosen monitor's device entry, or null when no monitor is selected. The pointer belongs to
// m_devices and must not be deleted.
CDeviceInfo* CBootSettingDialog::InrAdapter(const CDialogState& dialog) const {
    DWORD_PTR ordinal = 0;
    if (!InrSelected(dialog, IDC_MONITOR, &ordinal)) return nullptr;
    return m_devices->FindByAdapter(static_cast<INT>(ordinal));
}

// Finds the enumerated mode matching the chosen monitor, type and screen mode. Null when a choice
// is missing or the enumeration has no such mode; the lists built from it then come out empty.
const CDeviceModeInfo* CBootSettingDialog::InrMode(const CDialogState& dialog) const {
    const CDeviceInfo* info = InrAdapter(dialog);
    DWORD_PTR screen = 0;
    if (!info || !InrSelected(dialog, IDC_SCREEN_MODE, &screen)) return nullptr;
    const DWORD type = InrSelectedType(dialog);
    // The windowed entry stands for the windowed mode of the adapter's desktop format.
    const bool fullScreen = screen != 0;
    // A full-screen entry carries its D3DFORMAT as the value, while 0 marks the windowed entry.
    const D3DFORMAT format = fullScreen ? static_cast<D3DFORMAT>(screen) : info->GetDesktopFormat();
    const INT index = info->FindMode(type, format, fullScreen);
    return index < 0 ? nullptr : info->GetMode(type, static_cast<DWORD>(index));
}

// Rebuilds one list from the current choices in the lists before it and tries to select `want`.
// True means that value was offered and selected; false means the first entry stands in for it.
// Only the first fill uses the answer, for m_storedFound.
bool CBootSettingDialog::InrFillList(CDialogState& dialog, WORD id, DWORD_PTR want) {
    dialog.ResetList(id);
    const CDeviceInfo* info = InrAdapter(dialog);
    const DWORD type = InrSelectedType(dialog);
    const CDeviceModeInfo* mode = InrMode(dialog);
    switch (id) {
        case IDC_DEVICE_TYPE:
            if (info && info->IsHalUsable()) dialog.AddListEntry(id, u"HAL", D3DDEVTYPE_HAL);
            if (info && info->IsRefUsable()) dialog.AddListEntry(id, u"REF", D3DDEVTYPE_REF);
            break;
        case IDC_SCREEN_MODE:
            // Without a device type there are no modes to ask for, so the list stays empty and
            // falls to the placeholder below.
            if (!info || !type) break;
            // With fullScreenOnly set the value 0 is not offered, so a stored windowed choice is
            // not found and the first full-screen mode is selected instead.
            if (!m_params->fullScreenOnly) dialog.AddListEntry(id, u"ウィンドウ", 0);
            for (DWORD i = 0; i < info->GetModeCount(type); ++i) {
                const CDeviceModeInfo* m = info->GetMode(type, i);
                if (m && m->IsFullScreen())
                    dialog.AddListEntry(id, Platform::Format(u"フルスクリーン %s", FormatDepthName(m->GetFormat())),
                                        m->GetFormat());
            }
            break;
        case IDC_COLOURS:
            for (DWORD i = 0; mode && i < mode->GetTextureFormatCount(); ++i)
                dialog.AddListEntry(id, FormatDepthName(mode->GetTextureFormat(i)), mode->GetTextureFormat(i));
            break;
        case IDC_FILTER:
            // The filter's index is also the entry's value, so textureFilter stores that index.
            // HAL and REF have separate support tables.
            for (DWORD i = 0; info && type && i < FILTER_INDEX_COUNT; ++i) {
                const bool supported =
                    type == D3DDEVTYPE_HAL ? info->IsHalFilterSupported(i) : info->IsRefFilterSupported(i);
                if (supported) dialog.AddListEntry(id, FilterNameJa(i), i);
            }
            break;
        case IDC_MULTISAMPLE:
            for (DWORD i = 0; mode && i < mode->GetMultiSampleTypeCount(); ++i)
                dialog.AddListEntry(id, MultiSampleName(mode->GetMultiSampleType(i)), mode->GetMultiSampleType(i));
            break;
        default:
            return false;
    }
    // Counted before the placeholder is added, so an empty list is recognised here.
    const int count = dialog.GetListCount(id);
    if (count <= 0) {
        dialog.AddListEntry(id, kNotSelectable, 0);
        dialog.SetListSelection(id, 0);
        dialog.EnableItem(id, false);
        // A stored 0 agrees with a list that has nothing to offer, so it still counts as found;
        // any other stored value is lost.
        return want == 0;
    }
    // An earlier fill may have disabled the list for lack of entries.
    dialog.EnableItem(id, true);
    for (int i = 0; i < count; ++i) {
        CDialogState::SListEntry entry;
        if (dialog.GetListEntry(id, i, &entry) && entry.data == want) {
            dialog.SetListSelection(id, i);
            return true;
        }
    }
    // The wanted value is gone, so the first entry is taken and the caller is told.
    dialog.SetListSelection(id, 0);
    return false;
}

// Enables each check box only if the chosen monitor and device type support its feature. Enabling
// does not bring a check mark back: going from HAL to REF and back to HAL leaves hardware T&L
// unchecked.
void CBootSettingDialog::InrUpdateChecks(CDialogState& dialog) {
    const CDeviceInfo* info = InrAdapter(dialog);
    const DWORD type = InrSelectedType(dialog);
    const struct {
        WORD id;
        bool enabled;
    } checks[] = {
        {IDC_TNL, info && type == D3DDEVTYPE_HAL && info->HasHardwareTnL()},
        {IDC_PIXEL_SHADER, info && info->IsPixelShaderOk(type)},
        {IDC_VERTEX_SHADER, info && info->IsVertexShaderOk(type)},
        {IDC_MIPMAP, info && info->CanMipMap(type)},
    };
    for (const auto& check : checks) {
        dialog.EnableItem(check.id, check.enabled);
        if (!check.enabled) dialog.CheckItem(check.id, false);  // a disabled box is also unchecked
    }
}

// Refills the stages from first to last, both included, keeping each list's choice if it is still
// offered. Stages run in order of dependence, so each one already sees the new choices of those
// before it.
void CBootSettingDialog::InrFillFrom(CDialogState& dialog, int first, int last) {
    // Indexed by the fill stage. The 0 holds the place of the check box stage, which has no list
    // and is handled before the lookup.
    static constexpr WORD kLists[] = {IDC_DEVICE_TYPE, 0, IDC_SCREEN_MODE, IDC_COLOURS, IDC_FILTER, IDC_MULTISAMPLE};
    for (int stage = first; stage <= last; ++stage) {
        if (stage == FILL_CHECKS) {
            InrUpdateChecks(dialog);
            continue;
        }
        const WORD id = kLists[stage];
        // Read before InrFillList empties the list. For a list without a usable choice 0 is
        // wanted, which selects windowed mode or the filter with index 0 where offered, and
        // otherwise the first entry.
        DWORD_PTR previous = 0;
        if (!InrSelected(dialog, id, &previous)) previous = 0;
        InrFillList(dialog, id, previous);
    }
}

// Each case begins at the first stage that depends on the changed control and ends at the last.
// The multisample list has no case, since no other list is built from it and InrValidate does not
// look at it.
void CBootSettingDialog::OnSelectionChange(CDialogState& dialog, WORD id) {
    switch (id) {
        case IDC_MONITOR:
            InrFillFrom(dialog, FILL_DEVICE_TYPE, FILL_MULTISAMPLE);
            break;
        case IDC_DEVICE_TYPE:
            // Starts with the check boxes, as the list of types itself depends only on the
            // monitor.
            InrFillFrom(dialog, FILL_CHECKS, FILL_MULTISAMPLE);
            break;
        case IDC_SCREEN_MODE:
            InrFillFrom(dialog, FILL_SCREEN_MODE, FILL_MULTISAMPLE);
            break;
        case IDC_COLOURS:
            InrFillFrom(dialog, FILL_COLOURS, FILL_FILTER);
            break;
        case IDC_FILTER:
            InrFillFrom(dialog, FILL_FILTER, FILL_FILTER);
            break;
        default:
            return;
    }
    InrEnableOk(dialog);
}

// Decides whether the present choices can start the game by asking Direct3D itself, not the stored
// enumeration. The filter and multisample lists are not required, because InrOk falls back to 0
// for them.
bool CBootSettingDialog::InrValidate(const CDialogState& dialog) const {
    const CDeviceInfo* info = InrAdapter(dialog);
    DWORD_PTR screen = 0;
    DWORD_PTR texture = 0;
    if (!info || !InrSelected(dialog, IDC_SCREEN_MODE, &screen)) return false;
    if (!InrSelected(dialog, IDC_COLOURS, &texture)) return false;  // "選択不可"
    const UINT adapter = static_cast<UINT>(info->GetAdapter());
    const bool windowed = screen == 0;
    D3DFORMAT format = static_cast<D3DFORMAT>(screen);
    // A windowed device has to fit the desktop, so its present format is asked for here; it may
    // have changed since the devices were enumerated.
    if (windowed) {
        D3DDISPLAYMODE mode{};
        HRESULT hr = m_d3d->GetAdapterDisplayMode(adapter, &mode);
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"boot setting : GetAdapterDisplayMode failed : adapter %u", adapter);
            return false;
        }
        format = mode.Format;
    }
    const auto type = static_cast<D3DDEVTYPE>(InrSelectedType(dialog));
    // In windowed mode D3DFMT_UNKNOWN as the back buffer format stands for the current display
    // format. In full screen the display and the back buffer use the same chosen format.
    return SUCCEEDED(
        m_d3d->CheckDeviceType(adapter, type, format, windowed ? D3DFMT_UNKNOWN : format, windowed ? TRUE : FALSE));
}

void CBootSettingDialog::InrEnableOk(CDialogState& dialog) {
    dialog.EnableItem(IDOK, InrValidate(dialog));
}

// Accepts the choices: checks them, writes them to the parameters, reports the window's centre,
// updates the show setting and ends the dialog. Reached from the OK button and, with the dialog
// switched off, from OnInitDialog before the player has seen anything.
void CBootSettingDialog::InrOk(CDialogState& dialog) {
    // Switched off, only the stored choice itself may start: a value that is no longer offered
    // was replaced by another entry, which the player has not chosen.
    const bool storedOnly = !dialog.IsShown() && !m_openedWithSwitchOn;
    if (!InrValidate(dialog) || (storedOnly && !m_storedFound)) {
        MessageBoxW(dialog.Owner(), u"指定されたモードで起動することはできません。", nullptr, MB_ICONWARNING);
        // Turned on so that the next start shows the dialog instead of failing on the same stored
        // values again.
        g_SystemInf.SetShowBootDialog(true);
        return;
    }
    const CDeviceInfo* info = InrAdapter(dialog);
    if (!info) {
        Log(SRC_LOC, LOG_ERROR, u"boot setting : no adapter entry for the chosen monitor");
        return;
    }
    DWORD_PTR screen = 0, texture = 0, filter = 0, samples = 0;
    // InrValidate has already required these two lists to have a selection, so their results are
    // not tested again.
    InrSelected(dialog, IDC_SCREEN_MODE, &screen);
    InrSelected(dialog, IDC_COLOURS, &texture);
    if (!InrSelected(dialog, IDC_FILTER, &filter)) filter = 0;
    if (!InrSelected(dialog, IDC_MULTISAMPLE, &samples)) samples = 0;
    const DWORD type = InrSelectedType(dialog);
    m_params->adapter = static_cast<DWORD>(info->GetAdapter());
    m_params->deviceType = type;
    m_params->screenFormat = static_cast<DWORD>(screen);
    m_params->textureFormat = static_cast<DWORD>(texture);
    m_params->textureFilter = static_cast<DWORD>(filter);
    m_params->multiSample = static_cast<DWORD>(samples);
    m_params->hardwareTnL = dialog.IsItemChecked(IDC_TNL) ? 1 : 0;
    m_params->vsync = dialog.IsItemChecked(IDC_VSYNC) ? 1 : 0;
    m_params->pixelShader = dialog.IsItemChecked(IDC_PIXEL_SHADER) ? 1 : 0;
    m_params->vertexShader = dialog.IsItemChecked(IDC_VERTEX_SHADER) ? 1 : 0;
    m_params->mipmap = dialog.IsItemChecked(IDC_MIPMAP) ? 1 : 0;
    // Derived from the device type, not chosen by the player: 1 when the type has no full-screen
    // mode at all on this adapter.
    m_params->windowedOnly = info->HasFullScreenMode(type) ? 0 : 1;
    // Taken while the dialog still has its window rectangle. The caller may pass null if it has no
    // use for the position.
    if (m_position) *m_position = BootDialogCentre(dialog.GetWindowRect());
    // The "do not show again" box counts only if the dialog was switched on when it opened. After
    // a failed automatic start the setting stays on, as set above, whatever the box says.
    if (m_openedWithSwitchOn) {
        const bool dontShow = dialog.IsItemChecked(IDC_DONT_SHOW);
        // The notice tells the player where to turn the dialog back on.
        if (dontShow && dialog.IsShown()) {
            MessageBoxW(dialog.Owner(),
                        u"「次回からこのダイアログを表示しない」オプションを有効にしました。\n\n再びこのダイアログを表示するようにするには\n「環境設定」→「その他」→「起動設定ダイアログを表示」\nにチェックマークを付けてください。",
                        APP_TITLE, MB_ICONINFORMATION);
        }
        g_SystemInf.SetShowBootDialog(!dontShow);
    }
    dialog.EndDialog(IDOK);
}

void CBootSettingDialog::OnCommand(CDialogState& dialog, WORD id) {
    switch (id) {
        case IDOK:
            InrOk(dialog);
            break;
        case IDCANCEL:
            dialog.EndDialog(IDCANCEL);
            break;
        // The settings dialog runs on top of this one, which stays open with its choices as they
        // were.
        case IDC_SETTINGS:
            RunSettingDialog(dialog.Owner(), nullptr, nullptr, nullptr, true, true);
            break;
        case IDC_HELP: {
            // There is no help viewer: the help file never opens.
            const std::u16string path = Platform::Format(u"%s:%s%s::%s", u"mk:@MSITStore", GetInstallFolder(),
                                                         u"help.chm", u"/res/Settings/BootSetting.html");
            MessageBoxW(dialog.Owner(),
                        Platform::Format(u"ヘルプファイル \"%s\" を開くことができませんでした。", path).c_str(),
                        APP_TITLE, MB_ICONWARNING);
            break;
        }
        default:
            break;
    }
}

// Shows the help text of the control under the mouse. With id 0, no control, the text is not
// cleared at once but by a timer, which reaching another control cancels.
void CBootSettingDialog::OnMouseMove(CDialogState& dialog, WORD id) {
    if (id != 0) {
        const WCHAR* text = InrDescription(id);
        dialog.SetItemText(IDC_DESCRIPTION, text ? text : u"");
        dialog.KillTimer(DESCRIPTION_TIMER);
        return;
    }
    // The timer is started only once: setting it anew on each movement would keep the text
    // standing for as long as the mouse moves.
    if (!dialog.GetItemText(IDC_DESCRIPTION).empty() && !dialog.IsTimerSet(DESCRIPTION_TIMER))
        dialog.SetTimer(DESCRIPTION_TIMER, DESCRIPTION_CLEAR_MS);
}

void CBootSettingDialog::OnTimer(CDialogState& dialog, UINT_PTR timer) {
    if (timer != DESCRIPTION_TIMER) return;
    // Stopped on its first tick, so that it clears the text once and OnMouseMove can set it again.
    dialog.KillTimer(DESCRIPTION_TIMER);
    dialog.SetItemText(IDC_DESCRIPTION, u"");
}

// True only when the player or the automatic start ended the dialog with OK; `params` then holds
// the choices. The null checks cover what the dialog cannot do without, while `devices` and
// `position` are optional.
bool RunBootSettingDialog(HINSTANCE, HWND owner, IDirect3D9* d3d, SBootParam* params, CDeviceInfoList* devices,
                          POINT* position) {
    if (!owner || !params || !d3d) {
        Log(SRC_LOC, LOG_ERROR, u"boot setting : null window, parameters or Direct3D object");
        return false;
    }
    // Used when the caller passes no list of its own and gone on return. A caller that needs the
    // enumeration afterwards has to supply one.
    CDeviceInfoList local;
    // The dialog logic keeps these pointers without owning them; they stay valid because the modal
    // call below returns before any local is destroyed.
    CBootSettingDialog logic(d3d, params, devices ? devices : &local, position);
    const LONG_PTR result = Platform::Ui::RunModalDialog(BootSettingDialogTemplate(), &logic, owner);
    return result == IDOK;
}
