// The actors' motions: where each one ends, what a duration of 0 does, the walk's last step, the
// swings' still channels and sides, and the camera's preset move.
#include "Game/AdvPart/AdvTheater/AdvTheaterEsoMotions.h"

#include <gtest/gtest.h>

#include <functional>

#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Platform/win/Random.h"
#include "tests/support/EsoKit.h"

namespace {

using namespace AdvPart;
using TestSupport::EsoPart;

// One object of 100 x 60 and no camera presets, which the last test relies on for its refusal.
const std::string kActor = EsoPart(2, "0 0 0 object 0 0 0 0 0 100 60 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n");
// Two camera presets; preset 1 has its eye at z -900.
const std::string kCameraActor = EsoPart(2, "0 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                                            "1 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 1 0\n"
                                            "1 0 1 eye 400 300 -900 0 0 0 0 0 0 0 0\n");

// Gives each test a theater player with one actor under id 1. The members are public because the
// case table's functions read the actor through a reference to this class, which C++ does not
// allow for protected members from inside a derived test.
class AdvTheaterEsoMotionsTest : public ::testing::Test {
public:
    void SetUp() override {
        // Both animations are in place before an actor is created; their folder is the one named
        // to SetEsoArchive below.
        for (const auto& [name, source] : {std::pair{"atcp/actor.eso", kActor}, {"atcp/camera.eso", kCameraActor}}) {
            const Tools::Bytes bytes = TestSupport::EsoBytes(source);
            eso.world.dir.Write(name, std::string(bytes.begin(), bytes.end()));
        }
        SetEsoArchive(u"atsg.arc", u"atcp");
        ASSERT_EQ(player.Reset(), S_OK);
        ASSERT_EQ(player.CreateEso(1, u"actor.eso", u"p", nullptr, false, false, false), S_OK);
        // A borrowed pointer: the actor belongs to the player.
        actor = player.FindEso(1);
        ASSERT_NE(actor, nullptr);
    }

    D3DXVECTOR3 Position() const {
        D3DXVECTOR3 p;
        // A getter that returns a value cannot use ASSERT, which needs a void function, so a
        // failure is recorded and the test goes on.
        EXPECT_EQ(actor->GetPosition(&p.x, &p.y, &p.z), S_OK);
        return p;
    }
    D3DXVECTOR3 Rotation() const {
        D3DXVECTOR3 r;
        EXPECT_EQ(actor->GetRotation(&r.x, &r.y, &r.z), S_OK);
        return r;
    }
    D3DXVECTOR3 Scale() const {
        D3DXVECTOR3 s;
        EXPECT_EQ(actor->GetScale(&s.x, &s.y, &s.z), S_OK);
        return s;
    }

    // Declared before the player so that it is destroyed after it.
    TestSupport::CEsoWorld eso;
    CAdvTheaterPlayer player;
    CAdvTheaterEso* actor = nullptr;
};

TEST_F(AdvTheaterEsoMotionsTest, LinearMotionsEndOnTheirTargetsAndADurationOfZeroAppliesAtOnce) {
    // The end values cover limits as well as targets: opacities of -5 and 300 stop at 0 and 255,
    // and a scaling, which takes no z, brings z from 3 to 1.
    const struct {
        const char* name;
        // Sets up the motion for the duration on the actor.
        std::function<HRESULT(CAdvTheaterEso*, DWORD, IAdvTheaterEsoMotion**)> make;
        // The actor's value the motion ends on (null: the opacity), and what it must be.
        std::function<float(const AdvTheaterEsoMotionsTest&)> value;
        float end;
    } cases[] = {
        {"opacity -5",
         [](CAdvTheaterEso* a, DWORD d, IAdvTheaterEsoMotion** m) {
             // The motion is handed out before its set-up runs, so the caller has the pointer
             // whatever the result.
             auto* motion = new CAdvTheaterEsoMotion_Opacity;
             *m = motion;
             return motion->Setup(a, -5, d);
         },
         nullptr, 0},
        {"opacity 300",
         [](CAdvTheaterEso* a, DWORD d, IAdvTheaterEsoMotion** m) {
             auto* motion = new CAdvTheaterEsoMotion_Opacity;
             *m = motion;
             return motion->Setup(a, 300, d);
         },
         nullptr, 255},
        {"scaling from a z of 3",
         [](CAdvTheaterEso* a, DWORD d, IAdvTheaterEsoMotion** m) {
             a->SetScale(2, 2, 3);
             auto* motion = new CAdvTheaterEsoMotion_Scaling;
             *m = motion;
             return motion->Setup(a, 0.5f, 1.5f, d);
         },
         [](const AdvTheaterEsoMotionsTest& t) { return t.Scale().z; }, 1},
        {"move",
         [](CAdvTheaterEso* a, DWORD d, IAdvTheaterEsoMotion** m) {
             auto* motion = new CAdvTheaterEsoMotion_Transration;
             *m = motion;
             return motion->Setup(a, 10, 200, -30, d);
         },
         [](const AdvTheaterEsoMotionsTest& t) { return t.Position().y; }, 200},
        {"rotation",
         [](CAdvTheaterEso* a, DWORD d, IAdvTheaterEsoMotion** m) {
             auto* motion = new CAdvTheaterEsoMotion_Rotation;
             *m = motion;
             return motion->Setup(a, 0, 90, 0, d);
         },
         [](const AdvTheaterEsoMotionsTest& t) { return t.Rotation().y; }, 90},
    };
    for (const auto& c : cases) {
        for (const DWORD duration : {0u, 100u}) {
            SCOPED_TRACE(std::string(c.name) + (duration ? ", 100 ms" : ", at once"));
            // One actor serves every case and both durations, so its values are put back first.
            // The start differs from the end in each case; otherwise a motion that did nothing
            // would pass.
            actor->SetOpacity(128);
            actor->SetScale(1, 1, 1);
            actor->SetPosition(0, 128, 0);
            actor->SetRotation(0, 0, 0);
            IAdvTheaterEsoMotion* motion = nullptr;
            ASSERT_EQ(c.make(actor, duration, &motion), S_OK);
            // The actor owns the motion from here and deletes it once it has ended, so the local
            // pointer must not be used after the update that ends it.
            actor->SetMotion(motion);
            const auto read = [&] { return c.value ? c.value(*this) : actor->GetOpacity(); };
            if (duration == 0) {
                EXPECT_FLOAT_EQ(read(), c.end) << "applied by the set-up";
                EXPECT_FALSE(motion->IsRunning());
                // No time has to pass: an update of 0 ms is enough to drop a motion that is
                // already finished.
                ASSERT_EQ(actor->Update(0), S_OK);
                EXPECT_EQ(actor->GetMotion(), nullptr) << "deleted by the next update";
                continue;
            }
            EXPECT_TRUE(motion->IsRunning());
            // Two updates of 60 ms pass the 100 ms: the motion is still there after the first, and
            // the second must land on the target without overshooting.
            ASSERT_EQ(actor->Update(60), S_OK);
            EXPECT_NE(actor->GetMotion(), nullptr);
            ASSERT_EQ(actor->Update(60), S_OK);
            EXPECT_FLOAT_EQ(read(), c.end);
            EXPECT_EQ(actor->GetMotion(), nullptr);
        }
    }
}

TEST_F(AdvTheaterEsoMotionsTest, AWalkThatArrivesMidStepBobsOnTheTargetUntilTheStepEnds) {
    auto* walk = new CAdvTheaterEsoMotion_Walking;
    // A bob of 20 with a step of 100 ms, and a walk to z 300 that takes 150 ms, so arrival falls
    // in the middle of the second step.
    ASSERT_EQ(walk->Setup(actor, 20, 100, 0, 128, 300, 150), S_OK);
    actor->SetMotion(walk);
    ASSERT_EQ(actor->Update(100), S_OK);  // one whole step: back on the ground
    EXPECT_NEAR(Position().y, 128, 1e-3);
    ASSERT_EQ(actor->Update(50), S_OK);  // arrived, half a step: at the top of the bob
    EXPECT_FLOAT_EQ(Position().z, 300);
    // The ground at 128 plus the full bob of 20.
    EXPECT_NEAR(Position().y, 148, 1e-3);
    EXPECT_TRUE(walk->IsRunning());
    // At 200 ms the second step is complete, 50 ms after the arrival, and the walk may end.
    ASSERT_EQ(actor->Update(50), S_OK);
    EXPECT_NEAR(Position().y, 128, 1e-3);
    EXPECT_FLOAT_EQ(Position().z, 300);
    EXPECT_EQ(actor->GetMotion(), nullptr) << "ended with the step";

    // A step period of 0 cannot bob: the walk moves and ends on arrival.
    walk = new CAdvTheaterEsoMotion_Walking;
    // Starts where the first walk ended, at z 300, and takes 100 ms to reach 0, so z is 150 after
    // half the time.
    ASSERT_EQ(walk->Setup(actor, 20, 0, 0, 128, 0, 100), S_OK);
    actor->SetMotion(walk);
    ASSERT_EQ(actor->Update(50), S_OK);
    EXPECT_NEAR(Position().y, 128, 1e-3);
    EXPECT_FLOAT_EQ(Position().z, 150);
    ASSERT_EQ(actor->Update(50), S_OK);
    EXPECT_FLOAT_EQ(Position().z, 0);
    EXPECT_EQ(actor->GetMotion(), nullptr);
}

TEST_F(AdvTheaterEsoMotionsTest, SwingChannelsWithoutAmplitudeOrPeriodStayAtTheirBase) {
    // The rotation at set-up is the base the swing moves around.
    actor->SetRotation(10, 20, 30);
    auto* swing = new CAdvTheaterEsoMotion_Swing;
    // z swings 5 degrees over 400 ms; x has an amplitude of 0.001, y a period of 0.
    const float amplitudes[3] = {5, 0.001f, 5};
    const DWORD periods[3] = {400, 400, 0};
    // Both arrays are in the order z, x, y.
    ASSERT_EQ(swing->Setup(actor, amplitudes, periods), S_OK);
    actor->SetMotion(swing);
    ASSERT_EQ(actor->Update(100), S_OK);
    // 100 of 400 ms is the peak of the wave: 30 + 5.
    EXPECT_FLOAT_EQ(Rotation().z, 35) << "a quarter period: the full amplitude";
    EXPECT_FLOAT_EQ(Rotation().x, 10);
    EXPECT_FLOAT_EQ(Rotation().y, 20);
    // A single very long step, 250 whole periods, must not end the motion either.
    ASSERT_EQ(actor->Update(100000), S_OK);
    EXPECT_NE(actor->GetMotion(), nullptr) << "a swing never ends by itself";
}

TEST_F(AdvTheaterEsoMotionsTest, RandomSwingGoesToTheLargestAmplitudeFirstThenAlternatesSides) {
    // A fixed seed makes the random amplitudes and durations repeat from run to run.
    Platform::srand(7);
    actor->SetRotation(0, 0, 10);
    auto* swing = new CAdvTheaterEsoMotion_RandomSwing;
    // Amplitudes from 2 to 8 and times from 100 to 400 ms. The first move takes half the longest
    // time, so it goes from 10 to 18 in 200 ms.
    ASSERT_EQ(swing->Setup(actor, 2, 8, 100, 400), S_OK);
    actor->SetMotion(swing);
    ASSERT_EQ(actor->Update(100), S_OK);
    EXPECT_NEAR(Rotation().z, 14, 1e-3) << "half of d: half way, eased";
    ASSERT_EQ(actor->Update(100), S_OK);
    EXPECT_NEAR(Rotation().z, 18, 1e-3) << "base + b in d / 2";
    // The opening move went to the positive side, so the first half swing has to come out
    // negative.
    float side = 1;
    for (int half = 0; half < 6; ++half) {
        // Each half swing lasts at most d: 400 ms ends it wherever it stands.
        ASSERT_EQ(actor->Update(400), S_OK);
        const float offset = Rotation().z - 10;
        EXPECT_LT(offset * side, 0) << "half swing " << half << " stayed on its side";
        EXPECT_GE(std::abs(offset), 2 - 1e-3);
        EXPECT_LE(std::abs(offset), 8 + 1e-3);
        // Just the sign matters for the next round: a product below zero means that the side
        // changed.
        side = offset;
    }
    // Never given to an actor, so the test deletes it itself. An amplitude of 361 and a shortest
    // time of 0 are refused.
    auto* bad = new CAdvTheaterEsoMotion_RandomSwing;
    EXPECT_EQ(bad->Setup(actor, 2, 361, 100, 400), E_INVALIDARG);
    EXPECT_EQ(bad->Setup(actor, 2, 8, 0, 400), E_INVALIDARG);
    delete bad;
}

TEST_F(AdvTheaterEsoMotionsTest, CamPresetMoveAtOnceSetsTheCameraAndSwitchesOnlyWithTheFlag) {
    ASSERT_EQ(player.CreateEso(2, u"camera.eso", u"p", nullptr, false, false, false), S_OK);
    CAdvTheaterEso* camera = player.FindEso(2);
    ASSERT_EQ(camera->Start(), S_OK);
    ASSERT_EQ(camera->GetCameraPresetCount(), 2);
    // The eye each preset gives the shared camera.
    const auto eyeOf = [&](INT preset) {
        // Selecting a preset moves the shared camera, so calling this also changes state; the loop
        // below uses it to go back to preset 0.
        EXPECT_EQ(camera->UseCameraPreset(preset), S_OK);
        D3DXVECTOR3 eye;
        EXPECT_EQ(camera->GetCamera(&eye, nullptr, nullptr), S_OK);
        return eye;
    };
    const D3DXVECTOR3 first = eyeOf(0), second = eyeOf(1);
    // With equal eyes the checks below could not tell whether the camera had moved.
    ASSERT_NE(first.z, second.z);
    for (const bool switchAtEnd : {true, false}) {
        SCOPED_TRACE(switchAtEnd ? "switch" : "keep");
        eyeOf(0);
        // Can live on the stack because it is not handed to the actor, which would delete it.
        CAdvTheaterEsoMotion_CamPresetMove move;
        ASSERT_EQ(move.Setup(camera, 1, switchAtEnd, false, 0), S_OK);
        EXPECT_FALSE(move.IsRunning());
        // Without the flag the actor still counts preset 0 as current, although the eye already
        // stands where preset 1 puts it.
        EXPECT_EQ(camera->GetCurrentCameraPreset(), switchAtEnd ? 1 : 0);
        D3DXVECTOR3 eye;
        ASSERT_EQ(camera->GetCamera(&eye, nullptr, nullptr), S_OK);
        EXPECT_NEAR(eye.x, second.x, 1e-2);
        EXPECT_NEAR(eye.z, second.z, 1e-2);
    }
    CAdvTheaterEsoMotion_CamPresetMove move;
    // The camera actor's two presets are 0 and 1, so 2 is the first number past them. That gets a
    // different code from an actor that has no presets.
    EXPECT_EQ(move.Setup(camera, 2, false, false, 0), static_cast<HRESULT>(0x80070490));
    EXPECT_EQ(move.Setup(actor, 0, false, false, 0), static_cast<HRESULT>(0x80070103)) << "no presets";
}

}  // namespace
