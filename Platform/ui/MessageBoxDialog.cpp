#include "Platform/ui/MessageBoxDialog.h"

#include <algorithm>
#include <cmath>

#include "Platform/ui/DialogHost.h"
#include "Platform/ui/DialogState.h"

namespace Platform::Ui {

namespace {

// Dialog units: the margin, a text line, one full-width character, a button and the gap between.
constexpr LONG kMargin = 7, kLineHeight = 8, kWideChar = 8, kNarrowChar = 4;
constexpr LONG kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4;
constexpr LONG kMinTextWidth = 120, kMaxTextWidth = 360;

bool InrWide(char16_t c) {
    return c >= 0x1100 && !(c >= 0xFF61 && c <= 0xFF9F);  // half-width katakana stay narrow
}

// A first guess at the text's box in dialog units, by counting characters: as wide as its
// longest line up to the limit, as tall as its lines once the label wraps them at that width.
SIZE InrGuessTextSize(std::u16string_view text) {
    LONG widest = 0, lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(u'\n', start), text.size());
        LONG width = 0;
        for (size_t i = start; i < end; ++i)
            width += InrWide(text[i]) ? kWideChar : kNarrowChar;
        widest = std::max(widest, width);
        lines += std::max<LONG>(1, (width + kMaxTextWidth - 1) / kMaxTextWidth);
        start = end + 1;
    }
    return SIZE{std::clamp(widest, kMinTextWidth, kMaxTextWidth), lines * kLineHeight};
}

// The label's box for the text as the dialogs' face draws it: the guess when the text fits
// there, else the widest box with as many lines as the face wraps the text into at its width.
SIZE InrTextSize(std::u16string_view text) {
    const auto overflow = [&](SIZE size) -> std::optional<float> {
        const SDialogTemplate probe{
            u"", size, {{IDC_STATIC, EControlKind::Label, std::u16string(text), {0, 0, size.cx, size.cy}}}};
        const CDialogState state(probe, nullptr, nullptr);
        const std::vector<STextOverflow> overflows = FindTextOverflows(state);
        if (overflows.empty()) return std::nullopt;
        return overflows.front().needed;
    };
    SIZE size = InrGuessTextSize(text);
    if (!overflow(size)) return size;
    size.cx = kMaxTextWidth;
    const std::optional<float> needed = overflow(size);
    if (!needed) return size;
    // Pixels to dialog units, rounded up to whole lines.
    const LONG units = static_cast<LONG>(std::ceil(*needed * 8.0f / 13.0f));
    size.cy = (units + kLineHeight - 1) / kLineHeight * kLineHeight;
    if (overflow(size)) size.cy += kLineHeight;  // the units' rounding
    return size;
}

class CMessageBoxLogic final : public IDialogHandler {
public:
    explicit CMessageBoxLogic(WORD focus) : m_focus(focus) {}
    void OnInitDialog(CDialogState& dialog) override { dialog.SetFocus(m_focus); }
    void OnCommand(CDialogState& dialog, WORD id) override { dialog.EndDialog(id); }
    void OnSelectionChange(CDialogState&, WORD) override {}
    void OnMouseMove(CDialogState&, WORD) override {}
    void OnTimer(CDialogState&, UINT_PTR) override {}

private:
    WORD m_focus;
};

}  // namespace

std::optional<int> RunMessageBoxDialog(std::u16string_view text, std::u16string_view caption,
                                       const std::vector<SMessageBoxButton>& buttons, int defaultButton,
                                       std::optional<int> escape, HWND owner) {
    // '&' is an access mark in a label; a box shows it as it stands.
    std::u16string shown;
    for (const char16_t c : text) {
        if (c == u'&') shown += u'&';
        if (c != u'\r') shown += c;
    }
    const SIZE textSize = InrTextSize(shown);
    const LONG row = static_cast<LONG>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const LONG width = std::max(textSize.cx, row) + 2 * kMargin;
    const LONG buttonTop = kMargin + textSize.cy + kMargin;
    SDialogTemplate form{std::u16string(caption), {width, buttonTop + kButtonHeight + kMargin}, {}};
    form.controls.push_back(
        {IDC_STATIC, EControlKind::Label, shown, {kMargin, kMargin, width - kMargin, kMargin + textSize.cy}});
    LONG left = width - kMargin - row;  // the row ends at the right margin, as a box's buttons do
    for (const SMessageBoxButton& button : buttons) {
        const auto kind = button.id == defaultButton ? EControlKind::DefaultButton : EControlKind::Button;
        form.controls.push_back({static_cast<WORD>(button.id),
                                 kind,
                                 button.label,
                                 {left, buttonTop, left + kButtonWidth, buttonTop + kButtonHeight}});
        left += kButtonWidth + kButtonGap;
    }
    CMessageBoxLogic logic{static_cast<WORD>(defaultButton)};
    const LONG_PTR result = RunModalDialog(form, &logic, owner);
    if (result == -1) return std::nullopt;
    for (const SMessageBoxButton& button : buttons)
        if (result == button.id) return button.id;
    return escape ? *escape : defaultButton;  // closed without a button
}

}  // namespace Platform::Ui
