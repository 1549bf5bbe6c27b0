/*
 * Runs a scenario script as a task: in each frame ScenarioFrameProc calls the current frame
 * handler of CTWork_Scenario, and goes on while handlers ask for more. FetchHandler picks that
 * handler from the command table by the command under the cursor. A handler moves the script with
 * StepScenario or JumpScenario, which place the cursor and fetch again, or installs another frame
 * function with a resume handler. CreateScenarioTask sets the variables and the table, but a
 * script must be opened before the first frame. The position is recorded in g_CurrentSceneParam
 * when there is one.
 */
#include "Common/ScenarioControl/ScenarioTask.h"

#include <array>
#include <cstring>
#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/Utilitys/AppTitle.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Lib/app/ErrorMsgBox.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/MessageBox.h"

namespace {

constexpr HRESULT kNotSet = MakeHr(0x80040203);

HRESULT InrGetWork(CTaskInfo* task, CTWork_Scenario** work) {
    const HRESULT hr = GetScenarioWork(task, work);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// The cursor's command offset and the source line, as a save keeps them.
void InrStorePosition(CTWork_Scenario* work) {
    if (!g_CurrentSceneParam) return;
    g_CurrentSceneParam->SetScriptOffset(work->GetParamAccess().GetCursor().GetOffset());
    g_CurrentSceneParam->SetScriptTaskValue(work->GetSourceLine());
}

// The command list's row of each id, null for an id the list does not hold.
constexpr std::array<const SScriptCommandInfo*, SCRIPT_COMMAND_SLOTS> kCommandRows = [] {
    // Built at compile time, so a command id beyond the slots stops the build instead of writing
    // out of range.
    std::array<const SScriptCommandInfo*, SCRIPT_COMMAND_SLOTS> rows{};
    for (const SScriptCommandInfo& command : SCRIPT_COMMANDS)
        rows[command.id] = &command;
    return rows;
}();

const SScriptCommandInfo* InrCommandRow(DWORD id) {
    return id < kCommandRows.size() ? kCommandRows[id] : nullptr;
}

// The frame function of a command whose record holds a parameter count its row refuses: the
// script ends before any handler reads a parameter. The log names the command, the file and the
// record's offset, which `teva --where` turns into the source line.
HRESULT InrBadCountProc(CTaskInfo*, CTWork_Scenario* work, bool*) {
    const CCdReader31& cursor = work->GetParamAccess().GetCursor();
    // The row is not null: FetchHandler installs this function only for an id that has one.
    const SScriptCommandInfo& row = *InrCommandRow(cursor.GetCommandId());
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : command \"%hs\" at 0x%08x of \"%s\" has %u parameters, needs %hs",
                 row.name, cursor.GetOffset(), work->GetFileName(),
                 static_cast<DWORD>(CommandParamsOfRecord(row, cursor.GetParamCount())),
                 AllowedParamCounts(row).c_str());
}

// The frame function after a fatal error, while the program ends: nothing more runs.
HRESULT InrStoppedProc(CTaskInfo*, CTWork_Scenario*, bool*) {
    // Leaves the request for more unset, so each later frame ends after this one call.
    return S_OK;
}

}  // namespace

// Until a script is opened there is no command to run, so the first handler is the one that
// reports an error.
CTWork_Scenario::CTWork_Scenario() : m_pfnFrame(ScenarioFatalCommandProc) {}

CTWork_Scenario::~CTWork_Scenario() {
    // The handler's work object goes first, then the cursor lets go of its reader, and only then
    // are the files cleared, because the reader lives inside a file entry.
    SetWork(nullptr);
    m_access.ClearVariables();
    m_access.SetReaders(nullptr);
    m_Files.Clear();
}

HRESULT CTWork_Scenario::SetVariables(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split) {
    if (!globals || !locals) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const DWORD globalCount = globals->GetCount();
    const DWORD localCount = locals->GetCount();
    // The split may not lie below the global count. The sum is taken in 64 bits: split 0xFFFFFFF0
    // with 16 locals gives 0x100000000 and is refused, where 32 bits would wrap to 0 and pass.
    if (split < globalCount || static_cast<ULONGLONG>(split) + localCount > 0xFFFFFFFFull) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : split=0x%08x, globals=%u, locals=%u", split,
                     globalCount, localCount);
    }
    SetWork(nullptr);
    m_access.SetVariables(globals->GetValues(), globalCount, split, locals->GetValues(), localCount);
    SetFrameHandler(ScenarioFatalCommandProc, nullptr);
    return S_OK;
}

void CTWork_Scenario::SetCommandTable(const ScriptCommandHandler* table, DWORD count) {
    // The table is kept by pointer and must outlive its use here. A null one gets count 0, so
    // GetCommandHandler refuses every id before it indexes.
    m_pTable = table;
    m_TableCount = table ? count : 0;
}

void CTWork_Scenario::SetWork(IScriptCommandWork* work) {
    // Takes ownership of the object. Setting the same one again must not delete it, or m_pWork
    // would point to freed memory.
    if (m_pWork == work) return;
    delete m_pWork;
    m_pWork = work;
}

void CTWork_Scenario::SetFrameHandler(ScriptCommandHandler frame, ScriptCommandHandler resume) {
    m_pfnFrame = frame;
    m_pfnResume = resume;
}

HRESULT CTWork_Scenario::ResumeHandler() {
    if (!m_pfnResume) return LogHr(E_SCENARIO_NO_RESUME, SRC_LOC, LOG_ERROR, u"error");
    // A resume handler serves once: a second call without a new SetFrameHandler answers
    // E_SCENARIO_NO_RESUME.
    m_pfnFrame = m_pfnResume;
    m_pfnResume = nullptr;
    return S_OK;
}

ScriptCommandHandler CTWork_Scenario::GetCommandHandler(DWORD id) const {
    // Neither refusal answers null: the fatal handler takes the command's place, so the script
    // ends when the next frame call runs it.
    if (id >= m_TableCount) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE,
                  u"スクリプトのコマンドＩＤが不正です。スクリプトハンドラが存在しません。\nID=%u", id);
        Log(SRC_LOC, LOG_ERROR, u"error");
        return ScenarioFatalCommandProc;
    }
    if (!m_pTable[id]) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE, u"指定されたコマンドは利用できません。\nID=%u",
                  id);
        Log(SRC_LOC, LOG_ERROR, u"error");
        return ScenarioFatalCommandProc;
    }
    return m_pTable[id];
}

void CTWork_Scenario::FetchHandler() {
    const CCdReader31& cursor = m_access.GetCursor();
    if (!cursor.GetRecord()) {
        Log(SRC_LOC, LOG_ERROR, u"error : no command at 0x%08x of \"%s\"", cursor.GetOffset(), m_FileName);
        SetFrameHandler(ScenarioFatalCommandProc, nullptr);
        return;
    }
    ScriptCommandHandler handler = GetCommandHandler(cursor.GetCommandId());
    // Every command's count is checked here, once, against its row: handlers read what the row
    // promises. An id the list does not name (written as "#N") has no count to check.
    const SScriptCommandInfo* row = InrCommandRow(cursor.GetCommandId());
    // The fatal handler is left in place, as its cause has already been shown.
    if (handler != ScenarioFatalCommandProc && row &&
        !CommandTakesParams(*row, CommandParamsOfRecord(*row, cursor.GetParamCount())))
        handler = InrBadCountProc;
    SetFrameHandler(handler, nullptr);
}

HRESULT CTWork_Scenario::OpenFile(const WCHAR* name) {
    SScenarioFileEntry* entry = nullptr;
    const HRESULT hr = m_Files.Open(name, &entry, m_FileDigest);
    if (FAILED(hr)) {
        // The cache may have dropped the file the cursor walked.
        m_access.SetReaders(nullptr);
        m_FileName[0] = 0;
        std::memset(m_FileDigest, 0, sizeof m_FileDigest);
        SetFrameHandler(ScenarioFatalCommandProc, nullptr);
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"",
                  u"シナリオファイル \"%s\" が存在していません。\n[hr%08x]", name ? name : u"", hr);
        return hr;
    }
    m_access.SetReaders(&entry->reader);
    FetchHandler();
    // Takes the entry's spelling: after "Abc" was loaded, opening "abc" finds the cached entry and
    // keeps "Abc".
    std::memcpy(m_FileName, entry->name, sizeof m_FileName);
    return S_OK;
}

HRESULT CreateScenarioTask(CTaskInfo** ownerSlot, CTaskInfo* parent, DWORD movePriority,
                           CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                           const ScriptCommandHandler* table, DWORD count, ITaskWork* owner) {
    if (!ownerSlot || !table || count == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SChildTaskDesc desc{
        .what = u"scenario", .parent = parent, .movePriority = movePriority, .move = ScenarioFrameProc};
    SChildTask<CTWork_Scenario> child;
    HRESULT hr = CreateChildTask(SRC_LOC, ownerSlot, desc, &child, [](CTaskInfo* task, CTWork_Scenario*) {
        task->SetStateFlags(0);
        return S_OK;
    });
    if (FAILED(hr)) return hr;
    CTWork_Scenario* work = child.work;
    hr = work->SetVariables(globals, locals, split);
    if (FAILED(hr)) {
        // The task already exists at this point, so it is ended before the error is returned.
        EndTask(child.task);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"scenario: its variables could not be set");
    }
    work->SetCommandTable(table, count);
    work->SetOwner(owner);
    return S_OK;
}

HRESULT GetScenarioWork(CTaskInfo* task, CTWork_Scenario** out) {
    return GetTaskWorkAs(task, out);
}

HRESULT SetScenarioHandler(CTaskInfo* task, ScriptCommandHandler frame, ScriptCommandHandler resume) {
    CTWork_Scenario* work = nullptr;
    const HRESULT hr = InrGetWork(task, &work);
    if (FAILED(hr)) return hr;
    work->SetFrameHandler(frame, resume);
    return S_OK;
}

STaskResult ScenarioFrameProc(CTaskInfo* task) {
    CTWork_Scenario* work = nullptr;
    HRESULT hr = GetScenarioWork(task, &work);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    for (DWORD calls = 1;; ++calls) {
        bool more = false;
        // Read again in each round, because the last handler may have moved the script or
        // installed another function.
        const ScriptCommandHandler frame = work->GetFrameHandler();
        hr = frame ? frame(task, work, &more) : E_POINTER;
        if (FAILED(hr)) {
            // The script stands still from here: a failed handler may have read past its record,
            // so running it again would take parameter records for a command.
            if (IsTaskAlive(task)) work->SetFrameHandler(InrStoppedProc, nullptr);
            ReportExitErrorHr(SRC_LOC, hr);
            return TASK_ERROR;
        }
        // A handler that ended its own task may have taken the work with it.
        if (!more || !IsTaskAlive(task)) return TASK_DONE;
        // Call number SCENARIO_FRAME_CALL_LIMIT is the last one allowed: if it still asks for
        // more, the script is taken to loop without waiting, which would hang the frame.
        if (calls >= SCENARIO_FRAME_CALL_LIMIT) {
            Log(SRC_LOC, LOG_ERROR, u"error : \"%s\" ran %u commands without waiting (at 0x%08x)",
                work->GetFileName(), calls, work->GetParamAccess().GetCursor().GetOffset());
            ReportExitErrorHr(SRC_LOC, E_FAIL);
            return TASK_ERROR;
        }
    }
}

HRESULT ScenarioFatalCommandProc(CTaskInfo*, CTWork_Scenario* work, bool*) {
    const DWORD offset = work ? work->GetParamAccess().GetCursor().GetOffset() : 0;
    SendErrorMsgBox(
        SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE,
        u"無効な、または利用禁止されているコマンドが使用されました。\nアプリケーションを強制終了します。\n"
        u"info : %s, 0x%08x\n",
        u"unknown", offset);
    // This failure makes ScenarioFrameProc install InrStoppedProc, so the message does not come
    // back in each frame.
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
}

HRESULT ScenarioNotImplementedProc(CTaskInfo* task, CTWork_Scenario* work, bool*, const WCHAR* caption) {
    if (!work) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const CCdReader31& cursor = work->GetParamAccess().GetCursor();
    SendErrorMsgBox(SRC_LOC, nullptr, MB_ICONERROR, caption,
                    u"このコマンドはまだ実装されていません。\n強制的に次のコマンドへ処理を移行します。\n"
                    u"info : %u, 0x%08x\n",
                    static_cast<DWORD>(cursor.GetCommandId()), cursor.GetOffset());
    // Stepping comes after the message, which needs the cursor on the refused command. The request
    // for more stays unset, so the next command waits for a later frame.
    const HRESULT hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    Log(SRC_LOC, LOG_ERROR, u"error : command not implemented");
    return S_OK;
}

HRESULT ScenarioResumeProc(CTaskInfo*, CTWork_Scenario* work, bool*) {
    if (!work) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = work->ResumeHandler();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT JumpScenario(CTaskInfo* task, const WCHAR* file, DWORD offset, const WCHAR* name, bool byName,
                     bool useReturnPoints) {
    if (!task || !file || (byName && !name)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTWork_Scenario* work = nullptr;
    HRESULT hr = InrGetWork(task, &work);
    if (FAILED(hr)) return hr;
    // A jump inside the loaded file costs no load, since the cache finds it by name. From here on
    // the earlier position is lost: an unknown label returns an error with the new file open and
    // the handler that OpenFile fetched installed.
    hr = work->OpenFile(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    CParamAccess3& access = work->GetParamAccess();
    if (!byName) {
        // If the cursor finds no command there, FetchHandler below installs the fatal handler
        // while the jump itself still answers S_OK.
        access.SeekOffset(offset);
    } else {
        CCdReader31& cursor = access.GetCursor();
        const bool found = useReturnPoints ? cursor.SeekReturnPoint(name) : cursor.SeekLabel(name);
        if (!found) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %s \"%s\" is not in \"%s\"",
                         useReturnPoints ? u"return point" : u"label", name, file);
        }
    }
    // OpenFile fetched before the seek, so the handler must be chosen again.
    work->FetchHandler();
    if (g_CurrentSceneParam) {
        hr = g_CurrentSceneParam->SetScenarioName(work->GetFileName());
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    InrStorePosition(work);
    return S_OK;
}

HRESULT StartScenarioAtOffset(CTaskInfo* task, const WCHAR* file, DWORD offset) {
    if (!task || !file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return JumpScenario(task, file, offset, nullptr, false, false);
}

HRESULT StartScenarioAtLabel(CTaskInfo* task, const WCHAR* file, const WCHAR* name, bool useReturnPoints) {
    if (!task || !file || !name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return JumpScenario(task, file, 0, name, true, useReturnPoints);
}

HRESULT StartScenarioAtCursor(CTaskInfo* task) {
    CTWork_Scenario* work = nullptr;
    const HRESULT hr = InrGetWork(task, &work);
    if (FAILED(hr)) return hr;
    work->FetchHandler();
    // Deletes the finished command's work object, so a handler that steps the script must not use
    // that object afterwards.
    work->SetWork(nullptr);
    InrStorePosition(work);
    return S_OK;
}

HRESULT StepScenario(CTaskInfo* task, bool* wrapped, DWORD skip) {
    CTWork_Scenario* work = nullptr;
    HRESULT hr = InrGetWork(task, &work);
    if (FAILED(hr)) return hr;
    // A nonzero skip counts from the saved position, not from the cursor: with skip 2 the cursor
    // goes back there and moves 3 times. With 0 it moves once from where it stands.
    if (skip != 0) {
        hr = SeekScenarioToSavedPosition(task);
        if (FAILED(hr)) return hr;
    }
    CCdReader31& cursor = work->GetParamAccess().GetCursor();
    bool ranOff = false;
    // The counter is 64 bits wide, since a DWORD would wrap and never pass skip 0xFFFFFFFF. Next
    // stands left of the "or", so it is called even after an earlier move ran off.
    for (ULONGLONG moves = 0; moves <= skip; ++moves)
        ranOff = cursor.Next() != 0 || ranOff;
    if (wrapped) *wrapped = ranOff;
    return StartScenarioAtCursor(task);
}

HRESULT SeekScenarioToSavedPosition(CTaskInfo* task) {
    CTWork_Scenario* work = nullptr;
    const HRESULT hr = InrGetWork(task, &work);
    if (FAILED(hr)) return hr;
    if (!g_CurrentSceneParam) return LogHr(kNotSet, SRC_LOC, LOG_ERROR, u"error : no scene");
    // Moves only the cursor; the caller fetches the handler, as StepScenario does through
    // StartScenarioAtCursor.
    work->GetParamAccess().SeekOffset(g_CurrentSceneParam->GetScriptOffset());
    return S_OK;
}

const BYTE* GetScenarioFileDigest(CTaskInfo* task) {
    CTWork_Scenario* work = nullptr;
    if (FAILED(InrGetWork(task, &work))) return nullptr;
    return work->GetFileDigest();
}

bool CompareScenarioFileDigest(CTaskInfo* task, const BYTE* stored) {
    if (!task || !stored) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const BYTE* digest = GetScenarioFileDigest(task);
    if (!digest) return false;
    // True means the digests differ. False also covers a null argument or a task without scenario
    // work, so it does not prove a match.
    return std::memcmp(digest, stored, MD5_DIGEST_SIZE) != 0;
}
