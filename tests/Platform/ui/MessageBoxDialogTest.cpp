#include "Platform/ui/MessageBoxDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ui/DialogHost.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/ScopedEnv.h"

namespace {

struct SShot {
    UINT width = 0, height = 0;
    std::vector<BYTE> rgba;
};

// Runs the box with the scripted steps and keeps its last picture.
std::optional<int> RunBox(std::u16string_view text,
                          const std::vector<Platform::Ui::SMessageBoxButton>& buttons, int defaultButton,
                          std::optional<int> escape, const char* steps, SShot* shot) {
    TestSupport::CScopedEnv scripted("TALVONEX_DIALOG_STEPS", steps);
    Platform::Ui::SetDialogFrameHook(
        [shot](const Platform::Ui::CDialogState&, UINT width, UINT height, const std::vector<BYTE>& rgba) {
            *shot = {width, height, rgba};
        });
    const auto answer =
        Platform::Ui::RunMessageBoxDialog(text, u"Talvonex", buttons, defaultButton, escape, nullptr);
    Platform::Ui::SetDialogFrameHook(nullptr);
    return answer;
}

// The pixels of the text's band (above the buttons) that are not the box's face, and whether
// two pictures of one size differ there.
size_t Ink(const SShot& shot, size_t bandHeight) {
    size_t ink = 0;
    const BYTE* face = shot.rgba.data();
    for (size_t y = 0; y < bandHeight && y < shot.height; ++y)
        for (size_t x = 0; x < shot.width; ++x) {
            const BYTE* p = shot.rgba.data() + (y * shot.width + x) * 4;
            ink += p[0] != face[0] || p[1] != face[1] || p[2] != face[2];
        }
    return ink;
}
bool BandsDiffer(const SShot& a, const SShot& b, size_t bandHeight) {
    if (a.width != b.width || a.height != b.height) return true;
    const size_t bytes = std::min<size_t>(bandHeight, a.height) * a.width * 4;
    return !std::equal(a.rgba.begin(), a.rgba.begin() + static_cast<std::ptrdiff_t>(bytes), b.rgba.begin());
}

// A box's Japanese text is drawn in the dialogs' face: its picture has ink in the text's band and
// differs from the same box of as many unknown characters (which a face without Japanese draws).
TEST(MessageBoxDialogTest, AJapaneseBoxIsReadableAndAnswersTheButtonPressed) {
    const std::vector<Platform::Ui::SMessageBoxButton> ok = {{IDOK, u"OK"}};
    SShot japanese, unknown;
    EXPECT_EQ(RunBox(u"セーブデータを保存できませんでした。", ok, IDOK, IDOK, "click:1", &japanese), IDOK);
    EXPECT_EQ(RunBox(u"??????????????????", ok, IDOK, IDOK, "click:1", &unknown), IDOK);
    ASSERT_GT(japanese.width, 0u) << "the box was not drawn";
    const size_t band = 22;  // the margin and the one line of text, above the button
    EXPECT_GT(Ink(japanese, band), 50u);
    EXPECT_TRUE(BandsDiffer(japanese, unknown, band)) << "drawn as unknown characters";

    struct SCase {
        const char* steps;
        std::optional<int> expected;
    };
    const std::vector<Platform::Ui::SMessageBoxButton> yesNo = {{IDYES, u"はい(&Y)"}, {IDNO, u"いいえ(&N)"}};
    for (const SCase& c : {SCase{"click:7", IDNO}, SCase{"click:6", IDYES}, SCase{"wait:10", IDNO}}) {
        SShot shot;
        // Closed without a button (the steps ran out, headless): the box's escape answer.
        EXPECT_EQ(RunBox(u"終了しますか？", yesNo, IDYES, IDNO, c.steps, &shot), c.expected) << c.steps;
    }
}

// The box is sized with the face that draws it: signs that count as narrow characters but that
// the Japanese face draws full width, and a long line of them, fit its label whole.
TEST(MessageBoxDialogTest, TextWideInTheFaceButShortInCharactersFitsItsBox) {
    const std::vector<Platform::Ui::SMessageBoxButton> ok = {{IDOK, u"OK"}};
    for (const char16_t* text : {u"○×△□○×△□○×△□○×△□○×△□○×△□○×△□○×△□○×△□○×△□",
                                 u"※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ "
                                 u"※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓ ※ ★☆→←↑↓"}) {
        std::vector<Platform::Ui::STextOverflow> overflows;
        bool drawn = false;
        TestSupport::CScopedEnv scripted("TALVONEX_DIALOG_STEPS", "click:1");
        Platform::Ui::SetDialogFrameHook(
            [&](const Platform::Ui::CDialogState& dialog, UINT, UINT, const std::vector<BYTE>&) {
                drawn = true;
                overflows = Platform::Ui::FindTextOverflows(dialog);
            });
        EXPECT_EQ(Platform::Ui::RunMessageBoxDialog(text, u"Talvonex", ok, IDOK, IDOK, nullptr), IDOK);
        Platform::Ui::SetDialogFrameHook(nullptr);
        EXPECT_TRUE(drawn);
        for (const Platform::Ui::STextOverflow& o : overflows)
            ADD_FAILURE() << "control " << o.id << " needs " << o.needed << " px, has " << o.room;
    }
}

}  // namespace
