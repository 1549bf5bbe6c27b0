/*
 * Drives the colour chooser through its sliders, custom swatches and buttons, reading its state
 * back from the dialog's items. The fixture holds what a choice can touch: the owner dialog whose
 * popup list carries the chooser, the caller's custom colours, and the colour delivered through
 * the callback. One test follows edits through to OK, when the caller's colours and the callback's
 * value change. The other cancels under different flags, then tries openings that must yield null.
 */
#include "Platform/ui/ColourChooser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "Platform/win/MessageBox.h"
#include "tests/support/DialogLogicKit.h"

namespace {

using Platform::Ui::CDialogState;
using namespace Platform::Ui;

class ColourChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.Init();
        owner.MoveWindowTo(100, 100);
        // A different red per slot tells the swatches apart: slot 3 is RGB(3, 0, 0).
        for (DWORD i = 0; i < COLOUR_CHOOSER_CUSTOM; ++i)
            custom[i] = RGB(BYTE(i), 0, 0);
    }
    // COLORREF holds red in its lowest byte, so the default has red 0x30, green 0x20 and blue
    // 0x10; the 0xAA on top must not reach the preview.
    CDialogState* Open(DWORD flags, COLORREF initial = 0xAA102030) {
        return ChooseColour(owner, SChooseColour{initial, custom, flags}, [this](COLORREF c) { chosen = c; });
    }
    TestSupport::CRecordingDialogLogic logic;
    // Declared after logic, so it is destroyed before the handler it points to.
    CDialogState owner{TestSupport::ButtonsDialogForm(), &logic, nullptr};
    COLORREF custom[COLOUR_CHOOSER_CUSTOM];
    // Empty until the callback runs, which keeps a cancel distinct from choosing black.
    std::optional<COLORREF> chosen;
};

TEST_F(ColourChooserTest, MakesAColourFromItsChannelsAndKeepsItsCustomColoursOnOk) {
    CDialogState* chooser = Open(CC_RGBINIT | CC_FULLOPEN);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->IsModal());
    // Centred on its owner's window.
    const RECT o = owner.GetWindowRect(), r = chooser->GetWindowRect();
    // Each sum is twice a centre, so a difference of 1 allows half a pixel of rounding.
    EXPECT_LE(std::abs((r.left + r.right) - (o.left + o.right)), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) - (o.top + o.bottom)), 1);
    EXPECT_EQ(chooser->Find(IDC_COLOUR_PREVIEW)->fill, 0x102030u) << "the initial colour, low 24 bits";
    EXPECT_EQ(chooser->GetTrackbarPos(IDC_COLOUR_RED), 0x30);
    EXPECT_EQ(chooser->GetTrackbarPos(IDC_COLOUR_GREEN), 0x20);
    EXPECT_EQ(chooser->GetTrackbarPos(IDC_COLOUR_BLUE), 0x10);
    EXPECT_EQ(chooser->Find(IDC_COLOUR_CUSTOM_FIRST + 3)->fill, RGB(3, 0, 0));

    ASSERT_TRUE(chooser->Slide(IDC_COLOUR_RED, 0xFF));
    ASSERT_TRUE(chooser->Slide(IDC_COLOUR_BLUE, 0x40));
    EXPECT_EQ(chooser->Find(IDC_COLOUR_PREVIEW)->fill, RGB(0xFF, 0x20, 0x40));
    EXPECT_EQ(chooser->GetItemText(716), u"255");
    ASSERT_TRUE(chooser->Click(IDC_COLOUR_CUSTOM_FIRST + 5));  // picks slot 5 and its colour
    EXPECT_EQ(chooser->Find(IDC_COLOUR_PREVIEW)->fill, RGB(5, 0, 0));
    // The swatch has replaced the earlier red 0xFF and blue 0x40, so only green differs from
    // RGB(5, 0, 0) here.
    ASSERT_TRUE(chooser->Slide(IDC_COLOUR_GREEN, 0x80));
    ASSERT_TRUE(chooser->Click(IDC_COLOUR_ADD));
    EXPECT_EQ(chooser->Find(IDC_COLOUR_CUSTOM_FIRST + 5)->fill, RGB(5, 0x80, 0));
    EXPECT_EQ(custom[5], RGB(5, 0, 0)) << "the caller's colours change only on OK";
    ASSERT_TRUE(chooser->Click(IDOK));
    EXPECT_EQ(chosen, std::optional<COLORREF>(RGB(5, 0x80, 0)));
    EXPECT_EQ(custom[5], RGB(5, 0x80, 0));
    EXPECT_TRUE(chooser->HasEnded());
    // The ended chooser leaves the owner's popups by this tick, so its own state is read before
    // it.
    owner.Tick(1);
    EXPECT_TRUE(owner.Popups().empty());
}

TEST_F(ColourChooserTest, CancelChangesNothingAndTheFlagsChooseWhatShows) {
    struct SCase {
        DWORD flags;
        COLORREF shown;
        bool channels;
    };
    // Without CC_RGBINIT the preview starts black although a colour is passed; without CC_FULLOPEN
    // the sliders and Add are hidden.
    const SCase cases[] = {{CC_RGBINIT | CC_FULLOPEN, 0x102030, true}, {CC_FULLOPEN, 0, true}, {CC_RGBINIT, 0x102030, false}};
    for (const SCase& c : cases) {
        CDialogState* chooser = Open(c.flags);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->Find(IDC_COLOUR_PREVIEW)->fill, c.shown) << c.flags;
        EXPECT_EQ(chooser->IsItemVisible(IDC_COLOUR_RED), c.channels) << c.flags;
        EXPECT_EQ(chooser->IsItemVisible(IDC_COLOUR_ADD), c.channels) << c.flags;
        chooser->Click(IDC_COLOUR_CUSTOM_FIRST);
        chooser->Click(IDC_COLOUR_ADD);
        ASSERT_TRUE(chooser->Click(IDCANCEL));
        EXPECT_TRUE(chooser->HasEnded());
        EXPECT_EQ(chosen, std::nullopt) << c.flags;
        EXPECT_EQ(custom[0], RGB(0, 0, 0));
        owner.Tick(1);
    }
    EXPECT_EQ(ChooseColour(owner, SChooseColour{0, nullptr, CC_RGBINIT}, nullptr), nullptr) << "no custom colours";
    owner.EndDialog(IDOK);
    EXPECT_EQ(Open(CC_RGBINIT), nullptr) << "an ended owner";
}

}  // namespace
