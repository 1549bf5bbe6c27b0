/*
 * Loads the game's variable definitions and registers each name with its index in the global or
 * the local name list. Loading parses the file into a database, counts and sorts its rows, makes
 * the global set and then registers row by row; a failure from that point on undoes it all through
 * the release function. Lookups by name afterwards go through the current local set and the global
 * one, so the definitions must be loaded first.
 */
#include "Common/ScenarioControl/ScenarioVariableDefs.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/QavVariableDataBase.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/Log.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

// The definitions sorted by id, kept until they are released.
constinit std::vector<SQavVariable> g_definitions;

// The flag bit separates two index ranges: 0x0005 is global 5, 0x8005 is local 5.
bool InrIsLocal(const SQavVariable& record) {
    return (record.id & VAR_ID_LOCAL) != 0;
}

HRESULT InrRegister(const SQavVariable& record) {
    const DWORD index = record.id & VAR_ID_INDEX_MASK;
    // The id 0x81F3 gives local index 499, the last one allowed; 0x81F4 gives 500 and is refused.
    if (index >= (InrIsLocal(record) ? VAR_MAX_LOCALS : VAR_MAX_GLOBALS)) {
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : variable \"%s\" id 0x%04x outside its set",
                     record.name, record.id);
    }
    const HRESULT hr = InrIsLocal(record) ? g_LocalVariableNames.Add(record.name, static_cast<int>(index))
                                          : AddGlobalVariableName(record.name, static_cast<int>(index));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : variable \"%s\"", record.name);
    return S_OK;
}

}  // namespace

HRESULT LoadScenarioVariableDefs() {
    CQavVariableDataBase database;
    {
        CArchiveReader file;
        HRESULT hr = OpenDataEntry(&file, VAR_ARCHIVE_NAME, VAR_ENTRY_NAME);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", VAR_ENTRY_NAME);
        hr = ParseVarFile(&file, &database);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", VAR_ENTRY_NAME);
    }

    // Counted before anything is registered, so too many variables leave the present definitions
    // untouched. The count does not bound the indices: a single global with index 60 passes here
    // and fails in InrRegister.
    DWORD globals = 0, locals = 0;
    SQavVariable record{};
    for (bool more = database.GetFirst(&record); more; more = database.GetNext(&record))
        ++(InrIsLocal(record) ? locals : globals);
    if (globals > VAR_MAX_GLOBALS) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR,
                     u"グローバルシナリオ変数の個数が規定値を超えています。\n"
                     u"規定値を増やすか、使用する変数を減らしてください。");
    }
    if (locals > VAR_MAX_LOCALS) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR,
                     u"ローカルシナリオ変数の個数が規定値を超えています。\n"
                     u"規定値を増やすか、使用する変数を減らしてください。");
    }

    std::vector<SQavVariable> rows;
    try {
        // Room for every row is made here, where running out of memory is caught; the push_back
        // calls below then need no new memory.
        rows.reserve(globals + locals);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    for (bool more = database.GetFirst(&record); more; more = database.GetNext(&record))
        rows.push_back(record);
    // Stable, so rows with the same id stay in database order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    g_definitions = std::move(rows);

    HRESULT hr = InitGlobalVariables(VAR_MAX_GLOBALS);
    // Stops at the first row that fails; the names added before it are removed by the release
    // below.
    for (size_t i = 0; SUCCEEDED(hr) && i < g_definitions.size(); ++i)
        hr = InrRegister(g_definitions[i]);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        ReleaseScenarioVariableDefs();
    }
    return hr;
}

void ReleaseScenarioVariableDefs() {
    ReleaseGlobalVariables();
    // The list is emptied but stays in place, so a local set that refers to it keeps a valid
    // pointer and merely finds no names.
    g_LocalVariableNames.Clear();
    g_definitions.clear();
    g_definitions.shrink_to_fit();
}

DWORD* GetScenarioVariable(const WCHAR* name) {
    if (!name) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    // A local hides a global of the same name. Once the local list knows the name, the result is
    // final, even null for an index outside the set. Without a current local set only globals are
    // found.
    if (g_CurrentLocalVariables) {
        const int index = g_CurrentLocalVariables->FindIndex(name);
        if (index >= 0) return g_CurrentLocalVariables->GetValuePtr(static_cast<DWORD>(index));
    }
    if (DWORD* value = FindGlobalVariable(name)) return value;
    Log(SRC_LOC, LOG_ERROR, u"error : variable \"%s\" is not defined", name);
    return nullptr;
}
