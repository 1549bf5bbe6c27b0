// Drawing a dialog's state with Dear ImGui, for both hosts. Internal to Platform/ui.
#pragma once

#include <SDL.h>

#include <set>
#include <string>
#include <vector>

#include "Platform/ui/DialogState.h"

struct ImGuiContext;

namespace Platform::Ui::Inr {

// The dialog face (IPA Gothic for the system's "MS UI Gothic") holding exactly the characters the
// dialog's texts use; rebuilt when a text brings a new one.
class CDialogFont {
public:
    // Adds the characters of every text of the dialog to the current ImGui context's atlas; true
    // when the atlas was rebuilt (the renderer's font texture must then be made again).
    bool Update(const CDialogState& dialog);
    bool HasFace() const { return !m_file.empty(); }

private:
    bool m_looked = false;
    std::string m_file;
    std::set<char32_t> m_characters;
    std::vector<unsigned short> m_ranges;  // ImWchar
};

// The open pop-ups of the dialog, of its page and of those pop-ups, oldest (lowest) first.
std::vector<CDialogState*> OpenPopups(const CDialogState& dialog);

// Draws the controls into the current ImGui window, whose content starts at the dialog's (0, 0),
// and hands clicks, selections and pointer moves to the dialog.
void DrawDialogControls(CDialogState& dialog);

// The dialog as an undecorated ImGui window at (x, y) of the current frame, with its controls;
// Escape cancels it. With caption, a bar with the dialog's title is drawn just above (x, y): the
// host that has no window of its own shows the title there.
void DrawDialogWindow(CDialogState& dialog, int x, int y, int width, int height, bool caption = false);
// The height of that caption bar.
int DialogCaptionPixels();

// A new ImGui context, made current, in the dialogs' style and keeping nothing between runs.
ImGuiContext* CreateDialogImGuiContext();

// Escape and the close box send the cancel command, as in a dialog box; a dialog that takes no
// cancel command ends with IDCANCEL all the same.
void CancelDialog(CDialogState& dialog);

// A key event of the host's window for the control that has the keyboard focus (in the dialog or
// its page): WM_KEYDOWN (WM_SYSKEYDOWN while Alt is held without Ctrl, and for F10) or WM_KEYUP,
// with the repeat bit. Nothing when no control has the focus or the key has no virtual key.
// Enter in an edit that does not take every key presses the dialog's default button instead, as
// the dialog manager does.
void SendDialogKey(CDialogState& dialog, const SDL_KeyboardEvent& key);
// Typed text (UTF-8, as SDL's text input gives it) for the control that has the keyboard focus:
// WM_CHAR for each UTF-16 unit. Nothing when no control has the focus.
void SendDialogText(CDialogState& dialog, const char* utf8);

// Whether the control with the keyboard focus (in the dialog or its page) is an edit box: the
// desktop's text input is on exactly then.
bool EditHasFocus(CDialogState& dialog);
// The input method's composition (UTF-8, empty for none), drawn at the focused edit box's caret.
void SetDialogComposition(const char* utf8);
// Where the focused edit box's caret was last drawn (ImGui's pixels); false when no edit box
// with the focus was drawn.
bool DialogCaretRect(SDL_Rect* rect);

// Whether SDL shows what is drawn (no headless driver).
bool HasDisplay();

// Scripted steps (TALVONEX_DIALOG_STEPS, DialogHost.h), one for each drawn frame once the hold of
// a "wait" is over. Without a display, a dialog whose steps have run out is cancelled.
class CDialogSteps {
public:
    explicit CDialogSteps(bool display);
    bool Display() const { return m_display; }
    // After a frame of the dialog was drawn.
    void Step(CDialogState& dialog, DWORD now);

private:
    bool m_display;
    bool m_scripted = false;
    DWORD m_holdUntil;
};

}  // namespace Platform::Ui::Inr
