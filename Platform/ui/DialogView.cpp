/*
 * Draws a dialog's state with ImGui frame by frame and turns the player's clicks and drags into
 * calls on that state, which stays the one holder of selections, positions and texts.
 * CDialogFont::Update comes before the frame, to get the needed characters into the font atlas;
 * DrawDialogWindow then draws the dialog, its child pages and its pop-ups, each through
 * DrawDialogControls. Keys and typed text arrive apart from drawing, through SendDialogKey and
 * SendDialogText, and go to the focused control as messages. File-level variables join these paths
 * (composition, caret, pointer place, offset to screen pixels), so calls belong on one thread.
 * CDialogSteps feeds scripted steps into the same state, and FindTextOverflows measures texts in
 * an ImGui context of its own.
 */
#include "Platform/ui/DialogView.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/ui/DialogHost.h"
#include "Platform/font/FontInternal.h"
#include "Platform/input/KeyboardInternal.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/ScriptedSteps.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/WinTime.h"

namespace Platform::Ui::Inr {

// Walks the dialog and its chain of child pages, and lists each pop-up directly before the pop-ups
// it opened itself. The order matters to callers: drawing goes front to back through the list, so
// later ones land on top, and Escape takes the last.
std::vector<CDialogState*> OpenPopups(const CDialogState& dialog) {
    std::vector<CDialogState*> out;
    for (const CDialogState* d = &dialog; d; d = d->Child()) {
        for (CDialogState* p : d->Popups()) {
            out.push_back(p);
            const std::vector<CDialogState*> inner = OpenPopups(*p);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

namespace {

constexpr float kFontPixels = 12.0f;  // 9 points at 96 dpi
constexpr float kGroupTitleInset = 6.0f;  // a group box's title from its left edge
constexpr float kCaptionInset = 4.0f;     // the caption's text from the window's left edge
constexpr int kCaptionPaddingY = 4;       // above and below the caption's text
// Check boxes and radio buttons: a 14-pixel mark 3 pixels before the text, near the system's 13 and
// 3, so that the forms' narrow boxes hold their texts.
constexpr float kCheckPaddingY = 1.0f;
constexpr float kCheckSpacing = 3.0f;

// Replaces only the vertical padding and the horizontal inner spacing. ImGui makes the mark as
// high as the font plus twice the padding: 12 + 2 * 1 = 14 pixels. Two variables are pushed, so
// the caller must follow with PopStyleVar(2).
void InrPushCheckStyle() {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, kCheckPaddingY));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(kCheckSpacing, ImGui::GetStyle().ItemInnerSpacing.y));
}

// Screen pixels minus ImGui's pixels of the dialog being drawn (DrawDialogWindow sets it).
ImVec2 g_screenOffset;

// A COLORREF holds red in its lowest byte, then green, then blue: 0x0000FF is pure red. The top
// byte is dropped and the result is opaque, so CELL_COLOUR_DEFAULT would come out as black;
// callers test for it before they convert.
ImU32 InrColour(COLORREF rgb) {
    return IM_COL32(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, 0xFF);
}

// Sets *added when a character is new and never clears it, so one flag can gather the answer over
// many calls.
void InrCollect(std::u16string_view text, std::set<char32_t>* out, bool* added) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A surrogate pair is joined and both units are consumed, so that the halves are not
        // collected as two characters. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
        // which the next test then drops as outside the basic plane.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x20 || c > 0xFFFF) continue;  // the atlas holds the basic plane
        if (out->insert(c).second) *added = true;
    }
}

// ImGui shows a label only up to "##" but hashes the whole of it into the widget's identity, so
// two buttons with the same text stay distinct through their control ids.
std::string InrLabel(const std::u16string& text, WORD id) {
    return Utf16ToUtf8(StripAccessMarks(text)) + "##" + std::to_string(id);
}

// The copy is there for its terminating zero, which a string_view does not promise.
void InrDebug(std::u16string_view text) {
    OutputDebugStringW(std::u16string(text).c_str());
}

// Takes the whole text or nothing: an empty field, a trailing character as in "12x", or a value
// too large for long gives nullopt. A minus sign is parsed, and the caller sorts negative values
// out.
std::optional<long> InrNumber(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Applies one scripted step; answers how long to hold the next one (ms). A step that is not
// understood is logged and skipped.
DWORD InrApplyStep(CDialogState& dialog, const std::string& step) {
    // Splits at the colons: "select:1005:2" gives "select", "1005" and "2". Even an empty step
    // leaves one (empty) part, so parts[0] below always exists.
    std::vector<std::string_view> parts;
    std::string_view rest = step;
    for (;;) {
        const size_t colon = rest.find(':');
        parts.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    // One bad field throws away all the numbers, so the step then matches no verb and ends in the
    // "not understood" message instead of acting on half of its arguments. The upper limit keeps
    // the values within int and a wait below about 4.7 hours.
    std::vector<long> numbers;
    for (size_t i = 1; i < parts.size(); ++i) {
        const auto n = InrNumber(parts[i]);
        if (!n || *n < 0 || *n > 0xFFFFFF) {
            numbers.clear();
            break;
        }
        numbers.push_back(*n);
    }
    const std::string_view verb = parts[0];
    const size_t count = numbers.size();
    // A step for a control of an open pop-up goes to the pop-up.
    if (!numbers.empty()) {
        // Searched from the back, so the latest and innermost pop-up that holds the id wins. The
        // first number is taken for a control id whatever the verb is; for "wait" and "point" the
        // detour changes nothing, since neither uses the dialog it is given.
        const std::vector<CDialogState*> popups = OpenPopups(dialog);
        for (auto p = popups.rbegin(); p != popups.rend(); ++p)
            if ((*p)->FindOwner(static_cast<WORD>(numbers[0]))) return InrApplyStep(**p, step);
    }
    if (verb == "click" && count == 1 && parts.size() == 2) {
        if (!dialog.Click(static_cast<WORD>(numbers[0])))
            InrDebug(Format(u"dialog step \"%s\" : the control takes no click\n", Utf8ToUtf16(step)));
        return 0;
    }
    if (verb == "select" && count == 2 && parts.size() == 3) {
        if (!dialog.Select(static_cast<WORD>(numbers[0]), static_cast<int>(numbers[1])))
            InrDebug(Format(u"dialog step \"%s\" : no such entry to select\n", Utf8ToUtf16(step)));
        return 0;
    }
    if (verb == "slide" && count == 2 && parts.size() == 3) {
        if (!dialog.Slide(static_cast<WORD>(numbers[0]), static_cast<int>(numbers[1])))
            InrDebug(Format(u"dialog step \"%s\" : the control takes no slide\n", Utf8ToUtf16(step)));
        return 0;
    }
    if (verb == "hover" && count == 1 && parts.size() == 2) {
        dialog.MouseMove(static_cast<WORD>(numbers[0]));
        return 0;
    }
    if (verb == "point" && count == 2 && parts.size() == 3) {
        // A pointer move in the dialog's window, as the window system reports one: what it hovers
        // is found as the player's pointer is.
        if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
            // SDL_PushEvent copies the event into its queue, so a local one will do. The move
            // takes effect only when the host next reads its events, not within this step.
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.windowID = SDL_GetWindowID(window);
            motion.motion.x = static_cast<Sint32>(numbers[0]);
            motion.motion.y = static_cast<Sint32>(numbers[1]);
            SDL_PushEvent(&motion);
        }
        return 0;
    }
    if (verb == "key" && count == 2 && parts.size() == 3) {
        // Focus the control and press the virtual key there, as the player would.
        const WORD id = static_cast<WORD>(numbers[0]);
        CDialogState* owner = dialog.FindOwner(id);
        // The focus belongs to the dialog whose table holds the control, which may be a child
        // page, hence the owner and not the dialog passed in. The key's range is tested before
        // SetFocus, so a refused key leaves the focus where it was.
        if (!owner || numbers[1] > 0xFF || !owner->SetFocus(id)) {
            InrDebug(Format(u"dialog step \"%s\" : the control takes no key\n", Utf8ToUtf16(step)));
            return 0;
        }
        // Windows reports Alt and F10 as system keys when they go down. The release goes out as
        // WM_KEYUP for these too, the same as in SendDialogKey.
        const bool sys = numbers[1] == VK_MENU || numbers[1] == VK_F10;
        owner->SendControlMessage(id, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(numbers[1]), 1);
        owner->SendControlMessage(id, WM_KEYUP, static_cast<WPARAM>(numbers[1]), 1);
        return 0;
    }
    // The only step with a hold: the others return 0, which lets the next one run on the next call
    // of CDialogSteps::Step.
    if (verb == "wait" && count == 1 && parts.size() == 2) return static_cast<DWORD>(numbers[0]);
    InrDebug(Format(u"dialog step \"%s\" not understood\n", Utf8ToUtf16(step)));
    return 0;
}

// Main thread only, as the hosts that draw.
std::string g_composition;
// In ImGui's pixels, and meaningful only while g_caretDrawn is set.
SDL_Rect g_caret{};
bool g_caretDrawn = false;

}  // namespace

// Answers true when the atlas was built anew, after which a texture made from the old one no
// longer matches. ImGui locks the atlas during a frame, so this belongs before NewFrame. The
// character set only grows, so a text that comes back later costs no second build.
bool CDialogFont::Update(const CDialogState& dialog) {
    // The face is looked for once, and a failure is remembered too: from then on an empty m_file
    // means that ImGui's own font is in use.
    if (!m_looked) {
        m_looked = true;
        int index = 0;
        if (!FontInr::FindSystemFontFile(u"IPAGothic", &m_file, &index)) {
            OutputDebugStringW(u"dialog : no IPA Gothic face, ImGui's own font is used\n");
            m_file.clear();
        }
        // Printable ASCII goes in from the start, so plain Latin text typed later does not force a
        // rebuild. These inserts leave "added" alone; the first build still happens because the
        // atlas has no fonts yet.
        for (char32_t c = 0x20; c < 0x7F; ++c)
            m_characters.insert(c);
        m_characters.insert(0x2026);  // the ellipsis of clipped texts
    }
    bool added = false;
    InrCollect(dialog.GetTitle(), &m_characters, &added);
    InrCollect(Utf8ToUtf16(g_composition), &m_characters, &added);  // drawn in the focused edit
    // Pop-ups and the pages inside them are drawn with the same atlas as the dialog, so their
    // texts have to be gathered along with its own.
    std::vector<const CDialogState*> states;
    for (const CDialogState* d = &dialog; d; d = d->Child())
        states.push_back(d);
    for (const CDialogState* p : OpenPopups(dialog))
        for (const CDialogState* d = p; d; d = d->Child())
            states.push_back(d);
    for (const CDialogState* d : states) {
        InrCollect(d->GetTitle(), &m_characters, &added);
        for (const auto& control : d->Controls()) {
            InrCollect(control.text, &m_characters, &added);
            for (const auto& entry : control.entries)
                InrCollect(entry.text, &m_characters, &added);
        }
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // An atlas without fonts belongs to a fresh ImGui context and needs building even when no
    // character is new.
    if (!added && !atlas->Fonts.empty()) return false;
    // ImGui's own font comes with a fixed set of characters, so it is built once and new
    // characters do not trigger another build.
    if (m_file.empty()) {
        if (!atlas->Fonts.empty()) return false;
        atlas->AddFontDefault();
        atlas->Build();
        return true;
    }
    // Ranges are pairs of first and last, ending with 0; the atlas keeps the pointer.
    std::vector<ImWchar>& ranges = m_ranges;
    // The ranges live in a member because the atlas reads them through the kept pointer when Build
    // runs; a local vector would tie them to this call.
    ranges.clear();
    // The set is sorted, so neighbours arrive one after the other and extend the open range. 'A',
    // 'B', 'C' and 0x2026 become 0x41, 0x43, 0x2026, 0x2026. The casts lose nothing, as InrCollect
    // keeps characters above 0xFFFF out.
    for (char32_t c : m_characters) {
        if (!ranges.empty() && static_cast<char32_t>(ranges.back()) + 1 == c) {
            ranges.back() = static_cast<ImWchar>(c);
        } else {
            ranges.push_back(static_cast<ImWchar>(c));
            ranges.push_back(static_cast<ImWchar>(c));
        }
    }
    ranges.push_back(0);
    // Frees the fonts built before, so an ImFont pointer kept from an earlier build is dead from
    // here on.
    atlas->Clear();
    ImFontConfig config;
    // One sample per pixel and advances snapped to whole pixels keep the small glyphs on the pixel
    // grid.
    config.OversampleH = 1;
    config.PixelSnapH = true;
    if (!atlas->AddFontFromFileTTF(m_file.c_str(), kFontPixels, &config, ranges.data())) {
        OutputDebugStringW(Format(u"dialog : face \"%s\" could not be read\n", Utf8ToUtf16(m_file)).c_str());
        // Forgetting the file sends later calls into the branch for ImGui's own font above, so the
        // unreadable file is not tried again with each new character.
        m_file.clear();
        atlas->AddFontDefault();
    }
    atlas->Build();
    return true;
}

namespace {

// The trackbar whose channel took the last press (its dialog and id), while the button is down.
std::pair<const CDialogState*, WORD> g_pagedTrackbar{};

// Where a slider of this track draws its thumb, along the track (ImGui's own measure: a 2-pixel
// padding at each end, a thumb of one position's length but at least the style's minimum).
struct SThumb {
    // Pixels along the track, measured from its low edge. "usable" is how far the thumb's start
    // can travel between the minimum and the maximum position.
    float start, length, usable, padding;
};
// With a track of 104 pixels, range 0..4 and position 1: the slider part is 100, the thumb 100 / 5
// = 20, so 80 pixels of travel remain and the thumb starts at 2 + 0.25 * 80 = 22. An empty range
// (max equal to min) gives a thumb that fills the track, and no division by zero.
SThumb InrThumb(const CDialogState::SControl& c, float trackLength) {
    constexpr float padding = 2.0f;
    const float slider = std::max(trackLength - 2 * padding, 1.0f);
    const int span = c.rangeMax - c.rangeMin;
    const float length = std::min(std::max(slider / (float(span) + 1.0f), ImGui::GetStyle().GrabMinSize), slider);
    const float t = span > 0 ? float(c.position - c.rangeMin) / float(span) : 0.0f;
    return {padding + t * (slider - length), length, slider - length, padding};
}

// A left press on the track beside the thumb: +1 past it (towards the maximum, which is the
// bottom of a vertical trackbar), -1 before it, 0 for none.
int InrChannelSide(const CDialogState::SControl& c, ImVec2 low, ImVec2 track) {
    // The mouse is read directly here, which ImGui's disabled state does not prevent, so the
    // control's own flag has to be asked. A click is reported in the frame of the press alone, so
    // holding the button pages once; the window test keeps out presses that land on a window lying
    // above.
    if (!c.enabled || !ImGui::IsMouseClicked(ImGuiMouseButton_Left) || !ImGui::IsWindowHovered()) return 0;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (mouse.x < low.x || mouse.y < low.y || mouse.x >= low.x + track.x || mouse.y >= low.y + track.y) return 0;
    const bool vertical = c.form.vertical;
    // For the thumb of the example in InrThumb (22 to 42), a press at 10 answers -1, one at 30
    // answers 0 and one at 42 answers 1.
    const SThumb thumb = InrThumb(c, vertical ? track.y : track.x);
    const float along = vertical ? mouse.y - low.y : mouse.x - low.x;
    if (along < thumb.start) return -1;
    if (along >= thumb.start + thumb.length) return 1;
    return 0;
}

// A tick every tickFrequency positions from the minimum, along the track's lower (right) edge.
void InrDrawTicks(const CDialogState::SControl& c, ImVec2 low, ImVec2 track) {
    // Ticks sit where the thumb's centre stands at that position, so they line up with the thumb
    // and not with the ends of the track. A track of 104 pixels, range 0..4 and a tick every 2
    // positions gives ticks at 12, 52 and 92.
    const int span = c.rangeMax - c.rangeMin;
    if (c.tickFrequency <= 0 || span <= 0) return;
    const bool vertical = c.form.vertical;
    const SThumb thumb = InrThumb(c, vertical ? track.y : track.x);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Border);
    // The counter is wider than int so that the last step past a span close to the int limit
    // cannot overflow.
    for (long long p = 0; p <= span; p += c.tickFrequency) {
        const float at = thumb.padding + thumb.length / 2 + thumb.usable * float(p) / float(span);
        if (vertical)
            draw->AddLine(ImVec2(low.x + track.x - 3, low.y + at), ImVec2(low.x + track.x, low.y + at), colour);
        else
            draw->AddLine(ImVec2(low.x + at, low.y + track.y - 3), ImVec2(low.x + at, low.y + track.y), colour);
    }
}

// Draws the controls of one dialog with its (0, 0) at origin; answers the hovered control's id, 0
// for none, and whether the pointer is over the child dialog (whose own hovered id is in *child).
WORD InrDrawControls(CDialogState& dialog, ImVec2 origin, bool* overChild, WORD* childHovered) {
    WORD hovered = 0;
    // Copies: a handler called from here may change the lists being drawn.
    const std::vector<CDialogState::SControl> controls = dialog.Controls();
    // Since this walks the copy, a change made by a handler shows in the next frame. A control
    // removed meanwhile is still drawn this once, and a call for its id is ignored by the dialog.
    for (const auto& control : controls) {
        if (!control.visible) continue;
        const RECT& box = control.form.box;
        const ImVec2 at(static_cast<float>(DialogUnitsToPixelsX(box.left)),
                        static_cast<float>(DialogUnitsToPixelsY(box.top)));
        const ImVec2 size(static_cast<float>(DialogUnitsToPixelsX(box.right - box.left)),
                          static_cast<float>(DialogUnitsToPixelsY(box.bottom - box.top)));
        const WORD id = control.form.id;
        ImGui::SetCursorScreenPos(ImVec2(origin.x + at.x, origin.y + at.y));
        ImGui::BeginDisabled(!control.enabled);
        // The control's id enters ImGui's identity stack, so fixed names such as "##tree" or
        // "##edit" may repeat from one control to the next.
        ImGui::PushID(id);
        // Labels and group boxes clear this: the pointer over them counts as being over the dialog
        // itself (id 0), and a group box does not claim the hover from the controls inside it.
        bool pointable = true;
        switch (control.form.kind) {
            case EControlKind::Label: {
                // The wrap position is measured within the ImGui window, unlike the screen
                // position set above, hence GetCursorPosX.
                ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + size.x);
                ImGui::TextUnformatted(Utf16ToUtf8(StripAccessMarks(control.text)).c_str());
                ImGui::PopTextWrapPos();
                pointable = false;
                break;
            }
            case EControlKind::GroupBox: {
                ImDrawList* draw = ImGui::GetWindowDrawList();
                // The frame starts half a text line (6 pixels) below the box's top, so that the
                // title stands across its upper edge.
                const ImVec2 topLeft(origin.x + at.x, origin.y + at.y + kFontPixels / 2);
                draw->AddRect(topLeft, ImVec2(origin.x + at.x + size.x, origin.y + at.y + size.y),
                              ImGui::GetColorU32(ImGuiCol_Border));
                ImGui::SetCursorScreenPos(ImVec2(origin.x + at.x + kGroupTitleInset, origin.y + at.y));
                ImGui::TextUnformatted(Utf16ToUtf8(StripAccessMarks(control.text)).c_str());
                pointable = false;
                break;
            }
            case EControlKind::Button:
            case EControlKind::DefaultButton: {
                const bool filled = control.fill != CDialogState::CELL_COLOUR_DEFAULT;
                if (filled) {
                    // Owner-drawn: the face in its colour, whatever the pointer does.
                    for (ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
                        ImGui::PushStyleColor(c, InrColour(control.fill));
                }
                if (ImGui::Button(InrLabel(control.text, id).c_str(), size)) dialog.Click(id);
                if (filled) {
                    // Must match the three colours pushed above, or the fill would leak into the
                    // controls drawn after this one.
                    ImGui::PopStyleColor(3);
                    const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
                    ImGui::GetWindowDrawList()->AddRect(low, high, ImGui::GetColorU32(ImGuiCol_BorderShadow));
                    if (dialog.GetFocus() == id)
                        ImGui::GetWindowDrawList()->AddRect(ImVec2(low.x + 3, low.y + 3), ImVec2(high.x - 3, high.y - 3),
                                                            IM_COL32(0, 0, 0, 0xFF));
                }
                break;
            }
            case EControlKind::CheckBox: {
                InrPushCheckStyle();
                // ImGui flips only this local copy. The real toggle happens in Click, and the next
                // frame draws what the dialog made of it.
                bool checked = control.checked;
                if (ImGui::Checkbox(InrLabel(control.text, id).c_str(), &checked)) dialog.Click(id);
                ImGui::PopStyleVar(2);
                break;
            }
            case EControlKind::RadioButton:
                InrPushCheckStyle();
                // ImGui also reports a click on a button that is already chosen; the test on
                // "checked" keeps the handler from hearing of a choice that changed nothing.
                if (ImGui::RadioButton(InrLabel(control.text, id).c_str(), control.checked) && !control.checked)
                    dialog.Click(id);
                ImGui::PopStyleVar(2);
                break;
            case EControlKind::Trackbar: {
                // Taken before the slider is drawn, because drawing moves the cursor on and the
                // ticks and the selection bar still need the track's corner.
                const ImVec2 low = ImGui::GetCursorScreenPos();
                const ImVec2 track(size.x, control.form.vertical ? size.y : ImGui::GetFrameHeight());
                // Decided before the slider runs, against the position that is drawn in this
                // frame. Asked later, ImGui would already have moved its value to the pressed
                // point.
                const int side = InrChannelSide(control, low, track);
                if (side != 0) {
                    g_pagedTrackbar = {&dialog, id};
                    dialog.SetFocus(id);
                    dialog.PageTrackbar(id, side > 0);
                }
                // A press that paged leaves the thumb where the page put it until released.
                const bool paging = g_pagedTrackbar.first == &dialog && g_pagedTrackbar.second == id;
                // Still the position from the copy, so a page made just above is seen in the next
                // frame.
                int value = control.position;
                if (control.form.vertical) {
                    // Minimum at the top, as the system's vertical trackbars have it.
                    int shown = control.rangeMax + control.rangeMin - value;
                    // ImGui's vertical slider has its maximum at the top, so the value is mirrored
                    // on the way in and back on the way out. In a range of 10..50, position 20 is
                    // shown as 40, and a drag to 45 comes back as 10 + 50 - 45 = 15.
                    if (ImGui::VSliderInt("##v", size, &shown, control.rangeMin, control.rangeMax, "") && !paging)
                        dialog.Slide(id, control.rangeMax + control.rangeMin - shown);
                } else {
                    ImGui::SetNextItemWidth(size.x);
                    if (ImGui::SliderInt("##h", &value, control.rangeMin, control.rangeMax, "") && !paging)
                        dialog.Slide(id, value);
                }
                // A press on the thumb focuses the trackbar as well; a press in the channel has
                // done so above.
                if (ImGui::IsItemActivated() && side == 0) dialog.SetFocus(id);
                // "paging" was read before this reset, so a value that ImGui reports in the very
                // frame of the release is still dropped.
                if (paging && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) g_pagedTrackbar = {};
                InrDrawTicks(control, low, track);
                const int span = control.rangeMax - control.rangeMin;
                if (!control.form.vertical && control.selectionMax > control.selectionMin && span > 0) {
                    // The selected range as a bar along the bottom of the track.
                    const ImVec2 high = ImGui::GetItemRectMax();
                    const float width = high.x - low.x;
                    // For range 0..10 and selection 2..5 on a track 100 pixels wide, the bar runs
                    // from 20 to 50.
                    const float from = low.x + width * float(control.selectionMin - control.rangeMin) / float(span);
                    const float to = low.x + width * float(control.selectionMax - control.rangeMin) / float(span);
                    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(from, high.y - 3), ImVec2(to, high.y),
                                                              ImGui::GetColorU32(ImGuiCol_PlotHistogram));
                }
                break;
            }
            case EControlKind::Tree: {
                if (ImGui::BeginChild("##tree", size, true)) {
                    for (int i = 0; i < static_cast<int>(control.entries.size()); ++i) {
                        const auto& entry = control.entries[i];
                        // Entries may share the same text, so the index tells them apart for
                        // ImGui.
                        ImGui::PushID(i);
                        // Each depth adds 12 pixels: depth 0 is at 1 and depth 2 at 25. The extra
                        // pixel has a purpose: Indent takes 0 as a request for the style's default
                        // indent, which would push the top entries inwards. Unindent must be given
                        // the same amount.
                        ImGui::Indent(static_cast<float>(entry.depth) * 12.0f + 1.0f);
                        // The chosen entry also reports clicks, and those are dropped. When the
                        // dialog refuses a move, the highlight simply stays, as it is drawn from
                        // the dialog's selection.
                        if (ImGui::Selectable(Utf16ToUtf8(entry.text).c_str(), i == control.selection) &&
                            i != control.selection) {
                            dialog.Select(id, i);
                        }
                        ImGui::Unindent(static_cast<float>(entry.depth) * 12.0f + 1.0f);
                        ImGui::PopID();
                    }
                }
                // EndChild is due whatever BeginChild answered, while EndTable and EndCombo below
                // may be called only after their Begin answered true.
                ImGui::EndChild();
                break;
            }
            case EControlKind::Edit: {
                // Read-only here: the keys reach the control as messages (SendDialogKey).
                const bool focused = dialog.GetFocus() == id;
                ImDrawList* draw = ImGui::GetWindowDrawList();
                const ImVec2 topLeft(origin.x + at.x, origin.y + at.y);
                const ImVec2 bottomRight(topLeft.x + size.x, topLeft.y + size.y);
                draw->AddRectFilled(topLeft, bottomRight, ImGui::GetColorU32(ImGuiCol_FrameBg));
                draw->AddRect(topLeft, bottomRight,
                              ImGui::GetColorU32(focused ? ImGuiCol_NavHighlight : ImGuiCol_Border));
                // The lines above only paint; this invisible item is what takes the click and what
                // the hover test after the switch looks at.
                if (ImGui::InvisibleButton("##edit", size)) dialog.SetFocus(id);
                const std::string text = Utf16ToUtf8(control.text);
                const ImVec2 textAt(topLeft.x + 3, topLeft.y + (size.y - kFontPixels) / 2);
                const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
                draw->AddText(textAt, ink, text.c_str());
                if (focused) {
                    // The composition follows the text, underlined, where the caret stands.
                    const float caretX = textAt.x + ImGui::CalcTextSize(text.c_str()).x;
                    if (!g_composition.empty()) {
                        const float width = ImGui::CalcTextSize(g_composition.c_str()).x;
                        draw->AddText(ImVec2(caretX, textAt.y), ink, g_composition.c_str());
                        draw->AddLine(ImVec2(caretX, textAt.y + kFontPixels),
                                      ImVec2(caretX + width, textAt.y + kFontPixels), ink);
                    }
                    // The caret is recorded for DialogCaretRect and not painted. It stands at the
                    // end of the text, where the composition begins, and is 2 pixels wide and as
                    // high as the box.
                    g_caret = SDL_Rect{static_cast<int>(caretX), static_cast<int>(topLeft.y), 2,
                                       static_cast<int>(size.y)};
                    g_caretDrawn = true;
                }
                break;
            }
            case EControlKind::ListView: {
                // ImGui accepts no table without columns, so a list that has none yet is drawn
                // with one unnamed column as wide as the control.
                const int columns = std::max<int>(1, static_cast<int>(control.columns.size()));
                if (ImGui::BeginTable("##report", columns,
                                      ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg,
                                      size)) {
                    for (int c = 0; c < columns; ++c) {
                        const bool named = c < static_cast<int>(control.columns.size());
                        ImGui::TableSetupColumn(named ? Utf16ToUtf8(control.columns[c].text).c_str() : "",
                                                ImGuiTableColumnFlags_WidthFixed,
                                                named ? static_cast<float>(control.columns[c].width) : size.x);
                    }
                    ImGui::TableHeadersRow();
                    bool rowClicked = false;
                    const ImVec2 mouse = ImGui::GetIO().MousePos;
                    // Where a click lands: the column under the pointer and its cell, in screen pixels.
                    auto click = [&](int row, ImVec2 low, ImVec2 high) {
                        SListClick c;
                        c.row = row;
                        // The column stays 0 when ImGui reports none of them as hovered.
                        for (int n = 0; n < columns; ++n)
                            if (ImGui::TableGetColumnFlags(n) & ImGuiTableColumnFlags_IsHovered) c.column = n;
                        // The row's item starts at the first column, so the widths of the columns
                        // before the clicked one are added to its left edge. With widths of 80 and
                        // 50, a click in column 1 gives a cell that starts 80 pixels in and is 50
                        // wide.
                        float left = ImGui::GetItemRectMin().x;
                        for (int n = 0; n < c.column && n < static_cast<int>(control.columns.size()); ++n)
                            left += static_cast<float>(control.columns[n].width);
                        const float width = c.column < static_cast<int>(control.columns.size())
                                                ? static_cast<float>(control.columns[c.column].width)
                                                : high.x - low.x;
                        // The offset turns ImGui's pixels into the screen pixels that SListClick
                        // is defined in, so a handler can place a pop-up at the cell directly.
                        c.point = POINT{LONG(mouse.x + g_screenOffset.x), LONG(mouse.y + g_screenOffset.y)};
                        c.cell = RECT{LONG(left + g_screenOffset.x), LONG(low.y + g_screenOffset.y),
                                      LONG(left + width + g_screenOffset.x), LONG(high.y + g_screenOffset.y)};
                        return c;
                    };
                    for (int i = 0; i < static_cast<int>(control.entries.size()); ++i) {
                        const auto& entry = control.entries[i];
                        ImGui::PushID(i);
                        ImGui::TableNextRow();
                        ImGui::TableSetColumnIndex(0);
                        // The item spans the row, so a click on a later cell counts for the row
                        // too. AllowDoubleClick makes it report the second press as well, and that
                        // one goes out as DoubleClick in place of ClickList.
                        if (ImGui::Selectable(Utf16ToUtf8(entry.text).c_str(), i == control.selection,
                                              ImGuiSelectableFlags_SpanAllColumns |
                                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                            rowClicked = true;
                            if (ImGui::IsMouseDoubleClicked(0))
                                dialog.DoubleClick(id, i);
                            else
                                dialog.ClickList(id, click(i, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
                        }
                        // The entry's text fills column 0, so column c reads cells[c - 1]. A row
                        // may have fewer cells than the table has columns, and fewer fills than
                        // cells; surplus cells are not drawn.
                        for (int c = 1; c < columns && c - 1 < static_cast<int>(entry.cells.size()); ++c) {
                            ImGui::TableSetColumnIndex(c);
                            if (c - 1 < static_cast<int>(entry.cellFills.size()) &&
                                entry.cellFills[c - 1] != CDialogState::CELL_COLOUR_DEFAULT)
                                ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, InrColour(entry.cellFills[c - 1]));
                            const std::string cell = Utf16ToUtf8(entry.cells[c - 1]);
                            if (entry.cellColour != CDialogState::CELL_COLOUR_DEFAULT) {
                                const COLORREF rgb = entry.cellColour;
                                // The text goes through "%s" because TextColored takes a format,
                                // and a percent sign in a cell would otherwise be read as one.
                                ImGui::TextColored(ImVec4(float(rgb & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                                                          float((rgb >> 16) & 0xFF) / 255.0f, 1.0f),
                                                   "%s", cell.c_str());
                            } else {
                                ImGui::TextUnformatted(cell.c_str());
                            }
                        }
                        ImGui::PopID();
                    }
                    if (!rowClicked && ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0)) {
                        const ImVec2 low = ImGui::GetWindowPos();
                        dialog.ClickList(id, click(-1, low, low));
                    }
                    ImGui::EndTable();
                }
                break;
            }
            case EControlKind::DropDownList: {
                ImGui::SetNextItemWidth(size.x);
                const int selected = control.selection;
                // With nothing selected (-1) the closed list shows an empty line. The bounds test
                // keeps that index away from the entries.
                const std::string preview =
                    selected >= 0 && selected < static_cast<int>(control.entries.size())
                        ? Utf16ToUtf8(control.entries[selected].text)
                        : std::string();
                if (ImGui::BeginCombo("##list", preview.c_str())) {
                    for (int i = 0; i < static_cast<int>(control.entries.size()); ++i) {
                        ImGui::PushID(i);
                        if (ImGui::Selectable(Utf16ToUtf8(control.entries[i].text).c_str(), i == selected) &&
                            i != selected) {
                            dialog.Select(id, i);
                        }
                        ImGui::PopID();
                    }
                    ImGui::EndCombo();
                }
                break;
            }
        }
        // A disabled control gets no pointer messages: its dialog does.
        // Window flags are refused (asserted) by IsItemHovered: an item is hovered in its own window.
        if (pointable && control.enabled &&
            ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
            hovered = id;
        ImGui::PopID();
        ImGui::EndDisabled();
    }
    if (CDialogState* child = dialog.Child()) {
        const POINT offset = dialog.ChildOffset();
        const ImVec2 childOrigin(origin.x + static_cast<float>(offset.x), origin.y + static_cast<float>(offset.y));
        // A page may use the same control ids as its parent, so its widgets get a level of their
        // own in ImGui's identity stack.
        ImGui::PushID("##child");
        bool grandChild = false;
        WORD inner = 0;
        const WORD childHover = InrDrawControls(*child, childOrigin, &grandChild, &inner);
        ImGui::PopID();
        // Only the size is taken from the child's rectangle; its place comes from the offset
        // within this dialog.
        const RECT r = child->GetWindowRect();
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const bool over = mouse.x >= childOrigin.x && mouse.y >= childOrigin.y &&
                          mouse.x < childOrigin.x + static_cast<float>(r.right - r.left) &&
                          mouse.y < childOrigin.y + static_cast<float>(r.bottom - r.top);
        // A control that reaches beyond the child's rectangle still counts as the child's, hence
        // the second condition.
        if (over || childHover) {
            *overChild = true;
            *childHovered = childHover;
        }
    }
    return hovered;
}

// The dialog (this one or a child page) whose control has the keyboard focus; null for none.
CDialogState* InrFocusedDialog(CDialogState& dialog) {
    // Each hit replaces the one before, so the innermost page with a focus wins. Only child pages
    // are followed: keys for a pop-up have to be sent with the pop-up as the dialog.
    CDialogState* focused = nullptr;
    for (CDialogState* d = &dialog; d; d = d->Child())
        if (d->GetFocus() != 0) focused = d;
    return focused && !focused->HasEnded() ? focused : nullptr;
}

// Enter in a focused edit that leaves the key to the dialog: its default button is pressed.
bool InrPressDefaultButton(CDialogState& dialog) {
    const WORD focus = dialog.GetFocus();
    const CDialogState::SControl* control = dialog.Find(focus);
    if (!control || control->form.kind != EControlKind::Edit) return false;
    // Asked through the message path, so a hook on the edit can answer first and keep Enter for
    // itself.
    if (dialog.SendControlMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS) return false;
    // Click answers false for a hidden or disabled default button, and Enter then goes on to the
    // edit like any other key. Returning right after the call also means that a handler which
    // changes the control table does not disturb this loop.
    for (const CDialogState::SControl& c : dialog.Controls())
        if (c.form.kind == EControlKind::DefaultButton) return dialog.Click(c.form.id);
    return false;
}

}  // namespace

void SendDialogKey(CDialogState& dialog, const SDL_KeyboardEvent& key) {
    CDialogState* focused = InrFocusedDialog(dialog);
    if (!focused) return;
    const BYTE vk = Platform::Inr::MapSdlKey(key.keysym.scancode, key.keysym.sym).vk;
    // Keys with no virtual-key counterpart are dropped.
    if (vk == 0) return;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0, ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    UINT message = WM_KEYUP;
    // Alt with a key makes a system key, but Ctrl and Alt together do not: that is how AltGr
    // arrives, and its characters are ordinary input. Releases are WM_KEYUP whatever the modifiers
    // are.
    if (key.type == SDL_KEYDOWN) message = (alt && !ctrl) || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // An Enter that pressed the default button ends here and does not reach the edit. Auto-repeat
    // is left out, so holding the key presses the button once.
    if (message == WM_KEYDOWN && vk == VK_RETURN && !key.repeat && InrPressDefaultButton(*focused)) return;
    // The low bits are the repeat count, 1 here; a held key gives 0x40000001.
    const LPARAM lParam = 1 | (key.repeat ? KEY_REPEAT_BIT : 0);
    focused->SendControlMessage(focused->GetFocus(), message, vk, lParam);
}

// Sends one WM_CHAR per UTF-16 unit, as Windows does, so a character beyond the basic plane
// arrives as two messages.
void SendDialogText(CDialogState& dialog, const char* utf8) {
    CDialogState* focused = InrFocusedDialog(dialog);
    if (!focused || !utf8) return;
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        // A handler may end the dialog or move the focus in answer to a character, so both are
        // read afresh for each one.
        if (focused->HasEnded()) return;
        focused->SendControlMessage(focused->GetFocus(), WM_CHAR, unit, 1);
    }
}

// False when nothing has the focus, and also for a focused control of another kind, such as a
// trackbar, or for an edit disabled since it got the focus.
bool EditHasFocus(CDialogState& dialog) {
    CDialogState* focused = InrFocusedDialog(dialog);
    const CDialogState::SControl* control = focused ? focused->Find(focused->GetFocus()) : nullptr;
    return control && control->form.kind == EControlKind::Edit && control->enabled;
}

// Null clears the composition. Its characters join the atlas in CDialogFont::Update, so it should
// be set before that call in order to be readable in the same frame.
void SetDialogComposition(const char* utf8) {
    g_composition = utf8 ? utf8 : "";
}

// Leaves *rect untouched when it answers false. The answer speaks of the latest DrawDialogControls
// call, because each one starts by clearing the flag.
bool DialogCaretRect(SDL_Rect* rect) {
    if (g_caretDrawn && rect) *rect = g_caret;
    return g_caretDrawn;
}

namespace {

// Whether the pointer is at a new place over this dialog since it was last drawn. ImGui's own delta
// misses the first place the pointer is seen at, as when it enters the window in one jump.
const CDialogState* g_pointerDialog = nullptr;
ImVec2 g_pointerAt;
bool InrPointerMoved(const CDialogState& dialog) {
    const ImVec2 at = ImGui::GetIO().MousePos;
    // While the pointer has no valid position, the remembered place stays as it was.
    if (!ImGui::IsMousePosValid(&at)) return false;
    const bool moved = g_pointerDialog != &dialog || at.x != g_pointerAt.x || at.y != g_pointerAt.y;
    g_pointerDialog = &dialog;
    g_pointerAt = at;
    return moved;
}

}  // namespace

void DrawDialogControls(CDialogState& dialog) {
    // Cleared first and set again only by a focused edit, so the caret vanishes as soon as none is
    // drawn.
    g_caretDrawn = false;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    bool overChild = false;
    WORD childHovered = 0;
    const WORD hovered = InrDrawControls(dialog, origin, &overChild, &childHovered);
    // A control (or the dialog) hears of the pointer when it moves, as with mouse-move messages.
    if (InrPointerMoved(dialog) && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
        // The child is asked for again because a handler called while drawing may have removed it.
        // The condition above tests InrPointerMoved first, so the pointer's place is noted even
        // while the window is not hovered.
        if (overChild && dialog.Child())
            dialog.Child()->MouseMove(childHovered);
        else
            dialog.MouseMove(hovered);
    }
}

}  // namespace Platform::Ui::Inr

namespace Platform::Ui::Inr {

// 12 + 2 * 4 = 20 pixels.
int DialogCaptionPixels() {
    return static_cast<int>(kFontPixels) + 2 * kCaptionPaddingY;
}

// x and y are where the dialog's own area begins in ImGui's pixels. The caption is added above
// that point, so a caller has to leave DialogCaptionPixels of room there.
void DrawDialogWindow(CDialogState& dialog, int x, int y, int width, int height, bool caption) {
    const RECT at = dialog.GetWindowRect();
    // With the dialog's window at (500, 300) on the screen and drawn at (0, 20), the offset is
    // (500, 280), and a click at (10, 50) stands for (510, 330). It has to be set before the
    // drawing below, as list clicks and pop-up places depend on it.
    g_screenOffset = ImVec2(static_cast<float>(at.left - x), static_cast<float>(at.top - y));
    // One list serves the whole frame. Its pointers outlive a pop-up that ends on the way, since
    // ended ones are dropped on a later Tick, and a pop-up opened while drawing is first shown in
    // the next frame.
    const std::vector<CDialogState*> popups = OpenPopups(dialog);
    // A click outside a modeless pop-up takes the activation from it, before the click acts.
    if (ImGui::IsMouseClicked(0)) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        for (CDialogState* popup : popups) {
            const RECT r = popup->GetWindowRect();
            const float left = static_cast<float>(r.left) - g_screenOffset.x, top = static_cast<float>(r.top) - g_screenOffset.y;
            if (!popup->IsModal() && !(mouse.x >= left && mouse.y >= top && mouse.x < left + float(r.right - r.left) &&
                                       mouse.y < top + float(r.bottom - r.top)))
                popup->Deactivate();
        }
    }
    // One modal pop-up anywhere in the list is enough to disable the dialog's controls.
    const bool modal = std::any_of(popups.begin(), popups.end(), [](CDialogState* p) { return p->IsModal(); });
    const float captionPixels = caption ? static_cast<float>(DialogCaptionPixels()) : 0.0f;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y) - captionPixels));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height) + captionPixels));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Begin has read the padding by now. Taking it off here gives the windows opened inside, such
    // as trees and drop-down lists, their usual padding.
    ImGui::PopStyleVar();
    if (caption) {
        // Drawn here rather than as ImGui's title bar, which would read "##" in the title as an id.
        const ImVec2 low(static_cast<float>(x), static_cast<float>(y) - captionPixels);
        const ImVec2 high(static_cast<float>(x + width), static_cast<float>(y));
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(low, high, ImGui::GetColorU32(ImGuiCol_TitleBgActive));
        const std::string title = Utf16ToUtf8(dialog.GetTitle());
        // Cuts a long title off before the right edge, with the same 4 pixels of margin as on the
        // left.
        const ImVec4 clip(low.x, low.y, high.x - kCaptionInset, high.y);
        draw->AddText(nullptr, 0.0f, ImVec2(low.x + kCaptionInset, low.y + (captionPixels - kFontPixels) / 2),
                      ImGui::GetColorU32(ImGuiCol_Text), title.c_str(), nullptr, 0.0f, &clip);
        // DrawDialogControls takes its origin from the cursor, so the cursor has to be moved below
        // the caption first.
        ImGui::SetCursorScreenPos(ImVec2(static_cast<float>(x), static_cast<float>(y)));
    }
    ImGui::BeginDisabled(modal);  // a modal pop-up takes the owner's input
    DrawDialogControls(dialog);
    ImGui::EndDisabled();
    // Read once and used with the pop-up list from the start of the frame, so one press cancels
    // either the dialog or one pop-up, not both.
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    if (escape && popups.empty()) CancelDialog(dialog);
    ImGui::End();
    for (CDialogState* popup : popups) {
        // A pop-up may have ended since the list was made, through Deactivate above or through a
        // handler while the dialog was drawn.
        if (popup->HasEnded()) continue;
        const RECT r = popup->GetWindowRect();
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(r.left) - g_screenOffset.x, static_cast<float>(r.top) - g_screenOffset.y));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
        // The address gives each pop-up an ImGui window of its own; under a shared name their
        // contents would run together in one window.
        ImGui::Begin(("##popup" + std::to_string(reinterpret_cast<uintptr_t>(popup))).c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar(2);
        ImGui::SetWindowFocus();  // above the dialog, the newest on top
        DrawDialogControls(*popup);
        ImGui::End();
    }
    // Escape closes the newest pop-up first.
    if (escape && !popups.empty() && !popups.back()->HasEnded()) CancelDialog(*popups.back());
}

// The new context is left current. A caller that has another one in use must save it first and put
// it back afterwards, and must destroy this one.
ImGuiContext* CreateDialogImGuiContext() {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().IniFilename = nullptr;  // nothing of a dialog is kept between runs
    ImGui::GetIO().LogFilename = nullptr;
    ImGui::StyleColorsLight();
    return context;
}

}  // namespace Platform::Ui::Inr

namespace Platform::Ui {

// Measures with the same face and the same spacings as the drawing code, but needs no window and
// no running frame. It covers the dialog's own controls; child pages and pop-ups need a call of
// their own.
std::vector<STextOverflow> FindTextOverflows(const CDialogState& dialog) {
    ImGuiContext* const previous = ImGui::GetCurrentContext();
    ImGuiContext* const context = Inr::CreateDialogImGuiContext();
    Inr::CDialogFont face;
    face.Update(dialog);
    std::vector<STextOverflow> out;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // This early way out has to restore the earlier context just as the end of the function does.
    if (atlas->Fonts.empty()) {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previous);
        return out;
    }
    const ImFont* font = atlas->Fonts[0];
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const CDialogState::SControl& c : dialog.Controls()) {
        const std::string text = Utf16ToUtf8(StripAccessMarks(c.text));
        if (text.empty()) continue;
        const RECT& box = c.form.box;
        const float width = static_cast<float>(DialogUnitsToPixelsX(box.right - box.left));
        const float height = static_cast<float>(DialogUnitsToPixelsY(box.bottom - box.top));
        // The width of the text on one unwrapped line; a label is measured again with wrapping.
        const ImVec2 line = font->CalcTextSizeA(Inr::kFontPixels, FLT_MAX, 0.0f, text.c_str());
        float needed = 0, room = width;
        switch (c.form.kind) {
            case EControlKind::Label:
                // Drawn wrapped at the box's width: what matters is whether the lines fit its height.
                needed = font->CalcTextSizeA(Inr::kFontPixels, FLT_MAX, width, text.c_str()).y;
                room = height;
                break;
            case EControlKind::CheckBox:
            case EControlKind::RadioButton:
                // The mark (12 + 2 * 1 = 14) and the gap of 3 come before the text, so a text 60
                // pixels wide needs 77.
                needed = Inr::kFontPixels + 2 * Inr::kCheckPaddingY + Inr::kCheckSpacing + line.x;
                break;
            case EControlKind::Button:
            case EControlKind::DefaultButton:
                needed = line.x + 2 * style.FramePadding.x;
                break;
            case EControlKind::GroupBox:
                needed = Inr::kGroupTitleInset + line.x;
                break;
            default:
                // Lists, trackbars, trees and edits have no fixed caption to fit. This continues
                // the loop over the controls, so the comparison below is skipped for them.
                continue;
        }
        // Half a pixel for the face's rounding.
        if (needed > room + 0.5f) out.push_back({c.form.id, c.text, needed, room});
    }
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    return out;
}

}  // namespace Platform::Ui

namespace Platform::Ui::Inr {

// Also false before SDL's video part has started, when the driver's name is null.
bool HasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && !Platform::Inr::IsHeadlessVideoDriver(driver);
}

// A cancel button gets the click, so the handler decides what cancelling means and may keep the
// dialog open. Only when no such button can be clicked is the dialog ended directly.
void CancelDialog(CDialogState& dialog) {
    if (!dialog.Click(IDCANCEL)) dialog.EndDialog(IDCANCEL);
}

// The hold starts out as already over, so the first step is due at once.
CDialogSteps::CDialogSteps(bool display) : m_display(display), m_holdUntil(timeGetTime()) {}

void CDialogSteps::Step(CDialogState& dialog, DWORD now) {
    // The difference is read as signed, so the comparison survives the wrap of the millisecond
    // clock: with the hold ending at 0x10 and now at 0xFFFFFFF0 it is -32, and the step still
    // waits.
    if (dialog.HasEnded() || static_cast<LONG>(now - m_holdUntil) < 0) return;
    if (const auto step = NextScriptedStep("TALVONEX_DIALOG_STEPS")) {
        m_scripted = true;
        // One step is taken per call, and a wait counts from this call's time.
        m_holdUntil = now + InrApplyStep(dialog, *step);
    } else if (!m_display) {
        InrDebug(m_scripted ? u"dialog : scripted steps ran out, cancelled\n"
                            : u"dialog : no display and no scripted steps, cancelled\n");
        CancelDialog(dialog);
        // A handler may answer the cancel click without ending the dialog. With no display nobody
        // could close it afterwards, so it is ended here regardless; with a display, running out
        // of steps just leaves the dialog to the player.
        if (!dialog.HasEnded()) dialog.EndDialog(IDCANCEL);
    }
}

}  // namespace Platform::Ui::Inr
