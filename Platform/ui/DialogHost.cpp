/*
 * Shows a dialog in its own SDL window and loops until the dialog has ended. RunModalDialog
 * initialises the dialog state first, then has CHostWindow make the window, the OpenGL context and
 * the ImGui context. Each pass feeds the waiting events to the dialog, ticks its clock, draws a
 * frame and performs a scripted step. The window object remembers what was current before it and
 * restores that in its destructor. The frame hook is shared by all runs and guarded by a mutex.
 */
#include "Platform/ui/DialogHost.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "Platform/gfx/GlDirect3D.h"
#include "Platform/ui/DialogView.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/WinTime.h"

namespace Platform::Ui {

namespace {

// Guards the pointer below, not the call of the hook it points to.
std::mutex g_hookLock;
std::shared_ptr<const DialogFrameHook> g_frameHook;

void InrDebug(std::u16string_view text) {
    // The debug call takes a terminated string, which a view does not promise, hence the copy.
    OutputDebugStringW(std::u16string(text).c_str());
}

// The window, its context and the ImGui context of one run; undone in reverse on every path.
class CHostWindow {
public:
    ~CHostWindow() {
        // The back ends keep their state in the current ImGui context, so it is made current for
        // their shutdown and destroyed after them. The ready flags leave out a back end that
        // Create never got to or that failed to start.
        if (m_imgui) {
            ImGui::SetCurrentContext(m_imgui);
            if (m_rendererReady) ImGui_ImplOpenGL3_Shutdown();
            if (m_platformReady) ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(m_imgui);
        }
        ImGui::SetCurrentContext(m_previousImgui);
        if (m_context) SDL_GL_DeleteContext(m_context);
        if (m_window) SDL_DestroyWindow(m_window);
        // Comes after the deletions, since deleting the current context leaves none current. With
        // no earlier context there is nothing to go back to.
        if (m_previousWindow && m_previousContext) SDL_GL_MakeCurrent(m_previousWindow, m_previousContext);
    }

    bool Create(const CDialogState& dialog) {
        // Read before anything is made: creating a GL context in SDL also makes it current, and
        // the earlier one could no longer be asked for.
        m_previousWindow = SDL_GL_GetCurrentWindow();
        m_previousContext = SDL_GL_GetCurrentContext();
        m_previousImgui = ImGui::GetCurrentContext();
        const RECT r = dialog.GetWindowRect();
        // The size is taken once; Frame draws the dialog at 0, 0 with this width and height for
        // the whole run.
        m_width = r.right - r.left;
        m_height = r.bottom - r.top;
        m_window = SDL_CreateWindow(Utf16ToUtf8(dialog.GetTitle()).c_str(), r.left, r.top, m_width, m_height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!m_window) return InrFail(u"SDL_CreateWindow");
        m_context = Platform::Gfx::CreateGlContext(m_window);
        if (!m_context) return InrFail(u"SDL_GL_CreateContext");
        if (SDL_GL_MakeCurrent(m_window, m_context) != 0) return InrFail(u"SDL_GL_MakeCurrent");
        m_imgui = Inr::CreateDialogImGuiContext();
        // Each result is kept in its flag before it is tested, so that the destructor undoes just
        // the steps that succeeded.
        m_platformReady = ImGui_ImplSDL2_InitForOpenGL(m_window, m_context);
        if (!m_platformReady) return InrFail(u"ImGui_ImplSDL2_InitForOpenGL");
        m_rendererReady = ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!m_rendererReady) return InrFail(u"ImGui_ImplOpenGL3_Init");
        return true;
    }

    Uint32 WindowId() const { return SDL_GetWindowID(m_window); }
    // The pointer as the window's own events report it.
    void TrackPointer(const SDL_Event& event) {
        // Motion coordinates are relative to the window they belong to, so those of another window
        // would put the pointer in the wrong place.
        if (event.type == SDL_MOUSEMOTION && event.motion.windowID == WindowId()) {
            m_pointer = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            m_pointerInside = true;
        } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == WindowId() &&
                   event.window.event == SDL_WINDOWEVENT_LEAVE) {
            // Without this, Frame would go on reporting the last position after the pointer has
            // left, and a control could stay hovered.
            m_pointerInside = false;
        }
    }

    void Frame(CDialogState& dialog) {
        // A box or the logic may have made another context current since the last frame.
        SDL_GL_MakeCurrent(m_window, m_context);
        SDL_SetWindowTitle(m_window, Utf16ToUtf8(dialog.GetTitle()).c_str());
        // The renderer makes the font texture with its first frame only: a rebuilt atlas needs
        // a new one at once, or every quad samples no texture and the dialog draws black.
        if (m_font.Update(dialog) && m_fontTexture) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        // False during the first frame only, where the renderer's NewFrame below makes the texture
        // itself; from the second frame on a rebuilt atlas goes through the branch above.
        m_fontTexture = true;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The back end reads the pointer only while SDL counts the window as focused or hovered,
        // which a modal window over its owner often is not: the window's own motion events count.
        ImGuiIO& io = ImGui::GetIO();
        // Has to stand between the back end's NewFrame, which may leave the position invalid, and
        // ImGui::NewFrame, which works out hovering from it. A valid position from the back end is
        // kept.
        if (!ImGui::IsMousePosValid(&io.MousePos) && m_pointerInside) io.MousePos = m_pointer;
        ImGui::NewFrame();
        Inr::DrawDialogWindow(dialog, 0, 0, m_width, m_height);
        ImGui::Render();
        int width = 0, height = 0;
        // The drawable is measured in pixels and may differ from the window size, so the clear and
        // the hook's picture go by it.
        SDL_GL_GetDrawableSize(m_window, &width, &height);
        InrClear(width, height);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Before the swap, because the content of the back buffer is undefined after it.
        InrCallFrameHook(dialog, width, height);
        SDL_GL_SwapWindow(m_window);
        dialog.MarkShown();
    }

private:
    // The whole drawable in the dialog's face colour, so that nothing of an earlier frame stays.
    static void InrClear(int width, int height) {
        using ViewportProc = void (*)(int, int, int, int);
        using ClearColorProc = void (*)(float, float, float, float);
        using ClearProc = void (*)(unsigned);
        // Looked up once, on the first frame, when Frame has already made a context current.
        static auto viewport = reinterpret_cast<ViewportProc>(SDL_GL_GetProcAddress("glViewport"));
        static auto clearColor = reinterpret_cast<ClearColorProc>(SDL_GL_GetProcAddress("glClearColor"));
        static auto clear = reinterpret_cast<ClearProc>(SDL_GL_GetProcAddress("glClear"));
        if (!viewport || !clearColor || !clear) return;
        viewport(0, 0, width, height);
        const ImVec4 face = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        clearColor(face.x, face.y, face.z, 1.0f);
        clear(0x4000 /* GL_COLOR_BUFFER_BIT */);
    }

    void InrCallFrameHook(const CDialogState& dialog, int width, int height) {
        std::shared_ptr<const DialogFrameHook> hook;
        {
            // The copy keeps the hook alive during the call even if another is installed
            // meanwhile, and with the lock released the hook may itself call SetDialogFrameHook
            // without a deadlock.
            std::lock_guard lock(g_hookLock);
            hook = g_frameHook;
        }
        if (!hook || width <= 0 || height <= 0) return;
        using ReadProc = void (*)(int, int, int, int, unsigned, unsigned, void*);
        static auto read = reinterpret_cast<ReadProc>(SDL_GL_GetProcAddress("glReadPixels"));
        if (!read) return;
        // Four bytes a pixel, so each row is a multiple of 4 and OpenGL's default pack alignment
        // adds no padding: a width of 222 gives 888 bytes.
        const size_t stride = static_cast<size_t>(width) * 4;
        std::vector<BYTE> bottomUp(stride * height);
        read(0, 0, width, height, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, bottomUp.data());
        std::vector<BYTE> rgba(bottomUp.size());
        // OpenGL returns the bottom row first. With a height of 3, row 0 of the result comes from
        // row 2 of what was read.
        for (int y = 0; y < height; ++y)
            std::copy_n(bottomUp.data() + (height - 1 - y) * stride, stride, rgba.data() + y * stride);
        (*hook)(dialog, width, height, rgba);
    }

    // The answer is false in every case, so that Create can log and leave in one statement.
    bool InrFail(const char16_t* what) {
        InrDebug(Format(u"dialog : %s failed : %s\n", what, Utf8ToUtf16(SDL_GetError())));
        return false;
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    ImGuiContext* m_imgui = nullptr;
    bool m_platformReady = false;
    bool m_rendererReady = false;
    bool m_fontTexture = false;
    int m_width = 0;
    int m_height = 0;
    ImVec2 m_pointer{};
    bool m_pointerInside = false;
    Inr::CDialogFont m_font;
    // What was current before Create; not owned, just made current again.
    SDL_Window* m_previousWindow = nullptr;
    SDL_GLContext m_previousContext = nullptr;
    ImGuiContext* m_previousImgui = nullptr;
};

}  // namespace

LONG_PTR RunModalDialog(const SDialogTemplate& form, IDialogHandler* handler, HWND owner) {
    CDialogState dialog(form, handler, owner);
    // Set before Init, so that the handler's first code already runs with the current time.
    dialog.SetClock(timeGetTime());
    dialog.Init();
    // Answered before SDL video is started, so a dialog that ends during its initialisation gives
    // its result even where no window could be made.
    if (dialog.HasEnded()) return dialog.Result();
    if (!Platform::Inr::StartSdlVideo()) {
        InrDebug(u"dialog : no video\n");
        return -1;
    }
    // Declared after the dialog and so destroyed before it: the window is gone and the earlier
    // context restored by the time the caller has the result.
    CHostWindow host;
    if (!host.Create(dialog)) return -1;
    Inr::CDialogSteps steps(Inr::HasDisplay());
    while (!dialog.HasEnded()) {
        SDL_Event event;
        // The queue is emptied before each frame, so several inputs can act on the dialog between
        // two pictures.
        while (SDL_PollEvent(&event)) {
            // A modal dialog takes the input of its own window only; the owner's is dropped.
            ImGui_ImplSDL2_ProcessEvent(&event);
            host.TrackPointer(event);
            if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.windowID == host.WindowId())
                Inr::SendDialogKey(dialog, event.key);
            if (event.type == SDL_TEXTINPUT && event.text.windowID == host.WindowId())
                Inr::SendDialogText(dialog, event.text.text);
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                 event.window.windowID == host.WindowId())) {
                // A request to quit the application cancels the dialog in the same way as closing
                // its window.
                Inr::CancelDialog(dialog);
            }
        }
        // One reading serves both the timers and the scripted step, so they agree on the time
        // within a frame.
        const DWORD now = timeGetTime();
        dialog.Tick(now);
        // A timer may have ended the dialog, and so may the events above; an ended dialog gets no
        // further frame or step.
        if (dialog.HasEnded()) break;
        // A frame first, so that a scripted step finds the dialog shown, as a player would.
        host.Frame(dialog);
        steps.Step(dialog, now);
        // With a display the pause holds the loop to about 100 frames a second at most; without
        // one the steps run with no added wait.
        if (steps.Display()) SDL_Delay(10);
    }
    return dialog.Result();
}

void SetDialogFrameHook(DialogFrameHook hook) {
    // An empty function becomes a null pointer, which InrCallFrameHook takes as no hook. The
    // object is made before the lock is taken, so the lock covers little more than the pointer's
    // change.
    auto installed = hook ? std::make_shared<const DialogFrameHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(g_hookLock);
    g_frameHook = std::move(installed);
}

}  // namespace Platform::Ui
