/*
 * Runs the adventure's message window with a small made-up skin, and once with the sample game's,
 * and judges it mainly by the pixels on an 800 x 600 screen. The usual path is to load the skins
 * through the job worker, create the window task, set skin and geometry, show it, give it text and
 * run frames until the text is drawn. The skin uses flat colours and the text is white, so one
 * pixel tells frame, plate and glyph apart. The window ends before the skins are released.
 */
#include "Common/WindowControl/AdvWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/AdvWindowWork.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/WindowControl/SkinImage.h"
#include "Common/WindowControl/WindowWaitIcon.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace AdvWindow;
using TestSupport::CWindowUiWorld;

constexpr DWORD kFrameColour = 0xFF2040C0;  // the message window's frame, rows 0..63 of the skin picture
constexpr DWORD kNameColour = 0xFF20A040;   // the name window's plate, rows 64..103

// A skin of one picture: a nine-slice message frame over the whole window, a name plate above its
// left end, and an animated Push icon.
constexpr char kSkin[] = R"(Skin "Test" {
    ImageSet "testskin.vyk";
    DefaultPosition 100 400;
    MessageWindow {
        DefaultSize 600 150;
        Text {
            AreaMargin 30 40 30 10;
            TextFontSize 24;
            CharFeedTime 20;
        }
        Variable {
            AreaMargin {
                Left Begin 0;
                Top Begin 0;
                Right End 0;
                Bottom End 0;
            }
            Opacity 255;
            Image 0;
            Frame {
                Left 16;
                Right 16;
                Top 16;
                Bottom 16;
                HCenter 16;
                VCenter 16;
            }
            Parts {
                TopLeft 0 0 Fixed Fixed;
                TopRight 32 0 Fixed Fixed;
                BottomLeft 0 32 Fixed Fixed;
                BottomRight 32 32 Fixed Fixed;
                Top 16 0 Stretch Fixed;
                Bottom 16 32 Stretch Fixed;
                Left 0 16 Fixed Stretch;
                Right 32 16 Fixed Stretch;
                Center 16 16 Stretch Stretch;
            }
        }
    }
    NameWindow {
        Position Begin 0 Begin -44;
        Size {
            LeftMargin 8;
            RightMargin 8;
            WidthMin 80;
            WidthMax 240;
            Height 40;
        }
        Text {
            AreaMargin 12 8 12 8;
            TextFontSize 24;
        }
        Fixed {
            AreaMargin {
                Left Begin 0;
                Top Begin 0;
            }
            Opacity 255;
            Image 0 0 64 240 40;
        }
    }
    FaceWindow {
    }
    WaitIcon Push {
        Image 0 0 120 16 16;
        Animation {
            Frame 4;
            Interval 100;
            NextCell 16 0;
        }
    }
}
)";

// Records laid end to end: a u32 length, then the cp932 bytes.
std::vector<BYTE> Records(const std::vector<std::string>& lines) {
    std::vector<BYTE> out;
    for (const std::string& line : lines) {
        const DWORD length = static_cast<DWORD>(line.size());
        // The length goes in with the machine's own byte order, without padding: two characters
        // make 4 bytes of text and a record of 8.
        out.insert(out.end(), reinterpret_cast<const BYTE*>(&length),
                   reinterpret_cast<const BYTE*>(&length) + 4);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}
// Written as bytes so the text is cp932 whatever the encoding of the source; each character takes
// two bytes.
const std::string kA2 = "\x82\xa0\x82\xa0";          // ああ
const std::string kA3 = "\x82\xa0\x82\xa0\x82\xa0";  // あああ

// The adventure's window with the named skin at the place, at the skin's default size; one skin
// texture of each side given.
void MakeAdventureWindow(CTaskInfo** window, CAdvTextInfoPack* pack, const WCHAR* skin, POINT at,
                         TestSupport::CWindowUiWorld* world, const std::vector<UINT>& sizes = {1024}) {
    const SAdvWindowCreateParams params{ADV_WINDOW_MOVE_PRIORITY,
                                        ADV_WINDOW_DRAW_PRIORITY,
                                        static_cast<DWORD>(sizes.size()),
                                        sizes.data(),
                                        &g_UIControl,
                                        nullptr,
                                        ADV_WINDOW_ITEM_ID,
                                        0,
                                        ADV_WINDOW_LINES,
                                        pack,
                                        ADV_WINDOW_FACE_TEXTURE};
    // An ASSERT can only be used in a function returning void, so the task comes back through the
    // parameter. It also leaves only this function: a caller that must stop as well has to check
    // for it.
    ASSERT_EQ(CreateWindowTask(window, nullptr, &params), S_OK);
    ASSERT_EQ(SetSkinByName(*window, skin), S_OK);
    // A negative width asks for the skin's default size and the height is then ignored: 0 here
    // still gives 150.
    const SIZE size{-1, 0};
    ASSERT_EQ(SetWindowGeometry(*window, &at, &size), S_OK);
    world->Frame(0);  // added in this frame: moved from the next
}

// Loads the skins of the world's data folder.
void LoadSkins() {
    DWORD job = 0;
    EXPECT_EQ(StartSkinInit(&job), S_OK);
    // The skins are loaded by a job, and starting it only gives its id, so its results are read
    // after the wait.
    if (job) g_ThreadWorker.Wait(job);
    DWORD r1 = 0, r2 = 0;
    g_ThreadWorker.Query(job, &r1, &r2);
    EXPECT_EQ(r1, 0u) << std::hex << r2;
}

class AdvWindowTest : public ::testing::Test {
protected:
    AdvWindowTest() {
        // Skin text and picture must be in the folder before LoadSkins runs. The colour changes at
        // row 64, so whatever is cut from above it is frame and from below it plate.
        world.dir.Write("skin.dtax", kSkin);
        world.WriteWindowPicture("testskin.vyk", 520, 200,
                                 [](DWORD, DWORD y) { return y < 64 ? kFrameColour : kNameColour; });
        LoadSkins();
    }
    ~AdvWindowTest() override {
        // The order matters: the window draws from the skin's textures, so it is ended and a frame
        // is run before the skins are released.
        EndTask(window);
        world.Frame();
        ReleaseSkins();
    }

    // The adventure's window with its skin, at the skin's default size.
    void Make() { MakeAdventureWindow(&window, &pack, u"Test", POINT{100, 400}, &world); }
    CTWork_AdvWindow* Work() const { return static_cast<CTWork_AdvWindow*>(window->GetWork()); }
    // With hasName the first line is the name and only the others are the message. The records die
    // when this returns, while the typing goes on over later frames.
    HRESULT Say(bool hasName, const std::vector<std::string>& lines) {
        const std::vector<BYTE> records = Records(lines);
        return SetText(window, 7, 0, 0, hasName, static_cast<DWORD>(lines.size()), records.data(), nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CAdvTextInfoPack pack;
    CTaskInfo* window = nullptr;
};

// Lit pixels (near white) inside the rectangle.
int WhitePixels(const std::vector<DWORD>& screen, RECT r) {
    int lit = 0;
    // Right and bottom lie outside the rectangle, and the mask drops the alpha byte before the
    // comparison.
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x)
            lit += (screen[y * 800 + x] & 0xFFFFFF) == 0xFFFFFF;
    }
    return lit;
}

// Bands of consecutive rows with lit pixels inside the rectangle: the lines of text.
int LitBands(const std::vector<DWORD>& screen, RECT r) {
    int bands = 0;
    bool inBand = false;
    for (LONG y = r.top; y < r.bottom; ++y) {
        // A rectangle one row high, so each row is judged by itself.
        const bool lit = WhitePixels(screen, {r.left, y, r.right, y + 1}) > 0;
        // Counts only the step from a dark row to a lit one: lit rows 3 to 20 and 27 to 44 make 2.
        // Lines that touch would count as one.
        bands += lit && !inBand;
        inBand = lit;
    }
    return bands;
}

TEST_F(AdvWindowTest, ANamedMessageIsTypedOutInTheSkinsFrames) {
    Make();
    POINT at{};
    SIZE size{};
    ASSERT_EQ(GetWindowRect(window, &at, &size), S_OK);
    EXPECT_EQ(size.cx, 600) << "a negative width takes the skin's default size";
    EXPECT_EQ(size.cy, 150);
    ASSERT_EQ(ShowWindow(window, false), S_OK);
    ASSERT_EQ(Say(true, {kA2, kA2, kA3}), S_OK);
    EXPECT_FALSE(IsTextComplete(window));
    ASSERT_TRUE(world.FrameUntil([this] { return IsTextComplete(window); }, 50, 50));
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);

    // The frame covers the window; the name plate sits 44 pixels above its left end.
    for (const POINT p : {POINT{102, 402}, POINT{697, 547}, POINT{600, 420}})
        EXPECT_TRUE(TestSupport::RgbNear(screen[p.y * 800 + p.x], kFrameColour & 0xFFFFFF))
            << p.x << "," << p.y;
    // The plate starts at 400 - 44 = 356 and is 240 x 40, so it covers x 100 to 339 and y 356 to
    // 395; both points lie near its corners.
    for (const POINT p : {POINT{102, 358}, POINT{330, 390}})
        EXPECT_TRUE(TestSupport::RgbNear(screen[p.y * 800 + p.x], kNameColour & 0xFFFFFF))
            << p.x << "," << p.y;
    // In the plate's rows but past its right end at 340, so a plate stretched over the window's
    // width would show here.
    EXPECT_FALSE(TestSupport::RgbNear(screen[370 * 800 + 400], kNameColour & 0xFFFFFF))
        << "the plate ends at 240";

    // The name at the name window's text margin, two lines of the message at the message's.
    EXPECT_GT(WhitePixels(screen, {112, 364, 112 + 48, 364 + 24}), 400);
    // Row 356 is the plate's top, and no text may stand above it.
    EXPECT_EQ(WhitePixels(screen, {0, 0, 800, 356}), 0);
    // The text margins of 30 and 40 put the message at 130, 440; two characters of 24 pixels are
    // 48 wide.
    EXPECT_GT(WhitePixels(screen, {130, 440, 130 + 48, 440 + 24}), 400);
    // The second line begins 24 pixels further down and has three characters, 72 pixels.
    EXPECT_GT(WhitePixels(screen, {130, 464, 130 + 72, 520}), 600);
    // The longest line ends at 202, so everything from 210 on must be free of text.
    EXPECT_EQ(WhitePixels(screen, {130 + 80, 440, 700, 550}), 0);
    DWORD count = 0;
    EXPECT_EQ(GetTextCharCount(window, &count), S_OK);
    // Two and three characters of the message; the name's two are not counted.
    EXPECT_EQ(count, 5u);
}

// A lost device brings the window back as it was: the skin's picture, whose copy is dropped once
// uploaded, is read from its file again, and the glyphs, whose copy lives only until it is sent,
// are packed again.
TEST_F(AdvWindowTest, ALostDeviceBringsBackTheSkinReadAgainAndTheTextPackedAgain) {
    Make();
    ASSERT_EQ(ShowWindow(window, false), S_OK);
    ASSERT_EQ(Say(true, {kA2, kA2, kA3}), S_OK);
    ASSERT_TRUE(world.FrameUntil([this] { return IsTextComplete(window); }, 50, 50));
    world.Frame();
    CSTexture* image = nullptr;
    ASSERT_EQ(FindSkinImageList(u"testskin.vyk")->GetTexture(0, &image), S_OK);
    EXPECT_TRUE(image->IsPictureDropped()) << "uploaded, the skin keeps no copy";
    // The name's box and the message's whole area, so a glyph missing from either changes a count.
    const RECT textAreas[] = {{112, 364, 112 + 48, 364 + 24}, {130, 440, 700, 550}};
    const POINT framePoints[] = {{102, 402}, {697, 547}, {600, 420}, {102, 358}, {330, 390}};
    const std::vector<DWORD> before = world.Screen();
    // Without this, a screen with no text before and after would pass the comparison below.
    ASSERT_GT(WhitePixels(before, textAreas[1]), 1000);

    ASSERT_EQ(Platform::GfxLoseDevice(g_Graphics.m_pDevice, 1), S_OK);
    // Frames run until the lost flag is cleared; the frame after that is the one compared.
    ASSERT_TRUE(world.FrameUntilEvent([] { return !(g_Graphics.GetStateFlags() & GRAPHICS_LOST); }));
    world.Frame();
    const std::vector<DWORD> after = world.Screen();
    // The same colour is demanded, not just a near one, as the same picture is drawn again in the
    // same place.
    for (const POINT p : framePoints)
        EXPECT_EQ(after[p.y * 800 + p.x] & 0xFFFFFF, before[p.y * 800 + p.x] & 0xFFFFFF) << p.x << "," << p.y;
    for (const RECT& r : textAreas)
        EXPECT_EQ(WhitePixels(after, r), WhitePixels(before, r)) << r.left << "," << r.top;
    EXPECT_TRUE(image->IsPictureDropped()) << "read for the reset only";
}

// Before it draws its frames the shown window copies the screen under it at half size into the
// shared screen texture: its upper left quarter holds the screen shrunk by two, and the rest is
// left as it was. A window faded out, which draws nothing, copies nothing.
TEST_F(AdvWindowTest, TheWindowCopiesTheScreenAtHalfSizeBeforeItDraws) {
    ASSERT_EQ(CreateSharedScreenTexture(&g_Graphics), S_OK);
    // Releases the shared texture on every way out, also when an ASSERT leaves the test early.
    struct SRelease {
        ~SRelease() { ReleaseSharedScreenTexture(&g_Graphics); }
    } release;
    Make();
    ASSERT_EQ(Say(false, {kA2}), S_OK);
    // The same window is first shown, then hidden, so the second round tests a window that exists
    // but draws nothing.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(g_SharedScreenTexture->GetSurfaceLevel(0, &level), S_OK);
        // Green marks the texels no copy has reached. It is filled in again each round, or the
        // first round's copy would still be there in the second.
        ASSERT_EQ(world.gfx.Device()->ColorFill(level, nullptr, 0xFF00FF00), S_OK);
        // GetSurfaceLevel added a reference, which is given back as soon as the fill is done.
        level->Release();
        ASSERT_EQ(shown ? ShowWindow(window, false) : HideWindow(window, false), S_OK);
        world.Frame();
        const std::vector<DWORD> screen = world.Screen();
        const std::vector<DWORD> copy = world.gfx.ReadTexture(g_SharedScreenTexture->GetTexture());
        ASSERT_EQ(screen.size(), 800u * 600u);
        ASSERT_EQ(copy.size(), 1024u * 1024u);
        const auto texel = [&](int x, int y) { return copy[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFF; };
        // Away from the window, where this frame drew nothing over what the copy saw.
        for (const POINT p : {POINT{40, 40}, POINT{760, 100}, POINT{40, 360}})
            EXPECT_EQ(texel(p.x / 2, p.y / 2), shown ? screen[p.y * 800 + p.x] & 0xFFFFFF : 0x00FF00u)
                << p.x << "," << p.y;
        // Texel 300, 210 stands for the screen's 600, 420, which lies inside the message frame.
        // The frame's colour here would mean the copy was made after drawing.
        EXPECT_FALSE(TestSupport::RgbNear(texel(300, 210), kFrameColour & 0xFFFFFF))
            << "taken before the frame";
        // Half of 800 x 600 is 400 x 300, so x = 400 and y = 300 are the first texels outside the
        // copy.
        for (const POINT p : {POINT{400, 100}, POINT{100, 300}, POINT{1000, 1000}})
            EXPECT_EQ(texel(p.x, p.y), 0x00FF00u) << "beyond the copy " << p.x << "," << p.y;
    }
}

TEST_F(AdvWindowTest, ALongLineWrapsInsideTheSkinsTextArea) {
    // 30 characters of 24 pixels: 720 pixels, in a text area of 600 - 30 - 30.
    Make();
    std::string line;
    for (int i = 0; i < 30; ++i)
        line += "\x82\xa0";
    ASSERT_EQ(ShowWindow(window, false), S_OK);
    ASSERT_EQ(Say(false, {line}), S_OK);
    // Puts out the whole text at once, so one frame is enough to see both lines.
    ASSERT_EQ(FinishTyping(window), S_OK);
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    // The area runs from 130 to 670. Its 540 pixels hold 22 characters of 24, so 8 are left for
    // the second line, which ends near 130 + 192 = 322.
    EXPECT_EQ(WhitePixels(screen, {670, 400, 800, 600}), 0) << "nothing past the text area's right side";
    EXPECT_GT(WhitePixels(screen, {130, 440, 670, 460}), 20 * 200) << "the first line fills the area";
    EXPECT_GT(WhitePixels(screen, {130, 466, 300, 486}), 0) << "the rest on a second line";
    EXPECT_EQ(WhitePixels(screen, {450, 466, 800, 486}), 0) << "which is shorter";
    EXPECT_EQ(WhitePixels(screen, {0, 500, 800, 600}), 0) << "and the last";
}

TEST_F(AdvWindowTest, AMessageOfMoreLinesThanTheWindowHoldsIsReportedOnceAndTheNextIsShown) {
    Make();
    ASSERT_EQ(ShowWindow(window, false), S_OK);
    ASSERT_EQ(Say(false, {kA2}), S_OK);
    ASSERT_EQ(FinishTyping(window), S_OK);
    // The log already holds the lines of the setup, so only the growth from here on is checked.
    const size_t before = world.log.Records().size();
    ASSERT_EQ(SetNewPagePending(window), S_OK);
    // Five message lines, since there is no name among them; the whole message is refused, not
    // shortened.
    EXPECT_EQ(Say(false, {kA2, kA2, kA2, kA2, kA3}), E_FAIL);
    const std::vector<Tools::SLogRecord> records = world.log.Records();
    ASSERT_EQ(records.size(), before + 1) << "one log line for a refused message";
    EXPECT_TRUE(world.log.HasRecord("message 7 needs 5 lines")) << records.back().text;
    // Nothing is left half-made: no text, typing finished, and frames run without a word logged.
    EXPECT_TRUE(IsTextComplete(window));
    // Starts at 9, so the 0 below must have been written by the call.
    DWORD count = 9;
    EXPECT_EQ(GetTextCharCount(window, &count), S_OK);
    EXPECT_EQ(count, 0u);
    for (int i = 0; i < 5; ++i)
        world.Frame();
    EXPECT_EQ(world.log.Records().size(), before + 1);
    // The page was pending, so the earlier message is gone too and the refused one left no glyphs.
    EXPECT_EQ(WhitePixels(world.Screen(), {0, 0, 800, 600}), 0);
    // The refusal must not block the window: a new page with a message that fits is shown as
    // usual.
    ASSERT_EQ(SetNewPagePending(window), S_OK);
    ASSERT_EQ(Say(false, {kA3}), S_OK);
    ASSERT_EQ(FinishTyping(window), S_OK);
    world.Frame();
    EXPECT_GT(WhitePixels(world.Screen(), {130, 440, 130 + 72, 464}), 3 * 200);
}

TEST_F(AdvWindowTest, ANameAloneLeavesTheMessageAsItWas) {
    Make();
    ASSERT_EQ(Say(false, {kA3}), S_OK);
    ASSERT_EQ(FinishTyping(window), S_OK);
    // The only line is the name, so no message line is given and the three characters from before
    // still count.
    ASSERT_EQ(Say(true, {kA2}), S_OK);
    DWORD count = 0;
    EXPECT_EQ(GetTextCharCount(window, &count), S_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(Work()->m_Flags & ADV_WINDOW_NAME);
    // The pending page makes the next text start afresh: the count becomes 2 rather than 3 + 2,
    // and the name flag is dropped.
    ASSERT_EQ(SetNewPagePending(window), S_OK);
    ASSERT_EQ(Say(false, {kA2}), S_OK);
    EXPECT_EQ(GetTextCharCount(window, &count), S_OK);
    EXPECT_EQ(count, 2u) << "a new page starts on cleared texts";
    EXPECT_FALSE(Work()->m_Flags & ADV_WINDOW_NAME);
}

TEST_F(AdvWindowTest, AnAnimatedShowStepsTheOpacityAndAnInstantOneDoesNot) {
    Make();
    ASSERT_EQ(ShowWindow(window, true), S_OK);
    EXPECT_TRUE(IsWindowShown(window)) << "the flag changes when the fade starts";
    world.Frame(50);  // the frame the fade starts in is not stepped
    EXPECT_EQ(Work()->m_Message.GetOpacity(), 0u);
    // The fade runs from 0 to 256 in 200 ms, so each frame of 50 ms adds 64. The texts reach the
    // full 256, while the window's own opacity is held at 255.
    for (const UINT expected : {64u, 128u, 192u, 256u}) {
        EXPECT_TRUE(IsWindowAnimating(window));
        world.Frame(50);
        EXPECT_EQ(Work()->m_Message.GetOpacity(), expected);
        EXPECT_EQ(Work()->m_Name.GetOpacity(), expected);
        EXPECT_EQ(Work()->GetOpacity(), expected > 255 ? 255u : expected);
    }
    EXPECT_FALSE(IsWindowAnimating(window));
    EXPECT_EQ(ShowWindow(window, true), S_OK) << "shown already: nothing";
    EXPECT_FALSE(IsWindowAnimating(window));

    ASSERT_EQ(HideWindow(window, true), S_OK);
    EXPECT_EQ(FinishWindowAnimation(window), S_OK);
    EXPECT_EQ(Work()->m_Message.GetOpacity(), 0u) << "a fade out finished early ends at 0";
    // Nothing was left to finish, which is a success code of its own and not an error.
    EXPECT_EQ(FinishWindowAnimation(window), S_FALSE);

    // With interface animation switched off, a show that asks for a fade is done at once. It sets
    // 255 directly, where a fade ends at 256.
    g_SystemInf.SetInterfaceAnimation(false);
    ASSERT_EQ(ShowWindow(window, true), S_OK);
    EXPECT_FALSE(IsWindowAnimating(window));
    EXPECT_EQ(Work()->m_Message.GetOpacity(), 255u) << "shown at once";
}

TEST_F(AdvWindowTest, AFadeLongerThanItsDurationEndsInOneStep) {
    Make();
    // Drives the fade by itself, without the window task, so the time of each step is exactly what
    // is passed in.
    CAdvWindowMotion_Fade fade;
    SAdvWindowFadeStart start{0,
                              200,
                              &Work()->m_FaceRender,
                              &Work()->m_NameRender,
                              &Work()->m_MessageRender,
                              &Work()->m_Name,
                              &Work()->m_Message};
    ASSERT_EQ(fade.Start(&start), S_OK);
    // Start itself puts the texts at the fade-out's first value, before any time has passed.
    EXPECT_EQ(Work()->m_Message.GetOpacity(), 256u);
    // 500 ms of a 200 ms fade would take off 640 of 256; the value must stop at 0 and not wrap
    // around.
    ASSERT_EQ(fade.Update(500), S_OK);
    EXPECT_TRUE(fade.IsFinished());
    EXPECT_EQ(Work()->m_Message.GetOpacity(), 0u);
    start.duration = 0;
    EXPECT_EQ(fade.Start(&start), E_INVALIDARG);
    // Made valid again, so that the missing face is the only ground for the next refusal.
    start.duration = 200;
    start.face = nullptr;
    EXPECT_EQ(fade.Start(&start), E_INVALIDARG);
}

TEST_F(AdvWindowTest, RefusedCallsAnswerTheirCodes) {
    const SWaitIconInfo* entry = nullptr;
    CSkinVTextureList* textures = nullptr;
    EXPECT_EQ(GetWaitIcon(nullptr, &entry, &textures, true, 0), E_INVALIDARG);
    static const UINT sizes[] = {1024};
    const SAdvWindowCreateParams params{ADV_WINDOW_MOVE_PRIORITY,
                                        ADV_WINDOW_DRAW_PRIORITY,
                                        1,
                                        sizes,
                                        &g_UIControl,
                                        nullptr,
                                        ADV_WINDOW_ITEM_ID,
                                        0,
                                        ADV_WINDOW_LINES,
                                        &pack,
                                        0};
    // The window is created without a skin on purpose: the first calls test what it answers before
    // one is set.
    ASSERT_EQ(CreateWindowTask(&window, nullptr, &params), S_OK);
    EXPECT_EQ(GetWaitIcon(window, &entry, &textures, true, 0), MakeHr(0x80040203)) << "no skin yet";
    EXPECT_EQ(SetSkinByName(window, u"test"), E_FAIL) << "names compare exactly";
    ASSERT_EQ(SetSkinByName(window, u"Test"), S_OK);
    // Index 7 is refused while 0 is found, and the entry that comes back carries the skin's four
    // frames.
    EXPECT_EQ(GetWaitIcon(window, &entry, &textures, true, 7), E_INVALIDARG);
    ASSERT_EQ(GetWaitIcon(window, &entry, &textures, true, 0), S_OK);
    EXPECT_EQ(entry->frameCount, 4);
    EXPECT_EQ(SetWindowGeometry(window, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(SetWindowMode(window, 0), E_NOTIMPL);
    DWORD font = 9;
    EXPECT_EQ(GetMessageSkinFont(window, &font), S_OK);
    EXPECT_EQ(font, 0u);
    EXPECT_FALSE(IsTaskAliveAndShown(nullptr));
    EXPECT_TRUE(IsTaskAliveAndShown(window));

    CTaskInfo* ended = window;
    EndTask(window);
    EXPECT_EQ(ClearText(ended), S_OK) << "a window that has ended: nothing";
}

// The wait icon: its entry's frames step one at a time, whatever the frame's length.
TEST_F(AdvWindowTest, TheWaitIconStepsOneFrameAtATimeAndKeepsTheRest) {
    Make();
    const SWaitIconInfo* entry = nullptr;
    CSkinVTextureList* textures = nullptr;
    ASSERT_EQ(GetWaitIcon(window, &entry, &textures, true, 0), S_OK);
    CTaskInfo* icon = nullptr;
    const SWaitIconCreateParams params{20, 0x6002740};
    ASSERT_EQ(CreateWaitIconTask(&icon, nullptr, &params), S_OK);
    ASSERT_EQ(WaitIconSetIcon(icon, entry, textures, 300, 200), S_OK);
    auto* work = static_cast<CTWork_WaitIcon*>(icon->GetWork());
    world.Frame(0);
    world.Frame(250);
    EXPECT_EQ(work->m_Frame, 0u) << "hidden: no animation";
    // Until now the icon was hidden, and the 250 ms of that frame were not saved up for it.
    ShowTask(icon);
    world.Frame(250);
    EXPECT_EQ(work->m_Frame, 1u);
    // One interval of 100 is taken from the 250 and the other 150 are kept.
    EXPECT_EQ(work->m_Time, 150u);
    // No time passes, yet the kept 150 pay for another step.
    world.Frame(0);
    EXPECT_EQ(work->m_Frame, 2u);
    // Only the position differs, so the animation is not restarted.
    ASSERT_EQ(WaitIconSetIcon(icon, entry, textures, 310, 200), S_OK);
    EXPECT_EQ(work->m_Frame, 2u) << "the same entry again keeps running";
    // A copy at another address, so entries must be compared by their contents and not by pointer.
    SWaitIconInfo changed = *entry;
    changed.frameInterval = 50;
    ASSERT_EQ(WaitIconSetIcon(icon, &changed, textures, 310, 200), S_OK);
    EXPECT_EQ(work->m_Frame, 2u) << "a new interval alone keeps running";
    // Another cell step means other pictures, so this time the animation begins again at frame 0.
    changed.nextCellX = 0;
    ASSERT_EQ(WaitIconSetIcon(icon, &changed, textures, 310, 200), S_OK);
    EXPECT_EQ(work->m_Frame, 0u);
    // The skin has a single picture, so there is no image 3.
    changed.image = 3;
    EXPECT_EQ(WaitIconSetIcon(icon, &changed, textures, 310, 200), MakeHr(0x80070103));
    EXPECT_EQ(WaitIconSetIcon(icon, nullptr, textures, 310, 200), E_INVALIDARG);

    // Drawn at its place from the skin's picture; without frames nothing at all.
    world.Frame(0);
    std::vector<DWORD> screen = world.Screen();
    // The refused calls left the icon at 310, 200. This point lies five pixels inside it, and its
    // cells come from row 120 on, which is the plate's colour.
    EXPECT_TRUE(TestSupport::RgbNear(screen[205 * 800 + 315], kNameColour & 0xFFFFFF));
    changed = *entry;
    changed.frameCount = 0;
    ASSERT_EQ(WaitIconSetIcon(icon, &changed, textures, 310, 200), S_OK);
    world.Frame(500);
    EXPECT_EQ(work->m_Frame, 0u);
    screen = world.Screen();
    EXPECT_FALSE(TestSupport::RgbNear(screen[205 * 800 + 315], kNameColour & 0xFFFFFF));
    EndTask(icon);
}

// The sample game's skin as the build made it, its window art from the sample's window archive:
// four lines of text stay inside the frame, and the name plate keeps to its own size.
TEST(SampleMessageWindowTest, FourLinesStayInsideTheFrameAndTheNamePlateKeepsItsSize) {
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    const std::filesystem::path sample = std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data";
    for (const char* file : {"skin.bin", "wnd.arc"})
        std::filesystem::copy_file(sample / file, world.dir.Path() / file);
    LoadSkins();
    CSkinDatabase::CSkinData* skin = g_SkinDatabase.GetSkin(0);
    ASSERT_NE(skin, nullptr);
    CSkinImageList* images = FindSkinImageList(skin->GetImageSetName());
    ASSERT_NE(images, nullptr);
    // The window is created with one texture size for each of the skin's pictures, so both count
    // and sizes are taken from the loaded images.
    std::vector<UINT> sizes;
    for (DWORD i = 0; i < images->GetCount(); ++i) {
        CSTexture* image = nullptr;
        ASSERT_EQ(images->GetTexture(i, &image), S_OK);
        sizes.push_back(image->GetSize());
    }
    CAdvTextInfoPack pack;
    CTaskInfo* window = nullptr;
    // Ends the window, runs a frame and releases the skins on every way out. It holds the address
    // of the pointer because the window is made only after it, and being declared last it runs
    // before the objects it relies on are destroyed.
    struct SEnd {
        CTaskInfo** window;
        TestSupport::CWindowUiWorld* world;
        ~SEnd() {
            EndTask(*window);
            world->Frame();
            ReleaseSkins();
        }
    } end{&window, &world};
    // A failed ASSERT inside the helper returns only from the helper; this stops the test too,
    // before a missing window is used.
    ASSERT_NO_FATAL_FAILURE(
        MakeAdventureWindow(&window, &pack, skin->GetName(), skin->GetDefaultPosition(), &world, sizes));
    ASSERT_EQ(ShowWindow(window, false), S_OK);
    // The name and four message lines, five records in all.
    const std::vector<BYTE> records = Records({kA2, kA3, kA3, kA3, kA3});
    ASSERT_EQ(SetText(window, 1, 0, 0, true, 5, records.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              S_OK);
    ASSERT_EQ(FinishTyping(window), S_OK);
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    POINT at{};
    SIZE size{};
    ASSERT_EQ(GetWindowRect(window, &at, &size), S_OK);
    // The rows are used as indices into the screen below, so the window's bottom must lie on it.
    ASSERT_GE(at.y + size.cy, 100);
    ASSERT_LE(at.y + size.cy, 600);

    // The frame's bottom border begins at its inner line, the first light row down from the
    // window's middle in a column right of the text.
    LONG inner = -1;
    // Goes down from the middle and stops at the first row whose blue is above 0x60, in a column
    // 40 pixels from the right edge.
    for (LONG y = at.y + size.cy / 2; y < at.y + size.cy && inner < 0; ++y)
        if ((screen[y * 800 + at.x + size.cx - 40] & 0xFF) > 0x60) inner = y;
    ASSERT_GT(inner, 0) << "the frame's inner line";
    // Starts one row above the inner line, so text that merely touches the border fails too.
    EXPECT_EQ(WhitePixels(screen, {at.x, inner - 1, at.x + size.cx, at.y + size.cy}), 0)
        << "no text on the bottom frame";
    // Lines that ran into each other would form one band and give fewer than four.
    EXPECT_EQ(LitBands(screen, {at.x, at.y + 20, at.x + size.cx, inner}), 4) << "all four lines above it";

    // The plate: warm pixels only in its own box, the name inside it. Rows down to where the
    // message frame (with warm dots in its corners) starts, 12 pixels inside the window.
    const auto warm = [&screen](LONG x, LONG y) {
        const DWORD p = screen[y * 800 + x];
        // Red must exceed blue by more than 8, so greys and the white text do not count as warm.
        return ((p >> 16) & 0xFF) > (p & 0xFF) + 8;
    };
    // The box grows around the warm pixels. Right and bottom are one past the last of them, so
    // their differences are sizes and WhitePixels can take them as they are.
    LONG plateTop = -1, plateLeft = 800, plateRight = -1, plateBottom = -1;
    for (LONG y = 0; y < at.y + 12; ++y) {
        for (LONG x = 0; x < 800; ++x) {
            if (!warm(x, y)) continue;
            if (plateTop < 0) plateTop = y;
            plateBottom = y + 1;
            plateLeft = std::min(plateLeft, x);
            plateRight = std::max(plateRight, x + 1);
        }
    }
    ASSERT_GE(plateTop, 0) << "a name plate";
    // Below 400 the plate cannot have been stretched over the whole screen, and above 60 it is
    // more than a few stray pixels.
    EXPECT_LT(plateRight - plateLeft, 400) << plateLeft << ".." << plateRight;
    EXPECT_GT(plateRight - plateLeft, 60);
    EXPECT_LT(plateTop, at.y) << "the plate sits above the window's top";
    EXPECT_GT(WhitePixels(screen, {plateLeft, plateTop, plateRight, plateBottom}), 200) << "the speaker's name";
}

}  // namespace
