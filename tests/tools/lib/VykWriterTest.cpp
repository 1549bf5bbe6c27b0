#include "tools/lib/VykWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>

#include "Lib/app/CRC.h"
#include "Lib/app/MosaicArea.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ToolRun.h"
#include "tests/support/VykKit.h"
#include "tools/lib/PictureDraw.h"

namespace {

using namespace TestSupport;

constexpr DWORD kArgb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};

int RunTool(const std::string& tool, const std::string& arguments) {
    return std::system((ToolPath(tool) + " " + arguments + " 2>/dev/null").c_str());
}

std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

TEST(VykManifestTest, ItemsBecomeChunksInTheirOrder) {
    CTempDir dir;
    dir.Write("a.png", "\x89PNG....");
    dir.Write("b.jpg", "\xFF\xD8....");
    Tools::SVykContainer c;
    std::string error;
    ASSERT_TRUE(
        Tools::ParseVykManifest("# two images\n"
                                "owner Talvonex\n"
                                "image\n"
                                "  name bg\\夜空\n"
                                "  mosaic centre 1 2 3 4\n"
                                "  picture b.jpg\n"
                                "  origin 5 -6\r\n"
                                "  mosaic rect 7 8 9 10\n"
                                "  comment two words\n"
                                "image\n"
                                "  alpha a.png\n",
                                dir.Path().string(), &c, &error))
        << error;
    EXPECT_EQ(c.owner, "Talvonex");
    ASSERT_EQ(c.images.size(), 2u);
    const auto& chunks = c.images[0].chunks;
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].tag, "FTAG");
    EXPECT_EQ(std::string(chunks[0].data.begin(), chunks[0].data.end()), Platform::Utf16ToCp932(u"bg\\夜空"));
    // Both shapes make one block, where the first shape line stood.
    EXPECT_EQ(chunks[1].tag, "MOZ_");
    CMosaicArea area;
    ASSERT_EQ(area.LoadFromMemory(chunks[1].data.data(), static_cast<DWORD>(chunks[1].data.size())),
              MOSAIC_OK);
    ASSERT_EQ(area.Shapes().size(), 2u);
    EXPECT_EQ(area.Shapes()[1].field[3], 10);
    EXPECT_EQ(chunks[2].tag, "PICT");
    EXPECT_EQ(VykPartEncoding(chunks[2].partFlags), VYK_ENCODING_JPEG);
    EXPECT_EQ(chunks[2].data.size(), 6u + 14);  // the origin record at its end
    EXPECT_EQ(std::string(chunks[3].data.begin(), chunks[3].data.end()), "two words");
    EXPECT_EQ(c.images[1].chunks[0].tag, "EXAL");
    EXPECT_EQ(VykPartEncoding(c.images[1].chunks[0].partFlags), VYK_ENCODING_PNG);

    const struct {
        std::string text;
        const char* why;
    } bad[] = {
        {"picture a.png\n", "before the first 'image'"},
        {"image\npicture missing.png\n", "cannot read"},
        {"image\norigin 1 2\n", "needs a picture"},
        {"image\npicture a.png\norigin 1\n", "origin X Y"},
        {"image\nmosaic oval 1 2 3 4\n", "centre X Y HW HH"},
        {"image\ndraw a.png\n", "unknown item"},
        {"image\nname " + std::string(1025, 'n') + "\n", "1024 bytes"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        error.clear();
        EXPECT_FALSE(Tools::ParseVykManifest(b.text, dir.Path().string(), &c, &error));
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
    }
}

// The reader refuses an alpha picture of another size than its picture, so the manifest does
// too, in either order, and names both files with their sizes.
TEST(VykManifestTest, AnAlphaPictureOfAnotherSizeIsRefused) {
    CTempDir dir;
    const auto png = [&](const char* name, const char* source) {
        Tools::SPicture p;
        std::vector<BYTE> bytes;
        ASSERT_TRUE(Tools::DrawPicture(source, &p));
        ASSERT_TRUE(Tools::EncodePicturePng(p, &bytes));
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
    };
    png("pic.png", "size 16 8\ngradient #102040 #102040\n");
    png("same.png", "size 16 8\ngradient #ffffff #ffffff\n");
    png("small.png", "size 8 8\ngradient #ffffff #ffffff\n");
    Tools::SVykContainer c;
    std::string error;
    EXPECT_TRUE(Tools::ParseVykManifest("image\npicture pic.png\nalpha same.png\n", dir.Path().string(), &c,
                                        &error))
        << error;
    for (const char* text : {"image\npicture pic.png\nalpha small.png\n", "image\nalpha small.png\npicture pic.png\n"}) {
        SCOPED_TRACE(text);
        error.clear();
        EXPECT_FALSE(Tools::ParseVykManifest(text, dir.Path().string(), &c, &error));
        EXPECT_NE(error.find("line 3: "), std::string::npos) << error;
        EXPECT_NE(error.find("small.png is 8x8"), std::string::npos) << error;
        EXPECT_NE(error.find("pic.png is 16x8"), std::string::npos) << error;
    }
}

TEST(VykContainerWriterTest, RefusesWhatItCannotWrite) {
    Tools::SVykContainer c;
    Tools::Bytes bytes;
    std::string error;
    EXPECT_FALSE(Tools::BuildVykContainer(c, &bytes, nullptr, &error));  // no key name
    c.keyName = "x.vyk";
    c.owner = std::string(64, 'o');
    EXPECT_FALSE(Tools::BuildVykContainer(c, &bytes, nullptr, &error));
    c.owner = "Vell";
    c.images.push_back({{Tools::VykRawChunk("TAG", {})}, {}});
    EXPECT_FALSE(Tools::BuildVykContainer(c, &bytes, nullptr, &error));
    c.images.clear();
    c.faults.flipByte = 1000;
    EXPECT_FALSE(Tools::BuildVykContainer(c, &bytes, nullptr, &error));
    EXPECT_EQ(Tools::VykKeyNameOfPath("data/BG0000.VYK"), "bg0000.vyk");
    EXPECT_EQ(Tools::VykKeyNameOfPath("a\\b\\Dest.vyk"), "dest.vyk");
}

TEST(PictureSourceTest, DrawsShapesOverAGradient) {
    Tools::SPicture p;
    std::string error;
    ASSERT_TRUE(
        Tools::DrawPicture("# a test\n"
                           "size 4 3\n"
                           "gradient #000000 #ff0080\n"
                           "rect 3 0 5 1 #00ff00\n"
                           "disc 0 2 0 #0000ff80\n",
                           &p, &error))
        << error;
    ASSERT_EQ(p.rgba.size(), 4u * 3 * 4);
    auto at = [&](DWORD x, DWORD y) { return &p.rgba[(y * 4 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[0], 0);
    EXPECT_EQ(at(1, 2)[0], 0xFF);
    EXPECT_EQ(at(1, 2)[2], 0x80);
    EXPECT_EQ(at(3, 0)[1], 0xFF);  // the rectangle, cut at the picture's edge
    EXPECT_EQ(at(3, 1)[0], 0x7F);  // the gradient below it
    EXPECT_EQ(at(0, 2)[2], 0xC0);  // half the blue over the gradient's 0x80
    EXPECT_EQ(at(0, 2)[0], 0x7F);
    for (const char* bad : {"gradient #000000 #ffffff\n", "size 0 3\n", "size 2 2\nrect 0 0 1 1 red\n",
                            "size 2 2\ndisc 0 0 1 #000000 extra\n", "size 2 2\nline 0 0 1 1\n", ""}) {
        EXPECT_FALSE(Tools::DrawPicture(bad, &p, &error)) << bad;
    }
}

// Window art: a one-pixel border round a hole, and a gradient box whose rows run from one colour
// to the other.
TEST(PictureSourceTest, DrawsFramesAndGradientBoxes) {
    Tools::SPicture p;
    std::string error;
    ASSERT_TRUE(Tools::DrawPicture("size 6 6\nframe 1 1 4 4 1 #ff0000\nbox 0 5 6 1 #00ff00 #0000ff\n", &p, &error))
        << error;
    auto at = [&](DWORD x, DWORD y) { return &p.rgba[(y * 6 + x) * 4]; };
    EXPECT_EQ(at(1, 1)[0], 0xFF);
    EXPECT_EQ(at(4, 4)[0], 0xFF);
    EXPECT_EQ(at(2, 2)[3], 0);  // inside the border
    EXPECT_EQ(at(0, 0)[3], 0);  // outside it
    EXPECT_EQ(at(3, 5)[1], 0xFF);  // a one-row box takes its top colour
    // Shapes reaching past the picture on every side draw their part on it.
    ASSERT_TRUE(Tools::DrawPicture("size 4 4\nframe -2 -2 8 8 3 #ff0000\n", &p, &error)) << error;
    auto lit = [&](DWORD x, DWORD y) { return p.rgba[(y * 4 + x) * 4 + 3] != 0; };
    EXPECT_TRUE(lit(0, 0) && lit(3, 3) && lit(0, 3) && lit(3, 0));
    EXPECT_FALSE(lit(1, 1) || lit(2, 2) || lit(1, 2) || lit(2, 1));
    ASSERT_TRUE(Tools::DrawPicture("size 4 2\nbox -1 -2 6 4 #000000 #ffffff\n", &p, &error)) << error;
    EXPECT_EQ(p.rgba[0], 170);                // row 0 is the box's third of four: t = 2 * 255 / 3
    EXPECT_EQ(p.rgba[(1 * 4 + 3) * 4], 255);  // row 1 its last
    for (const char* bad : {"size 2 2\nframe 0 0 2 2 0 #ffffff\n", "size 2 2\nbox 0 0 2 2 #ffffff\n"})
        EXPECT_FALSE(Tools::DrawPicture(bad, &p, &error)) << bad;
}

// A glow of radius 0 is its centre pixel, drawn as a disc of radius 0 draws it (its falloff was
// 0 / 0, and the pixel was left out).
TEST(PictureSourceTest, GlowOfRadiusZeroIsItsCentre) {
    Tools::SPicture glow, disc;
    std::string error;
    ASSERT_TRUE(Tools::DrawPicture("size 3 3\nglow 1 1 0 #ff000080\n", &glow, &error)) << error;
    ASSERT_TRUE(Tools::DrawPicture("size 3 3\ndisc 1 1 0 #ff000080\n", &disc, &error)) << error;
    EXPECT_NE(glow.rgba[(1 * 3 + 1) * 4 + 3], 0);
    EXPECT_EQ(glow.rgba, disc.rgba);
}

// Labels of the window art: a word centred in its box in the pixel font, refused when it does not
// fit or has a character without a glyph; a triangle filled inside its corners only.
TEST(PictureSourceTest, DrawsLabelsAndTriangles) {
    Tools::SPicture p;
    std::string error;
    ASSERT_TRUE(Tools::DrawPicture("size 20 11\ntext 2 1 17 9 #ffffff I_L\n", &p, &error)) << error;
    auto lit = [&](DWORD x, DWORD y) { return p.rgba[(y * p.width + x) * 4 + 3] != 0; };
    // "I_L" is 17 wide: its left edge at x 2, its top at y 2.
    EXPECT_TRUE(lit(3, 2));    // the I's top bar
    EXPECT_TRUE(lit(4, 5));    // its stem
    EXPECT_FALSE(lit(2, 5));   // beside the stem
    EXPECT_FALSE(lit(10, 5));  // the space
    EXPECT_TRUE(lit(14, 8));   // the L's foot
    EXPECT_TRUE(lit(18, 8));
    EXPECT_FALSE(lit(18, 2));
    for (DWORD x = 0; x < p.width; ++x)
        EXPECT_FALSE(lit(x, 1) || lit(x, 9) || lit(x, 10)) << x;

    ASSERT_TRUE(Tools::DrawPicture("size 8 8\ntri 0 0 8 0 0 8 #ff0000\n", &p, &error)) << error;
    EXPECT_TRUE(lit(0, 0));
    EXPECT_TRUE(lit(3, 3));   // centre (3.5, 3.5) inside the long edge
    EXPECT_FALSE(lit(4, 4));  // (4.5, 4.5) beyond it
    EXPECT_FALSE(lit(7, 7));
    for (const char* bad : {"size 20 9\ntext 0 0 10 9 #ffffff LONG\n", "size 20 9\ntext 0 0 20 6 #ffffff A\n",
                            "size 20 9\ntext 0 0 20 9 #ffffff abc\n", "size 8 8\ntri 0 0 8 0 0 #ff0000\n",
                            "size 8 8\ntri 0 0 9000 0 0 8 #ff0000\n"})
        EXPECT_FALSE(Tools::DrawPicture(bad, &p, &error)) << bad;
}

// Japanese labels in the system's gothic face: each line centred in the box, nothing outside it;
// two lines stand one above the other, and a label that does not fit (or names no size) is refused.
TEST(PictureSourceTest, DrawsJapaneseLabelsLineByLine) {
    Tools::SPicture p;
    std::string error;
    ASSERT_TRUE(Tools::DrawPicture("size 80 40\nlabel 10 0 60 40 #ffffff 16 灯|油の火\n", &p, &error))
        << error;
    auto alpha = [&](DWORD x, DWORD y) { return p.rgba[(y * p.width + x) * 4 + 3]; };
    // Which columns and rows of the picture hold ink.
    DWORD left = p.width, right = 0, top = p.height, bottom = 0;
    for (DWORD y = 0; y < p.height; ++y)
        for (DWORD x = 0; x < p.width; ++x)
            if (alpha(x, y) != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_LE(left, right) << "nothing drawn";
    EXPECT_GE(left, 10u);
    EXPECT_LT(right, 70u);
    EXPECT_GT(right - left, 36u) << "the three characters of the longer line";
    EXPECT_LT(right - left, 50u);
    EXPECT_LE(std::max(40 - left, right - 40), 4u + std::min(40 - left, right - 40)) << "centred";
    EXPECT_GT(bottom - top, 20u) << "two lines";
    // Between the lines' glyphs, a row of the top line's "灯" column range holds ink in the top
    // half only: the first line has one character, centred.
    int topHalfOutsideCentre = 0;
    for (DWORD y = top; y < 18; ++y)
        for (DWORD x = left; x < 30; ++x)
            topHalfOutsideCentre += alpha(x, y) != 0;
    EXPECT_EQ(topHalfOutsideCentre, 0) << "the one character of the first line is centred";
    for (const char* bad : {"size 40 20\nlabel 0 0 20 20 #ffffff 16 灯台守り\n",  // too wide
                            "size 40 20\nlabel 0 0 40 10 #ffffff 16 灯\n",        // too tall
                            "size 40 20\nlabel 0 0 40 20 #ffffff 灯\n",           // no size
                            "size 40 20\nlabel 0 0 40 20 #ffffff 200 灯\n"})      // size out of range
        EXPECT_FALSE(Tools::DrawPicture(bad, &p, &error)) << bad;
}

// The tools as the sample game's build runs them: a picture drawn, packed with a manifest,
// read back the way the game reads it; a mosaic block on its own.
TEST(VykPackToolTest, PacksWhatTheGameReads) {
    LogCapture log;
    CTempDir dir;
    dir.Write("sky.txt", "size 16 8\ngradient #102040 #102040\ndisc 8 4 2 #ffffff\n");
    dir.Write("mask.txt", "size 16 8\ngradient #000000 #000000\nrect 0 0 8 8 #ffffff\n");
    ASSERT_EQ(RunTool("picgen", Quote(dir.File("sky.jpg")) + " " + Quote(dir.File("sky.txt"))), 0);
    ASSERT_EQ(RunTool("picgen", Quote(dir.File("mask.png")) + " " + Quote(dir.File("mask.txt"))), 0);
    dir.Write("pack.txt", "image\nname 空\npicture sky.jpg\nalpha mask.png\nmosaic centre 8 4 2 2\n");
    ASSERT_EQ(RunTool("vykpack", "pack " + Quote(dir.File("Sky.vyk")) + " " + Quote(dir.File("pack.txt"))),
              0);

    CPim004Loader loader;
    ASSERT_EQ(OpenVyk(loader, dir.U16() + u"/Sky.vyk", "sky.vyk"), PIM_OK);
    WCHAR name[4] = {};
    EXPECT_EQ(loader.ReadImageName(0, 0, name, 4), PIM_OK);
    EXPECT_EQ(std::u16string(name), u"空");
    std::vector<DWORD> pixels(16 * 8, 0);
    SImageTarget sink = PackedSink(pixels.data(), 16, 8, 4, kArgb);
    ASSERT_EQ(loader.DecodeImageWithAlpha(0, &sink, 1, nullptr, nullptr), PIM_OK);
    EXPECT_EQ(pixels[4 * 16 + 8] >> 24, 0u);      // the mask's dark half
    EXPECT_EQ(pixels[4 * 16 + 2] >> 24, 0xFFu);   // its bright half
    EXPECT_GT(pixels[4 * 16 + 8] & 0xFF, 0xE0u);  // the disc
    EXPECT_LT(pixels[0] & 0xFF0000, 0x300000u);   // the sky

    dir.Write("shapes.txt", "centre 1 2 3 4\n");
    ASSERT_EQ(RunTool("vykpack", "moz --swap-shape-crc " + Quote(dir.File("s.moz")) + " " +
                                     Quote(dir.File("shapes.txt"))),
              0);
    const std::string block = dir.Read("s.moz");
    CMosaicArea area;
    EXPECT_EQ(area.LoadFromMemory(block.data(), static_cast<DWORD>(block.size())), MOSAIC_ERR_BAD_DATA);

    // Refusals: a manifest the tool cannot read, and a broken variant's option out of range.
    dir.Write("bad.txt", "image\npicture none.png\n");
    EXPECT_NE(RunTool("vykpack", "pack " + Quote(dir.File("b.vyk")) + " " + Quote(dir.File("bad.txt"))), 0);
    EXPECT_NE(RunTool("vykpack", "pack --chunk-length 3:0:1 " + Quote(dir.File("b.vyk")) + " " +
                                     Quote(dir.File("pack.txt"))),
              0);
}

// The sample game's pictures open as the game opens them: the night sky with the mosaic over its
// lamp, and the bust-ups with their alpha pictures and origins.
class SampleDataTest : public ::testing::Test {
protected:
    void Open(const char* name) {
        const std::filesystem::path file = BinDir() / "data" / name;
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        ASSERT_EQ(OpenVyk(m_loader, Platform::Utf8ToUtf16(file.string()), name), PIM_OK);
        SPim004Header header{};
        header.size = sizeof header;
        ASSERT_EQ(m_loader.GetHeader(&header), PIM_OK);
        EXPECT_STREQ(reinterpret_cast<const char*>(header.owner), VYK_OWNER_TEXTS[0]);
    }
    std::vector<DWORD> Decode(DWORD index, DWORD width, DWORD height) {
        std::vector<DWORD> pixels(static_cast<size_t>(width) * height, 0);
        SImageTarget sink = PackedSink(pixels.data(), width, height, 4, kArgb);
        EXPECT_EQ(m_loader.DecodeImageWithAlpha(index, &sink, 1, nullptr, nullptr), PIM_OK);
        return pixels;
    }

    LogCapture m_log;
    CPim004Loader m_loader;
};

TEST_F(SampleDataTest, NightSkyWithItsLampUnderAMosaic) {
    ASSERT_NO_FATAL_FAILURE(Open("bg0000.vyk"));
    ASSERT_GE(m_loader.GetImageCount(), 1u);
    const std::vector<DWORD> pixels = Decode(0, 800, 600);
    const DWORD sky = pixels[10 * 800 + 10], moon = pixels[118 * 800 + 592];
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF);  // blue over red
    EXPECT_LT(sky & 0xFF, 0x60u);
    EXPECT_GT((moon >> 16) & 0xFF, 0xC0u);

    BYTE block[256];
    ASSERT_EQ(m_loader.ReadMosaicData(0, block, sizeof block), PIM_OK);
    SPim004ImageInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(m_loader.GetImageInfo(0, &info), PIM_OK);
    CMosaicArea area;
    ASSERT_EQ(area.LoadFromMemory(block, info.layout.mosaicLength), MOSAIC_OK);
    ASSERT_EQ(area.Shapes().size(), 1u);
    EXPECT_EQ(area.Shapes()[0].field[0], 400);
    EXPECT_EQ(area.Shapes()[0].field[1], 300);
}

TEST_F(SampleDataTest, BustupsStandOnTheirAlpha) {
    ASSERT_NO_FATAL_FAILURE(Open("bu0000.vyk"));
    ASSERT_EQ(m_loader.GetImageCount(), 2u);
    const struct {
        const char16_t* name;
        bool warmCoat;
    } people[] = {{u"bu\\灯.jpg", true}, {u"bu\\蓮.jpg", false}};
    for (DWORD i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        SPim004ImageInfo info{};
        info.size = sizeof info;
        ASSERT_EQ(m_loader.GetImageInfo(i, &info), PIM_OK);
        ASSERT_EQ(info.picture.width, 320u);
        ASSERT_EQ(info.picture.height, 480u);
        EXPECT_EQ(info.alpha.width, 320u);
        WCHAR name[16] = {};
        ASSERT_EQ(m_loader.ReadImageName(i, 0, name, 16), PIM_OK);
        EXPECT_EQ(std::u16string(name), people[i].name);

        const std::vector<DWORD> pixels = Decode(i, 320, 480);
        EXPECT_EQ(pixels[5 * 320 + 5] >> 24, 0u);         // the ground around them is transparent
        EXPECT_EQ(pixels[208 * 320 + 160] >> 24, 0xFFu);  // the face
        const DWORD coat = pixels[440 * 320 + 80];
        EXPECT_EQ(coat >> 24, 0xFFu);
        EXPECT_EQ(((coat >> 16) & 0xFF) > (coat & 0xFF), people[i].warmCoat) << std::hex << coat;

        // The origin at the bottom centre ends the picture.
        ASSERT_EQ(m_loader.SeekAbsolute(info.layout.picturePosition + info.layout.pictureLength - 14),
                  PIM_OK);
        BYTE record[14];
        WORD plain = Crc16Init();
        ASSERT_EQ(m_loader.ReadScrambled(record, 14, nullptr, &plain), PIM_OK);
        EXPECT_EQ(plain, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 4), "ORGN");
        EXPECT_EQ(record[4] | record[5] << 8, 160);
        EXPECT_EQ(record[8] | record[9] << 8, 480);
    }
}

}  // namespace
