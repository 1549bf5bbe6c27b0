// Drawing a dialog's state with Dear ImGui, for both hosts. Internal to Platform/ui.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Platform/ui/DialogState.h"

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

// Draws the controls into the current ImGui window, whose content starts at the dialog's (0, 0),
// and hands clicks, selections and pointer moves to the dialog.
void DrawDialogControls(CDialogState& dialog);

}  // namespace Platform::Ui::Inr
