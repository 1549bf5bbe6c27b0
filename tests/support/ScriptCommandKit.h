// Script command tests: a scenario world whose command table holds the engine's own standard and
// arithmetic handlers, with "rv" defined, the input, modes, frame time and timed wait reset, and
// scripts compiled from source into loose files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ScenarioKit.h"
#include "tools/lib/VarWriter.h"

namespace TestSupport {

// No action held or pressed, no wheel; the script helpers see it at once.
void ClearScriptInput();

// The world's variables with the last local, index 499, named "rv" instead of "l499".
std::vector<Tools::SVarInput> ScriptCommandVariables();

// Record i of a compiled stream: its command id, its parameter count and its command word.
void SetRecordId(Tools::STevaImage& image, size_t record, WORD id);
void SetRecordCount(Tools::STevaImage& image, size_t record, WORD count);
void SetRecordWord(Tools::STevaImage& image, size_t record, DWORD word);

// The test table with every slot of the standard and arithmetic commands taken by the engine's.
std::vector<ScriptCommandHandler> ScriptCommandTable();

class CScriptCommandWorld : public CScenarioWorld {
public:
    CScriptCommandWorld();
    ~CScriptCommandWorld();

    // Compiles the source with ScriptCommandVariables, lets `edit` change the image (to make
    // records the compiler refuses), and writes it as the loose file.
    void Load(const std::string& name, const std::string& source,
              const std::function<void(Tools::STevaImage&)>& edit = {});
    // Creates the task with the table and starts the file at its first command.
    HRESULT Start(const std::string& name = "main",
                  std::vector<ScriptCommandHandler> table = ScriptCommandTable());
    // Local i / the variable "rv".
    DWORD Local(DWORD i) const;
    LONG SignedLocal(DWORD i) const { return static_cast<LONG>(Local(i)); }
    DWORD Rv() const { return Local(499); }
    void SetLocal(DWORD i, DWORD value);
    // Presses and holds the actions for the next frame only; the script helpers see them at once.
    void Press(ULONGLONG pressed, ULONGLONG held = 0);
    // Wheel notches (positive: away from the player) for the next frame; seen at once too.
    void Wheel(INT notches);
    // Runs a frame with the given game time; the input of Press is cleared after it.
    bool Frame(DWORD gameDelta = 16);
    bool Logged(const std::string& fragment) const;
};

}  // namespace TestSupport
