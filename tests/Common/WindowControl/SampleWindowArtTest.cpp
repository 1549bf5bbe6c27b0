// The sample game's window art fits the places the windows draw it from: checked on the pictures
// as the sample's build draws them from their shape lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Common/WindowControl/SystemTrayWork.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/PictureDraw.h"

namespace {

class CSampleArt {
public:
    // One of sample/pictures/<name>.txt, drawn.
    explicit CSampleArt(const std::string& name) {
        // TALVONEX_TEST_DATA names tests/data of the source tree, which need not exist.
        const char* data = std::getenv("TALVONEX_TEST_DATA");
        if (!data) return;
        const std::filesystem::path file =
            std::filesystem::path(data).parent_path().parent_path() / "sample" / "pictures" / (name + ".txt");
        std::string source;
        m_Drawn = Tools::ReadFileText(file.string(), &source) && Tools::DrawPicture(source, &m_Picture);
    }
    bool Drawn() const { return m_Drawn; }
    const BYTE* At(LONG x, LONG y) const {
        return &m_Picture.rgba[(static_cast<size_t>(y) * m_Picture.width + static_cast<size_t>(x)) * 4];
    }
    bool Contains(LONG x, LONG y, LONG width, LONG height) const {
        return x >= 0 && y >= 0 && x + width <= static_cast<LONG>(m_Picture.width) &&
               y + height <= static_cast<LONG>(m_Picture.height);
    }
    // Pixels of the rectangle that the test picks.
    template <class Pick>
    DWORD Count(LONG x, LONG y, LONG width, LONG height, Pick pick) const {
        DWORD n = 0;
        for (LONG j = y; j < y + height; ++j) {
            for (LONG i = x; i < x + width; ++i)
                n += pick(At(i, j));
        }
        return n;
    }
    // Drawn pixels lighter than grey 170.
    DWORD LightPixels(LONG x, LONG y, LONG width, LONG height) const {
        return Count(x, y, width, height,
                     [](const BYTE* p) { return p[3] != 0 && p[0] + p[1] + p[2] > 3 * 170; });
    }
    // Drawn pixels darker than grey 60 (darker than the caps' edges).
    DWORD DarkPixels(LONG x, LONG y, LONG width, LONG height) const {
        return Count(x, y, width, height,
                     [](const BYTE* p) { return p[3] != 0 && p[0] + p[1] + p[2] < 3 * 60; });
    }
    DWORD DrawnPixels(LONG x, LONG y, LONG width, LONG height) const {
        return Count(x, y, width, height, [](const BYTE* p) { return p[3] != 0; });
    }
    bool SameRow(LONG x, LONG width, LONG y0, LONG y1) const {
        return std::memcmp(At(x, y0), At(x, y1), static_cast<size_t>(width) * 4) == 0;
    }

private:
    Tools::SPicture m_Picture;
    bool m_Drawn = false;
};

// Every button of the bar has an opaque cell over its whole source rectangle with a label or icon
// well inside it; the buttons that light up have a lit cell that looks different from the unlit
// one.
TEST(SampleWindowArtTest, EveryBarButtonHasAMarkedCellAtItsSource) {
    const CSampleArt art("wnd_tray");
    ASSERT_TRUE(art.Drawn());
    auto check = [&](DWORD index, POINT at) {
        const STrayButtonDef& def = SystemTrayButtons[index];
        ASSERT_TRUE(art.Contains(at.x, at.y, def.width, TRAY_HEIGHT)) << "button " << index;
        for (LONG y = 0; y < TRAY_HEIGHT; ++y) {
            for (LONG x = 0; x < def.width; ++x)
                ASSERT_EQ(art.At(at.x + x, at.y + y)[3], 255)
                    << "button " << index << " at " << x << "," << y;
        }
        EXPECT_GE(art.LightPixels(at.x + 2, at.y + 3, def.width - 4, TRAY_HEIGHT - 5), 8u)
            << "button " << index << " at " << at.x << "," << at.y << " has no label or icon";
    };
    for (DWORD i = 0; i < TRAY_BUTTON_COUNT; ++i) {
        const STrayButtonDef& def = SystemTrayButtons[i];
        check(i, def.normal);
        if (def.lit.x == def.normal.x && def.lit.y == def.normal.y) continue;
        check(i, def.lit);
        DWORD differing = 0;
        for (LONG y = 0; y < TRAY_HEIGHT; ++y) {
            for (LONG x = 0; x < def.width; ++x)
                differing += std::memcmp(art.At(def.normal.x + x, def.normal.y + y),
                                         art.At(def.lit.x + x, def.lit.y + y), 4) != 0;
        }
        EXPECT_GT(differing, static_cast<DWORD>(def.width * TRAY_HEIGHT / 2)) << "button " << i;
    }
    EXPECT_GE(art.LightPixels(97, 68, 93, 16), 20u) << "the auto-save notice has no text";
}

// The choice button is the left body (1, 1) 252 wide, the middle (1, 46) stretched and the right
// cap (1, 91) 59 wide, all 45 high: where two parts meet, the column beside the join looks like
// the part's inside, so no edge line runs down the middle of a button.
TEST(SampleWindowArtTest, TheChoiceButtonPartsJoinWithoutASeam) {
    const CSampleArt art("wnd_dest");
    ASSERT_TRUE(art.Drawn());
    // {join column, an inside column of the same part, top row}
    const LONG joins[][3] = {{252, 200, 1}, {1, 100, 46}, {252, 100, 46}, {1, 30, 91}};
    for (const auto& join : joins) {
        for (LONG y = join[2] + 3; y < join[2] + 42; ++y)
            EXPECT_EQ(std::memcmp(art.At(join[0], y), art.At(join[1], y), 4), 0)
                << "column " << join[0] << " row " << y;
    }
}

// The back log's scroll thumb at x 802, 32 wide, has caps at y 5 and 20 (7 rows) round a middle
// of 8 rows at y 12 that stretches, so its rows are all alike; the voice icons (32 x 32 at y 28,
// 61 and 94 + 32 per playing frame) and the guide labels (16 rows high) each show something, and
// the four playing frames differ.
TEST(SampleWindowArtTest, TheBackLogThumbIconsAndLabelsAreInPlace) {
    const CSampleArt art("wnd_log");
    ASSERT_TRUE(art.Drawn());
    for (LONG y = 13; y < 20; ++y)
        EXPECT_TRUE(art.SameRow(802, 32, 12, y)) << "thumb middle row " << y;
    EXPECT_GE(art.LightPixels(802, 5, 32, 7), 16u) << "top cap";
    EXPECT_GE(art.LightPixels(802, 20, 32, 7), 16u) << "bottom cap";
    EXPECT_FALSE(art.SameRow(802, 32, 5, 12)) << "the cap is rounded, unlike the middle";

    const LONG icons[] = {28, 61, 94, 126, 158, 190};
    for (LONG y : icons)
        EXPECT_GE(art.DrawnPixels(802, y, 32, 32), 60u) << "voice icon at y " << y;
    for (int a = 2; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) {
            bool same = true;
            for (LONG j = 0; j < 32 && same; ++j)
                same = art.SameRow(802, 32, icons[a] + j, icons[b] + j) && same;
            EXPECT_FALSE(same) << "playing frames at y " << icons[a] << " and " << icons[b];
        }
    }
    const LONG labels[][3] = {{828, 348, 31}, {875, 364, 77}, {875, 348, 45}};
    for (const auto& label : labels)
        EXPECT_GE(art.LightPixels(label[0], label[1], label[2], 16), 20u)
            << "label at " << label[0] << "," << label[1];
}

// The eight check box pictures of the dialogs, 223 x 15 at (1, 119 + 17 i), each show the box and
// its label, in every look.
TEST(SampleWindowArtTest, EveryCheckBoxPictureHasItsBoxAndLabel) {
    const CSampleArt art("wnd_dialog_parts");
    ASSERT_TRUE(art.Drawn());
    for (LONG i = 0; i < 8; ++i) {
        const LONG y = 119 + 17 * i;
        ASSERT_TRUE(art.Contains(1, y, 223, 15));
        EXPECT_GE(art.DrawnPixels(1, y, 15, 15), 40u) << "box " << i;
        EXPECT_GE(art.DrawnPixels(18, y, 206, 15), 100u) << "label " << i;
    }
}

// The control guide's key caps at the places of the guide's icon table carry their key's name:
// digits at x 12 (15 for 1, 13 for 3 and 5), letters at x 41, function keys at x 66, each 12 rows
// from y 10 in steps of 16, at least 10 wide.
TEST(SampleWindowArtTest, TheControlGuideKeyCapsAreNamed) {
    const CSampleArt art("control_guide");
    ASSERT_TRUE(art.Drawn());
    auto check = [&](LONG x, LONG y, const std::string& key) {
        ASSERT_TRUE(art.Contains(x, y, 10, 12)) << key;
        EXPECT_EQ(art.DrawnPixels(x, y, 10, 12), 120u) << key << ": the cap is opaque";
        EXPECT_GE(art.DarkPixels(x + 1, y + 1, 18, 10), 6u) << key << " has no name";
    };
    for (LONG d = 0; d < 10; ++d)
        check(d == 1 ? 15 : d == 3 || d == 5 ? 13 : 12, 10 + 16 * d, std::to_string(d));
    for (LONG c = 0; c < 26; ++c)
        check(41, 10 + 16 * c, std::string(1, static_cast<char>('A' + c)));
    for (LONG n = 1; n <= 24; ++n)
        check(66, 10 + 16 * (n - 1), "F" + std::to_string(n));
}

}  // namespace
