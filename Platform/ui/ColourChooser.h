// The colour chooser: a modal pop-up over a dialog with the sixteen custom colours, the red, green
// and blue of the colour being made and its preview. The hosts draw it with its owner; a frame
// never blocks on it, so the answer comes to a callback instead of a return value. Main thread.
#pragma once

#include <functional>

#include "Platform/ui/DialogState.h"

namespace Platform::Ui {

// The initial colour is used (else black); the part that makes colours is open (else hidden).
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;

constexpr DWORD COLOUR_CHOOSER_CUSTOM = 16;
constexpr WORD IDC_COLOUR_RED = 706;
constexpr WORD IDC_COLOUR_GREEN = 707;
constexpr WORD IDC_COLOUR_BLUE = 708;
constexpr WORD IDC_COLOUR_PREVIEW = 709;
constexpr WORD IDC_COLOUR_ADD = 712;
constexpr WORD IDC_COLOUR_CUSTOM_FIRST = 720;  // the custom colours are 720 to 735

struct SChooseColour {
    COLORREF initial = 0;
    // COLOUR_CHOOSER_CUSTOM colours that live as long as the chooser; written back on OK.
    COLORREF* custom = nullptr;
    DWORD flags = 0;
};

// Opens the chooser as a modal pop-up of the owner. OK hands the colour (low 24 bits) to chosen;
// Cancel and Escape change nothing. Null, and logged, when it cannot open (no custom colours, an
// ended owner).
CDialogState* ChooseColour(CDialogState& owner, const SChooseColour& ask, std::function<void(COLORREF)> chosen);

}  // namespace Platform::Ui
