/*
 * Answers a Win32 message box call from an installed hook, from a real box when a display exists,
 * or else from a scripted answer with the default button as the last resort. The button list and
 * default id are worked out from the type bits before any box opens, and both kinds of box, the
 * dialog host's and then SDL's, are built from that one list. The hook is shared between threads
 * behind a mutex.
 */
#include "Platform/win/MessageBox.h"

#include <SDL.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/MessageBoxDialog.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/ScriptedSteps.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/WindowInternal.h"

namespace {

// One button as both boxes need it. The "&" in the Japanese labels marks the access key in the
// Windows manner; the SDL labels carry none.
struct SButton {
    int id;
    const char* label;      // the desktop's box
    const char16_t* shown;  // the dialog host's box, as a Japanese system labels it
};

// The mutex guards the pointer, not the call: whoever copied the shared_ptr keeps that hook alive
// even if another thread replaces it meanwhile.
struct SMessageBoxState {
    std::mutex mutex;
    std::shared_ptr<const Platform::MessageBoxHook> hook;
};

SMessageBoxState& State() {
    static SMessageBoxState* state = new SMessageBoxState;  // boxes may come from threads during exit
    return *state;
}

std::vector<SButton> InrButtons(UINT type) {
    // The low four bits pick the set: 0x124 (MB_YESNO, MB_ICONQUESTION, MB_DEFBUTTON2) gives 4, so
    // Yes and No. The order of each list matters, since the default button is counted in it.
    // Unknown values get a lone OK, so the list is never empty.
    switch (type & 0xF) {
        case MB_OKCANCEL:
            return {{IDOK, "OK", u"OK"}, {IDCANCEL, "Cancel", u"キャンセル"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "Abort", u"中止(&A)"},
                    {IDRETRY, "Retry", u"再試行(&R)"},
                    {IDIGNORE, "Ignore", u"無視(&I)"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "Yes", u"はい(&Y)"},
                    {IDNO, "No", u"いいえ(&N)"},
                    {IDCANCEL, "Cancel", u"キャンセル"}};
        case MB_YESNO:
            return {{IDYES, "Yes", u"はい(&Y)"}, {IDNO, "No", u"いいえ(&N)"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "Retry", u"再試行(&R)"}, {IDCANCEL, "Cancel", u"キャンセル"}};
        default:
            return {{IDOK, "OK", u"OK"}};
    }
}

// MB_DEFBUTTONn names the nth button; one past the last falls back to the first, as on Windows.
int InrDefaultButton(UINT type, const std::vector<SButton>& buttons) {
    // Type 0x124 gives index 1, the No of a Yes/No box; MB_DEFBUTTON3 on the same box gives index
    // 2, which is out of range and becomes 0. Reading element 0 relies on the list not being
    // empty.
    const size_t index = (type >> 8) & 0xF;
    return buttons[index < buttons.size() ? index : 0].id;
}

// Escape answers Cancel when there is one, and OK in a box with nothing else.
std::optional<int> InrEscapeButton(const std::vector<SButton>& buttons) {
    for (const auto& button : buttons) {
        if (button.id == IDCANCEL) return IDCANCEL;
    }
    // Yes/No and Abort/Retry/Ignore boxes have no such button, so Escape gets no answer there.
    if (buttons.size() == 1) return buttons[0].id;
    return std::nullopt;
}

bool InrSameIgnoringCase(std::string_view text, std::string_view word) {
    // The size test keeps "o" from matching "ok", and bounds the read, since a string_view need
    // not end in a zero.
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), text.size()) == 0;
}

bool InrHasDisplay() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER");
        driver && Platform::Inr::IsHeadlessVideoDriver(driver))
        return false;
    // Once video is up, the driver SDL really chose counts too, as it can be a headless one
    // without the variable being set.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (current && Platform::Inr::IsHeadlessVideoDriver(current)) return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

std::optional<int> InrParseAnswer(std::string_view token) {
    if (token.empty()) return std::nullopt;
    // Six digits at most keep stoi from overflowing; a longer number falls through to the names
    // and is not understood. The number is not compared with the buttons of the box, so a script
    // can give any id.
    if (token.size() <= 6 && token.find_first_not_of("0123456789") == std::string_view::npos) {
        return std::stoi(std::string(token));
    }
    static const std::pair<std::string_view, int> names[] = {
        {"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
        {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
    for (const auto& [name, id] : names) {
        if (InrSameIgnoringCase(token, name)) return id;
    }
    return std::nullopt;
}

// The next answer of TALVONEX_MSGBOX_ANSWERS.
std::optional<int> InrNextScriptedAnswer() {
    // The step is used up even when it cannot be parsed. With "ok,what,no" the second box gets its
    // default button and the third still gets No.
    const std::optional<std::string> token = Platform::NextScriptedStep("TALVONEX_MSGBOX_ANSWERS");
    if (!token) return std::nullopt;
    const auto answer = InrParseAnswer(*token);
    if (!answer) {
        OutputDebugStringW(
            Platform::Format(u"MessageBox answer \"%s\" not understood\n", Platform::Utf8ToUtf16(*token))
                .c_str());
    }
    return answer;
}
// Returns the id of the chosen button, or 0 when SDL could not show its box either.
int InrShowBox(HWND window, std::u16string_view text, std::u16string_view caption, UINT type,
               const std::vector<SButton>& buttons, int defaultButton) {
    const std::optional<int> escape = InrEscapeButton(buttons);
    // The dialog host draws Japanese with the dialogs' face; the desktop's box, whose fonts may
    // lack it, is only for when no window of the host can be made (or off the windows' thread).
    if (Platform::Inr::OnVideoThread()) {
        std::vector<Platform::Ui::SMessageBoxButton> shown;
        for (const auto& button : buttons)
            shown.push_back({button.id, button.shown});
        if (const auto answer =
                Platform::Ui::RunMessageBoxDialog(text, caption, shown, defaultButton, escape, window))
            return *answer;
    }
    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    for (const auto& button : buttons) {
        Uint32 flags = 0;
        // One button may carry both flags: a lone OK answers Return and Escape alike.
        if (button.id == defaultButton) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (escape && button.id == *escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        sdlButtons.push_back({flags, button.id, button.label});
    }
    // Keeps the buttons in the order of the list instead of the desktop's own.
    Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // The second hex digit holds the icon: 0x124 gives 0x20, a question, which SDL has no flag for
    // and which is shown as information.
    switch (type & 0xF0) {
        case MB_ICONERROR:
            flags |= SDL_MESSAGEBOX_ERROR;
            break;
        case MB_ICONWARNING:
            flags |= SDL_MESSAGEBOX_WARNING;
            break;
        case MB_ICONQUESTION:
        case MB_ICONINFORMATION:
            flags |= SDL_MESSAGEBOX_INFORMATION;
            break;
        default:
            break;
    }
    // The box data holds bare pointers, so these strings and the button vector must live until
    // SDL_ShowMessageBox returns.
    const std::string title = Platform::Utf16ToUtf8(caption);
    const std::string message = Platform::Utf16ToUtf8(text);
    const SDL_MessageBoxData box{flags,
                                 nullptr,
                                 title.c_str(),
                                 message.c_str(),
                                 static_cast<int>(sdlButtons.size()),
                                 sdlButtons.data(),
                                 nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        OutputDebugStringW(
            Platform::Format(u"MessageBox failed: %s\n", Platform::Utf8ToUtf16(SDL_GetError())).c_str());
        return 0;  // as MessageBoxW answers a box it could not show
    }
    // A Yes/No box has no Escape answer, so closing it gives its default button.
    if (pressed < 0) return escape ? *escape : defaultButton;  // closed without a button
    return pressed;
}

}  // namespace

int MessageBoxW(HWND window, LPCWSTR text, LPCWSTR caption, UINT type) {
    // Null text is shown as empty, while a null caption becomes "Error", as Windows does it.
    const std::u16string_view body = text ? text : u"";
    const std::u16string_view title = caption ? caption : u"Error";
    const std::vector<SButton> buttons = InrButtons(type);
    const int defaultButton = InrDefaultButton(type, buttons);

    std::shared_ptr<const Platform::MessageBoxHook> hook;
    {
        // The lock covers only the copy. The hook runs after it is released, so it may open
        // another box or replace itself without deadlocking on this non-recursive mutex.
        std::lock_guard lock(State().mutex);
        hook = State().hook;
    }
    if (!hook && InrHasDisplay()) {
        const int answer = InrShowBox(window, body, title, type, buttons, defaultButton);
        // No button has the id 0, so it marks a box that was not shown; its text is logged here so
        // that it isn't lost.
        if (answer == 0) {
            OutputDebugStringW(
                Platform::Format(u"MessageBox [%s] type=0x%x: %s\n", title, type, body).c_str());
        }
        return answer;
    }
    // Logged before the hook runs, so the text is on record whatever the hook does.
    OutputDebugStringW(Platform::Format(u"MessageBox [%s] type=0x%x: %s\n", title, type, body).c_str());
    if (hook) return (*hook)(window, body, title, type);
    // Asked only without a hook, so a hooked box uses up no scripted step.
    if (const auto answer = InrNextScriptedAnswer()) return *answer;
    return defaultButton;
}

namespace Platform {

void SetMessageBoxHook(MessageBoxHook hook) {
    // An empty function becomes a null pointer, which lets MessageBoxW test the pointer alone.
    auto installed = hook ? std::make_shared<const MessageBoxHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(State().mutex);
    State().hook = std::move(installed);
}

}  // namespace Platform
