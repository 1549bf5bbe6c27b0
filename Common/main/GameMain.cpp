/*
 * Starts the program, runs its message loop and shuts the log at the end. GameMain calls
 * AppStartup, which loads settings and saves and makes the window in InitApplication, lets the
 * boot dialog choose the display, and builds the device, input, job worker, tasks and sound in
 * BootDevices. Later steps rely on earlier ones, and a failure after the single-instance check
 * goes through InrStartupExit, so the loop is not entered. g_SystemInf carries settings between
 * the steps, and g_AppStateFlags holds frames back until the start-up is done. In the loop, a
 * frame runs only when no message waits.
 */
#include "Common/main/GameMain.h"

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/Initial/AppCursorTable.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Initial/InputDevices.h"
#include "Common/Initial/SettingsOnly.h"
#include "Common/Initial/Shutdown.h"
#include "Common/Initial/StartupChain.h"
#include "Common/MainWindow.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SystemOption/BootParam.h"
#include "Common/SettingScreen/BootSettingDialog.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TextControl/EudcLoader.h"
#include "Common/TextControl/FontTable.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/Utilitys/ProcessMemory.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Common/main/Frame.h"
#include "Common/main/FramePacing.h"
#include "Common/main/Game.h"
#include "Common/main/GlobalObjects.h"
#include "Common/main/InputTestHook.h"
#include "Common/main/MovieTestHook.h"
#include "Common/main/ScreenTestHook.h"
#include "Common/main/SoundTestHook.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/MouseWheel.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/CommandLine.h"
#include "Platform/win/Desktop.h"
#include "Platform/win/Monitor.h"
#include "Platform/win/Random.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinPower.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowPos.h"

// Starts at 0, so no frame can run until the start-up has set its bits: APPSTATE_DISPLAY_USABLE in
// InitApplication, and two more in GameMain just before the loop.
DWORD g_AppStateFlags = 0;

namespace {

// Has the failure bit set, so FAILED catches it on the way up; AppStartup therefore compares
// against it first, to leave without recording an error.
constexpr HRESULT E_USER_CANCELLED = MakeHr(0x800704C7);

HINSTANCE g_hInstance = nullptr;
bool g_Cheat = false;
bool g_FullScreenOnlyBoot = false;

// The two parts are joined with no separator, so the folder must end in one. A path that cannot be
// formatted counts as a missing file.
bool InrFileExists(const WCHAR* folder, const WCHAR* name, WCHAR (&path)[MAX_PATH + 1]) {
    if (FAILED(FormatString(path, MAX_PATH + 1, u"%s%s", folder, name))) return false;
    return FileExists(path);
}

// Asks whether a broken save file may be reset; false means the player chose to quit.
bool InrAskReset(const WCHAR* text) {
    // No owner window is given because the files are loaded before the main window is made. Only
    // Yes agrees; a box that fails to open counts as a refusal.
    return MessageBoxW(nullptr, text, APP_TITLE, MB_ICONINFORMATION | MB_YESNO) == IDYES;
}

// A file of the save folder that the start-up loads, or makes afresh when it is missing or, with
// the player's consent, broken.
struct SStartupFile {
    const WCHAR* name;
    HRESULT (*prepare)();  // before loading an existing file; null for none
    // load, reset and save are called without a null check, so each entry must supply all three.
    HRESULT (*load)();
    void (*reset)();
    HRESULT (*save)();
    const WCHAR* brokenQuestion;
    const WCHAR* resetNotice;  // logged once the player agreed to the reset; null for none
    const WCHAR* createdReport;
};

// Runs only when the file exists, since a missing file goes straight to reset and save. Fails when
// there is no global save data to initialise.
HRESULT InrPrepareGlobalSave() {
    IGlobalSaveData* data = GetGlobalSaveData();
    return data ? data->Init() : E_FAIL;
}

// The question asks whether to initialise the broken settings and warns that No ends the game,
// which InrLoadOrReset starts by returning E_USER_CANCELLED.
const SStartupFile SYSTEM_SETTINGS_FILE{
    u"TalvonexSys.bin",
    nullptr,
    LoadSystemInf,
    ResetSystemInf,
    SaveSystemInf,
    u"システム設定が壊れています。\n初期化しますか？\n\n「いいえ」を選択するとゲームを終了します。",
    nullptr,
    u"システム設定を新規作成"};

const SStartupFile GLOBAL_SAVE_FILE{
    u"Talvonex000.bin",
    InrPrepareGlobalSave,
    LoadGlobalSave,
    ResetGlobalSave,
    SaveGlobalSave,
    u"グローバルセーブが壊れています。\n初期化しますか？\n\n「いいえ」を選択するとゲームを終了します。",
    u"グローバルセーブが壊れているので、初期化します。",
    u"グローバルセーブを新規作成"};

// S_OK when loaded, S_FALSE when made afresh (a failed write of the fresh file is only logged);
// 0x800704C7 when the player chose to quit instead; the preparation's failure.
HRESULT InrLoadOrReset(const SStartupFile& file) {
    WCHAR path[MAX_PATH + 1];
    if (InrFileExists(GetSaveFolder(), file.name, path)) {
        HRESULT hr = file.prepare ? file.prepare() : S_OK;
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        hr = file.load();
        if (SUCCEEDED(hr)) return S_OK;
        LogDxError(SRC_LOC, hr);
        // With the player's consent a broken file falls through to the same steps as a missing
        // one: the data is reset in memory first and then saved.
        if (!InrAskReset(file.brokenQuestion)) {
            Log(SRC_LOC, LOG_CANCEL, u"cancel");
            return E_USER_CANCELLED;
        }
        if (file.resetNotice) Log(SRC_LOC, LOG_ERROR, u"%s", file.resetNotice);
    }
    Log(SRC_LOC, LOG_REPORT, u"%s", file.createdReport);
    file.reset();
    const HRESULT hr = file.save();
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    // S_FALSE passes as success, so a caller that cares whether the file is new must compare for
    // it, as InitApplication does for the settings.
    return S_FALSE;
}

const WCHAR* InrEnableText(BYTE flag) {
    return flag ? u"enable" : u"disable";
}

void InrLogBootSettings(const SBootParam& p) {
    Log(SRC_LOC, LOG_REPORT,
        u"BootSetting :\n  Width=%u\n  Height=%u\n  PixelShaderLimit=%x\n  VertexShaderLimit=%x\n  "
        u"AdapterID=%x\n  "
        u"DeviceType=%u - %s\n  ScreenFormat=%u - %s\n  TextureFormat=%u - %s\n  TextureFilter=%u - %s\n  "
        u"HardwareTnL=%s\n  VSync=%s\n  PixelShader=%s\n  VertexShader=%s\n  MipMap=%s\n",
        p.width, p.height, p.pixelShaderLimit, p.vertexShaderLimit, p.adapter, p.deviceType,
        DeviceTypeName(p.deviceType), p.screenFormat, FormatDepthName(p.screenFormat), p.textureFormat,
        FormatDepthName(p.textureFormat), p.textureFilter, FilterName(p.textureFilter),
        InrEnableText(p.hardwareTnL), InrEnableText(p.vsync), InrEnableText(p.pixelShader),
        InrEnableText(p.vertexShader), InrEnableText(p.mipmap));
}

void InrLogAdapterIdentifier(DWORD adapter) {
    D3DADAPTER_IDENTIFIER9 id{};
    if (FAILED(g_pDirect3D9->GetAdapterIdentifier(adapter, 0, &id))) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    // The version packs four 16-bit parts, highest first: 0x0009000F000B0D2E is logged as
    // 9.15.11.3374.
    const LONGLONG version = id.DriverVersion.QuadPart;
    const GUID& g = id.DeviceIdentifier;
    Log(SRC_LOC, LOG_REPORT,
        u"AdapterIdentifier :\n  Driver=\"%hs\"\n  Description=\"%hs\"\n  DeviceName=\"%hs\"\n  "
        u"DriverVersion=%u.%u.%u.%u\n  "
        u"VendorId=0x%08x\n  DeviceId=0x%08x\n  SubSysId=0x%08x\n  Revision=0x%08x\n  "
        u"DeviceIdentifier={%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\n  WHQLLevel=0x%08x\n",
        id.Driver, id.Description, id.DeviceName, static_cast<DWORD>((version >> 48) & 0xFFFF),
        static_cast<DWORD>((version >> 32) & 0xFFFF), static_cast<DWORD>((version >> 16) & 0xFFFF),
        static_cast<DWORD>(version & 0xFFFF), id.VendorId, id.DeviceId, id.SubSysId, id.Revision, g.Data1,
        g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
        g.Data4[7], id.WHQLLevel);
}

// BootDevices registers both callbacks before it makes the task controller; one called in between
// logs an error and returns false instead of using a null pointer.
bool OnGraphicsDeviceLost(CGraphics*, DWORD) {
    if (!g_pTaskController || !g_pTaskController->OnDeviceLost()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return true;
}

bool OnGraphicsDeviceReset(CGraphics*, DWORD) {
    if (!g_pTaskController || !g_pTaskController->OnDeviceReset()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return true;
}

// The exit path of the start-up: the report, then the whole shutdown through the window when
// it exists, else the few things made before it.
bool InrStartupExit() {
    HWND window = GetMainWindowHandle();
    ShowExitErrorReport(window);
    if (window) {
        // Sent rather than posted: the main loop is not entered on this path, so a posted message
        // could not rely on being dispatched.
        SendMessageW(window, WM_DESTROY, 0, 0);
    } else {
        g_ReadTextFlags.Clear();
        g_ReadTextFlags2.Clear();
        ReleaseScenarioVariableDefs();
    }
    return false;
}

// Test hook of the main loop: TALVONEX_FRAME_LIMIT ends the program, as the quit accelerator
// does, once that many frames have run. 0 (or unset) means no limit.
DWORD InrFrameLimit() {
    const char* text = std::getenv("TALVONEX_FRAME_LIMIT");
    // Text that does not start with a number also gives 0, and so no limit; "300" asks for the end
    // after 300 frames.
    return text ? static_cast<DWORD>(std::strtoul(text, nullptr, 10)) : 0;
}

}  // namespace

void PlaceWindowInWorkArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The outer size is the 800 x 600 client area plus the frame on both sides and the caption.
    // With a work area ending at 1920 x 1040, a frame of 3 and a caption of 23, x is (1920 - 806)
    // / 2 = 557 and y is (1040 - 629) / 2 = 205.
    const LONG x = (work.right - (800 + 2 * GetSystemMetrics(SM_CXDLGFRAME))) >> 1;
    const LONG y =
        (work.bottom - (600 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION))) >> 1;
    // Only stores the place; during the start-up AppStartup replaces it once the boot dialog has
    // reported its centre.
    g_SystemInf.SetWindowPos(x, y);
}

bool IsCheatEnabled() {
    return g_Cheat;
}

void SetCheatEnabled(bool on) {
    g_Cheat = on;
}

// The pending report is shown by GameMain once the window is gone, whatever order the quit
// message and the report would otherwise take.
void RequestAppExit() {
    // Posted, so the frame that asks for the end returns first and the loop handles the message
    // afterwards. Without a window nothing is posted.
    if (HWND window = GetMainWindowHandle()) PostMessageW(window, WM_MAIN_DESTROY, 0, 0);
}

HRESULT InitApplication(HINSTANCE instance, int showCommand) {
    Log(SRC_LOC, LOG_REPORT, u"アプリケーション初期化開始...");
    Platform::srand(static_cast<unsigned>(time(nullptr)));
    HRESULT hr = LoadScenarioVariableDefs();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = g_pGame->OnAppInit();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    hr = InrLoadOrReset(SYSTEM_SETTINGS_FILE);
    if (FAILED(hr)) return hr;
    // Read before hr is reused. Only fresh settings get a computed window place; loaded ones keep
    // the place they hold.
    const bool settingsCreated = hr == S_FALSE;
    hr = InrLoadOrReset(GLOBAL_SAVE_FILE);
    if (FAILED(hr)) return hr;

    if (!CheckDesktopMode()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_USER_CANCELLED;
    }
    g_AppStateFlags |= APPSTATE_DISPLAY_USABLE;
    g_FullScreenOnlyBoot = IsFullScreenOnly();
    if (g_FullScreenOnlyBoot) g_SystemInf.SetWindowed(false);
    if (settingsCreated) PlaceWindowInWorkArea();

    g_InputPlus.SetClientSize(800, 600);
    SetWheelStep(120);
    SetWheelRemainderTimeout(1000);

    // A negative result is fatal; 1 means that some cursors were replaced by substitutes, and only
    // warns.
    const int cursors = LoadAppCursors(instance);
    if (cursors < 0) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (cursors == 1) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        MsgBox(nullptr, MB_ICONWARNING, APP_TITLE,
               u"カーソルを読み込めませんでした。\n一部のカーソルは代替カーソルが使用されます。");
    }
    if (!RegisterMainWindowClass(instance)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (!CreateMainWindow(instance, showCommand)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    HWND window = GetMainWindowHandle();
    // ES_CONTINUOUS alone ends an earlier display request of this thread; with ES_DISPLAY_REQUIRED
    // the screen stays on until the state is set anew.
    SetThreadExecutionState(g_SystemInf.IsKeepDisplayOn() ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED)
                                                          : ES_CONTINUOUS);
    SetForegroundWindow(window);
    Log(SRC_LOC, LOG_REPORT, u"window was created.\n");

    hr = LoadEudcDatabase(GetDataFolder());
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return hr;
    }
    hr = BuildFontTable(GetDataFolder());
    // Tested ahead of FAILED, so that a partly built table costs a warning and not the whole
    // start.
    if (hr == E_FONT_TABLE_PARTIAL) {
        MsgBox(window, MB_ICONWARNING, APP_TITLE,
               u"フォントテーブルの構築に失敗しました。\n一部の文字は正常に表示できません。");
    } else if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return hr;
    }
    LoadMainAccelerators();
    g_pDirect3D9 = Direct3DCreate9(D3D_SDK_VERSION);
    if (!g_pDirect3D9) {
        ReportExitError(SRC_LOC, EXIT_ERROR_D3D_INIT, EXIT_ERROR_TYPE_NONE, 0);
        return E_FAIL;
    }
    hr = LoadUxi(GetInstallFolder());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Expects the main window and g_pDirect3D9 from InitApplication, and parameters settled by the
// boot dialog. It returns at the first fatal failure and frees nothing itself: AppStartup then
// ends through InrStartupExit, where the window's WM_DESTROY leads the shutdown.
HRESULT BootDevices(SBootParam* params, bool adapterChanged) {
    HWND window = GetMainWindowHandle();
    SWindowStyle styles[2]{};
    GetWindowStyles(styles, params->windowedOnly != 0);
    g_Graphics.SetWindowStyles(0, &styles[0]);
    g_Graphics.SetWindowStyles(1, &styles[1]);
    g_Graphics.ApplyWindowStyle(window, 0, 800, 600, false);
    SetWindowPos(window, nullptr, g_SystemInf.GetWindowX(), g_SystemInf.GetWindowY(), 0, 0,
                 SWP_NOSIZE | SWP_NOOWNERZORDER);
    // The place taken from the boot dialog need not lie on the newly chosen adapter's monitor, so
    // the window is centred on that monitor's work area and the result is stored. If the monitor
    // cannot be found, the window stays where it is.
    if (adapterChanged) {
        CMonitorList monitors;
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (SUCCEEDED(monitors.Enumerate()) && SUCCEEDED(monitors.GetInfo(params->adapter, &info))) {
            CenterWindowOnRect(window, &info.rcWork, false);
            RECT placed{};
            GetWindowRect(window, &placed);
            g_SystemInf.SetWindowPos(placed.left, placed.top);
        } else {
            Log(SRC_LOC, LOG_ERROR, u"error");
        }
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetFocus(window);

    HRESULT hr = InitInputDevices(g_hInstance, window);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = g_360Controller.StartThread();
    // Unlike the input devices, a controller thread that does not start is only logged, and the
    // start-up goes on.
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);

    D3DFORMAT fullScreenFormat = static_cast<D3DFORMAT>(params->screenFormat);
    // Format 0 is D3DFMT_UNKNOWN and stands for windowed mode, where Direct3D takes the desktop's
    // format. A full-screen format is still looked up for create.fullScreenFormat; without one the
    // start fails even in a window.
    if (params->screenFormat == 0) {
        g_SystemInf.SetWindowed(true);
        const CDeviceInfo* info = g_DeviceInfoList.FindByAdapter(params->adapter);
        fullScreenFormat = info ? info->GetPreferredFullScreenFormat(params->deviceType) : D3DFMT_UNKNOWN;
        if (fullScreenFormat == D3DFMT_UNKNOWN) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    } else {
        g_SystemInf.SetWindowed(false);
    }
    Log(SRC_LOC, LOG_REPORT,
        u"BootMode : adapter=%u, type=%u, screen=%u, fsaa=%u, texture=%u, windowed-only=%s", params->adapter,
        params->deviceType, params->screenFormat, params->multiSample, params->textureFormat,
        params->windowedOnly ? u"yes" : u"no");
    InrLogAdapterIdentifier(params->adapter);

    D3DPRESENT_PARAMETERS present{};
    present.BackBufferWidth = 800;
    present.BackBufferHeight = 600;
    present.BackBufferFormat = static_cast<D3DFORMAT>(params->screenFormat);
    present.BackBufferCount = 0;
    // The chosen multisampling goes to create.multiSampleType instead. Direct3D 9 refuses a
    // lockable back buffer with multisampling, and SetDialogBoxMode below needs the lockable one.
    present.MultiSampleType = D3DMULTISAMPLE_NONE;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.hDeviceWindow = window;
    present.Windowed = g_SystemInf.IsWindowed() ? TRUE : FALSE;
    present.EnableAutoDepthStencil = TRUE;
    present.AutoDepthStencilFormat = D3DFMT_D16;
    present.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    present.FullScreen_RefreshRateInHz = 0;
    present.PresentationInterval = params->vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

    g_Graphics.ChangeScreenMode(g_SystemInf.IsWindowed() ? 0 : 1, false);
    g_Graphics.SetWindowedPosition(g_SystemInf.GetWindowX(), g_SystemInf.GetWindowY());
    g_Graphics.SetDeviceCallbacks(OnGraphicsDeviceLost, OnGraphicsDeviceReset, 0);

    SGraphicsCreateParams create{};
    create.d3d = g_pDirect3D9;
    create.adapter = params->adapter;
    create.deviceType = static_cast<D3DDEVTYPE>(params->deviceType);
    create.window = window;
    create.behaviorFlags = params->hardwareTnL ? 0x84 : 0x24;
    create.presentParams = &present;
    create.fullScreenFormat = fullScreenFormat;
    create.defaultTextureFormat = static_cast<D3DFORMAT>(params->textureFormat);
    create.filterIndex = params->textureFilter;
    create.mipMaps = params->mipmap != 0;
    create.multiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(params->multiSample);
    create.windowedOnly = params->windowedOnly != 0;
    hr = g_Graphics.Create(create);
    if (FAILED(hr)) {
        ReportExitError(SRC_LOC, hr == D3DERR_NOTAVAILABLE ? EXIT_ERROR_D3D_MODE : EXIT_ERROR_D3D_DEVICE,
                        EXIT_ERROR_TYPE_HR, static_cast<DWORD>(hr));
        return hr;
    }
    if (IDirect3DDevice9* device = g_Graphics.m_pDevice) {
        const UINT memory = device->GetAvailableTextureMem();
        WCHAR units[BYTE_UNITS_TEXT_CHARS];
        FormatByteUnits(units, memory);
        Log(SRC_LOC, LOG_REPORT, u"AvailableTextureMem : %sB ( %u byte )", units, memory);
        // Lets GDI dialogs appear over a full-screen device. The result is logged, and a failure
        // does not stop the start.
        Log(SRC_LOC, LOG_REPORT, u"SetDialogBoxMode : hr=0x%08x\n", device->SetDialogBoxMode(TRUE));
    }
    // Stored only now, so that a choice with which the device could not be made is not kept.
    StoreBootSettings(params);

    if (!g_UIControl.Init()) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (g_ThreadWorker.Start(window, WM_MAIN_JOB_DONE) != TJ_OK)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    g_pTaskController = new (std::nothrow) CTaskController();
    if (!g_pTaskController) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    if (!g_pTaskController->Init(&g_UIControl, &g_Graphics))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    g_pTaskController->SetSceneSwitchHandler(RequestFrameClockReset);
    hr = g_AutoSaveDeque.Init(10, 101, u"");
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = g_QuickSaveDeque.Init(10, 111, u"");
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (!StartSoundDevice(window)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    // Only starts the loading; RunFrame carries it on with StepStaticSeLoad after presenting.
    if (!StartStaticSeLoad()) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    hr = InitVoiceDucking();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = DsmvLoad(GetInstallFolder());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Timer messages also wake the loop out of WaitMessage, so that CanRunFrame is asked again.
    SetTimer(window, MAIN_WINDOW_TIMER_ID, MAIN_WINDOW_TIMER_MS, nullptr);
    return S_OK;
}

bool AppStartup(HINSTANCE instance, int showCommand) {
    // Returns directly because nothing has been made yet that InrStartupExit would have to undo.
    if (!CheckSingleInstance(APP_CLASS_STRING, APP_CLASS_STRING, nullptr)) return false;
    LogInitLock();
    g_hInstance = instance;
    g_MainThreadId = GetCurrentThreadId();

    if (!InitAppEnvironment()) {
        ReportExitError(SRC_LOC, EXIT_ERROR_GENERAL, EXIT_ERROR_TYPE_NONE, 0);
        return InrStartupExit();
    }
    LogProcessMemory(SRC_LOC);
    SSettingApplyHooks applyHooks;
    applyHooks.applyInput = ApplyInputSettings;
    SetSettingApplyHooks(applyHooks);

    bool forceBootDialog = false;
    const auto& args = Platform::CommandLineArgs();
    // Word 0 is the program itself; only the first word after it is looked at, so boot and cheat
    // cannot be combined.
    if (args.size() >= 2) {
        const std::u16string& word = args[1];
        if (word == u"setting") {
            Log(SRC_LOC, LOG_REPORT, u"command line option : setting");
            RunSettingsOnly();
            return InrStartupExit();
        }
        if (word == u"boot") {
            Log(SRC_LOC, LOG_REPORT, u"command line option : boot");
            forceBootDialog = true;
        } else if (word == u"cheat") {
            Log(SRC_LOC, LOG_REPORT, u"command line option : cheat");
            g_Cheat = true;
        }
    }

    HRESULT hr = InitApplication(instance, showCommand);
    if (hr == E_USER_CANCELLED) {
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
        return InrStartupExit();
    }
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return InrStartupExit();
    }
    LogProcessMemory(SRC_LOC);

    SBootParam params{};
    params.fullScreenOnly = g_FullScreenOnlyBoot ? 1 : 0;
    params.width = 800;
    params.height = 600;
    params.pixelShaderLimit = BOOT_PIXEL_SHADER_LIMIT;
    params.vertexShaderLimit = BOOT_VERTEX_SHADER_LIMIT;
    LoadBootSettings(&params);
    // Kept from before the dialog, so that BootDevices learns whether the player chose another
    // adapter.
    const DWORD adapter = params.adapter;
    if (forceBootDialog) g_SystemInf.SetShowBootDialog(true);

    POINT centre{};
    if (!RunBootSettingDialog(instance, GetMainWindowHandle(), g_pDirect3D9, &params, &g_DeviceInfoList,
                              &centre)) {
        return InrStartupExit();
    }
    InrLogBootSettings(params);
    // Goes from the dialog's centre to the top left corner of an 800 x 600 window: a centre of
    // 960, 540 gives 560, 240.
    g_SystemInf.SetWindowPos(centre.x - 400, centre.y - 300);
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));

    hr = BootDevices(&params, params.adapter != adapter);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return InrStartupExit();
    }
    LogProcessMemory(SRC_LOC);
    return true;
}

int GameMain(HINSTANCE instance, HINSTANCE, const WCHAR*, int showCommand) {
    if (!g_pGame) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return -1;
    }
    // Zeroed, so that the exit code is 0 when the start-up fails and the loop is not entered.
    MSG msg{};
    // The wide-character functions follow the locale; cp932 is what files hold.
    std::setlocale(LC_ALL, "");

    if (AppStartup(instance, showCommand)) {
        g_pTaskController->GetDefaultRoot()->SetMoveFunc(InitialStateBoot, nullptr);
        g_AppStateFlags |= APPSTATE_LOOP_ENTERED | APPSTATE_NO_MODE_SWITCH;
        Log(SRC_LOC, LOG_REPORT, u"main massage loop - enter");
        // A timer resolution of 1 ms lets the short sleeps of InrPace, down to 4 ms, end near
        // their time; timeEndPeriod must undo it with the same value.
        timeBeginPeriod(1);
        const DWORD frameLimit = InrFrameLimit();
        DWORD frames = 0;
        for (;;) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // The one way out of the loop. A failed frame only posts WM_MAIN_DESTROY, so the
                // loop goes on until WM_QUIT arrives.
                if (msg.message == WM_QUIT) break;
                HWND window = GetMainWindowHandle();
                if (window && TranslateAcceleratorW(window, GetMainAccelerators(), &msg)) continue;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else if (CanRunFrame()) {
                if (!RunFrame()) RequestAppExit();
                StepSoundTestHook();
                StepMovieTestHook();
                const bool inputEnded = StepInputTestHook();
                StepScreenshotTestHook();
                ++frames;
                // The limit is compared for equality, so that it asks for the end once even if
                // more frames run before the window goes.
                if ((frameLimit && frames == frameLimit) || inputEnded) {
                    LogSoundTestHook();
                    WriteScreenshotTestHook();
                    if (inputEnded)
                        Log(SRC_LOC, LOG_REPORT, u"test hook : input ended at frame %u", frames);
                    else
                        Log(SRC_LOC, LOG_REPORT, u"frame limit : %u", frameLimit);
                    if (HWND window = GetMainWindowHandle()) PostMessageW(window, WM_MAIN_DESTROY, 0, 0);
                }
            } else {
                // Reached when no frame may run, for example while minimised; sleeping until the
                // next message keeps the loop from spinning.
                WaitMessage();
            }
        }
        timeEndPeriod(1);
        EndInputTestHook();
        // How far a run under the test hook came, for its summary.
        if (frameLimit) Log(SRC_LOC, LOG_REPORT, u"frames run : %u", frames);
        Log(SRC_LOC, LOG_REPORT, u"main massage loop - leave");
    }
    ShowExitErrorReport(GetMainWindowHandle());
    Log(SRC_LOC, LOG_REPORT, u"GameMain leave");
    LogShutdown();
    // After a normal run this is the exit code carried by WM_QUIT.
    return static_cast<int>(msg.wParam);
}
