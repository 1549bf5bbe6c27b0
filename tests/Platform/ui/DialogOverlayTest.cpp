#include "Platform/ui/DialogOverlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WindowInternal.h"
#include "tests/support/DialogLogicKit.h"
#include "tests/support/GfxTestDevice.h"
#include "tests/support/ScopedEnv.h"

namespace {

using TestSupport::CGfxTestDevice;

constexpr D3DCOLOR kFrame = 0xFF204060;

// One game frame: the whole back buffer in one colour, then the overlay over it.
void DrawGameFrame(CGfxTestDevice& dev) {
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, kFrame, 1.0f, 0), D3D_OK);
    Platform::Ui::DrawOverlayDialog(dev.Device());
}

TEST(DialogOverlayTest, AnOverlayWindowOverAGameFrameLeavesTheFrameAroundItUnchanged) {
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", "wait:60000");
    CGfxTestDevice dev;
    TestSupport::CRecordingDialogLogic logic;
    logic.endOnCancel = true;
    ASSERT_TRUE(Platform::Ui::OpenOverlayDialog(TestSupport::ButtonsDialogForm(), &logic, nullptr));
    EXPECT_FALSE(
        Platform::Ui::OpenOverlayDialog(TestSupport::ButtonsDialogForm(), &logic, nullptr));  // one at a time
    DrawGameFrame(dev);
    ASSERT_TRUE(Platform::Ui::IsOverlayDialogOpen());
    const std::vector<DWORD> picture = dev.ReadTarget();
    const LONG width = 800, height = 600;
    ASSERT_EQ(picture.size(), size_t(width * height));
    const LONG w = Platform::Ui::DialogUnitsToPixelsX(120), h = Platform::Ui::DialogUnitsToPixelsY(60);
    const LONG left = (width - w) / 2, top = (height - h) / 2;
    auto at = [&](LONG x, LONG y) { return picture[size_t(y * width + x)] & 0xFFFFFF; };
    // The caption bar with the title sits just above the dialog's box.
    LONG caption = 0;
    while (caption < top && at(left + w / 2, top - caption - 1) != (kFrame & 0xFFFFFF))
        ++caption;
    EXPECT_GE(caption, 12);  // at least a line of the dialogs' face
    size_t changedOutside = 0, frameInside = 0;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const bool inside = x >= left && x < left + w && y >= top - caption && y < top + h;
            if (!inside && at(x, y) != (kFrame & 0xFFFFFF)) ++changedOutside;
            if (inside && at(x, y) == (kFrame & 0xFFFFFF)) ++frameInside;
        }
    }
    EXPECT_EQ(changedOutside, 0u);
    EXPECT_EQ(frameInside, 0u);  // the window covers its whole box
    // Upright: the OK button's lowest rows are drawn, the band below them is the bare face.
    const DWORD face =
        at(left + Platform::Ui::DialogUnitsToPixelsX(5), top + Platform::Ui::DialogUnitsToPixelsY(2));
    auto rowDrawn = [&](LONG unitsY) {
        const LONG y = top + Platform::Ui::DialogUnitsToPixelsY(unitsY);
        for (LONG x = left + Platform::Ui::DialogUnitsToPixelsX(15);
             x < left + Platform::Ui::DialogUnitsToPixelsX(45); ++x)
            if (at(x, y) != face) return true;
        return false;
    };
    EXPECT_TRUE(rowDrawn(52));
    EXPECT_FALSE(rowDrawn(57));
    EXPECT_EQ(Platform::GfxGlErrorCount(dev.Device()), 0u);

    // Escape reaches the dialog through the window layer's events, before the game.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    Platform::Inr::HandleSdlEvent(key);
    DrawGameFrame(dev);
    EXPECT_FALSE(Platform::Ui::IsOverlayDialogOpen());
    EXPECT_EQ(logic.commands, std::vector<WORD>{IDCANCEL});
    EXPECT_EQ(Platform::Ui::TakeOverlayDialogResult(), std::optional<LONG_PTR>(IDCANCEL));
    EXPECT_EQ(Platform::Ui::TakeOverlayDialogResult(), std::nullopt);

    // Closed, the overlay draws nothing and the game's drawing goes on as before.
    DrawGameFrame(dev);
    const std::vector<DWORD> after = dev.ReadTarget();
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i] & 0xFFFFFF, kFrame & 0xFFFFFF) << i;
    EXPECT_EQ(Platform::GfxGlErrorCount(dev.Device()), 0u);
}

TEST(DialogOverlayTest, ScriptedStepsDriveTheOverlayFrameByFrame) {
    struct SCase {
        const char* steps;  // null: none
        LONG_PTR result;
        std::vector<WORD> commands;
    };
    const SCase cases[] = {
        {"click:5,bogus,click:1", IDOK, {5, IDOK}},
        {"click:5", IDCANCEL, {5, IDCANCEL}},  // steps ran out headless: cancelled
        {nullptr, IDCANCEL, {IDCANCEL}},
    };
    CGfxTestDevice dev;
    for (const SCase& c : cases) {
        TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", c.steps);
        TestSupport::CRecordingDialogLogic logic;
        logic.endOnCancel = true;
        ASSERT_TRUE(Platform::Ui::OpenOverlayDialog(TestSupport::ButtonsDialogForm(), &logic, nullptr));
        for (int frame = 0; frame < 10 && Platform::Ui::IsOverlayDialogOpen(); ++frame)
            DrawGameFrame(dev);
        EXPECT_FALSE(Platform::Ui::IsOverlayDialogOpen()) << (c.steps ? c.steps : "none");
        EXPECT_EQ(Platform::Ui::TakeOverlayDialogResult(), std::optional<LONG_PTR>(c.result))
            << (c.steps ? c.steps : "none");
        EXPECT_EQ(logic.commands, c.commands) << (c.steps ? c.steps : "none");
    }
    EXPECT_EQ(Platform::GfxGlErrorCount(dev.Device()), 0u);
}

// The dialog drawn into a kept layer: an unchanged dialog over an unchanged game frame leaves the
// frame out at Present, and whatever changes it (the player's click, the logic, a reset of the
// device, its end) is on the very frame that follows.
TEST(DialogOverlayTest, AKeptDialogPictureLeavesUnchangedFramesOutAndShowsEveryChangeOnTheNextFrame) {
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", "wait:60000");
    CGfxTestDevice dev;
    struct SLogic final : Platform::Ui::IDialogHandler {
        void OnInitDialog(Platform::Ui::CDialogState& d) override { dialog = &d; }
        void OnCommand(Platform::Ui::CDialogState& d, WORD id) override {
            commands.push_back(id);
            if (id == IDCANCEL) d.EndDialog(id);
        }
        void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
        void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
        void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
        Platform::Ui::CDialogState* dialog = nullptr;
        std::vector<WORD> commands;
    } logic;
    ASSERT_TRUE(Platform::Ui::OpenOverlayDialog(TestSupport::ButtonsDialogForm(), &logic, nullptr));
    // A game frame presented: whether it reached the window, and the back buffer after it.
    const auto frame = [&] {
        const ULONGLONG before = Platform::GfxShownFrames(dev.Device());
        // Target and depth cleared, as a game's frame starts: the device keeps the frame's record.
        EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFrame, 1.0f, 0), D3D_OK);
        Platform::Ui::DrawOverlayDialog(dev.Device());
        EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        return Platform::GfxShownFrames(dev.Device()) != before;
    };
    const LONG w = Platform::Ui::DialogUnitsToPixelsX(120), h = Platform::Ui::DialogUnitsToPixelsY(60);
    const LONG left = (800 - w) / 2, top = (600 - h) / 2;
    // The check box's square: the left end of its box (10, 10)-(100, 20).
    const RECT square{left + Platform::Ui::DialogUnitsToPixelsX(10),
                      top + Platform::Ui::DialogUnitsToPixelsY(10),
                      left + Platform::Ui::DialogUnitsToPixelsX(10) + Platform::Ui::DialogUnitsToPixelsY(10),
                      top + Platform::Ui::DialogUnitsToPixelsY(20)};
    const auto squarePixels = [&] {
        const std::vector<DWORD> picture = dev.ReadTarget();
        std::vector<DWORD> out;
        for (LONG y = square.top; y < square.bottom; ++y)
            for (LONG x = square.left; x < square.right; ++x)
                out.push_back(picture[size_t(y * 800 + x)] & 0xFFFFFF);
        return out;
    };
    // ImGui settles within a few frames (hover follows the pointer a frame late); from then on an
    // unchanged frame is left out. (Reading the back buffer has the next frame drawn in full.)
    const auto settles = [&] {
        bool shown = true;
        for (int i = 0; i < 5 && shown; ++i)
            shown = frame();
        return !shown && !frame();
    };
    EXPECT_TRUE(frame());
    // The pointer rests over the square (the overlay takes events once it has drawn), so that only
    // the check itself changes it.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = (square.left + square.right) / 2;
    motion.motion.y = (square.top + square.bottom) / 2;
    Platform::Inr::HandleSdlEvent(motion);
    EXPECT_TRUE(settles()) << "an unchanged frame under an unchanged dialog is left out";
    const std::vector<DWORD> unchecked = squarePixels();

    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event click{};
        click.type = type;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.x = motion.motion.x;
        click.button.y = motion.motion.y;
        Platform::Inr::HandleSdlEvent(click);
    }
    for (int i = 0; i < 4 && logic.commands.empty(); ++i)
        EXPECT_TRUE(frame());
    ASSERT_EQ(logic.commands, std::vector<WORD>{5});
    ASSERT_TRUE(logic.dialog->IsItemChecked(5));
    const std::vector<DWORD> checked = squarePixels();
    EXPECT_NE(checked, unchecked) << "the frame that heard the click shows the check";
    EXPECT_TRUE(settles());
    EXPECT_EQ(squarePixels(), checked);

    // The logic unchecks it: the next frame shows that.
    logic.dialog->CheckItem(5, false);
    frame();
    EXPECT_EQ(squarePixels(), unchecked);

    // A reset takes the device's kept picture: the next frame draws it again.
    D3DPRESENT_PARAMETERS params = dev.Params();
    ASSERT_EQ(dev->Reset(&params), D3D_OK);
    frame();
    EXPECT_EQ(squarePixels(), unchecked);

    // Escape ends the dialog in the frame that hears it; the frame after it is the game's alone.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    Platform::Inr::HandleSdlEvent(key);
    frame();
    EXPECT_FALSE(Platform::Ui::IsOverlayDialogOpen());
    EXPECT_TRUE(frame());
    for (const DWORD pixel : squarePixels())
        ASSERT_EQ(pixel, kFrame & 0xFFFFFF);
    EXPECT_EQ(Platform::GfxGlErrorCount(dev.Device()), 0u);
}

// A check box that opens a pop-up: one green button at (10, 10) of the screen, ending when it loses
// the activation.
class CPopupOpener final : public Platform::Ui::IDialogHandler {
public:
    class CPopup final : public Platform::Ui::IDialogHandler {
    public:
        void OnInitDialog(Platform::Ui::CDialogState& d) override {
            d.MoveWindowTo(10, 10);
            d.SetItemColour(1, RGB(0, 0xFF, 0));
        }
        void OnCommand(Platform::Ui::CDialogState&, WORD) override {}
        void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
        void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
        void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
        void OnActivate(Platform::Ui::CDialogState& d, bool active) override {
            if (!active) d.EndDialog(0);
        }
    };
    void OnInitDialog(Platform::Ui::CDialogState& d) override { dialog = &d; }
    void OnCommand(Platform::Ui::CDialogState& d, WORD id) override {
        static const Platform::Ui::SDialogTemplate form{
            u"", {40, 20}, {{1, Platform::Ui::EControlKind::Button, u"", {0, 0, 40, 20}}}};
        if (id == 5) popup = d.OpenPopup(form, &logic);
        if (id == IDCANCEL) d.EndDialog(IDCANCEL);
    }
    void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
    void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
    void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
    Platform::Ui::CDialogState* dialog = nullptr;
    Platform::Ui::CDialogState* popup = nullptr;
    CPopup logic;
};

TEST(DialogOverlayTest, APopUpDrawsAboveTheDialogAndAClickOutsideOrEscapeClosesItFirst) {
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", "click:5,wait:60000");
    CGfxTestDevice dev;
    CPopupOpener opener;
    ASSERT_TRUE(Platform::Ui::OpenOverlayDialog(TestSupport::ButtonsDialogForm(), &opener, nullptr));
    DrawGameFrame(dev);  // shown, then the step opens the pop-up
    ASSERT_NE(opener.popup, nullptr);
    DrawGameFrame(dev);
    std::vector<DWORD> picture = dev.ReadTarget();
    auto at = [&](LONG x, LONG y) { return picture[size_t(y * 800 + x)] & 0xFFFFFF; };
    const LONG w = Platform::Ui::DialogUnitsToPixelsX(40), h = Platform::Ui::DialogUnitsToPixelsY(20);
    EXPECT_EQ(at(10 + w / 2, 10 + h / 2), 0x00FF00u) << "the pop-up's button in its colour, at its place";
    EXPECT_EQ(at(10 + w + 4, 10 + h / 2), kFrame & 0xFFFFFF) << "the game's frame beside it";

    // A click outside it: it goes, the dialog stays.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event click{};
        click.type = type;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.x = 5;
        click.button.y = 590;
        Platform::Inr::HandleSdlEvent(click);
    }
    DrawGameFrame(dev);
    EXPECT_TRUE(opener.popup->HasEnded());
    EXPECT_TRUE(Platform::Ui::IsOverlayDialogOpen());
    DrawGameFrame(dev);
    picture = dev.ReadTarget();
    EXPECT_EQ(at(10 + w / 2, 10 + h / 2), kFrame & 0xFFFFFF) << "no longer drawn";

    // Escape closes an open pop-up before its dialog.
    ASSERT_TRUE(opener.dialog->Click(5));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    DrawGameFrame(dev);
    Platform::Inr::HandleSdlEvent(key);
    DrawGameFrame(dev);
    EXPECT_TRUE(opener.popup->HasEnded());
    EXPECT_TRUE(Platform::Ui::IsOverlayDialogOpen());
    key.type = SDL_KEYUP;
    Platform::Inr::HandleSdlEvent(key);
    DrawGameFrame(dev);
    key.type = SDL_KEYDOWN;
    Platform::Inr::HandleSdlEvent(key);
    DrawGameFrame(dev);
    EXPECT_FALSE(Platform::Ui::IsOverlayDialogOpen());
    EXPECT_EQ(Platform::Ui::TakeOverlayDialogResult(), std::optional<LONG_PTR>(IDCANCEL));
    EXPECT_EQ(Platform::GfxGlErrorCount(dev.Device()), 0u);
}

// An edit with the focus, OK as the default button: what the player types reaches the edit, and
// Enter takes it. An edit whose hook takes every key (a key-assignment box) hears Enter itself.
class CEditDialogLogic final : public Platform::Ui::IDialogHandler, public Platform::Ui::IControlHook {
public:
    void OnInitDialog(Platform::Ui::CDialogState& dialog) override {
        state = &dialog;
        dialog.SetFocus(kEdit);
        if (wantsAllKeys) dialog.SetControlHook(kEdit, this);
    }
    void OnCommand(Platform::Ui::CDialogState& dialog, WORD id) override {
        taken = dialog.GetItemText(kEdit);
        dialog.EndDialog(id);
    }
    void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
    void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
    void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
    bool OnControlMessage(Platform::Ui::CDialogState&, WORD, UINT message, WPARAM wParam, LPARAM,
                          LRESULT* result) override {
        if (message == WM_GETDLGCODE) *result = DLGC_WANTALLKEYS;
        if (message == WM_KEYDOWN) keys.push_back(static_cast<BYTE>(wParam));
        return message != WM_CHAR;
    }

    static constexpr WORD kEdit = 10;
    bool wantsAllKeys = false;
    Platform::Ui::CDialogState* state = nullptr;
    std::u16string taken;
    std::vector<BYTE> keys;
};

const Platform::Ui::SDialogTemplate& EditDialogForm() {
    using K = Platform::Ui::EControlKind;
    static const Platform::Ui::SDialogTemplate form{u"edit",
                                                    {120, 60},
                                                    {{CEditDialogLogic::kEdit, K::Edit, u"", {10, 10, 110, 24}},
                                                     {IDOK, K::DefaultButton, u"OK", {10, 40, 50, 54}},
                                                     {IDCANCEL, K::Button, u"Cancel", {60, 40, 100, 54}}}};
    return form;
}

TEST(DialogOverlayTest, TypedTextReachesTheFocusedEditAndEnterPressesTheDefaultButton) {
    CGfxTestDevice dev;
    const auto send = [](SDL_Event event) { Platform::Inr::HandleSdlEvent(event); };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::string("a\xE3\x81\x82\xF0\xA0\x80\x8B").copy(text.text.text, sizeof text.text.text - 1);  // "aあ𠀋"
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    enter.key.keysym.sym = SDLK_RETURN;
    for (const bool wantsAllKeys : {false, true}) {
        SCOPED_TRACE(wantsAllKeys ? "the edit takes every key" : "a plain edit");
        // A value of its own for each dialog: the steps start again.
        TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", wantsAllKeys ? "wait:60001" : "wait:60000");
        CEditDialogLogic logic;
        logic.wantsAllKeys = wantsAllKeys;
        ASSERT_TRUE(Platform::Ui::OpenOverlayDialog(EditDialogForm(), &logic, nullptr));
        DrawGameFrame(dev);
        send(text);
        send(enter);
        DrawGameFrame(dev);
        if (!wantsAllKeys) {
            EXPECT_FALSE(Platform::Ui::IsOverlayDialogOpen());
            EXPECT_EQ(Platform::Ui::TakeOverlayDialogResult(), std::optional<LONG_PTR>(IDOK));
            EXPECT_EQ(logic.taken, u"aあ𠀋");
            continue;
        }
        EXPECT_TRUE(Platform::Ui::IsOverlayDialogOpen()) << "Enter stayed with the edit";
        EXPECT_EQ(logic.keys, std::vector<BYTE>{VK_RETURN});
        SDL_Event escape = enter;
        escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        escape.key.keysym.sym = SDLK_ESCAPE;
        send(escape);
        DrawGameFrame(dev);
        EXPECT_EQ(Platform::Ui::TakeOverlayDialogResult(), std::optional<LONG_PTR>(IDCANCEL));
        EXPECT_EQ(logic.taken, u"aあ𠀋");
    }
}

// The main window keeps the desktop's text input off for the game; the dialog turns it on while
// its edit has the focus, and the input method's composition shows in the edit, nowhere else.
TEST(DialogOverlayTest, TextInputIsOnWhileTheEditHasTheFocusAndTheCompositionShowsInIt) {
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", "wait:60002");
    CGfxTestDevice dev;
    SDL_StopTextInput();
    CEditDialogLogic logic;
    ASSERT_TRUE(Platform::Ui::OpenOverlayDialog(EditDialogForm(), &logic, nullptr));
    DrawGameFrame(dev);
    ASSERT_NE(logic.state, nullptr);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "the edit has the focus";
    const std::vector<DWORD> before = dev.ReadTarget();
    SDL_Event compose{};
    compose.type = SDL_TEXTEDITING;
    std::string("\xE3\x81\x82\xE3\x81\x84").copy(compose.edit.text, sizeof compose.edit.text - 1);  // "あい"
    Platform::Inr::HandleSdlEvent(compose);
    DrawGameFrame(dev);
    const std::vector<DWORD> after = dev.ReadTarget();
    ASSERT_EQ(after.size(), before.size());
    const LONG left = (800 - Platform::Ui::DialogUnitsToPixelsX(120)) / 2,
               top = (600 - Platform::Ui::DialogUnitsToPixelsY(60)) / 2;
    const RECT edit{
        left + Platform::Ui::DialogUnitsToPixelsX(10), top + Platform::Ui::DialogUnitsToPixelsY(10),
        left + Platform::Ui::DialogUnitsToPixelsX(110), top + Platform::Ui::DialogUnitsToPixelsY(24)};
    size_t inEdit = 0, elsewhere = 0;
    for (LONG y = 0; y < 600; ++y)
        for (LONG x = 0; x < 800; ++x) {
            const size_t i = size_t(y * 800 + x);
            if ((before[i] & 0xFFFFFF) == (after[i] & 0xFFFFFF)) continue;
            const bool inside = x >= edit.left && x < edit.right && y >= edit.top && y < edit.bottom;
            ++(inside ? inEdit : elsewhere);
        }
    EXPECT_GT(inEdit, 20u) << "the composition is drawn in the edit";
    EXPECT_EQ(elsewhere, 0u);
    // Drawn in its own characters, not as the face's unknown glyph.
    std::fill(std::begin(compose.edit.text), std::end(compose.edit.text), '\0');
    std::string("??").copy(compose.edit.text, sizeof compose.edit.text - 1);
    Platform::Inr::HandleSdlEvent(compose);
    DrawGameFrame(dev);
    EXPECT_NE(dev.ReadTarget(), after) << "\"あい\" drawn as \"??\"";

    logic.state->SetFocus(IDOK);
    DrawGameFrame(dev);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "a button has the focus";
    logic.state->SetFocus(CEditDialogLogic::kEdit);
    DrawGameFrame(dev);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "the edit has the focus again";
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    escape.key.keysym.sym = SDLK_ESCAPE;
    Platform::Inr::HandleSdlEvent(escape);
    DrawGameFrame(dev);
    EXPECT_FALSE(Platform::Ui::IsOverlayDialogOpen());
    EXPECT_EQ(Platform::Ui::TakeOverlayDialogResult(), std::optional<LONG_PTR>(IDCANCEL));
    EXPECT_FALSE(SDL_IsTextInputActive()) << "off again with the dialog closed";
}

}  // namespace

namespace {

// The caption bar's pixels above a centred 120 x 60 dialog, and how many of them are not the bar's
// own colour (the title's letters).
struct SCaption {
    std::vector<DWORD> pixels;
    size_t ink = 0;
};
SCaption ReadCaption(CGfxTestDevice& dev) {
    DrawGameFrame(dev);
    const std::vector<DWORD> picture = dev.ReadTarget();
    const LONG w = Platform::Ui::DialogUnitsToPixelsX(120), h = Platform::Ui::DialogUnitsToPixelsY(60);
    const LONG left = (800 - w) / 2, top = (600 - h) / 2;
    auto at = [&](LONG x, LONG y) { return picture[size_t(y * 800 + x)] & 0xFFFFFF; };
    SCaption out;
    const DWORD bar = at(left + w - 2, top - 2);
    for (LONG y = top - 1; y >= 0 && at(left + w - 2, y) == bar; --y)
        for (LONG x = left + 2; x < left + w - 2; ++x) {  // inside the window's border
            out.pixels.push_back(at(x, y));
            if (at(x, y) != bar) ++out.ink;
        }
    return out;
}

}  // namespace

TEST(DialogOverlayTest, TheCaptionShowsTheTitleTheDialogSetsAtItsStartAndEveryChangeOfIt) {
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", "wait:60003");  // a value of its own: the steps start again
    CGfxTestDevice dev;
    struct SLogic final : Platform::Ui::IDialogHandler {
        void OnInitDialog(Platform::Ui::CDialogState& d) override {
            dialog = &d;
            d.SetTitle(u"No.03 - テスト");  // as the save comment dialog names its slot
        }
        void OnCommand(Platform::Ui::CDialogState& d, WORD id) override {
            if (id == IDCANCEL) d.EndDialog(id);
        }
        void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
        void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
        void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
        Platform::Ui::CDialogState* dialog = nullptr;
    } logic;
    ASSERT_TRUE(Platform::Ui::OpenOverlayDialog(TestSupport::ButtonsDialogForm(), &logic, nullptr));
    const SCaption set = ReadCaption(dev);
    ASSERT_NE(logic.dialog, nullptr);
    EXPECT_GE(set.pixels.size(), size_t(12 * Platform::Ui::DialogUnitsToPixelsX(120)));
    EXPECT_GT(set.ink, 20u) << "the title's letters";

    logic.dialog->SetTitle(u"No.03 - 別のタイトル");
    const SCaption changed = ReadCaption(dev);
    EXPECT_GT(changed.ink, set.ink);
    EXPECT_NE(changed.pixels, set.pixels);

    logic.dialog->SetTitle(u"");
    EXPECT_EQ(ReadCaption(dev).ink, 0u) << "a bare bar without a title";

    logic.dialog->EndDialog(IDCANCEL);
    DrawGameFrame(dev);
    EXPECT_FALSE(Platform::Ui::IsOverlayDialogOpen());
}
