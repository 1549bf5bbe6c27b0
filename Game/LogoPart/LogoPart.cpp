#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/LogoPart/LogoPart.h"

#include <cstring>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/BackLogControl/BackLog.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/EsoAnimation.h"
#include "Common/EffectControl/Flash.h"
#include "Common/EffectControl/FocusLine.h"
#include "Common/EffectControl/Shake.h"
#include "Common/EffectControl/Smooth.h"
#include "Common/EffectControl/Surprise.h"
#include "Common/EffectControl/Vibrate.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ScenarioFile.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/Tasks/SystemCommonFunctions.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/Dest.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/WindowControl/SkinImage.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/cdreader/CdFormat.h"
#include "Common/cdreader/ParamAccess3.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Common/main/Game.h"
#include "Game/LogoPart/LampSquareScene.h"
#include "Game/LogoPart/PrologueBackdrop.h"
#include "Game/LogoPart/PrologueMenu.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/WinDbcs.h"

STaskResult InrRestart(CTaskInfo* task);

namespace {

constexpr size_t kOpeningLines = 8;
constexpr DWORD kLineTime = 4000;
constexpr UINT kChoiceGlyphTexture = 512;
constexpr DWORD kOpeningMovie = 0;
// The spoken lines of the opening and their voices (character × 100000 + voice number):
// 灯, 蓮 and 朔 each say one.
constexpr struct {
    size_t line;
    DWORD voice;
} kVoicedLines[] = {{2, 100001}, {3, 200002}, {4, 300003}};

// The screen effects of the prologue's lines, until the scenario's effect commands exist: the
// memory of the lit lamp is blurred, Akari's gasp at the dark tower is a surprise burst; the mist
// warden's growl shakes the screen, damped, and rumbles the pad while focus lines converge on the
// warden; the relit lamps flash white and drive the warden off, ending the lines.
constexpr size_t kMemoryLine = 0;
constexpr size_t kGaspLine = 1;
constexpr size_t kGrowlLine = 6;
constexpr size_t kRelitLine = 7;
constexpr DWORD kEffectDrawPriority = 0xF0000000;  // over the windows: the effects take the whole screen
// Blur, burst and lines draw where the scenario's commands put them, on layer 3 under the windows.
constexpr DWORD kLayer3DrawPriority = 0x06000000;
constexpr DWORD kGaspPreset = 3;
constexpr DWORD kGaspTime = 800;
constexpr DWORD kWardenPreset = 8;
constexpr POINT kWardenPoint{400, 160};  // the warden looms in the mist over the tower

HRESULT InrStartWardenLines(CTaskInfo* task, CTWork_LogoPart* work) {
    SFocusLineParam lines{};
    HRESULT hr = MakeFocusLineParam(&lines, kWardenPreset, &kWardenPoint, 0xFFFFFF, false, false);
    if (SUCCEEDED(hr)) hr = StartFocusLine(&work->focusLines, task, 0, &lines, 0, kLayer3DrawPriority, true);
    return hr;
}

void InrStartLineEffects(CTaskInfo* task, CTWork_LogoPart* work, size_t line) {
    HRESULT hr = S_OK;
    if (line == kMemoryLine) {
        const SSmoothParam memory{5, 1, 255};
        hr = StartSmooth(&work->smooth, task, 0, kLayer3DrawPriority, &memory);
        Log(SRC_LOC, LOG_REPORT, u"logo part : smooth : hr=0x%08x", hr);
    } else if (line == kGaspLine) {
        EndTask(work->smooth);
        const SSurprisePreset& gasp = SurprisePresets[kGaspPreset];
        hr = StartSurprise(&work->surprise, task, 0, kLayer3DrawPriority, kGaspTime, gasp.zoom, gasp.zoom, gasp.opacity,
                           gasp.blend, gasp.steps, gasp.overlayColour, gasp.overlayOpacity, gasp.overlayBlend);
        Log(SRC_LOC, LOG_REPORT, u"logo part : surprise : hr=0x%08x", hr);
    } else if (line == kGrowlLine) {
        hr = InrStartWardenLines(task, work);
        Log(SRC_LOC, LOG_REPORT, u"logo part : focus lines : hr=0x%08x", hr);
        const SShakeParam shake{12, 4, 200, 12, 0, 1};
        SVibrateParam rumble{};
        rumble.rangeX = 3 << 16;
        rumble.rangeY = 2 << 16;
        rumble.rangeXDecay = rumble.rangeYDecay = 6 << 16;
        rumble.speed = 8 << 16;
        rumble.time = 1500;
        rumble.segments = 8;
        hr = StartShake(&work->shake, task, &shake, 0, kEffectDrawPriority, true);
        if (SUCCEEDED(hr)) hr = StartVibrate(&work->vibrate, task, &rumble, 0, kEffectDrawPriority + 1, true);
        Log(SRC_LOC, LOG_REPORT, u"logo part : shake and vibrate : hr=0x%08x", hr);
        // The square's 3D scene logs why it can't be shown; the prologue goes on without it.
        StartLampSquareScene(&work->lampSquare, task);
        // The great lamp's flame burns over the square until the question, in a loop.
        const SEsoEffectParam flame{.loop = 1, .fileName = u"flame", .componentName = u"flame"};
        hr = StartEsoEffect(&work->flame, task, 0, LAMP_SQUARE_DRAW_PRIORITY + 1, &flame);
        Log(SRC_LOC, LOG_REPORT, u"logo part : flame : hr=0x%08x", hr);
    } else if (line == kRelitLine) {
        hr = StartFlash(&work->flash, task, 0xFFFFFF, 255, 0, 0, 100, 400, 1, 0, kEffectDrawPriority + 2);
        Log(SRC_LOC, LOG_REPORT, u"logo part : flash : hr=0x%08x", hr);
        if (work->focusLines)
            Log(SRC_LOC, LOG_REPORT, u"logo part : focus lines end : hr=0x%08x", StopFocusLine(work->focusLines));
    }
}

// The bust-ups the script makes: Akari and Ren.
constexpr DWORD kBustupIds[] = {1, 2};

// The image buffer of the prologue's screen objects and the script that makes them. Data without
// the prologue's picture files shows the window alone: a picture that can't be loaded would end
// the script with the frame's fatal error.
HRESULT InrShowPictures(CTaskInfo* task, CTWork_LogoPart* work) {
    for (const WCHAR* file : {u"bg0000.vyk", u"bu0000.vyk"}) {
        WCHAR path[MAX_PATH] = {};
        if (FAILED(FormatString(path, MAX_PATH, u"%s%s", GetDataFolder(), file)) || !FileExists(path)) {
            Log(SRC_LOC, LOG_REPORT, u"logo part : no picture file \"%s\"", file);
            return S_FALSE;
        }
    }
    HRESULT hr = work->pictures.Create(&g_Graphics, 512, 2, 4);
    if (FAILED(hr)) return hr;
    if (!g_AdvObjectManager.SetImageBuffer(&work->pictures)) return E_FAIL;
    return StartPrologueScript(&work->script, task, &work->scriptState);
}

// The script has come to the note of the line (counted from 0); without a script every line may
// come.
bool InrScriptReached(const CTWork_LogoPart* work, size_t line) {
    return !work->script || work->scriptState.gate.reached > line;
}

void InrAppendRecord(std::vector<BYTE>* records, const std::string& text) {
    const DWORD length = static_cast<DWORD>(text.size());
    const auto* bytes = reinterpret_cast<const BYTE*>(&length);
    records->insert(records->end(), bytes, bytes + sizeof length);
    records->insert(records->end(), text.begin(), text.end());
}

// Shows the next line. A line the window refuses (it logs why) is passed over, so that the part
// goes on with the next one.
HRESULT InrShowLine(CTWork_LogoPart* work) {
    const std::string& line = work->lines[work->shown];
    const size_t speaker = SpeakerNameLength(line);
    std::vector<BYTE> records;
    if (speaker > 0) {
        const std::string name = line.substr(0, speaker);
        InrAppendRecord(&records, name);
    }
    InrAppendRecord(&records, line.substr(speaker));
    const DWORD count = speaker > 0 ? 2 : 1;
    AdvWindow::SetNewPagePending(work->messageWindow);
    const HRESULT hr = AdvWindow::SetText(work->messageWindow, static_cast<INT>(work->shown), 0, 0, speaker > 0,
                                          count, records.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    const size_t number = work->shown++;
    work->shownFor = 0;
    if (FAILED(hr)) return S_FALSE;
    // The history keeps the line for the back log; the one before it has been read.
    DWORD voice = 0;
    for (const auto& voiced : kVoicedLines)
        if (voiced.line == number) voice = voiced.voice;
    if (CurrentTextHistory) {
        CurrentTextHistory->MarkPageStart();
        AddTextHistory(records.data(), count, voice ? 1 : 0, &voice, 0, 0, 0, speaker > 0, nullptr, 0, 0);
    }
    if (voice) PlayCharacterVoice(voice);
    InrStartLineEffects(work->logoTask, work, number);
    Log(SRC_LOC, LOG_REPORT, u"logo part : message %u", static_cast<DWORD>(work->shown));
    return S_OK;
}

// The message window under the part's task with the first skin of the skin file, where the skin
// puts it, showing the first line.
HRESULT InrOpenWindow(CTaskInfo* task, CTWork_LogoPart* work) {
    AdvWindow::CSkinDatabase::CSkinData* skin = AdvWindow::g_SkinDatabase.GetSkin(0);
    AdvWindow::CSkinImageList* images =
        skin ? AdvWindow::FindSkinImageList(skin->GetImageSetName()) : nullptr;
    if (!images) return E_FAIL;
    // One window texture for each image of the skin's set, of the image's side.
    std::vector<UINT> sizes(images->GetCount());
    for (DWORD i = 0; i < images->GetCount(); ++i) {
        CSTexture* image = nullptr;
        if (FAILED(images->GetTexture(i, &image))) return E_FAIL;
        sizes[i] = image->GetSize();
    }
    const AdvWindow::SAdvWindowCreateParams params{AdvWindow::ADV_WINDOW_MOVE_PRIORITY,
                                                   AdvWindow::ADV_WINDOW_DRAW_PRIORITY,
                                                   static_cast<DWORD>(sizes.size()),
                                                   sizes.data(),
                                                   &g_UIControl,
                                                   nullptr,
                                                   AdvWindow::ADV_WINDOW_ITEM_ID,
                                                   0,
                                                   AdvWindow::ADV_WINDOW_LINES,
                                                   &work->pack,
                                                   AdvWindow::ADV_WINDOW_FACE_TEXTURE};
    HRESULT hr = AdvWindow::CreateWindowTask(&work->messageWindow, task, &params);
    if (SUCCEEDED(hr)) hr = AdvWindow::SetSkinByName(work->messageWindow, skin->GetName());
    const POINT at = skin->GetDefaultPosition();
    const SIZE size{-1, -1};
    if (SUCCEEDED(hr)) hr = AdvWindow::SetWindowGeometry(work->messageWindow, &at, &size);
    if (SUCCEEDED(hr)) hr = AdvWindow::ShowWindow(work->messageWindow, true);
    if (SUCCEEDED(hr)) hr = InrShowLine(work);
    if (FAILED(hr)) return hr;
    // The bar is shown with the window; a missing picture leaves the window alone.
    const SSystemTrayCreateParams bar{SYSTEM_TRAY_MOVE_PRIORITY, SYSTEM_TRAY_DRAW_PRIORITY, &g_UIControl,
                                      SYSTEM_TRAY_ITEM_ID, 0};
    if (SUCCEEDED(LoadSystemTrayResources()) && SUCCEEDED(CreateSystemTrayTask(&work->bar, task, &bar))) {
        ShowTask(work->bar);
        SystemTrayRefreshButtons(work->bar);
    }
    return S_OK;
}

// The lamp square's question, after the last line.
HRESULT InrAsk(CTaskInfo* task, CTWork_LogoPart* work) {
    work->asked = true;
    EndTask(work->lampSquare);
    EndTask(work->flame);
    const UINT side = kChoiceGlyphTexture;
    HRESULT hr = work->choiceGlyphs.Create(&g_Graphics, 1, &side);
    if (SUCCEEDED(hr)) hr = CreateThumbnailSurface(&work->thumbnail);
    SDestChoice choices[2] = {{u"行こう", DEST_SELECTABLE}, {u"まだ待とう", DEST_SELECTABLE}};
    // The window makes the choice point's save thumbnail once its choices are shown.
    if (SUCCEEDED(hr))
        hr = CreateDestWindow(&work->choice, task, DEST_ADV_MOVE_PRIORITY, DEST_ADV_DRAW_PRIORITY, 2, choices,
                              &work->choiceGlyphs, &work->answer, work->bar, &work->thumbnail);
    Log(SRC_LOC, LOG_REPORT, u"logo part : question : hr=0x%08x", hr);
    return hr;
}

STaskResult InrRest(CTaskInfo* task) {
    CTWork_LogoPart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    // The backdrop takes over the night sky once the script has made it.
    if (!work->backdropTried && g_AdvObjectManager.FindObject(GetPrologueBackdropObjectId())) {
        work->backdropTried = true;
        if (FAILED(StartPrologueBackdrop(&work->backdrop, task)))
            Log(SRC_LOC, LOG_WARNING, u"logo part : no prologue pictures");
    }
    if (!work->messageWindow) {
        if (work->shown == 0 && !work->lines.empty()) {
            if (!InrScriptReached(work, 0)) return TASK_DONE;
            const HRESULT hr = InrOpenWindow(task, work);
            if (FAILED(hr)) {
                Log(SRC_LOC, LOG_WARNING, u"logo part : no message window : hr=0x%08x", hr);
                work->lines.clear();
            }
        }
        HideWaitScreen(false);
        return TASK_DONE;
    }
    // The text waits while a system function runs.
    if (work->menu) {
        if (IsPrologueReturnDue(work->menu)) task->SetMoveFunc(InrRestart, nullptr);
        return TASK_DONE;
    }
    // A click the bar took does not also advance the text.
    INT code = TRAY_NONE;
    if (work->bar && FAILED(PollSystemTray(work->bar, &code, false))) code = TRAY_NONE;
    if (code > TRAY_TAKEN) Log(SRC_LOC, LOG_REPORT, u"logo part : bar %d", code);
    const bool settings = code == TRAY_SETTINGS || code == TRAY_SETTINGS_CLICK;
    if (code == TRAY_BACK_LOG || code == TRAY_BACK_LOG_CLICK || code == TRAY_MENU || settings) {
        const DWORD function = code == TRAY_MENU ? SYSFN_RETURN_QUERY : settings ? SYSFN_SETTINGS : SYSFN_BACK_LOG;
        const bool click = code == TRAY_BACK_LOG_CLICK || code == TRAY_SETTINGS_CLICK;
        const HRESULT hr = OpenPrologueMenu(&work->menu, task, function, click ? 1 : 0);
        if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"logo part : no system function %u : hr=0x%08x", function, hr);
        return TASK_DONE;
    }
    const bool advance = code == TRAY_NONE && IsTextAdvanceInput(nullptr);
    if (work->asked) {
        if (!work->choice && work->answer >= 0) {
            Log(SRC_LOC, LOG_REPORT, u"logo part : answer %d", work->answer);
            work->answer = -1;
            // The choice point's automatic save (its failure box is AutoSave's) and history entry.
            AutoSave(&work->thumbnail);
            const HRESULT hr = AddLocalSaveHistory(&work->thumbnail);
            Log(SRC_LOC, LOG_REPORT, u"logo part : auto save : hr=0x%08x", hr);
        }
        return TASK_DONE;
    }
    work->shownFor += GetFrameInput().gameDelta;
    if (!AdvWindow::IsTextComplete(work->messageWindow)) {
        if (advance) AdvWindow::FinishTyping(work->messageWindow);
        return TASK_DONE;
    }
    if (advance || work->shownFor >= kLineTime) {
        // The script goes past the notes of the lines shown.
        work->scriptState.gate.passed = static_cast<DWORD>(work->shown);
        work->nextLineDue = true;
    }
    // A wait of the script (a motion) holds the next line until it has come to its note.
    if (!work->nextLineDue || (work->shown < work->lines.size() && !InrScriptReached(work, work->shown)))
        return TASK_DONE;
    work->nextLineDue = false;
    const HRESULT hr = work->shown < work->lines.size() ? InrShowLine(work) : InrAsk(task, work);
    if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"logo part : hr=0x%08x", hr);
    return TASK_DONE;
}

}  // namespace

size_t SpeakerNameLength(const std::string& line) {
    constexpr char kQuote[] = "\x81\x75";  // 「
    constexpr size_t kLongestName = 16;
    for (size_t i = 0; i + 1 < line.size() && i <= kLongestName;
         i += IsDBCSLeadByte(static_cast<BYTE>(line[i])) ? 2 : 1) {
        if (line.compare(i, 2, kQuote) == 0) return i;
    }
    return 0;
}

std::vector<std::string> ReadScriptNotes(const WCHAR* script, size_t limit) {
    std::vector<std::string> notes;
    WCHAR entryName[SCENARIO_NAME_MAX + 5] = {};
    FormatString(entryName, SCENARIO_NAME_MAX + 5, u"%s.bin", script);
    if (DataEntryExists(SCENARIO_ARCHIVE_NAME, entryName) != S_OK) return notes;
    CScenarioFile files;
    SScenarioFileEntry* entry = nullptr;
    if (FAILED(files.Open(script, &entry))) return notes;
    CParamAccess3 access;
    access.SetReaders(&entry->reader);
    const BYTE* stream = entry->reader.GetStream();
    const DWORD size = entry->reader.GetStreamSize();
    // Command records, each followed by its parameter records.
    for (DWORD offset = 0; offset + CD_RECORD_SIZE <= size && notes.size() < limit;) {
        const WORD id = CdGetU16(stream + offset);
        const WORD count = CdGetU16(stream + offset + 2);
        if (id == SCMD_NOTE && count == 2 && access.SeekOffset(offset)) {
            CParamCtrl3 params(&access);
            if (FAILED(params.Setup(2))) break;
            if (const char* text = params.GetString(1)) notes.emplace_back(text);
        }
        offset += CD_RECORD_SIZE * (1 + static_cast<DWORD>(count));
    }
    return notes;
}

// After the opening movie the wait screen covers the prologue's pictures while they load; it
// goes once the message window is there.
STaskResult InrAfterMovie(CTaskInfo* task) {
    CTWork_LogoPart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (IsTaskAlive(work->movie)) return TASK_DONE;
    ShowWaitScreen(0);
    const HRESULT shown = InrShowPictures(task, work);
    if (FAILED(shown)) Log(SRC_LOC, LOG_WARNING, u"logo part : no pictures : hr=0x%08x", shown);
    if (shown != S_OK) Log(SRC_LOC, LOG_WARNING, u"logo part : no prologue pictures");
    task->SetMoveFunc(InrRest, nullptr);
    return TASK_DONE;
}

// The prologue again from its first picture, on a new work (the old one takes its tasks and
// objects with it).
STaskResult InrRestart(CTaskInfo* task) {
    if (!ReleaseTaskWork(task)) return TASK_ERROR;
    auto* work = AttachPartWork<CTWork_LogoPart>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->logoTask = task;
    work->lines = ReadScriptNotes(u"main", kOpeningLines);
    task->SetMoveFunc(InrAfterMovie, nullptr);
    return TASK_DONE;
}

CTWork_LogoPart::~CTWork_LogoPart() {
    // The script's work refers to this work's state: it goes now, not at the end of the frame.
    KillTask(script);
    EndTask(menu);
    EndTask(movie);
    EndTask(lampSquare);
    EndTask(flame);
    EndTask(flash);
    EndTask(shake);
    EndTask(vibrate);
    EndTask(smooth);
    EndTask(surprise);
    EndTask(focusLines);
    EndTask(choice);
    EndTask(bar);
    EndTask(messageWindow);
    // The backdrop's background object goes with its work, before the buffer it draws from.
    KillTask(backdrop);
    for (const DWORD localId : kBustupIds)
        g_AdvObjectManager.DeleteObjectById(AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BUSTUP, localId));
    if (g_AdvObjectManager.GetImageBuffer() == &pictures) g_AdvObjectManager.SetImageBuffer(nullptr);
}

STaskResult StartLogoPart(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    SetGamePartId(0);
    auto* work = AttachPartWork<CTWork_LogoPart>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->logoTask = task;
    HideWaitScreen(true);
    Log(SRC_LOC, LOG_REPORT, u"logo part : start");
    // The prologue stands in for a new game: the game's save data is installed and cleared so that
    // its choice point can be saved.
    if (g_pGame) {
        HRESULT hr = g_pGame->SetupLocalSaveData();
        if (SUCCEEDED(hr)) hr = g_pGame->ResetLocalSaveData();
        if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"logo part : no save data : hr=0x%08x", hr);
    }
    work->lines = ReadScriptNotes(u"main", kOpeningLines);
    // The opening movie, when the data has one, plays first; a click skips it.
    WCHAR movie[MAX_PATH] = {};
    if (SUCCEEDED(FormatString(movie, MAX_PATH, u"%smv%04u.bin", GetDataFolder(), kOpeningMovie)) &&
        FileExists(movie)) {
        const HRESULT hr = StartMovie(&work->movie, task, kOpeningMovie, true);
        if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"logo part : no opening movie : hr=0x%08x", hr);
    }
    task->SetMoveFunc(InrAfterMovie, nullptr);
    return TASK_DONE;
}
