/*
 * Steps through a compiled command file by keeping one function pointer, m_pfnCurrent, for what to
 * call next. Setup binds variables and the handler table, Open places the cursor and fetches the
 * first command, and Run calls the current function until it no longer asks to continue. Handlers
 * change that function through Step, which moves the cursor and fetches, or through
 * SetWaitCallbacks, which keeps the cursor where it is. A command that is refused gets an error
 * handler in its place, so the failure comes out of the next call rather than the fetch.
 */
#include "Game/AdvPart/AdvTheater/AdvTheaterScript.h"

#include <cstring>

#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/Utilitys/AppTitle.h"
#include "Common/cdreader/TheaterCommandTable.h"
#include "Lib/app/ErrorMsgBox.h"
#include "Lib/app/Log.h"
#include "Platform/win/MessageBox.h"

namespace AdvPart {

namespace {

// Takes the place of a null callback in SetOutCallback, so m_pfnOut is callable once that has run.
HRESULT InrNoOut(void*, DWORD) {
    return S_OK;
}

// The handler of a command whose record holds a parameter count its row refuses: the script
// stops before any handler reads a parameter. The offset is the record's, which `teva --where`
// turns into the source line.
HRESULT InrBadCountProc(CAdvTheaterPlayer*, CAdvTheaterScript* script, bool*) {
    const CCdReader31& cursor = script->GetParamAccess().GetCursor();
    // The row can be dereferenced untested: InrFetch installs this handler only after finding a
    // row for the command at the cursor.
    const SScriptCommandInfo& row = *FindTheaterCommand(cursor.GetCommandId());
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR,
                 u"theater : command \"%hs\" at 0x%08x of \"%s\" has %u parameters, needs %hs", row.name,
                 cursor.GetOffset(), script->GetFileName(),
                 static_cast<DWORD>(CommandParamsOfRecord(row, cursor.GetParamCount())),
                 AllowedParamCounts(row).c_str());
}

}  // namespace

// Its address is also a marker: IsAtBadCommand compares m_pfnCurrent with it, and the player's
// Update passes such a failure on to its caller instead of just ending the script. Calling it
// through a wrapper would lose that.
HRESULT TheaterBadCommandProc(CAdvTheaterPlayer*, CAdvTheaterScript* script, bool*) {
    const DWORD offset = script ? script->GetParamAccess().GetCursor().GetOffset() : 0;
    SendErrorMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE,
                    u"無効な、または利用禁止されているコマンドが使用されました。\nアプリケーションを強制終了します。\n"
                    u"info : %s, 0x%08x\n",
                    u"unknown", offset);
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"theater : bad command at 0x%08x", offset);
}

CAdvTheaterScript::~CAdvTheaterScript() {
    Reset();
    // Reset keeps the variable pointers, so they are dropped here; the sets themselves belong to
    // whoever called Setup.
    m_access.ClearVariables();
}

HRESULT CAdvTheaterScript::Setup(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                                 const TheaterCommandHandler* table, DWORD count, DWORD defaultHandler,
                                 TheaterOutCallback out, void* outData, CAdvTheaterPlayer* context) {
    if (!globals || !locals) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : script : no variables");
    const DWORD globalCount = globals->GetCount();
    const DWORD localCount = locals->GetCount();
    // Globals lie below the split and locals start at it. With 3 globals a split of 2 is refused,
    // as index 2 would be both. The sum is taken in 64 bits: 0xFFFFFFFF + 1 would wrap to 0 in 32
    // bits and pass.
    if (split < globalCount || static_cast<ULONGLONG>(split) + localCount > 0xFFFFFFFFull) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : script : split=0x%08x, globals=%u, locals=%u",
                     split, globalCount, localCount);
    }
    SetWork(nullptr);
    m_access.SetVariables(globals->GetValues(), globalCount, split, locals->GetValues(), localCount);
    // Until a command is fetched, a Run fails as a bad command instead of calling a null pointer.
    m_pfnCurrent = TheaterBadCommandProc;
    m_pfnResume = nullptr;
    m_CommandOffset = 0;
    m_Fetched = false;
    m_pContext = context;
    m_pTable = table;
    // A count of 0 makes InrFetch refuse every id before it would read a null table.
    m_TableCount = table ? count : 0;
    m_DefaultHandler = defaultHandler;
    SetOutCallback(out, outData);
    return S_OK;
}

HRESULT CAdvTheaterScript::Open(const WCHAR* name) {
    SScenarioFileEntry* entry = nullptr;
    const HRESULT hr = m_Files.Open(name, &entry, nullptr);
    if (FAILED(hr)) {
        m_access.SetReaders(nullptr);
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"シナリオファイル \"%s\" が存在していません。\n[hr%08x]",
                  name ? name : u"", hr);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : script \"%s\" not opened : hr=0x%08x", name ? name : u"", hr);
    }
    m_access.SetReaders(&entry->reader);
    m_access.SeekOffset(0);
    m_Ended = false;
    const HRESULT fetched = InrFetch();
    // Copies the whole array, so the entry's name must be at least as large as m_FileName.
    std::memcpy(m_FileName, entry->name, sizeof m_FileName);
    return fetched;
}

HRESULT CAdvTheaterScript::InrFetch() {
    const CCdReader31& cursor = m_access.GetCursor();
    m_pfnResume = nullptr;
    m_Fetched = true;
    m_CommandOffset = cursor.GetOffset();
    if (!cursor.GetRecord()) {
        m_pfnCurrent = TheaterBadCommandProc;
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"theater : no command at 0x%08x of \"%s\"", cursor.GetOffset(),
                     m_FileName);
    }
    const DWORD id = cursor.GetCommandId();
    // With a count of 40, ids 0 to 39 go on and 40 is refused. The fetch still returns S_OK here
    // and for an empty slot; the next Run reports the failure.
    if (id >= m_TableCount) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE,
                  u"スクリプトのコマンドＩＤが不正です。スクリプトハンドラが存在しません。\nID=%u", id);
        m_pfnCurrent = TheaterBadCommandProc;
    } else if (!m_pTable[id]) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE, u"指定されたコマンドは利用できません。\nID=%u", id);
        m_pfnCurrent = TheaterBadCommandProc;
    } else {
        // Every command's count is checked here, once, against its row: handlers read what the
        // row promises. The holding ids have no row.
        const SScriptCommandInfo* row = FindTheaterCommand(static_cast<WORD>(id));
        const bool countOk =
            !row || CommandTakesParams(*row, CommandParamsOfRecord(*row, cursor.GetParamCount()));
        m_pfnCurrent = countOk ? m_pTable[id] : InrBadCountProc;
    }
    return S_OK;
}

HRESULT CAdvTheaterScript::Run() {
    bool more = false;
    do {
        more = false;
        // The pointer is read anew on each pass, since the handler may have replaced it. A handler
        // that leaves `more` false gives up the rest of the frame.
        const HRESULT hr = m_pfnCurrent(m_pContext, this, &more);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : script \"%s\" : hr=0x%08x", m_FileName, hr);
    } while (more && !m_Ended);
    return S_OK;
}

HRESULT CAdvTheaterScript::Step(bool* ended, DWORD skip) {
    CCdReader31& cursor = m_access.GetCursor();
    // Goes back to the command's own offset, as reading parameters may have moved the cursor. A
    // skip of 2 then makes three moves.
    if (skip != 0) m_access.SeekOffset(m_CommandOffset);
    bool wrapped = false;
    // Next stands on the left of the || so that it runs on every pass, even after a wrap. The
    // 64-bit counter lets the loop end for a skip of 0xFFFFFFFF.
    for (ULONGLONG moves = 0; moves <= skip; ++moves) wrapped = cursor.Next() != 0 || wrapped;
    if (ended) *ended = wrapped;
    m_Ended = wrapped;
    const HRESULT hr = InrFetch();
    // Deletes the wait work, so a wait function must not use its work after calling Step.
    SetWork(nullptr);
    return hr;
}

void CAdvTheaterScript::Reset() {
    SetWork(nullptr);
    ClearParamStackList(&m_access.GetParamStack());
    // The reader lies inside an entry of m_Files, so it is detached before the files are cleared.
    m_access.SetReaders(nullptr);
    m_Files.Clear();
    m_Ended = false;
    m_FileName[0] = 0;
}

// Takes ownership of the work and deletes the previous one. Passing the current work again changes
// nothing; without that test it would be deleted and then kept.
void CAdvTheaterScript::SetWork(IAdvTheaterScriptCommandWork* work) {
    if (m_pWork == work) return;
    delete m_pWork;
    m_pWork = work;
}

// The functions stay until the next fetch replaces them. A null frame function makes the next call
// fail as a bad command.
void CAdvTheaterScript::SetWaitCallbacks(TheaterCommandHandler frame, TheaterCommandHandler resume) {
    m_pfnCurrent = frame ? frame : TheaterBadCommandProc;
    m_pfnResume = resume;
}

void CAdvTheaterScript::SetOutCallback(TheaterOutCallback out, void* data) {
    m_pfnOut = out ? out : InrNoOut;
    m_pOutData = data;
}

}  // namespace AdvPart
