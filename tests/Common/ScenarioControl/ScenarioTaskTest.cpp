/*
 * Runs small compiled scripts through a scenario task frame by frame and compares what the
 * handlers recorded with the commands' offsets in the script. A test writes its scripts as loose
 * files, creates the task, starts it at an offset and then calls Frame, which answers false once
 * the program has to end. Starting loads the file into the task's cache and stores the offset in
 * the scene, and the frames go on from there. Other tests cover that cache and its digest, the
 * names a script may have, parking a handler, and the arguments that creation and work lookup
 * refuse.
 */
#include "Common/ScenarioControl/ScenarioTask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Common/cdreader/ScriptCommandTable.h"
#include "Lib/app/MD5.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScenarioKit.h"

namespace {

using TestSupport::CScenarioWorld;
using TestSupport::SScriptStep;

// GetScenarioWork answers this for a bare CTaskInfo, to which no work was ever attached.
constexpr HRESULT kNoWork = MakeHr(0x80040203);
// The answer for a task that does have work, but not the scenario kind.
constexpr HRESULT kBadCast = MakeHr(0x80040204);

// The info line reads "unknown" and offset 0 for each fatal case here, even where the log names
// the command's id.
const char* const kFatalBox =
    "無効な、または利用禁止されているコマンドが使用されました。\nアプリケーションを強制終了します。\n"
    "info : unknown, 0x00000000\n";

class ScenarioTaskTest : public ::testing::Test {
protected:
    // Writes the script as the loose file "main" and starts the task at its first command.
    void Start(const std::string& source, Tools::STevaImage* image = nullptr) {
        // The file has to be there before the start, because the start is what reads it. When an
        // image is passed, it receives the compiled stream, from which a test works out the offset
        // of each command.
        w.WriteLoose("main", CScenarioWorld::Compile(source, image));
        ASSERT_EQ(w.Create(), S_OK);
        ASSERT_EQ(StartScenarioAtOffset(w.task, u"main", 0), S_OK);
    }
    // The loose files "main" and "other"; the task starts "main". Answers the bytes of "main".
    std::vector<BYTE> StartWithTwoFiles() {
        const std::vector<BYTE> main = CScenarioWorld::Compile("Nop\nYield\n");
        w.WriteLoose("main", main);
        w.WriteLoose("other", CScenarioWorld::Compile("Yield\n"));
        // EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and so
        // only compile in void functions.
        EXPECT_EQ(w.Create(), S_OK);
        EXPECT_EQ(StartScenarioAtOffset(w.task, u"main", 0), S_OK);
        return main;
    }
    bool Logged(const std::string& fragment) const {
        return TestSupport::CountLines(w.tasks.log, fragment) > 0;
    }

    CScenarioWorld w;
};

TEST_F(ScenarioTaskTest, InstantCommandsShareAFrameUntilAHandlerWaits) {
    Tools::STevaImage image;
    Start(
        "Nop\n"
        "Nop\n"
        "Set l0, 5\n"
        "Value 7\n"
        "Set g3, l0\n"
        "Wait 0, 0\n"
        "Nop\n"
        "Yield\n"
        "Nop\n",
        &image);
    // Turns positions in the script into byte offsets, so the table below can name commands 0 to 8
    // and stay independent of their encoded sizes.
    const std::vector<DWORD> at = TestSupport::CommandOffsets(image.stream);
    ASSERT_EQ(at.size(), 9u);

    // Three frames cover the script once and a bit more: the first stops at the Wait, the second
    // at the Yield, and the third runs the last Nop, comes round and stops at the Wait again.
    ASSERT_TRUE(w.Frame());
    ASSERT_TRUE(w.Frame());
    ASSERT_TRUE(w.Frame());
    const struct {
        WORD id;
        size_t command;
        int frame;
    } expected[] = {
        // Five instant commands and the wait in the first frame.
        {SCMD_NOP, 0, 1},
        {SCMD_NOP, 1, 1},
        {SCMD_SET, 2, 1},
        {SCMD_VALUE, 3, 1},
        {SCMD_SET, 4, 1},
        {SCMD_WAIT, 5, 1},
        // The wait steps in the next frame, which runs on to the yield.
        {SCMD_NOP, 6, 2},
        {SCMD_YIELD, 7, 2},
        // The last command steps off the end of the file, back to its start.
        {SCMD_NOP, 8, 3},
        {SCMD_NOP, 0, 3},
        {SCMD_NOP, 1, 3},
        {SCMD_SET, 2, 3},
        {SCMD_VALUE, 3, 3},
        {SCMD_SET, 4, 3},
        {SCMD_WAIT, 5, 3},
    };
    const std::vector<SScriptStep>& steps = w.recorder.steps;
    // ASSERT, since the loop indexes the expected table by the recorded steps and would read past
    // its end if there were more of them.
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].id, expected[i].id);
        EXPECT_EQ(steps[i].offset, at[expected[i].command]);
        // Each step stored the new command's offset before its handler ran.
        EXPECT_EQ(steps[i].saved, at[expected[i].command]);
        EXPECT_EQ(steps[i].frame, expected[i].frame);
        // Command 8 is the last one, so its step is the only one that goes back to the start.
        EXPECT_EQ(steps[i].wrapped, expected[i].command == 8);
    }
    // The third frame ended at the Wait, command 5, and the scene keeps the offset of the command
    // that is waiting.
    EXPECT_EQ(w.scene.GetScriptOffset(), at[5]);
    // "Set l0, 5" stores 5 in the first local, and "Set g3, l0" then copies it, so global 3 has to
    // hold 5 as well.
    EXPECT_EQ(*w.locals.GetValuePtr(0), 5u);
    EXPECT_EQ(*w.globals.GetValuePtr(3), 5u);
    EXPECT_EQ(std::u16string(w.scene.GetScenarioName()), u"main");
}

TEST_F(ScenarioTaskTest, UnknownIdsAndEmptySlotsEndTheProgram) {
    const struct {
        const char* name;
        DWORD slots;  // of the table; the script's command is Set (33)
        const char* logged;
    } cases[] = {
        {"id beyond the table", 20,
         "スクリプトのコマンドＩＤが不正です。スクリプトハンドラが存在しません。\nID=33"},
        {"empty slot", 34, "指定されたコマンドは利用できません。\nID=33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScenarioWorld world;
        world.WriteLoose("main", CScenarioWorld::Compile("Set l0, 1\n"));
        auto table = TestSupport::TestCommandTable();
        table.resize(c.slots);
        table[SCMD_SET] = nullptr;
        ASSERT_EQ(world.Create(table), S_OK);
        ASSERT_EQ(StartScenarioAtOffset(world.task, u"main", 0), S_OK);
        // The message is logged before any frame has run: the start already looks for the first
        // command's handler. It still answers S_OK, and the program ends only when the frame runs.
        EXPECT_GE(TestSupport::CountLines(world.tasks.log, c.logged), 1u);

        EXPECT_FALSE(world.Frame());
        ASSERT_EQ(world.boxes.size(), 1u);
        EXPECT_EQ(world.boxes[0].caption, "Orvia");
        EXPECT_EQ(world.boxes[0].text, kFatalBox);
        EXPECT_TRUE(world.tasks.log.HasRecord("ExitErrorReprot entry : error=1, type=3, code=0x80004005"));
        EXPECT_TRUE(world.recorder.steps.empty());
    }
}

TEST_F(ScenarioTaskTest, ATaskWithoutAFileOrAnEmptyScriptIsFatal) {
    // The task is created but never started, so its first frame has no file to take a command
    // from.
    ASSERT_EQ(w.Create(), S_OK);
    EXPECT_FALSE(w.Frame());
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].text, kFatalBox);

    // A file without commands has no handler to run.
    CScenarioWorld empty;
    std::vector<BYTE> nothing;  // teva refuses a script without commands; the reader must too
    ASSERT_TRUE(Tools::BuildTevaFile(Tools::STevaImage{}, {}, &nothing));
    empty.WriteLoose("main", nothing);
    ASSERT_EQ(empty.Create(), S_OK);
    // The start accepts a file without commands; the failure shows only in the next frame.
    ASSERT_EQ(StartScenarioAtOffset(empty.task, u"main", 0), S_OK);
    EXPECT_FALSE(empty.Frame());
    EXPECT_EQ(empty.boxes.size(), 1u);
}

TEST_F(ScenarioTaskTest, AScriptThatNeverWaitsEndsTheProgramInsteadOfHanging) {
    // A single Nop steps off the end of the file back to itself, so nothing in the script would
    // ever end the frame.
    Start("Nop\n");
    // Otherwise the recorder would store a step for each of the million commands run before the
    // limit stops the frame.
    w.recorder.record = false;
    EXPECT_FALSE(w.Frame());
    EXPECT_TRUE(Logged("ran 1000000 commands without waiting"));
}

TEST_F(ScenarioTaskTest, TheCacheKeepsOneFileAndComparesNamesWithoutCase) {
    StartWithTwoFiles();

    // The cached file serves again after its loose file is gone.
    w.RemoveLoose("main");
    // The script has no such label, so the start fails, but that must not cost the task its cached
    // file: the next start still finds it.
    ASSERT_EQ(StartScenarioAtLabel(w.task, u"MAIN", u"nowhere", false), E_FAIL);
    // A Nop takes 8 bytes, so offset 8 is the second command of "main", the Yield.
    EXPECT_EQ(StartScenarioAtOffset(w.task, u"MAIN", 8), S_OK);
    EXPECT_EQ(w.scene.GetScriptOffset(), 8u);
    EXPECT_EQ(w.Work()->GetFileCache().Find(u"main"), w.Work()->GetFileCache().Find(u"Main"));

    // Another name drops it: "main" must be read again, and is gone.
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"other", 0), S_OK);
    EXPECT_EQ(w.Work()->GetFileCache().Find(u"main"), nullptr);
    const HRESULT hr = StartScenarioAtOffset(w.task, u"main", 0);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_TRUE(Logged("シナリオファイル \"main\" が存在していません。\n[hr"));
    // No file is left to walk: running the task is the fatal error, not a read of a dropped file.
    EXPECT_EQ(w.Work()->GetFrameHandler(), ScenarioFatalCommandProc);
    EXPECT_EQ(w.Work()->GetParamAccess().GetCursor().GetReader(), nullptr);
    EXPECT_FALSE(w.Frame());
}

TEST_F(ScenarioTaskTest, ScriptNamesThatCouldLeaveTheArchiveAreRefused) {
    // 128 characters is the longest name accepted; the first refused name below has one more. The
    // file has to exist, so that S_OK depends on the name's length alone.
    const std::string longest(128, 'a');
    w.WriteLoose(longest, CScenarioWorld::Compile("Yield\n"));
    ASSERT_EQ(w.Create(), S_OK);
    EXPECT_EQ(StartScenarioAtOffset(w.task, Platform::Utf8ToUtf16(longest).c_str(), 0), S_OK);

    // Each name breaks one rule: too long, empty, a slash or backslash, a colon, two dots in a row
    // even in the middle of a name, or a control character. In the last one the escape ends before
    // the "i", which is no hex digit, so the character is 0x7F.
    const std::u16string refused[] = {
        std::u16string(129, u'a'),
        u"",
        u"qav\\main",
        u"qav/main",
        u"c:main",
        u"..",
        u"a..b",
        u"ma\tin",
        u"ma\x7Fin",
    };
    for (const std::u16string& name : refused) {
        SCOPED_TRACE(Platform::Utf16ToUtf8(name));
        EXPECT_EQ(StartScenarioAtOffset(w.task, name.c_str(), 0), E_INVALIDARG);
    }
}

// CompareScenarioFileDigest answers true when the digests differ. False means unchanged, but it is
// also the answer for a null digest or a null task.
TEST_F(ScenarioTaskTest, TheDigestCompareFindsOnlyAChangedFile) {
    const std::vector<BYTE> first = StartWithTwoFiles();

    // Computed here over all the bytes written to the loose file, so the task's digest must cover
    // the whole file and not just its command stream.
    BYTE expected[MD5_DIGEST_SIZE];
    CMD5 md5;
    md5.Init();
    ASSERT_TRUE(md5.Update(first.data(), static_cast<DWORD>(first.size())));
    ASSERT_TRUE(md5.Final(expected));
    const BYTE* digest = GetScenarioFileDigest(w.task);
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(std::memcmp(digest, expected, MD5_DIGEST_SIZE), 0);
    EXPECT_FALSE(CompareScenarioFileDigest(w.task, expected));

    // The same name, changed since: loaded again after another file took the cache.
    w.WriteLoose("main", CScenarioWorld::Compile("Nop\nNop\nYield\n"));
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"other", 0), S_OK);
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"main", 0), S_OK);
    EXPECT_TRUE(CompareScenarioFileDigest(w.task, expected));

    EXPECT_FALSE(CompareScenarioFileDigest(w.task, nullptr));
    EXPECT_FALSE(CompareScenarioFileDigest(nullptr, expected));
}

TEST_F(ScenarioTaskTest, ParkingAndUnimplementedCommandsGoOnInTheNextFrame) {
    auto table = TestSupport::TestCommandTable();
    // The lambda captures nothing, so it converts to a plain handler pointer. It adds the name
    // that becomes the caption of the message box.
    table[SCMD_UNIMPLEMENTED21] = [](CTaskInfo* task, CTWork_Scenario* work, bool* more) {
        return ScenarioNotImplementedProc(task, work, more, u"script");
    };
    Tools::STevaImage image;
    w.WriteLoose("main", CScenarioWorld::Compile("Nop\nUnimplemented21\nNop\nYield\n", &image));
    const std::vector<DWORD> at = TestSupport::CommandOffsets(image.stream);
    ASSERT_EQ(w.Create(table), S_OK);
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"main", 0), S_OK);

    // Parked: the frame only restores the handler, which runs from the next frame.
    EXPECT_EQ(w.Work()->ResumeHandler(), E_SCENARIO_NO_RESUME);
    // Parks the task: ScenarioResumeProc runs in the next frame, and the handler that was due is
    // kept as the one to restore.
    ASSERT_EQ(SetScenarioHandler(w.task, ScenarioResumeProc, w.Work()->GetFrameHandler()), S_OK);
    ASSERT_TRUE(w.Frame());
    EXPECT_TRUE(w.recorder.steps.empty());
    // Resuming uses up the parked handler, so a second resume would again find none.
    EXPECT_EQ(w.Work()->GetResumeHandler(), nullptr);

    ASSERT_TRUE(w.Frame());
    // Only the Nop was recorded. The replaced slot does not go through the recording handler, and
    // it ended the frame after its box.
    ASSERT_EQ(w.recorder.steps.size(), 1u);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].caption, "script");
    // The info line holds the command's id, 21, and its offset, 8, as the Nop before it takes the
    // first 8 bytes.
    EXPECT_EQ(w.boxes[0].text,
              "このコマンドはまだ実装されていません。\n強制的に次のコマンドへ処理を移行します。\n"
              "info : 21, 0x00000008\n");
    // The offset already points past the unimplemented command, so the next frame goes on with the
    // second Nop.
    EXPECT_EQ(w.scene.GetScriptOffset(), at[2]);

    ASSERT_TRUE(w.Frame());
    // The Nop and the Yield add two steps to the one recorded before. They run in frame 3, because
    // frame 1 only restored the handler.
    ASSERT_EQ(w.recorder.steps.size(), 3u);
    EXPECT_EQ(w.recorder.steps[1].offset, at[2]);
    EXPECT_EQ(w.recorder.steps[1].frame, 3);
}

TEST_F(ScenarioTaskTest, CreationAndWorkLookupRefuseBadArguments) {
    CTaskInfo* slot = nullptr;
    const auto table = TestSupport::TestCommandTable();
    const DWORD count = static_cast<DWORD>(table.size());
    // A null owner slot, a null table and a table of zero handlers are each refused, and the slot
    // stays null.
    EXPECT_EQ(CreateScenarioTask(nullptr, nullptr, 100, &w.globals, &w.locals, 0x8000, table.data(), count,
                                 nullptr),
              E_INVALIDARG);
    EXPECT_EQ(CreateScenarioTask(&slot, nullptr, 100, &w.globals, &w.locals, 0x8000, nullptr, count, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(
        CreateScenarioTask(&slot, nullptr, 100, &w.globals, &w.locals, 0x8000, table.data(), 0, nullptr),
        E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);

    // Ids below the split are globals, and locals count up from it. With 50 globals, a split of 49
    // would give id 49 two meanings. A split of 0xFFFFFF00 leaves 256 ids before 32 bits run out,
    // fewer than the locals need.
    const struct {
        const char* name;
        bool locals;
        DWORD split;
    } variables[] = {
        {"no local set", false, 0x8000},
        {"split below the globals", true, 49},
        {"split and locals past 32 bits", true, 0xFFFFFF00},
    };
    for (const auto& c : variables) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateScenarioTask(&slot, nullptr, 100, &w.globals, c.locals ? &w.locals : nullptr, c.split,
                                     table.data(), count, nullptr),
                  E_INVALIDARG);
        EXPECT_EQ(slot, nullptr);  // the task was ended
    }
    // 50 is the lowest split that works: the globals take ids 0 to 49 and the first local is id
    // 50.
    EXPECT_EQ(
        CreateScenarioTask(&slot, nullptr, 100, &w.globals, &w.locals, 50, table.data(), count, nullptr),
        S_OK);

    CTWork_Scenario* work = nullptr;
    CTaskInfo* other = w.tasks.Make("other");
    EXPECT_EQ(GetScenarioWork(other, &work), kBadCast);
    CTaskInfo bare;
    EXPECT_EQ(GetScenarioWork(&bare, &work), kNoWork);
    EXPECT_EQ(GetScenarioWork(nullptr, &work), E_INVALIDARG);
    // Stepping looks up the work in the same way, so a foreign task gets the same error and is not
    // stepped.
    EXPECT_EQ(StepScenario(other, nullptr, 0), kBadCast);
    // The task clears its owner slot when released: end it while the slot is still in scope.
    EndTask(slot);
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
