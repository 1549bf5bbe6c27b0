/*
 * Loads compiled battle scripts, moves one cursor through their records and turns the record under
 * it into a handler. Open finds or loads a file and points the parameter reader's cursor at it;
 * jumps, calls and returns go through Open when they need a file by name, then seek their label.
 * m_CurrentOffset keeps the start of the current command, so Step can go back to it after the
 * parameters have been read. SetVariables has to come before the first handler lookup, because it
 * supplies the table and its size.
 */
#include "Game/battlepart/battlescript/BtlScpFile.h"

#include <cstring>
#include <new>

#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/Utilitys/AppTitle.h"
#include "Common/cdreader/BattleCommandTable.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinString.h"

namespace {

// A name of 128 characters with ".bin" and the terminator takes 133 of these.
constexpr DWORD kEntryNameChars = 260;

// Both texts are read up to their terminator (-1). A compare that fails answers 0, so it counts as
// a different name.
bool InrSameName(const WCHAR* a, const WCHAR* b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

// The destination needs room for SCENE_NAME_MAX characters and the terminator; a longer source is
// cut there.
void InrCopyName(WCHAR* destination, const WCHAR* source) {
    const size_t length = std::char_traits<WCHAR>::length(source);
    const size_t n = length < SCENE_NAME_MAX ? length : SCENE_NAME_MAX;
    std::memcpy(destination, source, n * sizeof(WCHAR));
    destination[n] = 0;
}

// A record whose count the command's row refuses: the run fails before any handler reads it.
HRESULT InrBadCountProc(CTaskInfo*, CWork_Battle*, CBattleScript*, bool*) {
    return E_FAIL;
}

}  // namespace

CBtlScpFile::~CBtlScpFile() {
    Clear();
}

HRESULT CBtlScpFile::SetVariables(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                                  const BattleScriptCommandHandler* table, DWORD count) {
    if (!globals || !locals || !table || count == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const DWORD globalCount = globals->GetCount();
    const DWORD localCount = locals->GetCount();
    // The sum is made in 64 bits: a split of 0xFFFFFFF0 with 0x20 locals gives 0x100000010 and is
    // refused, while in 32 bits it would wrap to 0x10 and pass.
    if (split < globalCount || static_cast<ULONGLONG>(split) + localCount > 0xFFFFFFFFull)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : split=0x%08x, globals=%u, locals=%u", split,
                     globalCount, localCount);
    m_access.SetVariables(globals->GetValues(), globalCount, split, locals->GetValues(), localCount);
    // Only the pointer is kept, so the table has to outlive the handler lookups made through it.
    m_pTable = table;
    m_TableCount = count;
    return S_OK;
}

HRESULT CBtlScpFile::Open(const WCHAR* archiveName, const WCHAR* fileName) {
    if (!archiveName || !fileName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!IsValidScenarioName(fileName))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle script name \"%s\"", fileName);
    SScenarioFileEntry* entry = Find(fileName);
    if (!entry) {
        auto loaded = std::unique_ptr<SScenarioFileEntry>(new (std::nothrow) SScenarioFileEntry());
        if (!loaded) {
            Clear();
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        }
        InrCopyName(loaded->name, fileName);
        WCHAR entryName[kEntryNameChars];
        HRESULT hr = FormatString(entryName, kEntryNameChars, u"%s.bin", fileName);
        if (SUCCEEDED(hr)) hr = LoadFile(false, archiveName, entryName, &loaded->reader, loaded->digest);
        // A failed load is not cached and leaves the current file, cursor and offset as they were.
        // Running out of memory is different: it clears the whole cache.
        if (FAILED(hr)) return hr;
        try {
            m_Files.push_back(std::move(loaded));
        } catch (const std::bad_alloc&) {
            Clear();
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        }
        entry = m_Files.back().get();
    }
    // Entries are allocated one by one, so this pointer and the reader's address stay valid while
    // more files are added; Clear ends them.
    m_pCurrent = entry;
    m_access.SetReaders(&entry->reader);
    // A cached file starts from its first record again too, so a caller that wants another place
    // seeks it after Open.
    m_CurrentOffset = 0;
    SeekOffset();
    return S_OK;
}

HRESULT CBtlScpFile::LoadFile(bool quiet, const WCHAR* archiveName, const WCHAR* entryName,
                              CCdReader3Factor* reader, BYTE* digest) {
    return LoadCommandDataEntry(archiveName, entryName, reader, digest, quiet);
}

SScenarioFileEntry* CBtlScpFile::Find(const WCHAR* fileName) {
    if (!fileName) return nullptr;
    for (const auto& entry : m_Files)
        if (InrSameName(entry->name, fileName)) return entry.get();
    return nullptr;
}

void CBtlScpFile::Clear() {
    // The cursor is detached first because it reads through a reader that lives inside one of the
    // entries freed below.
    m_access.SetReaders(nullptr);
    m_pCurrent = nullptr;
    m_Files.clear();
    m_access.ClearVariables();
}

BattleScriptCommandHandler CBtlScpFile::GetCommandHandler() {
    const CCdReader31& cursor = m_access.GetCursor();
    if (!cursor.GetRecord()) {
        Log(SRC_LOC, LOG_ERROR, u"error : no command at 0x%08x of \"%s\"", cursor.GetOffset(), GetFileName());
        return nullptr;
    }
    const WORD id = cursor.GetCommandId();
    // Before SetVariables the count is 0, so this refuses each id and the null table is not read.
    if (id >= m_TableCount) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE,
                  u"スクリプトのコマンドＩＤが不正です。スクリプトハンドラが存在しません。\nID = %u", id);
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    if (!m_pTable[id]) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE, u"指定されたコマンドは利用できません。\nID = %u", id);
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    // Each count is checked here, once: handlers read what the row promises.
    const SScriptCommandInfo* row = FindBattleCommand(id);
    // A command without a row is not checked. For a refused count the answer is a failing handler,
    // not null, so the lookup itself still counts as a success and the run fails when that handler
    // is called.
    if (row && !CommandTakesParams(*row, CommandParamsOfRecord(*row, cursor.GetParamCount()))) {
        Log(SRC_LOC, LOG_ERROR, u"error : %hs with %u parameter records in \"%s\" at 0x%x (it takes %hs)",
            row->name, cursor.GetParamCount(), GetFileName(), cursor.GetOffset(),
            AllowedParamCounts(*row).c_str());
        return InrBadCountProc;
    }
    return m_pTable[id];
}

BattleScriptCommandHandler CBtlScpFile::Step(DWORD* wrapped, DWORD n) {
    CCdReader31& cursor = m_access.GetCursor();
    DWORD passes = 1;
    if (n > 0) {
        SeekOffset();
        // With n = 3 there are four moves: one off the command and three over its parameter
        // records.
        passes = n + 1;
    }
    DWORD wrap = 0;
    // A wrap ends the loop early, otherwise the moves left over would skip commands at the start
    // of the file.
    for (DWORD i = 0; i < passes && !wrap; ++i)
        wrap = cursor.Next();
    // The flag is set here but not cleared, so the caller sets it to 0 beforehand and may collect
    // it over several steps.
    if (wrap && wrapped) *wrapped = 1;
    m_CurrentOffset = cursor.GetOffset();
    return GetCommandHandler();
}

void CBtlScpFile::SeekOffset() {
    CCdReader31& cursor = m_access.GetCursor();
    const CCdReader3Factor* reader = cursor.GetReader();
    if (!reader) return;
    // SetCurrentOffset takes any value, so the range is checked here, at the time of use.
    cursor.SeekOffset(m_CurrentOffset < reader->GetStreamSize() ? m_CurrentOffset : 0);
}

HRESULT CBtlScpFile::JumpToLabel(const WCHAR* label, const WCHAR* archiveName, const WCHAR* fileName, bool quiet) {
    if (!label) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (fileName) {
        // The file changes before the label is looked for: when the label is missing, the new file
        // stays current. Quiet does not reach Open, which logs its own failures.
        const HRESULT hr = Open(archiveName, fileName);
        if (FAILED(hr)) return hr;
    }
    if (!m_pCurrent || !m_access.SeekLabel(label)) {
        if (quiet) return E_FAIL;
        Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", E_FAIL);
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, APP_TITLE,
                  u"シナリオファイル \"%s\" 内にラベル \"%s\" が存在していません。", GetFileName(), label);
        return E_FAIL;
    }
    // Only the place is stored; the caller still has to fetch the handler that stands there.
    m_CurrentOffset = m_access.GetCursor().GetOffset();
    return S_OK;
}

HRESULT CBtlScpFile::CallLabel(const WCHAR* returnLabel, const WCHAR* label, const WCHAR* archiveName,
                               const WCHAR* fileName) {
    if (!returnLabel || !archiveName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // A script that calls itself stops here instead of growing the stack without end.
    if (m_CallStack.size() >= BATTLE_SCRIPT_CALL_DEPTH)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : more than %u calls in progress in \"%s\"",
                     BATTLE_SCRIPT_CALL_DEPTH, GetFileName());
    // The frame is filled before the jump, since GetFileName answers the new file's name once
    // another one is open.
    SScriptCallFrame frame{};
    InrCopyName(frame.scenario, GetFileName());
    InrCopyName(frame.label, returnLabel);
    try {
        m_CallStack.push_back(frame);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return JumpToLabel(label, archiveName, fileName, false);
}

HRESULT CBtlScpFile::ReturnFromCall(const WCHAR* archiveName) {
    if (!archiveName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_CallStack.empty()) return LogHr(E_BATTLE_SCRIPT_NO_RETURN, SRC_LOC, LOG_ERROR, u"error");
    // A copy, because pop_back destroys the element whose name and label are still needed below.
    // The frame is gone even when the return then fails.
    const SScriptCallFrame frame = m_CallStack.back();
    m_CallStack.pop_back();
    HRESULT hr = Open(archiveName, frame.scenario);
    if (FAILED(hr)) return hr;
    CCdReader31& cursor = m_access.GetCursor();
    if (!cursor.SeekReturnPoint(frame.label))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no return point \"%s\" in \"%s\"", frame.label,
                     GetFileName());
    // Open has set the offset to 0, and Step goes back to this offset before it counts. A call
    // with 4 parameter records is left by five moves from here; without this line they would start
    // at the top of the file.
    m_CurrentOffset = cursor.GetOffset();
    return Step(nullptr, cursor.GetParamCount()) ? S_OK : E_FAIL;
}
