/*
 * Compiles script source into loose files and runs them in a scenario world one frame at a time.
 * Load writes the file that Start names, so it comes first. Press and Wheel change the global
 * input state and hand it to the task controller; Frame then runs on it and clears it. The
 * variable "rv" is local 499 both for the compiler and in the world's own table of names.
 */
#include "tests/support/ScriptCommandKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "Common/ScenarioControl/ScriptCalcCommands.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/main/Frame.h"
#include "Common/main/FrameTimer.h"
#include "Lib/dx/MouseWheel.h"
#include "tests/support/LogLines.h"
#include "tests/support/ParamKit.h"
#include "tests/support/TevaKit.h"

namespace TestSupport {

namespace {

// What the script helpers read between frames: the input state as the next frame hands it over.
void InrPublishInput() {
    if (g_pTaskController) g_pTaskController->SetFrameInput(ReadFrameInput());
}

}  // namespace

// Publishes last, so that the snapshot the task controller gets has the keys, the presses and the
// wheel already cleared.
void ClearScriptInput() {
    // Without devices the update reads every key up.
    g_InputPlus.Update(false, false, 0, false, false);
    g_InputPlus.ClearPressed();
    EndFrameWheel(0);
    InrPublishInput();
}

std::vector<Tools::SVarInput> ScriptCommandVariables() {
    std::vector<Tools::SVarInput> variables = ParamTestVariables();
    // Only the name changes; the entry keeps its place, so compiled uses of "rv" reach the slot
    // that Rv() reads.
    for (Tools::SVarInput& variable : variables)
        if (variable.name == u"l499") variable.name = u"rv";
    return variables;
}

// A record starts with the id in bytes 0-1, the count in bytes 2-3 and the command word in bytes
// 4-7. The record must exist in the stream, as the offset is used unchecked.
void SetRecordId(Tools::STevaImage& image, size_t record, WORD id) {
    std::memcpy(image.stream.data() + record * CD_RECORD_SIZE, &id, sizeof id);
}

void SetRecordCount(Tools::STevaImage& image, size_t record, WORD count) {
    std::memcpy(image.stream.data() + record * CD_RECORD_SIZE + 2, &count, sizeof count);
}

void SetRecordWord(Tools::STevaImage& image, size_t record, DWORD word) {
    std::memcpy(image.stream.data() + record * CD_RECORD_SIZE + 4, &word, sizeof word);
}

std::vector<ScriptCommandHandler> ScriptCommandTable() {
    std::vector<ScriptCommandHandler> table = TestCommandTable();
    // The engine's handlers go in after the test table is filled, so they replace the test
    // handlers in their slots.
    SetStandardScriptCommands(table.data(), static_cast<DWORD>(table.size()));
    SetArithmeticScriptCommands(table.data(), static_cast<DWORD>(table.size()));
    return table;
}

CScriptCommandWorld::CScriptCommandWorld() {
    EXPECT_EQ(localNames.Add(u"rv", 499), S_OK);
}

// The task world resets the engine's state (input, modes, settings, timed wait) at both ends.
CScriptCommandWorld::~CScriptCommandWorld() = default;

void CScriptCommandWorld::Load(const std::string& name, const std::string& source,
                               const std::function<void(Tools::STevaImage&)>& edit) {
    Tools::STevaImage image = CompileScript(source, ScriptCommandVariables());
    // The edit runs between compiling and packing, so the file holds the changed records as they
    // are.
    if (edit) edit(image);
    std::vector<BYTE> bytes;
    std::string error;
    EXPECT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
    WriteLoose(name, bytes);
}

HRESULT CScriptCommandWorld::Start(const std::string& name, std::vector<ScriptCommandHandler> commands) {
    const HRESULT hr = Create(std::move(commands));
    if (FAILED(hr)) return hr;
    // The name is widened character by character, which suits plain ASCII names only.
    return StartScenarioAtOffset(task, std::u16string(name.begin(), name.end()).c_str(), 0);
}

DWORD CScriptCommandWorld::Local(DWORD i) const {
    return const_cast<CScenarioVariable&>(locals).GetValues()[i];
}

void CScriptCommandWorld::SetLocal(DWORD i, DWORD value) {
    locals.GetValues()[i] = value;
}

void CScriptCommandWorld::Press(ULONGLONG pressed, ULONGLONG held) {
    // A pressed action counts as held too: Press(1, 4) injects 5 as the held set and 1 as pressed.
    g_InputPlus.InjectActions(held | pressed, pressed, pressed, 0);
    InrPublishInput();
}

void CScriptCommandWorld::Wheel(INT notches) {
    // The notches travel as a signed 16-bit delta in the high word, 120 to a notch. For -1 that is
    // 0xFF88, giving 0xFF880000; the cast to WORD keeps the sign from spreading into higher bits.
    OnMouseWheel(static_cast<WPARAM>(static_cast<WORD>(notches * 120)) << 16);
    InrPublishInput();
}

bool CScriptCommandWorld::Frame(DWORD gameDelta) {
    g_FrameTimer.m_gameDelta = gameDelta;
    const bool running = CScenarioWorld::Frame();
    // Cleared after the run, so a press lasts exactly one frame.
    ClearScriptInput();
    return running;
}

bool CScriptCommandWorld::Logged(const std::string& fragment) const {
    return CountLines(tasks.log, fragment) > 0;
}

}  // namespace TestSupport
