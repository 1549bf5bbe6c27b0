// A message box drawn by the dialog host (its own window, Dear ImGui with the dialogs' Japanese
// face), for MessageBoxW while a display is up: the desktop's own boxes draw with fonts that may
// lack Japanese. Main thread only.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Platform::Ui {

struct SMessageBoxButton {
    int id;  // IDOK, IDCANCEL, ...
    const char16_t* label;
};

// Shows the text under the caption with the buttons in a row, the default one focused, and
// answers the id of the button pressed; closing the box (or Escape) answers `escape` when given,
// else the default button. Nothing when no window could be made (the caller falls back).
std::optional<int> RunMessageBoxDialog(std::u16string_view text, std::u16string_view caption,
                                       const std::vector<SMessageBoxButton>& buttons, int defaultButton,
                                       std::optional<int> escape, HWND owner);

}  // namespace Platform::Ui
