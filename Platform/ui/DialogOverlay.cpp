#include "Platform/ui/DialogOverlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "Platform/gfx/GlOverlay.h"
#include "Platform/ui/DialogView.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/SdlWindow.h"
#include "Platform/win/WinTime.h"

namespace Platform::Ui {

namespace {

constexpr int kMouseButtons = 3;

// The open dialog and the ImGui context that draws it with the device's OpenGL context.
struct SOverlay {
    std::unique_ptr<CDialogState> dialog;
    std::unique_ptr<Inr::CDialogSteps> steps;
    ImGuiContext* imgui = nullptr;
    bool rendererReady = false;
    bool fontTexture = false;
    Inr::CDialogFont font;
    UINT width = 0, height = 0;  // the back buffer's, as last drawn
    DWORD lastFrame = 0;
    bool pressed[kMouseButtons] = {};  // a press and release within one frame still clicks
    bool held[kMouseButtons] = {};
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
    InrWithContext(o, [&](ImGuiIO& io) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (event.key.keysym.scancode >= 0 && event.key.keysym.scancode < 512)
                    io.KeysDown[event.key.keysym.scancode] = event.type == SDL_KEYDOWN;
                Inr::SendDialogKey(*o.dialog, event.key);
                break;
            case SDL_TEXTINPUT:
                io.AddInputCharactersUTF8(event.text.text);
                Inr::SendDialogText(*o.dialog, event.text.text);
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

void InrDrawFrame(SOverlay& o, UINT width, UINT height, DWORD now) {
    CDialogState& dialog = *o.dialog;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (!o.imgui) {
        // Made here, where the device's OpenGL context is current: the renderer's objects are its.
        o.imgui = Inr::CreateDialogImGuiContext();
        ImGuiIO& io = ImGui::GetIO();
        const int keys[][2] = {{ImGuiKey_Tab, SDL_SCANCODE_TAB},       {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                               {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                               {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN}, {ImGuiKey_Space, SDL_SCANCODE_SPACE},
                               {ImGuiKey_Enter, SDL_SCANCODE_RETURN},   {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
                               {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE}};
        for (const auto& key : keys) io.KeyMap[key[0]] = key[1];
        o.rendererReady = ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!o.rendererReady) OutputDebugStringW(u"dialog overlay : ImGui_ImplOpenGL3_Init failed\n");
        o.lastFrame = now;
    } else {
        ImGui::SetCurrentContext(o.imgui);
    }
    if (o.rendererReady) {
        o.width = width;
        o.height = height;
        const RECT r = dialog.GetWindowRect();
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        if (!dialog.IsShown())
            dialog.MoveWindowTo(std::max<LONG>((LONG(width) - w) / 2, 0), std::max<LONG>((LONG(height) - h) / 2, 0));
        if (o.font.Update(dialog) && o.fontTexture) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        o.fontTexture = true;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(width), float(height));
        io.DisplayFramebufferScale = ImVec2(1, 1);
        io.DeltaTime = std::max(float(now - o.lastFrame) / 1000.0f, 0.001f);
        o.lastFrame = now;
        for (int i = 0; i < kMouseButtons; ++i) {
            io.MouseDown[i] = o.pressed[i] || o.held[i];
            o.pressed[i] = false;
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        const RECT at = dialog.GetWindowRect();
        Inr::DrawDialogWindow(dialog, at.left, at.top, w, h);
        ImGui::Render();
        // Row 0 of the back buffer is the picture's top, where ImGui's projection puts its bottom:
        // the lists are turned upside down, clip rectangles with them.
        ImDrawData* data = ImGui::GetDrawData();
        const float flip = float(height);
        for (int n = 0; n < data->CmdListsCount; ++n) {
            ImDrawList* list = data->CmdLists[n];
            for (ImDrawVert& v : list->VtxBuffer) v.pos.y = flip - v.pos.y;
            for (ImDrawCmd& cmd : list->CmdBuffer) {
                const float top = cmd.ClipRect.y;
                cmd.ClipRect.y = flip - cmd.ClipRect.w;
                cmd.ClipRect.w = flip - top;
            }
        }
        ImGui_ImplOpenGL3_RenderDrawData(data);
        dialog.MarkShown();
    }
    ImGui::SetCurrentContext(previous);
}

void InrClose(SOverlay& o, IDirect3DDevice9* device) {
    Platform::Inr::SetSdlEventFilter(nullptr);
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
    if (!o.dialog->HasEnded() && device &&
        SUCCEEDED(GfxDrawOverBackBuffer(device, [&](UINT w, UINT h) { InrDrawFrame(o, w, h, now); })) &&
        o.dialog->IsShown()) {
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
