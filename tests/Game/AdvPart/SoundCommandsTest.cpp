/*
 * Checks which sound requests the script commands make, using a sound manager that records
 * requests and tracks what is playing. A test starts its cases, jumps to one, clears the record,
 * runs a frame and compares the requests of one bank in order. Skip mode, fast forward and clicks
 * are applied around that frame to see how they change the requests or end a wait. The script
 * modes, the ducked voices and the sound stack are global, so the fixture resets them.
 */
#include "Game/AdvPart/SoundCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvCommandTable.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/RecordingSoundKit.h"

namespace {

using namespace AdvPart;
using AdvSound::SND_BANK_BGM;
using AdvSound::SND_BANK_SE;
using AdvSound::SND_BANK_VOICE;
using TestSupport::CAdvWorld;
using TestSupport::CRecordingSoundManager;

// A voice of speaker 1.
constexpr DWORD kVoice = 1 * VOICE_ID_BASE + 7;

// The parts of a request that the tables compare. Stops and volume changes carry loop, fade and
// volume values too, so these are spelled out for them as well.
struct SExpected {
    LONG op;
    LONG number;
    bool loop;
    LONG fade;
    LONG volume;
};

// Compares position by position, so the order of the requests counts. The sizes are asserted
// first, which keeps the index valid for both lists.
void ExpectRequests(const std::vector<SSoundRequest>& got, const std::vector<SExpected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].op, want[i].op);
        EXPECT_EQ(got[i].number, want[i].number);
        EXPECT_EQ(got[i].loop, want[i].loop);
        EXPECT_EQ(got[i].fade, want[i].fade);
        EXPECT_EQ(got[i].volume, want[i].volume);
    }
}

class SoundCommandsTest : public ::testing::Test {
protected:
    SoundCommandsTest() { RemoveDuckingVoice(0); }
    ~SoundCommandsTest() override {
        RemoveDuckingVoice(0);
        g_ScenarioSkipMode = 0;
        g_ScenarioAutoMode = 0;
        g_SoundStack.ClearAll();
    }

    void Start(const std::vector<std::string>& cases) {
        // The stack is tied to the sound manager before any case can push or pop.
        ASSERT_EQ(g_SoundStack.Init(&g_SndManager), S_OK);
        ASSERT_TRUE(world.StartCases(cases));
    }
    void Jump(size_t i) { ASSERT_EQ(world.JumpToCase(i), S_OK); }
    DWORD Reached() const { return world.CaseReached(); }

    CAdvWorld world;
    CRecordingSoundManager sound;
};

TEST_F(SoundCommandsTest, BgmRequestsAsTheCommandsAskThem) {
    // Changing from track 0 means from whatever is playing: track 5 starts, then each other track
    // from 1 to 39 is stopped in rising order. That makes 1 play and 38 stops.
    std::vector<SExpected> othersStopped = {{SOUND_OP_PLAY, 5, true, 1000, 256}};
    for (LONG track = 1; track <= 39; ++track)
        if (track != 5) othersStopped.push_back({SOUND_OP_STOP, track, false, 1000, 256});
    struct SRow {
        const char* command;
        bool fastForward;
        std::vector<SExpected> requests;
    };
    // The rows fix the limits. A play fade of 40000 becomes 30000, volume 300 becomes 256 and -5
    // becomes 0. Fast forward turns a fade into 0. BgmChange takes a fade of -300 as 0, unlike
    // BgmPlay, where -1 ends up at the upper limit.
    const SRow rows[] = {
        {"BgmPlay 3, 40000, 128", false, {{SOUND_OP_PLAY, 3, true, 30000, 128}}},
        {"BgmPlay 3, 1000, 300", false, {{SOUND_OP_PLAY, 3, true, 1000, 256}}},
        {"BgmPlay 3, 1000, -5", false, {{SOUND_OP_PLAY, 3, true, 1000, 0}}},
        {"BgmPlay 3, 1000, 200", true, {{SOUND_OP_PLAY, 3, true, 0, 200}}},
        {"BgmPlay 3, -1, 200", false, {{SOUND_OP_PLAY, 3, true, 30000, 200}}},  // compared unsigned
        {"BgmPlayOnce 2, 500, 256\nBgmStop 0, 2000\nBgmVolume 4, 700, 100",
         false,
         {{SOUND_OP_PLAY, 2, false, 500, 256},
          {SOUND_OP_STOP, 0, false, 2000, 256},
          {SOUND_OP_VOLUME, 4, true, 700, 100}}},
        {"BgmChange 7, 5, 1000",
         false,
         {{SOUND_OP_PLAY, 5, true, 1000, 256}, {SOUND_OP_STOP, 7, false, 1000, 256}}},
        {"BgmChange 0, 5, 1000", false, othersStopped},
        {"BgmChange 7, 5, -300",
         false,
         {{SOUND_OP_PLAY, 5, true, 0, 256}, {SOUND_OP_STOP, 7, false, 0, 256}}},
        {"BgmStop 2, 900", true, {{SOUND_OP_STOP, 2, false, 0, 256}}},
    };
    std::vector<std::string> cases;
    for (const SRow& row : rows)
        cases.push_back(row.command);
    Start(cases);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].command);
        Jump(i);
        // Cleared after the jump, so only requests made in the coming frame are compared.
        sound.requests.clear();
        if (rows[i].fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
        EXPECT_EQ(Reached(), i + 1) << "every BGM command steps and continues in its frame";
        ExpectRequests(sound.Of(SND_BANK_BGM), rows[i].requests);
    }
}

TEST_F(SoundCommandsTest, SeVoiceAndStackCommands) {
    Start({"se 0, 500, 200, 1", "se 3, 500, 200, 0\nse 4, 500, 200, 1",
           "Voice 0\nVoice " + std::to_string(kVoice), "SoundPush", "SoundPop 100, 3",
           "SeStop 0, 40000\nSeVolume 2, 100, 999\nVoiceStop\nSoundStackClear"});

    Jump(0);
    world.Frame();
    EXPECT_EQ(Reached(), 1u);
    EXPECT_EQ(world.CountLog("script se\nＳＥの番号には１以上の値を指定してください。"), 1);
    // The refused number 0 still produces a request: SE 1, not looped and at volume 0. The fade,
    // volume and loop of the command are not used.
    ExpectRequests(sound.Of(SND_BANK_SE), {{SOUND_OP_PLAY, 1, false, 0, 0}});

    // Skip mode: a one-shot SE is left out, a looping one starts without its fade.
    sound.requests.clear();
    // SE 3 does not loop and is dropped. SE 4 loops and keeps its volume of 200, but its fade of
    // 500 becomes 0.
    Jump(1);
    g_ScenarioSkipMode = 1;
    world.Frame();
    EXPECT_EQ(Reached(), 2u);
    ExpectRequests(sound.Of(SND_BANK_SE), {{SOUND_OP_PLAY, 4, true, 0, 200}});

    // Voice 0 and any voice in fast mode play nothing; else the speaker's voice plays and is ducked.
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip);
        sound.requests.clear();
        Jump(2);
        g_ScenarioSkipMode = skip ? 1 : 0;
        world.Frame();
        EXPECT_EQ(Reached(), 3u);
        const std::vector<SSoundRequest> voices = sound.Of(SND_BANK_VOICE);
        // The case holds two Voice commands, but Voice 0 makes no request, so one is the most to
        // expect. The assertion also guards the access to the first element.
        ASSERT_EQ(voices.size(), skip ? 0u : 1u);
        if (!skip) {
            EXPECT_EQ(voices[0].op, SOUND_OP_PLAY);
            // One voice id carries both parts: the number to play and the speaker, who becomes the
            // category of the request.
            EXPECT_EQ(voices[0].number, static_cast<LONG>(GetVoiceNumber(kVoice)));
            EXPECT_EQ(voices[0].category, GetVoiceCharacter(kVoice));
        }
    }
    g_ScenarioSkipMode = 0;
    EXPECT_EQ(GetDuckingVoiceCount(), 1u) << "only the voice that played is ducked";

    // Ten pushes fill the stack; the eleventh is reported and changes nothing.
    for (DWORD i = 0; i < AdvSound::SOUND_STACK_DEPTH; ++i) {
        // Each jump runs the same push again, adding one entry per round.
        Jump(3);
        world.Frame();
        EXPECT_EQ(Reached(), 4u);
    }
    EXPECT_EQ(g_SoundStack.GetCount(), AdvSound::SOUND_STACK_DEPTH);
    EXPECT_EQ(world.CountLog("サウンドスタックが満杯です。"), 0);
    Jump(3);
    world.Frame();
    // The refused push still steps, so a full stack does not hold up the script.
    EXPECT_EQ(Reached(), 4u);
    EXPECT_EQ(g_SoundStack.GetCount(), AdvSound::SOUND_STACK_DEPTH);
    EXPECT_EQ(
        world.CountLog(
            "script SoundPush\nサウンドスタックが満杯です。これ以上サウンドを退避することはできません。"),
        1);

    Jump(4);
    world.Frame();
    // One pop takes one entry off, leaving nine for the clear further down.
    EXPECT_EQ(g_SoundStack.GetCount(), AdvSound::SOUND_STACK_DEPTH - 1);

    // The stop and volume forms, and a clear: the pop of an empty stack is reported.
    sound.requests.clear();
    Jump(5);
    world.Frame();
    EXPECT_EQ(Reached(), 6u);
    // The same limits hold for sound effects: the stop fade of 40000 becomes 30000 and the volume
    // of 999 becomes 256.
    ExpectRequests(sound.Of(SND_BANK_SE),
                   {{SOUND_OP_STOP, 0, false, 30000, 256}, {SOUND_OP_VOLUME, 2, true, 100, 256}});
    ExpectRequests(sound.Of(SND_BANK_VOICE), {{SOUND_OP_STOP, 0, false, 0, 256}});
    EXPECT_EQ(g_SoundStack.GetCount(), 0u);
    // The clear has emptied the stack, so the pop that worked before now only reports, and the
    // script goes on all the same.
    Jump(4);
    world.Frame();
    EXPECT_EQ(Reached(), 5u);
    EXPECT_EQ(
        world.CountLog("script SoundPop\nサウンドスタックが空です。これ以上サウンドを戻すことはできません。"),
        1);
}

TEST_F(SoundCommandsTest, AFailedRequestEndsTheScenario) {
    Start({"BgmPlay 1, 0, 256"});
    // Set once the cases have started, so the failure meets the command under test.
    sound.result = E_FAIL;
    Jump(0);
    world.Frame();
    EXPECT_EQ(Reached(), 0u) << "the command after a failed request never runs";
}

TEST_F(SoundCommandsTest, SeWaitStepsAtOnceWhenNothingPlays) {
    Start({"SeWait", "se 2, 0, 256, 0\nSeWait", "VoiceWait"});
    Jump(0);
    world.Frame();
    // A Set command follows the case and moves the case counter. It is already next in line here
    // but has not run, which is why the counter still reads 0 until one more frame has passed.
    EXPECT_EQ(world.Scenario()->GetFrameHandler(), GetAdvCommandTable()[SCMD_SET])
        << "the wait stepped in the frame it was reached; the next command waits for the next frame";
    EXPECT_EQ(Reached(), 0u);
    world.Frame();
    EXPECT_EQ(Reached(), 1u);
}

TEST_F(SoundCommandsTest, AClickDuringAWaitStopsTheSoundAndTheScriptGoesOnAFrameLater) {
    Start({"SeWait", "se 2, 0, 256, 0\nSeWait", "VoiceWait"});
    struct SRow {
        const char* what;
        size_t at;
        DWORD bank;
        LONG number;
    };
    // The first row's sound is started by its script. The voice case holds nothing but the wait,
    // so its voice is started by hand.
    const SRow rows[] = {{"SE", 1, SND_BANK_SE, 2}, {"voice", 2, SND_BANK_VOICE, 9}};
    world.ui.Pointer(400, 250);  // clear of the bar
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.bank == SND_BANK_VOICE) {
            // Must come before the jump, since a wait that finds nothing playing steps at once.
            ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, row.number, 0, false, 0), S_OK);
        }
        Jump(row.at);
        world.Frame();
        world.Frame();
        EXPECT_TRUE(sound.Playing(row.bank, row.number)) << "waits while it plays";
        EXPECT_EQ(Reached(), 0u);
        // Drops the request that started the sound, leaving only what the click causes.
        sound.requests.clear();
        world.ui.Press(INPUT_LEFT_CLICK);
        world.Frame();
        EXPECT_FALSE(sound.Playing(row.bank, row.number));
        // The stop is asked for with number 0 and no fade, not with the number of the sound that
        // is playing.
        ExpectRequests(sound.Of(row.bank), {{SOUND_OP_STOP, 0, false, 0, 256}});
        EXPECT_EQ(Reached(), 0u);
        world.Frame();
        EXPECT_EQ(world.Scenario()->GetFrameHandler(), GetAdvCommandTable()[SCMD_SET])
            << "stepped a frame later";
        // Three frames in all: the click stops the sound, the next frame steps past the wait, and
        // this one runs the Set that moves the counter.
        world.Frame();
        EXPECT_EQ(Reached(), row.at + 1);
    }
}

}  // namespace
