// The theater's script interpreter: a compiled command-data file of the scenario's format, run
// command by command from the theater player's update. A handler either steps and continues, or
// leaves a wait work and a wait function that the next frames call until it steps. The script
// has ended once a step runs past the last command. A command whose record holds a parameter
// count its row of the theater's command list refuses is refused when fetched, before its handler
// runs: the run fails with a log line naming the command, the file and the record's offset. Main
// thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioFile.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/cdreader/ParamAccess3.h"

namespace AdvPart {

class CAdvTheaterPlayer;
class CAdvTheaterScript;

// A command handler or wait function: the continue flag runs the next one in the same frame; a
// failure stops the theater.
using TheaterCommandHandler = HRESULT (*)(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more);
using TheaterOutCallback = HRESULT (*)(void* data, DWORD value);

constexpr DWORD THEATER_COMMAND_COUNT = 40;

// A waiting command's state; the script owns at most one.
class IAdvTheaterScriptCommandWork {
public:
    virtual ~IAdvTheaterScriptCommandWork() = default;
};

// The theater's command table (THEATER_COMMAND_COUNT entries; an empty slot is refused when
// fetched).
const TheaterCommandHandler* GetTheaterCommandTable();

// Shows that an invalid or forbidden command was used and answers E_FAIL.
HRESULT TheaterBadCommandProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more);

class CAdvTheaterScript {
public:
    CAdvTheaterScript() = default;
    virtual ~CAdvTheaterScript();
    CAdvTheaterScript(const CAdvTheaterScript&) = delete;
    CAdvTheaterScript& operator=(const CAdvTheaterScript&) = delete;

    // E_INVALIDARG (logged) for a missing set or a split below the globals' count or with the
    // locals beyond 32 bits.
    HRESULT Setup(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                  const TheaterCommandHandler* table, DWORD count, DWORD defaultHandler, TheaterOutCallback out,
                  void* outData, CAdvTheaterPlayer* context);
    // "<name>.bin" of the script archive, at its first command.
    HRESULT Open(const WCHAR* name);
    // Handlers while they continue and the script has not ended.
    HRESULT Run();
    // Past the current command (skip n: from the command's offset, n + 1 records on), then the
    // handler there; the wait work goes. `ended` tells whether it ran past the last command.
    HRESULT Step(bool* ended, DWORD skip);
    void Reset();
    void SetWork(IAdvTheaterScriptCommandWork* work);
    IAdvTheaterScriptCommandWork* GetWork() const { return m_pWork; }
    void SetWaitCallbacks(TheaterCommandHandler frame, TheaterCommandHandler resume);
    void SetOutCallback(TheaterOutCallback out, void* data);
    CParamAccess3& GetParamAccess() { return m_access; }
    bool IsEnded() const { return m_Ended; }
    // The command at the cursor is one the table has no handler for (or none was fetched).
    bool IsAtBadCommand() const { return m_pfnCurrent == TheaterBadCommandProc; }
    DWORD GetCommandOffset() const { return m_CommandOffset; }
    const WCHAR* GetFileName() const { return m_FileName; }

private:
    HRESULT InrFetch();

    CParamAccess3 m_access;
    WCHAR m_FileName[SCENARIO_NAME_MAX + 1] = {};
    CScenarioFile m_Files;
    TheaterOutCallback m_pfnOut = nullptr;
    void* m_pOutData = nullptr;
    const TheaterCommandHandler* m_pTable = nullptr;
    DWORD m_TableCount = 0;
    TheaterCommandHandler m_pfnCurrent = TheaterBadCommandProc;
    TheaterCommandHandler m_pfnResume = nullptr;
    DWORD m_DefaultHandler = 0;
    DWORD m_CommandOffset = 0;
    IAdvTheaterScriptCommandWork* m_pWork = nullptr;
    bool m_Fetched = false;
    CAdvTheaterPlayer* m_pContext = nullptr;
    bool m_Ended = false;
};

}  // namespace AdvPart
