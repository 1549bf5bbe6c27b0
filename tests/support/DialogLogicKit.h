// The dialog of the host tests, two buttons and a check box, and a logic that records every
// command: OK ends the dialog, and Cancel too where the test asks (a logic that ignores it shows
// what a host does when nothing ends the dialog).
#pragma once

#include <algorithm>
#include <vector>

#include "Platform/ui/DialogHost.h"
#include "Platform/ui/DialogState.h"

namespace TestSupport {

class CRecordingDialogLogic final : public Platform::Ui::IDialogHandler {
public:
    void OnInitDialog(Platform::Ui::CDialogState& dialog) override {
        if (endAtInit) dialog.EndDialog(7);
    }
    void OnCommand(Platform::Ui::CDialogState& dialog, WORD id) override {
        commands.push_back(id);
        if (id == IDOK || (endOnCancel && id == IDCANCEL)) dialog.EndDialog(id);
    }
    void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
    void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
    void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
    bool endAtInit = false;
    bool endOnCancel = false;
    std::vector<WORD> commands;
};

inline const Platform::Ui::SDialogTemplate& ButtonsDialogForm() {
    using K = Platform::Ui::EControlKind;
    static const Platform::Ui::SDialogTemplate form{u"dialog",
                                                    {120, 60},
                                                    {{IDOK, K::DefaultButton, u"OK", {10, 40, 50, 54}},
                                                     {IDCANCEL, K::Button, u"Cancel", {60, 40, 100, 54}},
                                                     {5, K::CheckBox, u"check", {10, 10, 100, 20}}}};
    return form;
}

// The last picture the stand-alone host drew while it lives (its frame hook).
class CDialogPicture {
public:
    CDialogPicture() {
        Platform::Ui::SetDialogFrameHook(
            [this](const Platform::Ui::CDialogState&, UINT w, UINT h, const std::vector<BYTE>& picture) {
                width = w;
                height = h;
                rgba = picture;
            });
    }
    ~CDialogPicture() { Platform::Ui::SetDialogFrameHook(nullptr); }
    CDialogPicture(const CDialogPicture&) = delete;
    CDialogPicture& operator=(const CDialogPicture&) = delete;

    std::vector<BYTE> rgba;
    UINT width = 0;
    UINT height = 0;
};

// Dark pixels (text on the light dialog) inside a rectangle of dialog units of a host's picture.
inline int DarkPixels(const std::vector<BYTE>& rgba, UINT width, UINT height, const RECT& units) {
    const LONG left = Platform::Ui::DialogUnitsToPixelsX(units.left);
    const LONG top = Platform::Ui::DialogUnitsToPixelsY(units.top);
    const LONG right = std::min<LONG>(Platform::Ui::DialogUnitsToPixelsX(units.right), width);
    const LONG bottom = std::min<LONG>(Platform::Ui::DialogUnitsToPixelsY(units.bottom), height);
    int dark = 0;
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x) {
            const BYTE* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            if (p[0] < 96 && p[1] < 96 && p[2] < 96) ++dark;
        }
    return dark;
}

}  // namespace TestSupport
