#include "tools/lib/VykWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Lib/app/MosaicArea.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VykKit.h"
#include "tools/lib/PictureDraw.h"

namespace {

using namespace TestSupport;

constexpr DWORD kArgb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// The build tree: from the environment, else the folder above this test program's.
std::filesystem::path BinDir() {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    return binDir ? std::filesystem::path(binDir)
                  : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

int RunTool(const std::string& tool, const std::string& arguments) {
    return std::system(((BinDir() / "tools" / tool).string() + " " + arguments + " 2>/dev/null").c_str());
}

std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

TEST(VykManifest, ItemsBecomeChunksInTheirOrder) {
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

TEST(VykContainerWriter, RefusesWhatItCannotWrite) {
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

TEST(PictureSource, DrawsShapesOverAGradient) {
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

// The tools as the sample game's build runs them: a picture drawn, packed with a manifest,
// read back the way the game reads it; a mosaic block on its own.
TEST(VykPackTool, PacksWhatTheGameReads) {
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

// The sample game's backgrounds open as the game opens them and show the night sky.
TEST(SampleData, BackgroundsOpenAsTheGameOpensThem) {
    LogCapture log;
    const std::filesystem::path file = BinDir() / "data" / "bg0000.vyk";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    CPim004Loader loader;
    ASSERT_EQ(OpenVyk(loader, Platform::Utf8ToUtf16(file.string()), "bg0000.vyk"), PIM_OK);
    SPim004Header header{};
    header.size = sizeof header;
    ASSERT_EQ(loader.GetHeader(&header), PIM_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(header.owner), VYK_OWNER_TEXTS[0]);
    ASSERT_GE(loader.GetImageCount(), 1u);
    std::vector<DWORD> pixels(800 * 600, 0);
    SImageTarget sink = PackedSink(pixels.data(), 800, 600, 4, kArgb);
    ASSERT_EQ(loader.DecodeImageWithAlpha(0, &sink, 1, nullptr, nullptr), PIM_OK);
    const DWORD sky = pixels[10 * 800 + 10], moon = pixels[118 * 800 + 592];
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF);  // blue over red
    EXPECT_LT(sky & 0xFF, 0x60u);
    EXPECT_GT((moon >> 16) & 0xFF, 0xC0u);
}

}  // namespace
