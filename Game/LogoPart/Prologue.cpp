#include "Game/LogoPart/Prologue.h"

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/BackLogControl/BackLog.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/DirectGraphics/DirectGraphics.h"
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
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/Dest.h"
#include "Common/cdreader/CdFormat.h"
#include "Common/cdreader/ParamAccess3.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/LogoPart/LampSquareScene.h"
#include "Game/LogoPart/PrologueBackdrop.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/WinDbcs.h"

namespace {

constexpr size_t kOpeningLines = 8;
constexpr DWORD kLineTime = 4000;
constexpr DWORD kNoteWaitButtons = 0x1FF;
constexpr UINT kChoiceGlyphTexture = 512;
// The spoken lines of the opening and their voices (character × 100000 + voice number):
// 灯, 蓮 and 朔 each say one.
constexpr struct {
    size_t line;
    DWORD voice;
} kVoicedLines[] = {{2, 100001}, {3, 200002}, {4, 300003}};

// The screen effects of the prologue's lines: the memory of the lit lamp is blurred, Akari's gasp
// at the dark tower is a surprise burst; the mist warden's growl shakes the screen, damped, and
// rumbles the pad while focus lines converge on the warden; the relit lamps flash white and drive
// the warden off, ending the lines.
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

HRESULT InrStartWardenLines(CTaskInfo* task, CTWork_Prologue* work) {
    SFocusLineParam lines{};
    HRESULT hr = MakeFocusLineParam(&lines, kWardenPreset, &kWardenPoint, 0xFFFFFF, false, false);
    if (SUCCEEDED(hr)) hr = StartFocusLine(&work->focusLines, task, 0, &lines, 0, kLayer3DrawPriority, true);
    return hr;
}

void InrStartLineEffects(CTaskInfo* task, CTWork_Prologue* work, size_t line) {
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

void InrAppendRecord(std::vector<BYTE>* records, const std::string& text) {
    const DWORD length = static_cast<DWORD>(text.size());
    const auto* bytes = reinterpret_cast<const BYTE*>(&length);
    records->insert(records->end(), bytes, bytes + sizeof length);
    records->insert(records->end(), text.begin(), text.end());
}

// Shows the next line in the adventure's message window. A line the window refuses (it logs why)
// is passed over, so that the prologue goes on with the next one.
HRESULT InrShowLine(CTWork_Prologue* work) {
    CTaskInfo* window = work->adventure->messageWindow;
    if (!AdvWindow::IsWindowShown(window)) {
        const HRESULT hr = AdvWindow::ShowWindow(window, true);
        if (FAILED(hr)) return hr;
    }
    const std::string& line = work->lines[work->shown];
    const size_t speaker = SpeakerNameLength(line);
    std::vector<BYTE> records;
    if (speaker > 0) InrAppendRecord(&records, line.substr(0, speaker));
    InrAppendRecord(&records, line.substr(speaker));
    const DWORD count = speaker > 0 ? 2 : 1;
    AdvWindow::SetNewPagePending(window);
    const HRESULT hr = AdvWindow::SetText(window, static_cast<INT>(work->shown), 0, 0, speaker > 0, count,
                                          records.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0);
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
    InrStartLineEffects(work->task, work, number);
    Log(SRC_LOC, LOG_REPORT, u"logo part : message %u", static_cast<DWORD>(work->shown));
    return S_OK;
}

// The lamp square's question, after the last line.
HRESULT InrAsk(CTWork_Prologue* work) {
    work->asked = true;
    EndTask(work->lampSquare);
    EndTask(work->flame);
    const UINT side = kChoiceGlyphTexture;
    HRESULT hr = work->choiceGlyphs.Create(&g_Graphics, 1, &side);
    if (SUCCEEDED(hr)) hr = CreateThumbnailSurface(&work->thumbnail);
    SDestChoice choices[2] = {{u"行こう", DEST_SELECTABLE}, {u"まだ待とう", DEST_SELECTABLE}};
    // The window makes the choice point's save thumbnail once its choices are shown.
    if (SUCCEEDED(hr))
        hr = CreateDestWindow(&work->choice, work->task, DEST_ADV_MOVE_PRIORITY, DEST_ADV_DRAW_PRIORITY, 2, choices,
                              &work->choiceGlyphs, &work->answer, work->adventure->systemTray, &work->thumbnail);
    Log(SRC_LOC, LOG_REPORT, u"logo part : question : hr=0x%08x", hr);
    return hr;
}

// Every frame: the backdrop takes over the night sky once the script has made it, and an answer
// to the question is saved.
STaskResult InrMove(CTaskInfo* task) {
    CTWork_Prologue* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (!work->backdropTried && g_AdvObjectManager.FindObject(GetPrologueBackdropObjectId())) {
        work->backdropTried = true;
        if (FAILED(StartPrologueBackdrop(&work->backdrop, task)))
            Log(SRC_LOC, LOG_WARNING, u"logo part : no prologue pictures");
    }
    if (work->asked && !work->choice && work->answer >= 0) {
        Log(SRC_LOC, LOG_REPORT, u"logo part : answer %d", work->answer);
        work->answer = -1;
        // The choice point's automatic save (its failure box is AutoSave's) and history entry.
        AutoSave(&work->thumbnail);
        const HRESULT hr = AddLocalSaveHistory(&work->thumbnail);
        Log(SRC_LOC, LOG_REPORT, u"logo part : auto save : hr=0x%08x", hr);
    }
    return TASK_DONE;
}

// The stand-in's work of the adventure, its task made on the first note.
HRESULT InrPrologue(AdvPart::CTWork_Adventure* adventure, CTWork_Prologue** out) {
    CTaskInfo*& slot = adventure->handlerTasks[AdvPart::ADV_SLOT_PROLOGUE];
    if (slot) return CastTaskWork(out, slot->GetWork());
    const SChildTaskDesc desc{.what = u"prologue", .parent = adventure->task, .move = InrMove};
    SChildTask<CTWork_Prologue> made;
    const HRESULT hr = CreateChildTask<CTWork_Prologue>(SRC_LOC, &slot, desc, &made);
    if (FAILED(hr)) return hr;
    made.work->task = made.task;
    made.work->adventure = adventure;
    made.work->lines = ReadScriptNotes(u"main2", kOpeningLines);
    *out = made.work;
    return S_OK;
}

HRESULT InrContext(CTaskInfo* task, AdvPart::SAdvHandlerContext* context, CTWork_Prologue** prologue) {
    HRESULT hr = AdvPart::GetAdventureWork(task, context);
    if (SUCCEEDED(hr)) hr = InrPrologue(context->adventure, prologue);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : the prologue has no adventure : hr=0x%08x", hr);
    return S_OK;
}

// The line waits for a click (the first one finishes its typing) or its time; the question for
// ever. The bar's input goes through the adventure first, and a click it took does not also
// advance the text.
HRESULT InrNoteWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    AdvPart::SAdvHandlerContext context{};
    CTWork_Prologue* work = nullptr;
    HRESULT hr = InrContext(task, &context, &work);
    if (FAILED(hr)) return hr;
    // Every bar button, as a text's wait allows them (a movie before the line left only two).
    work->adventure->SetBarButtons(kNoteWaitButtons);
    if (AdvPart::HandleSystemInput(&hr, &context, false, InrNoteWaitProc, 0)) return hr;
    if (work->asked) return S_OK;
    const bool advance = IsTextAdvanceInput(nullptr);
    work->shownFor += GetFrameInput().gameDelta;
    CTaskInfo* window = work->adventure->messageWindow;
    if (!AdvWindow::IsTextComplete(window)) {
        if (advance) AdvWindow::FinishTyping(window);
        return S_OK;
    }
    // The whole line is there: the wait icon asks for the click.
    work->adventure->SetWaitIconPushOverride(true);
    if (!advance && work->shownFor < kLineTime) return S_OK;
    work->adventure->SetWaitIconPushOverride(false);
    return StepScriptAndContinue(task, more);
}

}  // namespace

CTWork_Prologue::~CTWork_Prologue() {
    EndTask(lampSquare);
    EndTask(flame);
    EndTask(flash);
    EndTask(shake);
    EndTask(vibrate);
    EndTask(smooth);
    EndTask(surprise);
    EndTask(focusLines);
    EndTask(choice);
    // The backdrop's background object goes with its work, before the buffer it draws from.
    KillTask(backdrop);
}

HRESULT PrologueNoteProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params, 2);
    if (FAILED(hr)) return hr;
    AdvPart::SAdvHandlerContext context{};
    CTWork_Prologue* prologue = nullptr;
    hr = InrContext(task, &context, &prologue);
    if (FAILED(hr)) return hr;
    hr = prologue->shown < prologue->lines.size() ? InrShowLine(prologue) : prologue->asked ? S_OK : InrAsk(prologue);
    if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"logo part : hr=0x%08x", hr);
    work->SetFrameHandler(InrNoteWaitProc, nullptr);
    *more = true;
    return S_OK;
}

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
