// The object script commands over compiled scripts, on the program's screen-object manager: the
// setters and their value checks, creation, key-frame moves and fades, the two waits, and the
// background helpers.
#include "Common/AdvObject/ObjectScriptCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/AdvObject/KeyFrameMotionModule.h"
#include "Common/AdvObject/ObjectCommandHelpers.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/GateJob.h"
#include "tests/support/ObjectScriptKit.h"

namespace {

using namespace AdvObject;
using TestSupport::CObjectScriptWorld;

// The scripts below write these types as plain numbers: 1 for a background, 2 for a bust-up.
constexpr DWORD BG = OBJECT_TYPE_BG;
constexpr DWORD BU = OBJECT_TYPE_BUSTUP;

// The script's own line after the command: l0 becomes 1 once the command has stepped.
constexpr const char* kThen = "\nSet l0, 1\nYield\n";
// A script's end where it stays, instead of running round to its start again.
constexpr const char* kStop = "*stop\nYield\nGoto *stop, -\n";

// Each case builds its objects with before, runs one command string in a fresh world and inspects
// the result with check. Even a command that logs a complaint has to let the script go on, which
// l0 shows.
TEST(ObjectScriptCommandsTest, SettersChangeTheirTargetsOrLogAndGoOn) {
    const struct {
        const char* name;
        std::string command;
        std::function<void(CObjectScriptWorld&)> before;
        std::function<void(CObjectScriptWorld&)> check;
        const char* logged;  // empty: nothing expected
    } cases[] = {
        {"position of every bust-up, not the background or filter",
         "ObjectPosition 2, 0, 0, 30, 40",
         [](CObjectScriptWorld& w) {
             // An id of 0 in the command addresses all objects of the type, so both bust-ups have
             // to move. The background and the filter are there to catch a loop that ignores the
             // type.
             w.Make(BG, 1);
             w.Make(BU, 1);
             w.Make(BU, 100);
             w.Make(OBJECT_TYPE_FILTER, 1);
         },
         [](CObjectScriptWorld& w) {
             EXPECT_EQ(w.Find(BU, 1)->GetPosition().x, 30);
             EXPECT_EQ(w.Find(BU, 100)->GetPosition().y, 40);
             // Bust-up ids start after the ten background ids: local id 100 is object 110, just as
             // the missing bust-up 5 is reported as object 15.
             EXPECT_EQ(w.Find(BU, 100)->GetId(), 110u);
             EXPECT_EQ(w.Find(BG, 1)->GetPosition().x, 0);
             EXPECT_EQ(w.Find(OBJECT_TYPE_FILTER, 1)->GetPosition().x, 0);
         },
         ""},
        {"relative position adds",
         "ObjectPosition 1, 2, 1, -5, 7",
         [](CObjectScriptWorld& w) { w.Make(BG, 2)->SetPosition(10, 10); },
         [](CObjectScriptWorld& w) {
             // The third argument chooses absolute (0) or relative (1). Here it is 1, so 10 - 5
             // gives 5 and 10 + 7 gives 17.
             EXPECT_EQ(w.Find(BG, 2)->GetPosition().x, 5);
             EXPECT_EQ(w.Find(BG, 2)->GetPosition().y, 17);
         },
         ""},
        {"rotation 3550 + 100 wraps to 50",
         "ObjectRotation 2, 1, 1, 100",
         [](CObjectScriptWorld& w) { w.Make(BU, 1)->SetRotation(3550); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BU, 1)->GetRotation(), 50); },
         ""},
        {"rotation 50 - 100 keeps its sign",
         "ObjectRotation 2, 1, 1, -100",
         [](CObjectScriptWorld& w) { w.Make(BU, 1)->SetRotation(50); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BU, 1)->GetRotation(), -50); },
         ""},
        {"opacity 200 + 100 clamps to 255",
         "ObjectOpacity 2, 1, 1, 100",
         [](CObjectScriptWorld& w) { w.Make(BU, 1)->SetOpacity(200); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BU, 1)->GetOpacity(), 255); },
         ""},
        {"absolute opacity 300 is refused as 255",
         "ObjectOpacity 2, 1, 0, 300",
         [](CObjectScriptWorld& w) { w.Make(BU, 1)->SetOpacity(10); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BU, 1)->GetOpacity(), 255); },
         "不透明度の指定が不正です。"},
        {"absolute opacity -5 is taken as 0",
         "ObjectOpacity 2, 1, 0, -5",
         [](CObjectScriptWorld& w) { w.Make(BU, 1)->SetOpacity(10); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BU, 1)->GetOpacity(), 0); },
         "不透明度の指定が不正です。"},
        {"opacity mode 2 changes nothing",
         "ObjectOpacity 2, 1, 2, 100",
         [](CObjectScriptWorld& w) { w.Make(BU, 1)->SetOpacity(10); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BU, 1)->GetOpacity(), 10); },
         "値の指定方法が不正です。"},
        {"picture index 0 of the background bank changes nothing",
         "ObjectImage 1, 1, 1, 0, 0",
         [](CObjectScriptWorld& w) { w.Make(BG, 1); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BG, 1)->GetImageId(), IMAGE_ID_NONE); },
         "画像バンク「bg」と「bustup」は画像インデックスに 0 を指定することはできません。"},
        {"a blank surface picture and its pattern",
         "ObjectImage 1, 1, 6, 0, 3",
         [](CObjectScriptWorld& w) { w.Make(BG, 1); },
         [](CObjectScriptWorld& w) { EXPECT_EQ(w.Find(BG, 1)->GetImageId(), 60000000); },
         ""},
        {"alignment, offset, scale, colour and blend",
         "ObjectAlign 2, 1, 1, 2\nObjectOffset 2, 1, 0, 3, 4\nObjectScale 2, 1, 1, 50, -10\n"
         "ObjectColor 2, 1, 0x123456\nObjectBlend 2, 1, 20",
         [](CObjectScriptWorld& w) { w.Make(BU, 1); },
         [](CObjectScriptWorld& w) {
             // Five setters run in one frame, so their effects are read together. Alignment 1, 2
             // gives the style bits 0x1 and 0x8, together 0x9. The scale is relative to the
             // starting 100, so 50 and -10 make 150 and 90. Colour and blend are only required not
             // to stop the script.
             const CObject* o = w.Find(BU, 1);
             EXPECT_EQ(o->GetStyle() & OBJECT_STYLE_ALIGN, 0x9u);
             EXPECT_EQ(o->GetAnchorOffset().x, 3);
             EXPECT_EQ(o->GetAnchorOffset().y, 4);
             EXPECT_EQ(o->GetScale().x, 150);
             EXPECT_EQ(o->GetScale().y, 90);
         },
         ""},
        {"a missing object is reported and passed over",
         "ObjectPosition 2, 5, 0, 1, 1",
         {},
         {},
         "AdvObject 15 ( type=bustup, id=5 ) は存在していません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObjectScriptWorld w;
        if (c.before) c.before(w);
        // kThen begins with a line break, so it can follow a command that has none of its own. Its
        // Yield ends the frame with the script still alive, which is why Frame returns true.
        w.Run(c.command + kThen);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.script.Local(0), 1u) << "the script went on";
        if (c.check) c.check(w);
        // An empty text skips the log check altogether; it doesn't prove that the log stayed
        // empty.
        if (*c.logged) {
            EXPECT_TRUE(w.Logged(c.logged));
        }
    }
}

// These errors are harder than the ones above: Frame returns false because the script has ended,
// and l0 stays 0 because the line after the command is not reached.
TEST(ObjectScriptCommandsTest, ABadAlignmentBlendOrCreationEndsTheScriptBeforeAnyChange) {
    const struct {
        const char* command;
        const char* logged;
    } cases[] = {
        {"ObjectAlign 2, 0, 3, 0", "alignment 3, 0"},
        {"ObjectAlign 2, 0, 0, 3", "alignment 0, 3"},
        {"ObjectBlend 2, 0, 21", "blend mode 21"},
        {"ObjectPosition 7, 0, 0, 1, 1", "object type 7"},
        {"ObjectCreate 2, 0, 0, 0, 0, 0, 8, 8, 0, 255, 0xFFFFFF, 1",
         "id=0 を指定してオブジェクトを作成することはできません。"},
        // An unknown type has no object id to make one under.
        {"ObjectCreate 9, 1, 0, 0, 0, 0, 8, 8, 0, 255, 0xFFFFFF, 1", "object type 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CObjectScriptWorld w;
        // Two bust-ups are needed because the alignment and blend commands use id 0. If the value
        // were checked only while walking the objects, the first could already be changed when the
        // script ends.
        CObject* first = w.Make(BU, 1);
        CObject* second = w.Make(BU, 2);
        w.Run(std::string(c.command) + kThen);
        EXPECT_FALSE(w.Frame());
        EXPECT_TRUE(w.Logged(c.logged));
        EXPECT_EQ(w.script.Local(0), 0u);
        for (const CObject* o : {first, second}) {
            EXPECT_EQ(o->GetStyle() & OBJECT_STYLE_ALIGN, 0u);
            EXPECT_EQ(o->GetPosition().x, 0);
        }
    }
}

TEST(ObjectScriptCommandsTest, CreateMakesOrReusesTheObjectWithTheGivenState) {
    CObjectScriptWorld w;
    // An existing bust-up with a picture and a module comes back bare.
    CObject* old = w.Make(BU, 3);
    // The picture and the module are put on only so that the checks below can see ObjectCreate
    // take them off again.
    old->SetImage(60000000, false);
    ASSERT_TRUE(old->AddModule(5, g_AdvObjectManager.CreateModule(MODULE_KIND_NULL)));
    w.Run("ObjectCreate 2, 3, 3, 7, -20, 30, 64, 32, 4, 128, 0x00FF00, 1\n"
          "ObjectCreate 1, 4, 0, 0, 1, 2, 16, 16, 0, 255, 0, 0" +
          std::string(kThen));
    ASSERT_TRUE(w.Frame());
    ASSERT_EQ(w.script.Local(0), 1u);
    CObject* o = w.Find(BU, 3);
    // The object is reused in place, so a pointer held from before the command still refers to the
    // bust-up with this id.
    ASSERT_EQ(o, old);
    EXPECT_TRUE(o->GetModulesByKey().empty());
    EXPECT_EQ(o->GetImageId(), IMAGE_ID_NONE);
    EXPECT_EQ(o->GetSize().cx, 64);
    EXPECT_EQ(o->GetSize().cy, 32);
    EXPECT_EQ(o->GetPosition().x, -20);
    EXPECT_EQ(o->GetPosition().y, 30);
    EXPECT_EQ(o->GetOpacity(), 128);
    EXPECT_TRUE(o->IsShown());
    // The layer bits hold the layer less one, shifted left by four: layer 3 gives 0x20, and layer
    // 2 gives the 0x10 expected further down.
    EXPECT_EQ(o->GetStyle() & OBJECT_STYLE_LAYER, 0x20u);
    EXPECT_EQ(o->GetPriority(), 7u);
    // Layer 0 is layer 2; a new object is named by its type and local id.
    CObject* made = w.Find(BG, 4);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetStyle() & OBJECT_STYLE_LAYER, 0x10u);
    EXPECT_EQ(made->GetName(), u"bg-4");
    EXPECT_FALSE(made->IsShown());
}

TEST(ObjectScriptCommandsTest, MovesAndFadesRunUnderTheirMotionKey) {
    {
        SCOPED_TRACE("time 0 arrives within a millisecond; motion 10 is key 20");
        CObjectScriptWorld w;
        w.Make(BU, 1)->SetPosition(100, 100);
        // The arguments after the motion number are the time, the absolute or relative mode, and x
        // and y. The two Yields give the script one stop for each of the two frames run below.
        w.Run("ObjectMove 2, 1, 10, 0, 0, 300, 200\nYield\nYield\n");
        // With no time passed the motion must still be attached, so that its key and kind can be
        // looked at before it arrives in the next frame.
        ASSERT_TRUE(w.Frame(0));
        ASSERT_NE(w.Find(BU, 1)->FindModule(20), nullptr);
        EXPECT_EQ(w.Find(BU, 1)->FindModule(20)->GetKind(), MODULE_KIND_KEYFRAME_MOTION);
        ASSERT_TRUE(w.Frame(1));
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().x, 300);
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().y, 200);
    }
    {
        SCOPED_TRACE("a running motion under the key ends first: the next relative move starts at its end");
        CObjectScriptWorld w;
        w.Make(BU, 1);
        // The second move is issued one frame into the first. Ending the first puts the object at
        // (100, 0), and the relative (0, 50) then leads to (100, 50). Without that, x would stay
        // near where the first motion had got to. The stop label keeps the script from issuing
        // both moves again.
        w.Run("ObjectMove 2, 1, 1, 1000, 0, 100, 0\nYield\nObjectMove 2, 1, 1, 1000, 1, 0, 50\n" + std::string(kStop));
        ASSERT_TRUE(w.Frame(16));
        ASSERT_TRUE(w.Frame(16));
        // 70 frames of 16 ms are 1120 ms, enough for the second motion's 1000 ms.
        for (int i = 0; i < 70; ++i)
            ASSERT_TRUE(w.Frame(16));
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().x, 100);
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().y, 50);
    }
    {
        SCOPED_TRACE("a motion the wait finished is not reused: the next one on its key runs");
        CObjectScriptWorld w;
        // The setting is global, so a block that depends on it sets it before its script runs.
        // With effects off, the wait finishes the motion at once.
        g_SystemInf.SetScreenEffect(false);
        w.Make(BU, 1);
        w.Run("ObjectMove 2, 1, 1, 1000, 0, 100, 0\nObjectMoveWait 2, 1, 1, 0\n"
              "ObjectMove 2, 1, 1, 100, 1, 0, 50\n" + std::string(kStop));
        // Ten frames are 160 ms: enough for the second move's 100 ms, but far short of the first
        // move's 1000 ms. So x can be 100 only because the wait finished the first move.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(w.Frame(16));
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().x, 100);
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().y, 50);
    }
    {
        SCOPED_TRACE("a fade reaches its opacity");
        CObjectScriptWorld w;
        w.Make(BU, 1)->SetOpacity(0);
        // This script has no stop label, so it comes round and issues the fade again. A repeat has
        // the same 255 as its target, so the result holds.
        w.Run("ObjectFade 2, 1, 2, 100, 0, 255\nYield\n");
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(w.Frame(16));
        EXPECT_EQ(w.Find(BU, 1)->GetOpacity(), 255);
    }
}

// In contrast to the bad alignment or type of a setter, a bad motion command is logged and passed
// over, and the script goes on to set l0.
TEST(ObjectScriptCommandsTest, BadMotionIdsAndMissingObjectsOnlyStep) {
    // Motion numbers run from 1 to 10, so 0 and 11 are refused. An id of 0 doesn't mean all
    // objects here, as it does for the setters. Background id 11 is refused because object 11 is
    // already bust-up 1. A wait on a missing object has no message to check.
    const struct {
        const char* command;
        const char* logged;
    } cases[] = {
        {"ObjectMove 2, 0, 1, 100, 0, 1, 1", "ID の指定が不正です。"},
        {"ObjectMove 5, 1, 1, 100, 0, 1, 1", "Type の指定が不正です。"},
        {"ObjectFade 2, 1, 0, 100, 0, 1", "MotionID の指定が不正です。"},
        {"ObjectFade 2, 1, 11, 100, 0, 1", "MotionID の指定が不正です。"},
        {"ObjectMove 1, 11, 1, 100, 0, 1, 1", "Type と ID の組み合わせが不正です。"},
        {"ObjectMove 2, 9, 1, 100, 0, 1, 1",
         "id=19 (type=2, local-id=9) の AdvObject は存在していません。\nスクリプトを無視します。"},
        {"ObjectMoveWait 2, 1, 0, 0", "MotionID の指定が不正です。"},
        {"ObjectMoveWait 2, 9, 1, 0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CObjectScriptWorld w;
        w.Make(BU, 1);
        w.Run(std::string(c.command) + kThen);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.script.Local(0), 1u);
        // The one existing bust-up must stay without modules, which shows that a refused command
        // didn't fall back on another object or key.
        EXPECT_TRUE(w.Find(BU, 1)->GetModulesByKey().empty());
        if (*c.logged) {
            EXPECT_TRUE(w.Logged(c.logged));
        }
    }
}

TEST(ObjectScriptCommandsTest, MoveWaitHoldsUntilTheMotionEndsOrIsCutShort) {
    // The motion takes 1000 ms to reach x = 300. The last argument of the wait lets input finish
    // it; l0 tells when the wait has let the script through.
    const char* script = "ObjectMove 2, 1, 1, 1000, 0, 300, 0\nObjectMoveWait 2, 1, 1, 1\nSet l0, 1\nYield\n";
    {
        SCOPED_TRACE("without screen effects the motion jumps to its end in the same frame");
        CObjectScriptWorld w;
        g_SystemInf.SetScreenEffect(false);
        w.Make(BU, 1);
        w.Run(script);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.script.Local(0), 1u);
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().x, 300);
    }
    {
        SCOPED_TRACE("with screen effects it holds the script until the motion has ended");
        CObjectScriptWorld w;
        g_SystemInf.SetScreenEffect(true);
        w.Make(BU, 1);
        w.Run(script);
        int frames = 0;
        // The limit of 200 frames, 3200 ms, turns a wait that doesn't end into a failure instead
        // of a hang.
        while (w.script.Local(0) == 0 && frames < 200) {
            ASSERT_TRUE(w.Frame(16));
            ++frames;
            if (w.script.Local(0) == 0) {
                // As long as the script is held, the object must still be on its way. This catches
                // a wait that lets go later than the frame in which the motion arrives.
                EXPECT_LT(w.Find(BU, 1)->GetPosition().x, 300);
            }
        }
        // The integer division gives 62 frames, or 992 ms, so the bound catches a wait that ends
        // early without depending on the exact last frame.
        EXPECT_GE(frames, 1000 / 16);
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().x, 300);
    }
    {
        SCOPED_TRACE("with finish on input a click ends it");
        CObjectScriptWorld w;
        g_SystemInf.SetScreenEffect(true);
        w.Make(BU, 1);
        w.Run(script);
        // Two frames are only 32 ms of the 1000, so the wait is certainly still holding when the
        // click comes.
        ASSERT_TRUE(w.Frame(16));
        ASSERT_TRUE(w.Frame(16));
        EXPECT_EQ(w.script.Local(0), 0u);
        w.script.Press(INPUT_LEFT_CLICK);
        ASSERT_TRUE(w.Frame(16));
        EXPECT_EQ(w.script.Local(0), 1u);
        // The click jumps the motion to its end; it doesn't leave the object where it had got to.
        EXPECT_EQ(w.Find(BU, 1)->GetPosition().x, 300);
    }
}

TEST(ObjectScriptCommandsTest, ImageLoadWaitHoldsUntilThePicturesJobHasEnded) {
    CObjectScriptWorld w;
    w.WritePicture("bu0000.vyk", 32, 16);
    w.Make(BU, 1);
    std::atomic<bool> open{false};
    DWORD gate = 0;
    // The gate job is posted before the script asks for its picture and holds up the job queue
    // until open is set. That keeps the load pending for as many frames as the test wants,
    // whatever the speed of the machine.
    ASSERT_EQ(PostThreadJob(&gate, new TestSupport::CGateJob(&open), 0), S_OK);
    w.Run("ObjectImage 2, 1, 2, 1, 0\nObjectImageLoadWait 2, 0, 0" + std::string(kThen));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.Frame());
        EXPECT_TRUE(w.Find(BU, 1)->IsLoading());
        EXPECT_EQ(w.script.Local(0), 0u);
    }
    // The gate has to be opened before waiting for all jobs, or the wait would never return.
    open = true;
    ASSERT_EQ(WaitThreadJob(THREAD_JOB_ALL), S_OK);
    // The end of the job alone doesn't move the script on: the wait notices it only when the next
    // frame runs.
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(w.script.Local(0), 1u);
    EXPECT_FALSE(w.Find(BU, 1)->IsLoading());
    // The width of the file written above shows that the picture was really read, not just that
    // the loading state was cleared.
    EXPECT_EQ(w.Find(BU, 1)->GetPictureSize().cx, 32);
}

TEST(ObjectScriptCommandsTest, WaitCallbacksRefuseAWaitWorkOfAnotherClass) {
    CObjectScriptWorld w;
    w.Run("Yield\n");
    bool more = false;
    CTWork_Scenario* work = w.script.Work();
    // No wait work has been set yet, and this is told apart from a work of the wrong class by its
    // own code.
    EXPECT_EQ(ScriptObjectMoveWaitFrameProc(w.script.task, work, &more), E_POINTER);
    work->SetWork(new CQavWork_ObjectImageLoadWait());
    EXPECT_EQ(ScriptObjectMoveWaitFrameProc(w.script.task, work, &more), MakeHr(0x80040204));
    work->SetWork(new CQavWork_ObjectMoveWait());
    EXPECT_EQ(ScriptObjectImageLoadWaitFrameProc(w.script.task, work, &more), MakeHr(0x80040204));
    // The flag must come through all three refusals untouched, so a caller isn't told to keep
    // waiting.
    EXPECT_FALSE(more);
}

TEST(ObjectScriptCommandsTest, BackgroundHelpersMakeFillsAndBlankSurfaces) {
    CObjectScriptWorld w;
    CObject* old = w.Make(BG, 3);
    old->SetImage(10000000, false);
    // A colour fill is a blank surface with a colour filter on it. The last argument is the
    // colour, and the size isn't passed in: it comes out as 800 by 600.
    ASSERT_EQ(SetupBgObject(&g_AdvObjectManager, 3, 0, 5, BG_OBJECT_COLOR_FILL, 0x0000FF), S_OK);
    CObject* fill = w.Find(BG, 3);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetImageId(), 60000000);
    EXPECT_EQ(fill->GetSize().cx, 800);
    EXPECT_EQ(fill->GetSize().cy, 600);
    EXPECT_EQ(fill->GetOpacity(), 255);
    EXPECT_EQ(fill->GetStyle() & OBJECT_STYLE_LAYER, 0u);
    ASSERT_EQ(fill->GetModulesByKey().size(), 1u);
    CModule* filter = fill->FindModule(0);
    ASSERT_NE(filter, nullptr);
    SColorFilterParams params{};
    ASSERT_TRUE(filter->GetParams(&params, sizeof params));
    EXPECT_EQ(params.color, 0x0000FFu);
    EXPECT_EQ(params.opacity, 255);

    // For a blank surface the last argument packs the size instead, height in the high word and
    // width in the low word: (32 << 16) | 64 is 64 wide and 32 high.
    ASSERT_EQ(SetupBgObject(&g_AdvObjectManager, 4, 2, 0, BG_OBJECT_BLANK, (32u << 16) | 64u), S_OK);
    EXPECT_EQ(w.Find(BG, 4)->GetSize().cx, 64);
    EXPECT_EQ(w.Find(BG, 4)->GetSize().cy, 32);
    EXPECT_EQ(w.Find(BG, 4)->GetImageId(), 0);
    EXPECT_EQ(w.Find(BG, 4)->GetStyle() & OBJECT_STYLE_LAYER, 0x10u);

    // Numbers 0 and 11 lie just outside the ten backgrounds, and 3 is not a known kind. Only the
    // first entry names its type; the braces of the others convert to it.
    for (const auto& [number, kind] : {std::pair{0u, 1u}, {11u, 1u}, {1u, 3u}})
        EXPECT_EQ(SetupBgObject(&g_AdvObjectManager, number, 0, 0, kind, 0), E_INVALIDARG);
    EXPECT_EQ(SetupBgObject(nullptr, 1, 0, 0, 0, 0), E_INVALIDARG);

    EXPECT_TRUE(DeleteAllBgObjects(&g_AdvObjectManager));
    EXPECT_EQ(w.Find(BG, 3), nullptr);
    EXPECT_FALSE(DeleteBgObject(&g_AdvObjectManager, 3));
}

TEST(ObjectScriptCommandsTest, LayerAndAlignmentHelpersAsTables) {
    const struct {
        // Layer 0 takes the default layer, so {0, 2} gives the value of layer 2, while a layer
        // that is given wins, as in {1, 2}. A 5 is out of range in either place and gives 0.
        DWORD layer, defaultLayer, expected;
    } layers[] = {{0, 2, 0x04000000}, {1, 2, 0},          {3, 1, 0x06000000}, {4, 1, 0xFE000000},
                  {0, 0, 0},          {5, 1, 0},          {0, 5, 0}};
    for (const auto& c : layers)
        EXPECT_EQ(GetLayerDrawPriority(c.layer, c.defaultLayer), c.expected) << c.layer << " " << c.defaultLayer;
    // These are the Win32 DrawText flags: left, centre and right are 0, 1 and 2; top, middle and
    // bottom are 0, 4 and 8. Index 3 is out of range and falls back to 0.
    const DWORD horizontal[] = {0, 1, 2, 0};
    const DWORD vertical[] = {0, 4, 8, 0};
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_EQ(HAlignToDrawTextFlags(i), horizontal[i]) << i;
        EXPECT_EQ(VAlignToDrawTextFlags(i), vertical[i]) << i;
    }
}

}  // namespace
