#include "Platform/ui/DialogOverlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/gfx/GlOverlay.h"
#include "Platform/ui/DialogView.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/SdlWindow.h"
#include "Platform/win/WinTime.h"

namespace Platform::Ui {

namespace {

constexpr int kMouseButtons = 3;
// Frames that ImGui builds after its picture changed before it is taken as settled.
constexpr int kSettleFrames = 2;

// The open dialog and the ImGui context that draws it with the device's OpenGL context.
struct SOverlay {
    std::unique_ptr<CDialogState> dialog;
    std::unique_ptr<Inr::CDialogSteps> steps;
    ImGuiContext* imgui = nullptr;
    bool rendererTried = false;  // ImGui_ImplOpenGL3_Init was called
    bool rendererReady = false;
    bool fontStale = false;  // the atlas was rebuilt since the font texture was made
    Inr::CDialogFont font;
    std::vector<unsigned char> frame, drawn;  // InrFrameBytes of this frame and of the layer's picture
    RECT bounds{};           // the layer's pixels that the drawn lists can touch
    ULONGLONG revision = 0;  // CDialogState::Revision() when ImGui last built a frame
    bool input = false;      // an event reached ImGui since then
    int settle = 0;          // frames still to build after the picture last changed
    UINT width = 0, height = 0;  // the back buffer's, as last drawn
    DWORD lastFrame = 0;
    bool pressed[kMouseButtons] = {};  // a press and release within one frame still clicks
    bool held[kMouseButtons] = {};
    bool textInput = false;  // the overlay turned the desktop's text input on
    bool dark = false;       // the form's darkStyle
    std::optional<LONG_PTR> result;
};

SOverlay* g_overlay = nullptr;

SOverlay& InrOverlay() {
    if (!g_overlay) g_overlay = new SOverlay;  // lives to the end of the process
    return *g_overlay;
}

// Runs fn with the overlay's ImGui context current, giving back the one that was.
template <class Fn>
void InrWithContext(SOverlay& o, Fn fn) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(o.imgui);
    fn(ImGui::GetIO());
    ImGui::SetCurrentContext(previous);
}

// Window pixels to back-buffer pixels, through the letterbox that Present draws into.
ImVec2 InrToBackBuffer(const SOverlay& o, Uint32 windowId, int x, int y) {
    int width = 0, height = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0 || o.width == 0 || o.height == 0) return ImVec2(float(x), float(y));
    const RECT box = LetterboxRect(o.width, o.height, UINT(width), UINT(height));
    const float bw = float(std::max<LONG>(box.right - box.left, 1)), bh = float(std::max<LONG>(box.bottom - box.top, 1));
    return ImVec2(float(x - box.left) * float(o.width) / bw, float(y - box.top) * float(o.height) / bh);
}

bool InrTakeEvent(const SDL_Event& event) {
    SOverlay& o = InrOverlay();
    if (!o.dialog) return false;
    switch (event.type) {
        case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING: case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
            break;
        default:
            return false;  // the window's own events still reach the game
    }
    if (!o.imgui) return true;  // not drawn yet: nothing to click, but the game gets nothing either
    o.input = true;
    InrWithContext(o, [&](ImGuiIO& io) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (event.key.keysym.scancode >= 0 && event.key.keysym.scancode < 512)
                    io.KeysDown[event.key.keysym.scancode] = event.type == SDL_KEYDOWN;
                Inr::SendDialogKey(*o.dialog, event.key);
                break;
            case SDL_TEXTINPUT:
                Inr::SetDialogComposition(nullptr);
                io.AddInputCharactersUTF8(event.text.text);
                Inr::SendDialogText(*o.dialog, event.text.text);
                break;
            case SDL_TEXTEDITING:
                Inr::SetDialogComposition(event.edit.text);
                break;
            case SDL_MOUSEMOTION:
                io.MousePos = InrToBackBuffer(o, event.motion.windowID, event.motion.x, event.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                io.MousePos = InrToBackBuffer(o, event.button.windowID, event.button.x, event.button.y);
                const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                                   : event.button.button == SDL_BUTTON_RIGHT ? 1
                                   : event.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (button < 0) break;
                o.held[button] = event.type == SDL_MOUSEBUTTONDOWN;
                if (o.held[button]) o.pressed[button] = true;
                break;
            }
            case SDL_MOUSEWHEEL:
                io.MouseWheel += float(event.wheel.y);
                break;
            default:
                break;
        }
    });
    return true;
}

// The desktop's text input (and with it the input method) is on while an edit box has the focus:
// the main window keeps it off for the game. The input method's window goes to the caret, in the
// window's pixels.
void InrFollowTextInput(SOverlay& o, bool want) {
    if (want != o.textInput) {
        if (want)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        o.textInput = want;
        if (!want) Inr::SetDialogComposition(nullptr);
    }
    SDL_Rect caret{};
    if (!want || !Inr::DialogCaretRect(&caret)) return;
    SDL_Window* window = o.dialog ? GetSdlWindow(o.dialog->Owner()) : nullptr;
    int width = 0, height = 0;
    if (window) SDL_GetWindowSize(window, &width, &height);
    if (width > 0 && height > 0 && o.width > 0 && o.height > 0) {
        const RECT box = LetterboxRect(o.width, o.height, UINT(width), UINT(height));
        const auto scale = [](int v, LONG span, UINT whole) { return int(LONGLONG(v) * span / LONG(whole)); };
        caret = SDL_Rect{box.left + scale(caret.x, box.right - box.left, o.width),
                         box.top + scale(caret.y, box.bottom - box.top, o.height),
                         std::max(scale(caret.w, box.right - box.left, o.width), 1),
                         std::max(scale(caret.h, box.bottom - box.top, o.height), 1)};
    }
    SDL_SetTextInputRect(&caret);
}

// The renderer's OpenGL side, in the device's context: made on the first frame, its font texture
// made again when the atlas was rebuilt. Rare, so it may go through a draw over the back buffer
// (which draws nothing there but has the frame drawn in full once).
void InrPrepareRenderer(SOverlay& o, IDirect3DDevice9* device) {
    if (o.rendererTried && !o.fontStale) return;
    GfxDrawOverBackBuffer(device, [&](UINT, UINT) {
        if (!o.rendererTried) {
            o.rendererTried = true;
            o.fontStale = false;
            o.rendererReady = ImGui_ImplOpenGL3_Init("#version 330 core");
            if (!o.rendererReady) OutputDebugStringW(u"dialog overlay : ImGui_ImplOpenGL3_Init failed\n");
        } else if (std::exchange(o.fontStale, false) && o.rendererReady) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        // Makes the shaders and the font texture when they are missing; nothing after that.
        if (o.rendererReady) ImGui_ImplOpenGL3_NewFrame();
        o.drawn.clear();  // the layer is drawn again with the new font
    });
}

// What decides the picture of a frame: the display's size and every draw list's vertices, indices
// and commands, in one run of bytes that the next frame compares with.
void InrFrameBytes(const ImDrawData& data, std::vector<unsigned char>* out) {
    out->clear();
    auto put = [&](const void* from, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(from);
        out->insert(out->end(), p, p + bytes);
    };
    put(&data.DisplaySize, sizeof data.DisplaySize);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        const int counts[3] = {list.VtxBuffer.Size, list.IdxBuffer.Size, list.CmdBuffer.Size};
        put(counts, sizeof counts);
        put(list.VtxBuffer.Data, size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        put(list.IdxBuffer.Data, size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            put(&cmd.ClipRect, sizeof cmd.ClipRect);
            put(&cmd.TextureId, sizeof cmd.TextureId);
            put(&cmd.VtxOffset, sizeof cmd.VtxOffset);
            put(&cmd.IdxOffset, sizeof cmd.IdxOffset);
            put(&cmd.ElemCount, sizeof cmd.ElemCount);
            const void* callback = reinterpret_cast<const void*>(cmd.UserCallback);
            put(&callback, sizeof callback);
        }
    }
}

// The back-buffer pixels that the (turned) draw lists can touch.
RECT InrFrameBounds(const ImDrawData& data, UINT width, UINT height) {
    float left = float(width), top = float(height), right = 0, bottom = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawVert& v : data.CmdLists[n]->VtxBuffer) {
            const float y = float(height) - v.pos.y;  // the row, as ImGui laid it out
            left = std::min(left, v.pos.x);
            top = std::min(top, y);
            right = std::max(right, v.pos.x);
            bottom = std::max(bottom, y);
        }
    }
    if (left >= right || top >= bottom) return RECT{};
    // A pixel more on each side for the rasteriser's rounding.
    return RECT{LONG(std::max(std::floor(left) - 1, 0.0f)), LONG(std::max(std::floor(top) - 1, 0.0f)),
                LONG(std::min(std::ceil(right) + 1, float(width))),
                LONG(std::min(std::ceil(bottom) + 1, float(height)))};
}

// Whether ImGui must build a frame of the dialog: the last one may no longer be what it would
// build now. Kept pictures go stale through the player's input (and what ImGui does while a button
// or key is held), any change to a dialog's state, a new back-buffer size, a text field's blinking
// caret, and the frames that ImGui takes to settle after any of these (hover and active states
// follow the input a frame late), counted by o.settle.
bool InrMustBuild(const SOverlay& o, UINT width, UINT height) {
    if (o.drawn.empty() || o.settle > 0 || o.input || o.revision != CDialogState::Revision() ||
        width != o.width || height != o.height)
        return true;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput) return true;
    for (int i = 0; i < kMouseButtons; ++i)
        if (o.held[i]) return true;
    for (const bool down : io.KeysDown)
        if (down) return true;
    return false;
}

// One frame of the dialog over the game's frame, drawn into the device's overlay layer only when
// its draw lists differ from the last ones drawn, and built by ImGui only when it may have changed
// (InrMustBuild): an unchanged sheet over an unchanged picture leaves the frame unchanged, and the
// frame of a sheet at rest costs one recorded quad. False when nothing could be drawn.
bool InrDrawFrame(SOverlay& o, IDirect3DDevice9* device, DWORD now) {
    CDialogState& dialog = *o.dialog;
    UINT width = 0, height = 0;
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(backBuffer->GetDesc(&desc))) {
            width = desc.Width;
            height = desc.Height;
        }
        backBuffer->Release();
    }
    if (width == 0 || height == 0) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (!o.imgui) {
        o.imgui = Inr::CreateDialogImGuiContext();
        if (o.dark) ImGui::StyleColorsDark();
        ImGuiIO& io = ImGui::GetIO();
        const int keys[][2] = {{ImGuiKey_Tab, SDL_SCANCODE_TAB},       {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                               {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                               {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN}, {ImGuiKey_Space, SDL_SCANCODE_SPACE},
                               {ImGuiKey_Enter, SDL_SCANCODE_RETURN},   {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
                               {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE}};
        for (const auto& key : keys)
            io.KeyMap[key[0]] = key[1];
        o.lastFrame = now;
    } else {
        ImGui::SetCurrentContext(o.imgui);
    }
    const bool build = InrMustBuild(o, width, height);
    if (build) {
        const RECT r = dialog.GetWindowRect();
        if (!dialog.IsShown())
            dialog.MoveWindowTo(std::max<LONG>((LONG(width) - (r.right - r.left)) / 2, 0),
                                std::max<LONG>((LONG(height) - (r.bottom - r.top)) / 2, Inr::DialogCaptionPixels()));
        // The atlas first: the renderer's first frame makes its texture from it.
        if (o.font.Update(dialog) && o.rendererTried) o.fontStale = true;
        InrPrepareRenderer(o, device);
    }
    bool drawn = false;
    if (o.rendererReady && !o.fontStale) {
        ImDrawData* data = ImGui::GetDrawData();
        bool changed = false;
        if (build) {
            // What changes from here on is seen by the next frame.
            o.revision = CDialogState::Revision();
            o.input = false;
            o.width = width;
            o.height = height;
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(float(width), float(height));
            io.DisplayFramebufferScale = ImVec2(1, 1);
            io.DeltaTime = std::max(float(now - o.lastFrame) / 1000.0f, 0.001f);
            o.lastFrame = now;
            for (int i = 0; i < kMouseButtons; ++i) {
                io.MouseDown[i] = o.pressed[i] || o.held[i];
                o.pressed[i] = false;
            }
            ImGui::NewFrame();
            const RECT at = dialog.GetWindowRect();
            Inr::DrawDialogWindow(dialog, at.left, at.top, at.right - at.left, at.bottom - at.top, true);
            ImGui::Render();
            // Row 0 of the back buffer is the picture's top, where ImGui's projection puts its
            // bottom: the lists are turned upside down, clip rectangles with them.
            data = ImGui::GetDrawData();
            const float flip = float(height);
            for (int n = 0; n < data->CmdListsCount; ++n) {
                ImDrawList* list = data->CmdLists[n];
                for (ImDrawVert& v : list->VtxBuffer)
                    v.pos.y = flip - v.pos.y;
                for (ImDrawCmd& cmd : list->CmdBuffer) {
                    const float top = cmd.ClipRect.y;
                    cmd.ClipRect.y = flip - cmd.ClipRect.w;
                    cmd.ClipRect.w = flip - top;
                }
            }
            InrFollowTextInput(o, Inr::EditHasFocus(dialog));
            InrFrameBytes(*data, &o.frame);
            changed = o.drawn.empty() || o.frame != o.drawn;
            if (changed) o.bounds = InrFrameBounds(*data, width, height);
            o.settle = changed ? kSettleFrames : std::max(o.settle - 1, 0);
        }
        // Unbuilt, the last lists stay in ImGui (until its next frame) for a layer made anew.
        drawn = data && SUCCEEDED(GfxDrawOverlayLayer(device, changed, o.bounds, [&](UINT, UINT) {
                    ImGui_ImplOpenGL3_RenderDrawData(data);
                }));
        if (drawn && changed) o.drawn.swap(o.frame);
        if (!drawn) o.drawn.clear();
        if (drawn) dialog.MarkShown();
    }
    ImGui::SetCurrentContext(previous);
    return drawn;
}

void InrClose(SOverlay& o, IDirect3DDevice9* device) {
    Platform::Inr::SetSdlEventFilter(nullptr);
    InrFollowTextInput(o, false);
    o.result = o.dialog->Result();
    if (o.imgui) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(o.imgui);
        // The renderer's objects go in the context that made them; without it they go with it.
        if (o.rendererReady && (!device || FAILED(GfxDrawOverBackBuffer(device, [](UINT, UINT) {
                                               ImGui_ImplOpenGL3_Shutdown();
                                           }))))
            OutputDebugStringW(u"dialog overlay : the device is gone, its OpenGL objects are left to it\n");
        ImGui::DestroyContext(o.imgui);
        ImGui::SetCurrentContext(previous == o.imgui ? nullptr : previous);
    }
    std::optional<LONG_PTR> result = o.result;
    o = SOverlay{};
    o.result = result;
}

}  // namespace

bool OpenOverlayDialog(const SDialogTemplate& form, IDialogHandler* handler, HWND owner) {
    SOverlay& o = InrOverlay();
    if (o.dialog) {
        OutputDebugStringW(u"dialog overlay : a dialog is open already, another is not opened\n");
        return false;
    }
    o.result.reset();
    auto dialog = std::make_unique<CDialogState>(form, handler, owner);
    dialog->SetClock(timeGetTime());
    dialog->Init();
    if (dialog->HasEnded()) {
        o.result = dialog->Result();
        return true;
    }
    o.dialog = std::move(dialog);
    o.dark = form.darkStyle;
    o.steps = std::make_unique<Inr::CDialogSteps>(Inr::HasDisplay());
    Platform::Inr::SetSdlEventFilter(&InrTakeEvent);
    return true;
}

bool IsOverlayDialogOpen() {
    return g_overlay && g_overlay->dialog;
}

void DrawOverlayDialog(IDirect3DDevice9* device) {
    if (!IsOverlayDialogOpen()) return;
    SOverlay& o = *g_overlay;
    const DWORD now = timeGetTime();
    o.dialog->SetClock(now);
    o.dialog->Tick(now);
    if (!o.dialog->HasEnded() && device && InrDrawFrame(o, device, now) && o.dialog->IsShown()) {
        // After the frame, so that a step finds the dialog shown, as a player would.
        o.steps->Step(*o.dialog, now);
    }
    if (o.dialog->HasEnded()) InrClose(o, device);
}

std::optional<LONG_PTR> TakeOverlayDialogResult() {
    if (!g_overlay) return std::nullopt;
    return std::exchange(g_overlay->result, std::nullopt);
}

}  // namespace Platform::Ui
