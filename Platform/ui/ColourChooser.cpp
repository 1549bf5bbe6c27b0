/*
 * Lets the user mix one colour from red, green and blue or pick it from the custom slots, in a
 * pop-up over an owner dialog. ChooseColour opens the pop-up with a CColourChooser as its handler,
 * and the pop-up's commands and scrolls then reach that handler. Picking a slot or moving a
 * trackbar changes one working colour, which Show copies to the preview, the trackbars and the
 * number labels. Slot edits stay in the handler's own copy until OK writes them to the caller's
 * array and calls the callback.
 */
#include "Platform/ui/ColourChooser.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"

namespace Platform::Ui {

namespace {

constexpr WORD kValueTexts[] = {716, 717, 718};  // beside the red, green and blue trackbars
// In the order of the bytes of a COLORREF, red lowest: index c here stands for the bits from 8 * c
// up, which OnScroll and Show rely on.
constexpr WORD kChannels[] = {IDC_COLOUR_RED, IDC_COLOUR_GREEN, IDC_COLOUR_BLUE};

SDialogTemplate InrForm() {
    using K = EControlKind;
    SDialogTemplate form{u"色の設定", {222, 128}, {}};
    form.controls.push_back({IDC_STATIC, K::Label, u"作成した色(&C):", {6, 4, 120, 14}});
    for (WORD i = 0; i < COLOUR_CHOOSER_CUSTOM; ++i) {
        // Two rows of eight slots: i = 9 gives x = 6 + 1 * 16 = 22 and y = 16 + 1 * 14 = 30. Each
        // slot is 14 by 12, which leaves a gap of 2 both ways.
        const LONG x = 6 + LONG(i % 8) * 16, y = 16 + LONG(i / 8) * 14;
        form.controls.push_back({WORD(IDC_COLOUR_CUSTOM_FIRST + i), K::Button, u"", {x, y, x + 14, y + 12}});
    }
    form.controls.push_back({IDC_COLOUR_PREVIEW, K::Button, u"", {140, 16, 216, 42}});
    const char16_t* names[] = {u"赤(&R):", u"緑(&G):", u"青(&U):"};
    for (WORD c = 0; c < 3; ++c) {
        const LONG y = 50 + LONG(c) * 16;
        // The captions take the ids 713 to 715; OnInitDialog forms the same ids to show or hide
        // them.
        form.controls.push_back({WORD(713 + c), K::Label, names[c], {6, y + 2, 40, y + 12}});
        form.controls.push_back({kChannels[c], K::Trackbar, u"", {40, y, 186, y + 12}});
        form.controls.push_back({kValueTexts[c], K::Label, u"0", {190, y + 2, 216, y + 12}});
    }
    form.controls.push_back({IDC_COLOUR_ADD, K::Button, u"色の追加(&A)", {6, 102, 90, 116}});
    form.controls.push_back({IDOK, K::DefaultButton, u"OK", {110, 102, 160, 116}});
    form.controls.push_back({IDCANCEL, K::Button, u"キャンセル", {166, 102, 216, 116}});
    return form;
}

class CColourChooser final : public IDialogHandler {
public:
    CColourChooser(const SChooseColour& ask, std::function<void(COLORREF)> chosen)
        : m_ask(ask), m_chosen(std::move(chosen)) {
        std::copy_n(ask.custom, COLOUR_CHOOSER_CUSTOM, m_custom.begin());
        // A COLORREF has its colour in the low 24 bits, so the top byte is masked off here and
        // wherever a slot is read.
        m_colour = (ask.flags & CC_RGBINIT) ? ask.initial & 0xFFFFFF : 0;
    }

    void OnInitDialog(CDialogState& d) override {
        const bool open = (m_ask.flags & CC_FULLOPEN) != 0;
        for (WORD c = 0; c < 3; ++c) {
            d.SetTrackbarRange(kChannels[c], 0, 255);
            // The caption, trackbar and number of a channel show or hide together; the slots,
            // preview, OK and Cancel stay in either case.
            for (WORD id : {kChannels[c], kValueTexts[c], WORD(713 + c)})
                d.ShowItem(id, open);
        }
        d.ShowItem(IDC_COLOUR_ADD, open);
        for (WORD i = 0; i < COLOUR_CHOOSER_CUSTOM; ++i)
            d.SetItemColour(WORD(IDC_COLOUR_CUSTOM_FIRST + i), m_custom[i] & 0xFFFFFF);
        Show(d);
    }
    void OnCommand(CDialogState& d, WORD id) override {
        if (id >= IDC_COLOUR_CUSTOM_FIRST && id < IDC_COLOUR_CUSTOM_FIRST + COLOUR_CHOOSER_CUSTOM) {
            // The pick is remembered as well as loaded: a later add overwrites this slot. Id 723
            // is slot 3.
            m_slot = id - IDC_COLOUR_CUSTOM_FIRST;
            m_colour = m_custom[m_slot] & 0xFFFFFF;
            Show(d);
        } else if (id == IDC_COLOUR_ADD) {
            // Into the slot picked last, else the next in turn.
            const DWORD slot = m_slot < COLOUR_CHOOSER_CUSTOM ? m_slot : m_next++ % COLOUR_CHOOSER_CUSTOM;
            // m_next counts only while no slot has been picked, and wraps: the 17th such add takes
            // 16 % 16 = slot 0 again.
            m_custom[slot] = m_colour;
            d.SetItemColour(WORD(IDC_COLOUR_CUSTOM_FIRST + slot), m_colour);
        } else if (id == IDOK) {
            std::copy(m_custom.begin(), m_custom.end(), m_ask.custom);
            // The callback and the colour move to locals first, so that nothing after EndDialog
            // reads a member of this handler, which was handed over to the pop-up.
            auto chosen = std::move(m_chosen);
            const COLORREF colour = m_colour;
            d.EndDialog(IDOK);
            if (chosen) chosen(colour);
        } else if (id == IDCANCEL) {
            d.EndDialog(IDCANCEL);
        }
    }
    void OnScroll(CDialogState& d, WORD id) override {
        for (DWORD c = 0; c < 3; ++c) {
            if (kChannels[c] != id) continue;
            const DWORD shift = 8 * c;
            // Replaces one byte and keeps the others: 0x102030 with green (c = 1) moved to 255
            // becomes 0x100030, then 0x10FF30.
            m_colour = (m_colour & ~(0xFFu << shift)) | (DWORD(d.GetTrackbarPos(id) & 0xFF) << shift);
            Show(d);
        }
    }
    void OnSelectionChange(CDialogState&, WORD) override {}
    void OnMouseMove(CDialogState&, WORD) override {}
    void OnTimer(CDialogState&, UINT_PTR) override {}

private:
    void Show(CDialogState& d) {
        d.SetItemColour(IDC_COLOUR_PREVIEW, m_colour);
        for (DWORD c = 0; c < 3; ++c) {
            const int value = int((m_colour >> (8 * c)) & 0xFF);
            d.SetTrackbarPos(kChannels[c], value);
            d.SetItemText(kValueTexts[c], Format(u"%d", value));
        }
    }

    SChooseColour m_ask;
    std::function<void(COLORREF)> m_chosen;
    std::array<COLORREF, COLOUR_CHOOSER_CUSTOM> m_custom{};
    COLORREF m_colour = 0;
    DWORD m_slot = COLOUR_CHOOSER_CUSTOM;  // none picked
    DWORD m_next = 0;
};

}  // namespace

CDialogState* ChooseColour(CDialogState& owner, const SChooseColour& ask, std::function<void(COLORREF)> chosen) {
    // The handler's constructor copies sixteen colours from this pointer without a check, so null
    // has to be turned away here.
    if (!ask.custom) {
        OutputDebugStringW(u"colour chooser : no custom colours given, not opened\n");
        return nullptr;
    }
    static const SDialogTemplate form = InrForm();
    CDialogState* popup = owner.OpenPopup(form, std::make_unique<CColourChooser>(ask, std::move(chosen)), true);
    if (!popup) {
        OutputDebugStringW(u"colour chooser : the pop-up could not be opened\n");
        return nullptr;
    }
    // Centred on its owner's window.
    const RECT o = owner.GetWindowRect(), r = popup->GetWindowRect();
    // An owner from 100 to 500 and a pop-up 200 wide give 100 + (400 - 200) / 2 = 200. A pop-up
    // wider than its owner sticks out equally on both sides.
    popup->MoveWindowTo(o.left + ((o.right - o.left) - (r.right - r.left)) / 2,
                        o.top + ((o.bottom - o.top) - (r.bottom - r.top)) / 2);
    return popup;
}

}  // namespace Platform::Ui
