#include "Common/main/InputTestHook.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Common/main/LogLineWatch.h"
#include "Common/main/ScreenTestHook.h"
#include "Lib/app/Log.h"
#include "Platform/input/PadTestHooks.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowTestHooks.h"

namespace {

enum class EStep { On, Frames, Ms, Key, Press, Pad, Text, Click, Drag, Move, Shot, End };

struct SInputStep {
    EStep kind = EStep::Frames;
    std::u16string text;
    UINT value = 0;
    INT x = 0;
    INT y = 0;
    INT x2 = 0;  // a drag's end
    INT y2 = 0;
    std::vector<UINT> keys;  // pressed in turn until the line comes (keys, or a pad's buttons)
};

// "press:VK/VK/...:TEXT" (virtual keys) or "pad:B/B/...:TEXT" (the virtual pad's buttons), and the
// line after the second colon.
bool InrParsePress(const std::string& entry, SInputStep* step) {
    const bool pad = entry.rfind("pad:", 0) == 0;
    if (!pad && entry.rfind("press:", 0) != 0) return false;
    const size_t first = pad ? 4 : 6;
    const size_t colon = entry.find(':', first);
    if (colon == std::string::npos || colon + 1 >= entry.size()) return false;
    std::stringstream keys(entry.substr(first, colon - first));
    std::string key;
    while (std::getline(keys, key, '/')) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(key.c_str(), &end, 0);
        if (end == key.c_str() || (pad ? value > Platform::PAD_BUTTON_RIGHT : value == 0 || value >= 256))
            return false;
        step->keys.push_back(static_cast<UINT>(value));
    }
    if (step->keys.empty()) return false;
    step->kind = pad ? EStep::Pad : EStep::Press;
    step->text = Platform::Utf8ToUtf16(entry.substr(colon + 1));
    return true;
}

std::vector<SInputStep> InrParse(const char* text) {
    std::vector<SInputStep> steps;
    std::stringstream list(text);
    std::string entry;
    while (std::getline(list, entry, ',')) {
        SInputStep step;
        if (entry.rfind("on:", 0) == 0 && entry.size() > 3) {
            step.kind = EStep::On;
            step.text = Platform::Utf8ToUtf16(entry.substr(3));
        } else if (std::sscanf(entry.c_str(), "frames:%u", &step.value) == 1) {
            step.kind = EStep::Frames;
        } else if (std::sscanf(entry.c_str(), "ms:%u", &step.value) == 1) {
            step.kind = EStep::Ms;
        } else if (entry.rfind("key:", 0) == 0 && (step.value = std::strtoul(entry.c_str() + 4, nullptr, 0)) > 0 &&
                   step.value < 256) {
            step.kind = EStep::Key;
        } else if (InrParsePress(entry, &step)) {
        } else if (entry.rfind("text:", 0) == 0 && entry.size() > 5) {
            step.kind = EStep::Text;
            step.text = Platform::Utf8ToUtf16(entry.substr(5));
        } else if (std::sscanf(entry.c_str(), "shot:%d:%d", &step.x, &step.y) == 2) {
            step.kind = EStep::Shot;
        } else if (std::sscanf(entry.c_str(), "click:%d:%d", &step.x, &step.y) == 2) {
            step.kind = EStep::Click;
        } else if (std::sscanf(entry.c_str(), "drag:%d:%d:%d:%d", &step.x, &step.y, &step.x2, &step.y2) == 4) {
            step.kind = EStep::Drag;
        } else if (std::sscanf(entry.c_str(), "move:%d:%d", &step.x, &step.y) == 2) {
            step.kind = EStep::Move;
        } else if (entry == "end") {
            step.kind = EStep::End;
        } else {
            Log(SRC_LOC, LOG_WARNING, u"test hook : input step \"%s\" is not understood", Platform::Utf8ToUtf16(entry));
            continue;
        }
        steps.push_back(step);
    }
    return steps;
}

// The pad that "pad" steps press: a standard controller, plugged in at the first such step, with
// the pad setting on XInput, as a player picks it for the controller; nothing else is seen.
std::unique_ptr<Platform::CVirtualPad>& InrPad() {
    static std::unique_ptr<Platform::CVirtualPad> pad;
    return pad;
}

Platform::CVirtualPad* InrAttachPad() {
    std::unique_ptr<Platform::CVirtualPad>& pad = InrPad();
    if (pad) return pad.get();
    Platform::SetVirtualPadsOnly(true);
    Platform::SVirtualPadDesc desc;
    desc.gameController = true;
    desc.name = "test hook pad";
    pad = std::make_unique<Platform::CVirtualPad>(desc);
    g_SystemInf.SetPadType(2);
    Log(SRC_LOC, LOG_REPORT, u"test hook : virtual pad attached %d", pad->IsAttached() ? 1 : 0);
    return pad.get();
}

void InrShot(const SInputStep& step) {
    DWORD colour = 0;
    if (SUCCEEDED(ReadScreenPixel(step.x, step.y, &colour)))
        Log(SRC_LOC, LOG_REPORT, u"test hook : input colour 0x%06x at (%d, %d)", colour, step.x, step.y);
}

}  // namespace

bool StepInputTestHook() {
    static const char* script = std::getenv("TALVONEX_TEST_INPUT");
    static std::vector<SInputStep> steps = script ? InrParse(script) : std::vector<SInputStep>{};
    static size_t next = 0;
    static UINT waited = 0;
    static DWORD since = 0;  // the clock when an "ms" step began
    static bool timing = false;
    static UINT held = 0;
    static CLogLineWatch watch;
    static const SInputStep* clicked = nullptr;  // the button goes up a frame after it went down
    static const SInputStep* dragged = nullptr;  // held down, moved a frame later, let go the next
    static bool draggedMoved = false;
    static size_t pressed = 0;  // keys a "press" step has pressed so far
    static INT padHeld = -1;    // the pad's button that goes up in the next frame
    if (steps.empty()) return false;
    // A wait for a line that follows a key, text or click watches from now: the line may come in the
    // next frame, before this hook runs again.
    const auto armNext = [] {
        if (next < steps.size() && steps[next].kind == EStep::On) watch.Watch(steps[next].text);
    };
    HWND window = GetMainWindowHandle();
    const bool released = held != 0 || padHeld >= 0;
    if (held) {
        Platform::InjectKey(window, held, false);
        held = 0;
    }
    if (padHeld >= 0) {
        InrAttachPad()->SetButton(padHeld, false);
        padHeld = -1;
    }
    if (clicked) {
        Platform::InjectMouseButton(window, 1, false, clicked->x, clicked->y);
        clicked = nullptr;
    }
    if (dragged && !draggedMoved) {
        Platform::InjectMouseMove(window, dragged->x2, dragged->y2);
        draggedMoved = true;
        return false;
    }
    if (dragged) {
        Platform::InjectMouseButton(window, 1, false, dragged->x2, dragged->y2);
        dragged = nullptr;
        draggedMoved = false;
    }
    while (next < steps.size()) {
        const SInputStep& step = steps[next];
        if (step.kind == EStep::On) {
            // Watching starts now, unless the step before armed it.
            if (watch.Text() != step.text) watch.Watch(step.text);
            if (!watch.Seen()) return false;
            watch.Watch({});
        } else if (step.kind == EStep::Frames) {
            if (waited++ < step.value) return false;
            waited = 0;
        } else if (step.kind == EStep::Ms) {
            if (!timing) {
                since = timeGetTime();
                timing = true;
            }
            if (timeGetTime() - since < step.value) return false;
            timing = false;
        } else if (step.kind == EStep::Key) {
            Log(SRC_LOC, LOG_REPORT, u"test hook : input key 0x%02x", step.value);
            Platform::InjectKey(window, step.value, true);
            held = step.value;
            ++next;
            armNext();
            return false;  // one key a frame
        } else if (step.kind == EStep::Press || step.kind == EStep::Pad) {
            // A fight's worth of keys: one down a frame, none in the frame one goes up, so that a
            // key pressed twice in a row is two presses.
            const bool pad = step.kind == EStep::Pad;
            if (watch.Text() != step.text) {
                Log(SRC_LOC, LOG_REPORT, u"test hook : input %s in turn until \"%s\"",
                    pad ? u"pad buttons" : u"keys", step.text);
                watch.Watch(step.text);
                if (pad) InrAttachPad();
            }
            if (!watch.Seen()) {
                if (released) return false;
                const UINT next = step.keys[pressed++ % step.keys.size()];
                if (pad) {
                    padHeld = static_cast<INT>(next);
                    InrAttachPad()->SetButton(padHeld, true);
                } else {
                    held = next;
                    Platform::InjectKey(window, held, true);
                }
                return false;
            }
            Log(SRC_LOC, LOG_REPORT, u"test hook : input %u keys pressed", static_cast<UINT>(pressed));
            watch.Watch({});
            pressed = 0;
        } else if (step.kind == EStep::Text) {
            Log(SRC_LOC, LOG_REPORT, u"test hook : input text \"%s\"", step.text);
            if (!Platform::InjectText(window, step.text))
                Log(SRC_LOC, LOG_WARNING, u"test hook : input text \"%s\" not typed : no window", step.text);
            ++next;
            armNext();
            return false;
        } else if (step.kind == EStep::Click) {
            Log(SRC_LOC, LOG_REPORT, u"test hook : input click at (%d, %d)", step.x, step.y);
            // The pointer comes over the point first, as a player's hand brings it.
            Platform::InjectMouseMove(window, step.x, step.y);
            Platform::InjectMouseButton(window, 1, true, step.x, step.y);
            clicked = &step;
            ++next;
            armNext();
            return false;
        } else if (step.kind == EStep::Drag) {
            Log(SRC_LOC, LOG_REPORT, u"test hook : input drag from (%d, %d) to (%d, %d)", step.x, step.y, step.x2,
                step.y2);
            Platform::InjectMouseMove(window, step.x, step.y);
            Platform::InjectMouseButton(window, 1, true, step.x, step.y);
            dragged = &step;
            ++next;
            armNext();
            return false;
        } else if (step.kind == EStep::Move) {
            Log(SRC_LOC, LOG_REPORT, u"test hook : input move to (%d, %d)", step.x, step.y);
            Platform::InjectMouseMove(window, step.x, step.y);
            ++next;
            armNext();
            return false;
        } else if (step.kind == EStep::End) {
            next = steps.size();
            return true;
        } else {
            InrShot(step);
        }
        ++next;
    }
    return false;
}

void EndInputTestHook() {
    InrPad().reset();
}
