// The adventure tests' one builder: a window world (fake clock, injected input, captured log) with
// a save folder of its own (a documents folder of its own, in multi-user mode); a data folder that holds the window skin "Normal", the bar's picture, the variable definitions
// (globals "g0".."g48" and "nCheat", locals "l0".."l498" and "rv"), the choice window's picture and the
// compiled scripts a test gives; the
// game's local save data installed as a new game; a parent task that records what the adventure
// task sends it; an in-game menu that closes as soon as it opens. Start() makes the adventure task under that parent and runs it to the running
// state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Game/AdvPart/AdventureWork.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Common/Utilitys/ThreadJob.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"
#include "tools/lib/TevaWriter.h"

namespace TestSupport {

class CAdvWorld {
public:
    CAdvWorld();
    ~CAdvWorld();
    CAdvWorld(const CAdvWorld&) = delete;
    CAdvWorld& operator=(const CAdvWorld&) = delete;

    // Compiles the source as "qav/<name>.bin"; the byte offsets of its commands, in order. `patch`
    // may change the compiled image first (records the compiler would refuse).
    std::vector<DWORD> WriteScript(const std::string& name, const std::string& source,
                                   const std::function<void(Tools::STevaImage&, const std::vector<DWORD>&)>& patch = {});
    // The adventure task under the parent (CreateAdventureTask's result), then frames until it
    // runs (its windows' pictures load on the job worker: bounded by wall time).
    HRESULT Start(const AdvPart::SAdvStartParams* start = nullptr);
    bool RunUntilRunning();
    AdvPart::CTWork_Adventure* Work() const;
    CTWork_Scenario* Scenario() const;
    // The current block of the installed save data.
    CLocalSavePrivateData& Block() const;
    // A "main2" of cases: each case's commands under the label "c<i>", then "Set g0, <i + 1>" and a
    // long wait, after a start that waits. Starts the adventure and runs it until it runs.
    bool StartCases(const std::vector<std::string>& cases);
    // The scenario goes to case i with g0 cleared; the next frame runs it.
    HRESULT JumpToCase(size_t i);
    // g0: i + 1 once case i has run through.
    DWORD CaseReached() const;
    // Scenario variable by name (null when unknown).
    DWORD* Variable(const char16_t* name) const;
    // Lines of the log containing the fragment.
    int CountLog(const std::string& fragment) const;
    bool Frame(DWORD ms = 16) { return ui.Frame(ms); }
    // Frames until the predicate holds, each after the job worker's queue has run dry: what loads
    // in the background takes as many frames on a loaded machine as on an idle one.
    template <class F>
    bool FrameUntilJobsDone(F done, int limit = 200) {
        return ui.FrameUntil([&] {
            g_ThreadWorker.Wait(THREAD_JOB_ALL);
            return done();
        }, limit);
    }

    CWindowUiWorld ui;
    CTextFonts fonts;
    // What the adventure task sent its parent with message 16: {kind, value}.
    std::vector<std::pair<DWORD, DWORD>> ends;
    CTaskInfo* parent = nullptr;
    CTaskInfo* adventure = nullptr;
    // The documents folder that holds the save folder.
    CTempDir documents;
    CScopedEnv documentsEnv{"XDG_DOCUMENTS_DIR", documents.Path().string()};
};

}  // namespace TestSupport
