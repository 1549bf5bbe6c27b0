// End to end: the sample game's compiled scripts, as the build packs them into "qav.arc" with
// their variable definitions, run headless through the engine's own standard, arithmetic and
// screen-object command handlers, from the prologue through the lamp square and back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "tests/support/ObjectScriptKit.h"

namespace {

TEST(ScriptSampleRunTest, TheSampleLightsTheSquareThroughEveryCommand) {
    TestSupport::CObjectScriptWorld objects;
    TestSupport::CScriptCommandWorld& w = objects.script;
    TestSupport::CSampleScripts sample(w);
    ASSERT_TRUE(sample.Ready());
    // The prologue's pictures, which its object commands load.
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    for (const char* file : {"bg0000.vyk", "bu0000.vyk"})
        std::filesystem::copy_file(std::filesystem::path(binDir) / "data" / file, w.folder.Dir().File(file));
    CScenarioVariable& locals = sample.locals;
    ASSERT_EQ(w.Create(TestSupport::ObjectScriptCommandTable(), &g_GlobalVariables, &locals), S_OK);
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"main2", 0), S_OK);

    const auto value = [&locals](const char16_t* name) {
        const DWORD* slot = locals.FindValuePtr(name);
        EXPECT_NE(slot, nullptr) << "no variable";
        return slot ? static_cast<LONG>(*slot) : -1;
    };
    // Ren's pictures load on the job worker (ObjectImageLoadWait), at the machine's pace, not the
    // fake clock's: past the script's own length, frames wait for it up to a minute of wall time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int frames = 0;
    while (value(u"nSquareLit") == 0 && (frames < 600 || std::chrono::steady_clock::now() < deadline)) {
        ASSERT_TRUE(w.Frame(16)) << "the script failed in frame " << frames;
        if (++frames >= 600) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The two timed waits (800 and 400 ms) and the three motions waited for (600 and 500 ms) take
    // 143 frames of 16 ms at least.
    EXPECT_GE(frames, 143);
    ASSERT_EQ(value(u"nSquareLit"), 1) << "the square was never lit";
    // One more frame returns to the prologue, which then waits at its end.
    ASSERT_TRUE(w.Frame(16));
    ASSERT_TRUE(w.Frame(16));

    const struct {
        const char16_t* name;
        LONG value;
    } expected[] = {
        {u"nChapter", 2},   {u"nLampsLit", 3},  {u"nPartySize", 3}, {u"nLampBits", 0xFF},
        {u"nLampBits2", 0}, {u"nLampCount", 8}, {u"nOil", 86},      {u"nWish", 43},
        {u"nCarrier", 3},   {u"nThanks", 1},    {u"nLost", 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
        EXPECT_EQ(value(e.name), e.value);
    }
    EXPECT_GE(value(u"nFortune"), 0);
    EXPECT_LE(value(u"nFortune"), 5);
    // Back in the prologue, every call returned.
    EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
    EXPECT_EQ(std::u16string(w.Work()->GetFileName()), u"main2");
    EXPECT_TRUE(w.Work()->GetParamAccess().GetParamStack().empty());
    // Akari and Ren have left: she is faded out, he walked off beyond the right edge.
    ASSERT_NE(objects.Find(AdvObject::OBJECT_TYPE_BUSTUP, 1), nullptr);
    EXPECT_EQ(objects.Find(AdvObject::OBJECT_TYPE_BUSTUP, 1)->GetOpacity(), 0);
    EXPECT_EQ(objects.Find(AdvObject::OBJECT_TYPE_BUSTUP, 2)->GetPosition().x, 980);
    EXPECT_NE(objects.Find(AdvObject::OBJECT_TYPE_BG, 1)->GetImageId(), AdvObject::IMAGE_ID_NONE);
}

}  // namespace
