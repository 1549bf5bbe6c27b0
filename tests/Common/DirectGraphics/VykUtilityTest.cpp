/*
 * Writes containers of generated pictures into a data folder and loads them back, comparing sizes,
 * pixels, result codes and log records with what was put in. The fixture's `world` supplies the
 * folder, the known pictures and the captured log, while the textures are made on the global
 * `g_Graphics`. The same loaders are driven three ways: directly, through jobs on the global
 * `g_ThreadWorker`, and through a job object run on the calling thread. Worker tests that depend
 * on timing pause the worker, post, change the caller's state, then resume, wait for the id and
 * query its result. Failed loads are checked for what they leave behind as well as for their code.
 */
#include "Common/DirectGraphics/VykUtility.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/CRC.h"
#include "Lib/app/MosaicAreaEs.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/ImageLoadKit.h"
#include "tools/lib/MosaicWriter.h"
#include "tools/lib/VykWriter.h"

namespace {

using TestSupport::Bytes;
using TestSupport::CImageLoadWorld;

// The result these tests expect for several kinds of bad content: a wrong tag or CRC, an image
// index past the end, and mosaic data that is refused.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
// The Win32 error for a cancelled operation, 1223, as an HRESULT.
constexpr HRESULT kCancelled = MakeHr(0x800704C7);

class VykUtilityTest : public ::testing::Test {
protected:
    // A container of one picture per size, named "<file>" in the data folder.
    void WriteSizes(const std::string& file, const std::vector<std::pair<DWORD, DWORD>>& sizes) {
        // Pictures are stored in the order of `sizes`, so a position in that list is the image
        // index used in the loads: {{300, 200}, {1, 1}} makes index 1 the single pixel.
        std::vector<Bytes> pictures;
        for (const auto& [w, h] : sizes)
            pictures.push_back(CImageLoadWorld::KnownPng(w, h));
        world.WriteVyk(file, CImageLoadWorld::Container(pictures));
    }
    HANDLE Open(const std::u16string& path) {
        // Shared for reading, and starting at offset 0. A failed open is recorded as a test
        // failure but the invalid handle is still returned, because ASSERT cannot be used in a
        // function with a result.
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        return file;
    }
    static ULONGLONG Position(HANDLE file) {
        LARGE_INTEGER zero{}, at{};
        // Moving by zero from the current position reports the offset without changing it.
        SetFilePointerEx(file, zero, &at, FILE_CURRENT);
        return static_cast<ULONGLONG>(at.QuadPart);
    }

    CImageLoadWorld world;
};

// A handler for running a job on the calling thread.
class CRecordingHandler : public IThreadJobHandlerInterface {
public:
    // The handler does not ask for cancellation, so a cancelled result must come from the job's
    // own `Cancel`.
    bool IsCancelRequested() override { return false; }
    // Counts up here and down in `Unlock`, so 0 after the run means that locks and unlocks
    // balanced, on failing paths too.
    void Lock() override { ++locks; }
    void Unlock() override { --locks; }
    // Keeps the last value reported, which the test reads as the job's HRESULT.
    void SetValue(DWORD r2) override { value = r2; }
    int locks = 0;
    DWORD value = 0;
};

// Several numbers share a result (7, 9, 17, 24 and 36 all become `kCorrupt`), so the original
// number cannot be recovered from the HRESULT. 43 and 0xFFFFFFFF check that large numbers become a
// failure and not S_OK.
TEST(Pim004UtilityTest, ErrorNumbersMapToHresults) {
    const struct {
        DWORD error;
        HRESULT expected;
    } cases[] = {
        {0, S_OK},
        {1, E_FAIL},
        {2, E_OUTOFMEMORY},
        {4, E_INVALIDARG},
        {5, MakeHr(0x8007000D)},
        {6, MakeHr(0x8007006E)},
        {7, kCorrupt},
        {9, kCorrupt},
        {10, MakeHr(0x8007001E)},
        {11, MakeHr(0x8007001D)},
        {16, MakeHr(0x80040203)},
        {17, kCorrupt},
        {18, E_FAIL},
        {20, kCancelled},
        {21, MakeHr(0x80070019)},
        {24, kCorrupt},
        {28, E_FAIL},
        {36, kCorrupt},
        {37, E_FAIL},
        {38, E_NOTIMPL},
        {39, E_ACCESSDENIED},
        {40, MakeHr(0x80070020)},
        {41, MakeHr(0x80070002)},
        {42, MakeHr(0x80070003)},
        {43, E_FAIL},
        {0xFFFFFFFFu, E_FAIL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pim004ErrorToHResult(c.error), c.expected) << c.error;
}

TEST(Pim004UtilityTest, OwnerTextsAndFileKeys) {
    BYTE block[VYK_OWNER_SIZE] = {};
    // Copies the eight letters without a terminator; the zeroed byte after them ends the text.
    std::copy_n("Talvonex", 8, block);
    EXPECT_TRUE(Pim004CheckOwnerTag(block));
    // The letters are now followed by a ninth, so a comparison of just the first eight would
    // wrongly accept the block.
    block[8] = 'X';
    EXPECT_FALSE(Pim004CheckOwnerTag(block));
    std::fill(std::begin(block), std::end(block), 'V');  // no terminator inside the block
    EXPECT_FALSE(Pim004CheckOwnerTag(block));
    EXPECT_FALSE(Pim004CheckOwnerTag(nullptr));

    // The key is the file part's, lower-cased, whichever separator the path uses.
    BYTE key[VYK_KEY_MATERIAL_MAX], expected[VYK_KEY_MATERIAL_MAX];
    const DWORD length = MakeVykKeyBlock("bg0001.vyk", expected);
    for (const char16_t* path : {u"C:\\data\\BG0001.VYK", u"/data/bg0001.vyk", u"Bg0001.vyk"}) {
        // The lengths must agree before the bytes are compared, since `length` bounds the
        // comparison of both buffers.
        ASSERT_EQ(Pim004KeyFromFileName(path, key), length);
        EXPECT_TRUE(std::equal(key, key + length, expected));
    }
    // Capitals beyond ASCII (full-width, Greek, Cyrillic) are lower-cased too, as the writer does.
    const std::string lower = Platform::Utf16ToCp932(u"ｂｇαβд.vyk");
    const DWORD wideLength = MakeVykKeyBlock(lower.c_str(), expected);
    for (const char16_t* path : {u"ＢＧΑΒД.VYK", u"ｂｇαβд.vyk"}) {
        ASSERT_EQ(Pim004KeyFromFileName(path, key), wideLength);
        EXPECT_TRUE(std::equal(key, key + wideLength, expected));
    }
    // The writer's side must reach the same CP932 name from a path with a folder and capitals;
    // otherwise the reader would derive a different key for the file it wrote.
    EXPECT_EQ(Tools::VykKeyNameOfPath("data/ＢＧΑΒД.VYK"), lower);
}

TEST_F(VykUtilityTest, CreatedTextureIsThePowerOfTwoWithThePictureAtTheTopLeft) {
    WriteSizes("pic.vyk", {{300, 200}, {1, 1}});
    CSTexture texture;
    DWORD size[2] = {};
    ASSERT_EQ(LoadVykDataImage(&texture, size, u"pic.vyk", 0, true, 0, 0, 0, nullptr, 0), S_OK);
    // The longer side, 300, is rounded up to the next power of two, and the texture is square: 512
    // x 512. The size reported to the caller stays that of the picture.
    EXPECT_EQ(texture.GetSize(), 512u);
    EXPECT_EQ(size[0], 300u);
    EXPECT_EQ(size[1], 200u);
    const std::vector<DWORD> pixels = CImageLoadWorld::Pixels(texture);
    // Pixels are stored in rows of 512, not 300. The points include both ends of the top row and
    // the last pixel of the picture; (17, 123) is found at 123 * 512 + 17 = 62993.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {299u, 0u}, {17u, 123u}, {299u, 199u}})
        EXPECT_EQ(pixels[y * 512 + x], CImageLoadWorld::KnownArgb(x, y)) << x << "," << y;
    // The first column to the right of the picture and the first row below it must be clear.
    EXPECT_EQ(pixels[0 * 512 + 300], 0u);
    EXPECT_EQ(pixels[200 * 512 + 0], 0u);

    // The texture from the first load is reused: with create set, the old 512 texture is replaced
    // by one of size 1, as 1 is already a power of two.
    ASSERT_EQ(LoadVykDataImage(&texture, size, u"pic.vyk", 1, true, 0, 0, 0, nullptr, 0), S_OK);
    EXPECT_EQ(texture.GetSize(), 1u);
}

TEST_F(VykUtilityTest, WithoutCreateTheImageMustFit) {
    // Against a texture of 64, the first picture fits exactly, the second is one pixel too wide,
    // and the third is small enough to depend on its offset.
    WriteSizes("fit.vyk", {{64, 64}, {65, 64}, {32, 33}});
    CSTexture texture;
    ASSERT_EQ(texture.CreateSystemMemory(&g_Graphics, 64, 0), S_OK);
    ASSERT_EQ(LoadVykDataImage(&texture, nullptr, u"fit.vyk", 0, false, 0, 0, 0, nullptr, 0), S_OK);
    // Taken after the good load, so the comparison below shows that the three refused loads
    // changed no pixel.
    const std::vector<DWORD> before = CImageLoadWorld::Pixels(texture);
    EXPECT_EQ(before[63 * 64 + 63], CImageLoadWorld::KnownArgb(63, 63));
    EXPECT_EQ(LoadVykDataImage(&texture, nullptr, u"fit.vyk", 1, false, 0, 0, 0, nullptr, 0), E_FAIL);
    // 32 + 33 = 65 rows are needed and there are 64. One row higher, at 31, the same picture ends
    // exactly at 64 and is accepted further down.
    EXPECT_EQ(LoadVykDataImage(&texture, nullptr, u"fit.vyk", 2, false, 32, 32, 0, nullptr, 0), E_FAIL);
    // A negative offset is an invalid argument, a different result from the E_FAIL of a picture
    // that does not fit.
    EXPECT_EQ(LoadVykDataImage(&texture, nullptr, u"fit.vyk", 0, false, -1, 0, 0, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(texture.GetSize(), 64u);
    EXPECT_EQ(CImageLoadWorld::Pixels(texture), before);
    // At an offset, inside.
    ASSERT_EQ(LoadVykDataImage(&texture, nullptr, u"fit.vyk", 2, false, 32, 31, 0, nullptr, 0), S_OK);
    // Picture pixel (4, 5) lands at (32 + 4, 31 + 5) = (36, 36), index 36 * 64 + 36 = 2340.
    EXPECT_EQ(CImageLoadWorld::Pixels(texture)[(31 + 5) * 64 + 32 + 4], CImageLoadWorld::KnownArgb(4, 5));
}

TEST_F(VykUtilityTest, RefusedContainersAndSizesLeaveNoTexture) {
    Tools::SVykContainer stranger = CImageLoadWorld::Container({CImageLoadWorld::KnownPng(4, 4)});
    // Nothing but the owner text differs from a container that loads.
    stranger.owner = "Stranger";
    world.WriteVyk("stranger.vyk", stranger);
    // Far beyond any texture the device makes: refused before anything is made.
    WriteSizes("huge.vyk", {{40000, 1}});
    CSTexture texture;
    EXPECT_EQ(LoadVykDataImage(&texture, nullptr, u"stranger.vyk", 0, true, 0, 0, 0, nullptr, 0), E_FAIL);
    EXPECT_EQ(LoadVykDataImage(&texture, nullptr, u"huge.vyk", 0, true, 0, 0, 0, nullptr, 0),
              MakeHr(0x8007000D));
    EXPECT_EQ(LoadVykDataImage(&texture, nullptr, u"missing.vyk", 0, true, 0, 0, 0, nullptr, 0),
              MakeHr(0x80070002));
    // The same object went through all three refusals, so a null texture shows that none of them
    // left one behind.
    EXPECT_EQ(texture.GetTexture(), nullptr);
    EXPECT_TRUE(world.log.HasRecord("error : owner"));
}

// Each file's images are told apart by their widths: 10 x (file + 1) + image.
TEST_F(VykUtilityTest, ImageIdsNameFileAndImage) {
    // File 0 gets widths 10 and 11, file 1 gets 20 and 21, so the width alone tells which file and
    // which image was read.
    const auto sizes = [](DWORD file) {
        return std::vector<std::pair<DWORD, DWORD>>{{10 * (file + 1), 2}, {10 * (file + 1) + 1, 2}};
    };
    for (const char* kind : {"bg", "bu", "fa"}) {
        for (DWORD file = 0; file < 2; ++file)
            WriteSizes(std::string(kind) + "000" + std::to_string(file) + ".vyk", sizes(file));
    }
    using Loader = HRESULT (*)(CSTexture*, DWORD, DWORD*);
    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // drive three loaders.
    const Loader bg = [](CSTexture* t, DWORD id, DWORD* s) { return LoadBgImage(t, id, true, s); };
    const Loader bu = [](CSTexture* t, DWORD id, DWORD* s) { return LoadBustupImage(t, id, true, s); };
    const Loader fa = [](CSTexture* t, DWORD id, DWORD* s) { return LoadFaceImage(t, id, true, s); };
    // An id holds 512 images per file: for backgrounds 513 = 1 * 512 + 1, image 1 of file 1, width
    // 21. Face ids count from 1, so 513 becomes 512, image 0 of file 1, width 20, and face 0 is
    // invalid. Background 2 names a third image in a file that has two.
    const struct {
        Loader load;
        DWORD id;
        HRESULT result;
        DWORD width;
    } cases[] = {
        {bg, 0, S_OK, 10},        {bg, 1, S_OK, 11},    {bg, 512, S_OK, 20}, {bg, 513, S_OK, 21},
        {bu, 513, S_OK, 21},      {fa, 1, S_OK, 10},    {fa, 2, S_OK, 11},   {fa, 513, S_OK, 20},
        {fa, 0, E_INVALIDARG, 0}, {bg, 2, kCorrupt, 0},
    };
    for (const auto& c : cases) {
        CSTexture texture;
        DWORD size[2] = {};
        EXPECT_EQ(c.load(&texture, c.id, size), c.result) << c.id;
        // For the two failing rows the expected width is 0, the starting value, so a failed load
        // must leave the caller's size alone.
        EXPECT_EQ(size[0], c.width) << c.id;
    }
    WCHAR name[MAX_PATH];
    DWORD index = 0;
    // 1027 = 2 * 512 + 3 gives file 2, image 3. The name is worked out by arithmetic; no
    // bu0002.vyk was written.
    ASSERT_EQ(MakeBustupFileName(name, &index, 1027), S_OK);
    EXPECT_EQ(std::u16string(name), u"bu0002.vyk");
    EXPECT_EQ(index, 3u);

    DWORD size[2] = {};
    // Here ids count from 1, unlike `LoadBgImage`: 514 becomes 513, image 1 of file 1, width 21.
    // Id 0 therefore names nothing and is refused.
    EXPECT_TRUE(GetBgImageSize(514, size));
    EXPECT_EQ(size[0], 21u);
    EXPECT_FALSE(GetBgImageSize(0, size));
    // The output may be null when just the presence of the image is asked for. Asking for the
    // origin too makes the same id fail, as the picture carries no such record.
    EXPECT_TRUE(GetBustupImageInfo(1, false, nullptr));
    EXPECT_FALSE(GetBustupImageInfo(1, true, nullptr)) << "no origin record";
}

TEST_F(VykUtilityTest, SizeRestoresTheFilePositionOfAContainerInsideAFile) {
    Tools::SVykContainer container = CImageLoadWorld::Container({CImageLoadWorld::KnownPng(30, 20)});
    container.keyName = "inner.vyk";
    Bytes bytes;
    ASSERT_TRUE(Tools::BuildVykContainer(container, &bytes));
    // 100 filler bytes put the container at a non-zero offset, so a reader that took its offsets
    // from the start of the file would land in the filler.
    bytes.insert(bytes.begin(), 100, 0xEE);
    HANDLE file = Open(world.Write("outer.bin", bytes));
    const LONGLONG at = 100;
    ASSERT_EQ(SetFilePosition(file, &at, FILE_BEGIN), S_OK);
    DWORD size[2] = {};
    // The container was written under the key name inner.vyk; the key must come from the file part
    // of the name passed here, not from outer.bin or the folder.
    ASSERT_EQ(GetVykImageSize(file, u"x\\inner.vyk", 0, size), S_OK);
    EXPECT_EQ(size[0], 30u);
    EXPECT_EQ(size[1], 20u);
    // Back at the start of the container, 100, and not at 0 or wherever reading ended.
    EXPECT_EQ(Position(file), 100u);
    CloseHandle(file);
}

TEST_F(VykUtilityTest, OriginRecordsAreCheckedByTagAndCrc) {
    const Bytes png = CImageLoadWorld::KnownPng(8, 8);
    Bytes good = Tools::VykWithOrigin(png, -160, 480);
    Bytes badTag = good, badCrc = good;
    // The last letter of the tag is changed and the CRC over the tag and both coordinates is made
    // again, so the tag comparison alone can refuse this record.
    badTag[png.size() + 3] = 'X';  // 'ORGX' with its CRC made again
    WORD crc = Crc16Init();
    Crc16Update(badTag.data() + png.size(), 12, &crc);
    // The CRC is stored with its high byte first, in the two bytes after the 12 it covers.
    badTag[png.size() + 12] = static_cast<BYTE>(crc >> 8);
    badTag[png.size() + 13] = static_cast<BYTE>(crc);
    // One flipped bit in the stored CRC, with tag and coordinates left intact.
    badCrc.back() ^= 1;
    world.WriteVyk("origin.vyk", CImageLoadWorld::Container({good, badTag, badCrc, png}));
    const struct {
        DWORD index;
        HRESULT result;
    } cases[] = {{0, S_OK}, {1, kCorrupt}, {2, kCorrupt}, {3, kCorrupt}};
    for (const auto& c : cases) {
        // Starts at a value that is not expected, so a successful read must really fill both
        // coordinates.
        POINT point{7, 7};
        EXPECT_EQ(GetVykImageOrigin(&point, u"origin.vyk", c.index, nullptr, 0), c.result) << c.index;
        if (c.result == S_OK) {
            EXPECT_EQ(point.x, -160);
            EXPECT_EQ(point.y, 480);
        }
    }

    // The record that ends a whole file.
    Bytes whole = Tools::VykWithOrigin(Bytes(5, 0), 12, 34);
    CRWFile file;
    ASSERT_EQ(file.Open(world.Write("whole.bin", whole).c_str(), true, false, false), S_OK);
    POINT point{};
    ASSERT_EQ(ReadVykOriginRecord(&point, &file), S_OK);
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 34);
    CRWFile tiny;
    // The record takes 12 bytes plus a 2-byte CRC, 14 in all; 13 bytes are one too few and must be
    // refused without reading before the start of the file.
    ASSERT_EQ(tiny.Open(world.Write("tiny.bin", Bytes(13, 0)).c_str(), true, false, false), S_OK);
    EXPECT_EQ(ReadVykOriginRecord(&point, &tiny), kCorrupt);
}

TEST_F(VykUtilityTest, NamesAreFoundByFilePartOrWholeName) {
    const Bytes png = CImageLoadWorld::KnownPng(2, 2);
    const std::u16string path =
        world.WriteVyk("names.vyk", CImageLoadWorld::Container({png, png, png}, {"", "bg\\Sky.png", "夜空"}));
    HANDLE file = Open(path);
    // With `whole` false the text is compared with the part after the last separator, otherwise
    // with the complete stored name; letter case is ignored in both. SKY.PNG thus finds bg\Sky.png
    // by its file part but not as a whole name, and sky without the extension matches neither way.
    const struct {
        const char16_t* text;
        bool whole;
        HRESULT result;
        DWORD index;
    } cases[] = {
        {u"SKY.PNG", false, S_OK, 1},           {u"SKY.PNG", true, MakeHr(0x80070490), 0},
        {u"BG\\sky.png", true, S_OK, 1},        {u"夜空", false, S_OK, 2},
        {u"sky", false, MakeHr(0x80070490), 0},
    };
    for (const auto& c : cases) {
        DWORD index = 0;
        const LONGLONG start = 0;
        // The container is read from the handle's current position, so each lookup is given a
        // fresh start.
        ASSERT_EQ(SetFilePosition(file, &start, FILE_BEGIN), S_OK);
        EXPECT_EQ(FindVykImageIndex(&index, file, u"names.vyk", c.text, c.whole, nullptr, 0), c.result);
        // A name that is not found leaves the index at its starting 0, which is also a valid
        // index, so callers must look at the result first.
        EXPECT_EQ(index, c.index);
    }
    const LONGLONG start = 0;
    ASSERT_EQ(SetFilePosition(file, &start, FILE_BEGIN), S_OK);
    C4ykContentsInfo contents;
    // The directory is read once here; the lookups below take no file handle.
    ASSERT_EQ(contents.Load(file, u"names.vyk", nullptr, 0), S_OK);
    ASSERT_EQ(contents.GetCount(), 3u);
    EXPECT_EQ(contents.IndexOf(u"sky.png", false), 1u);
    // The largest DWORD stands for not found, so it cannot be mistaken for image 0.
    EXPECT_EQ(contents.IndexOf(u"sky.png", true), 0xFFFFFFFFu);
    ASSERT_NE(contents.Find(u"夜空", true), nullptr);
    EXPECT_EQ(contents.Find(u"夜空", true)->index, 2u);
    EXPECT_EQ(contents.Find(u"夜空", true)->width, 2u);
    EXPECT_EQ(contents.Find(nullptr, false), nullptr);
    CloseHandle(file);
}

TEST_F(VykUtilityTest, ArraysLoadWholeOrNotAtAll) {
    Bytes broken = CImageLoadWorld::KnownPng(16, 16);
    // Inverts one byte in the middle, so the damage shows when the picture is decoded and not when
    // the container is opened.
    broken[broken.size() / 2] ^= 0xFF;  // inside the image data
    const std::u16string good = world.WriteVyk(
        "three.vyk",
        CImageLoadWorld::Container({CImageLoadWorld::KnownPng(3, 3), CImageLoadWorld::KnownPng(100, 40),
                                    CImageLoadWorld::KnownPng(1, 1)}));
    const std::u16string bad =
        world.WriteVyk("bad.vyk", CImageLoadWorld::Container({CImageLoadWorld::KnownPng(3, 3), broken,
                                                              CImageLoadWorld::KnownPng(1, 1)}));
    CSTextureArray array;
    CRWFile file;
    ASSERT_EQ(file.Open(good.c_str(), true, false, false), S_OK);
    ASSERT_EQ(array.LoadFromFile(&file, u"three.vyk", nullptr, nullptr), S_OK);
    ASSERT_EQ(array.GetCount(), 3u);
    // 100 x 40 is placed in a 128 texture, so its last pixel (99, 39) is at 39 * 128 + 99 = 5091.
    EXPECT_EQ(array.GetAt(1)->GetSize(), 128u);
    EXPECT_EQ(CImageLoadWorld::Pixels(*array.GetAt(1))[39 * 128 + 99], CImageLoadWorld::KnownArgb(99, 39));
    // An index equal to the count gives null.
    EXPECT_EQ(array.GetAt(3), nullptr);

    CRWFile badFile;
    ASSERT_EQ(badFile.Open(bad.c_str(), true, false, false), S_OK);
    // The first picture of this file is sound and the second is not. The array must end empty,
    // keeping neither that first picture nor the three from the earlier load.
    EXPECT_TRUE(FAILED(array.LoadFromFile(&badFile, u"bad.vyk", nullptr, nullptr)));
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.Allocate(0), E_INVALIDARG);
}

TEST_F(VykUtilityTest, MosaicAreasOfAnImage) {
    const Bytes png = CImageLoadWorld::KnownPng(8, 8);
    Tools::SVykContainer container = CImageLoadWorld::Container({png, png, png, png});
    // The first number is the kind of shape: 0 is the round kind the loader takes, 1 is a kind it
    // refuses.
    const std::vector<Tools::SMozShape> round{{0, {400, 300, 30, 30}}}, square{{1, {10, 10, 20, 20}}};
    Tools::SMozFaults swapped;
    swapped.swapShapeCrc = true;
    const Bytes corrupt = Tools::BuildMosaicBlock(round, swapped);
    // Image 0 gets a valid round shape, image 1 no mosaic data, image 2 an unsupported shape and
    // image 3 a block with a wrong shape CRC.
    container.images[0].chunks.push_back(Tools::VykMosaicChunk(Tools::BuildMosaicBlock(round)));
    container.images[2].chunks.push_back(Tools::VykMosaicChunk(Tools::BuildMosaicBlock(square)));
    container.images[3].chunks.push_back(Tools::VykMosaicChunk(corrupt));
    world.WriteVyk("bg0000.vyk", container);

    CEsMosaicArea area;
    ASSERT_EQ(area.Create(100, 800, 600), 0u);
    CSTexture texture;
    ASSERT_EQ(LoadBgImage(&texture, 0, true, nullptr, &area), S_OK);
    EXPECT_EQ(area.GetCount(), 1u);
    // Without mosaic data the area empties and the picture still loads.
    ASSERT_EQ(LoadBgImage(&texture, 1, true, nullptr, &area), S_OK);
    EXPECT_EQ(area.GetCount(), 0u);
    EXPECT_NE(texture.GetTexture(), nullptr);

    // Shapes other than round ones, and data that does not parse, are refused; the area keeps its
    // shapes.
    const std::u16string path = world.dir.U16() + u"/bg0000.vyk";
    // Fills the area again with one shape, so the refusals that follow have something to preserve.
    ASSERT_EQ(LoadMosaicFromVykFile(path.c_str(), 0, nullptr, 0, &area), S_OK);
    for (DWORD index : {2u, 3u}) {
        EXPECT_EQ(LoadMosaicFromVykFile(path.c_str(), index, nullptr, 0, &area), kCorrupt) << index;
        EXPECT_EQ(area.GetCount(), 1u) << index;
    }
    EXPECT_TRUE(world.log.HasRecord("モザイク情報にサポートしない形状が含まれています。"));
    // An image without mosaic data is not an error here: S_FALSE tells it apart from a load that
    // filled the area.
    EXPECT_EQ(LoadMosaicFromVykFile(path.c_str(), 1, nullptr, 0, &area), S_FALSE);
}

TEST_F(VykUtilityTest, PostedLoadIsCollectedFilledAndReadsItsOwnOffsets) {
    Tools::SVykContainer container = CImageLoadWorld::Container({CImageLoadWorld::KnownPng(300, 200)});
    container.keyName = "inner.vyk";
    Bytes bytes;
    ASSERT_TRUE(Tools::BuildVykContainer(container, &bytes));
    bytes.insert(bytes.begin(), 64, 0);
    HANDLE file = Open(world.Write("outer.bin", bytes));
    const LONGLONG at = 64;
    ASSERT_EQ(SetFilePosition(file, &at, FILE_BEGIN), S_OK);

    // The worker is held so that the job cannot start before the caller has moved and closed its
    // handle; without the pause the test would depend on timing.
    ASSERT_EQ(g_ThreadWorker.Pause(), TJ_OK);
    CSTexture texture;
    DWORD size[2] = {};
    DWORD id = 0;
    // The job writes through the `texture` and `size` pointers later, so both must stay alive
    // until the wait below returns.
    ASSERT_EQ(
        PostLoadVykImageJob(&texture, size, file, 0, true, 0, 0, 0, u"inner.vyk", nullptr, 0, &id, 1000),
        S_OK);
    // The caller moves its handle, and closes it, before the job runs.
    const LONGLONG zero = 0;
    ASSERT_EQ(SetFilePosition(file, &zero, FILE_BEGIN), S_OK);
    CloseHandle(file);
    // Must come before the wait, as a paused worker would leave the job unrun.
    ASSERT_EQ(g_ThreadWorker.Resume(), TJ_OK);
    ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
    // Odd starting values, so that success and 0 can come only from the query.
    DWORD r1 = 99, r2 = 99;
    ASSERT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
    EXPECT_EQ(r1, TJR_SUCCESS);
    EXPECT_EQ(r2, 0u);
    EXPECT_EQ(size[0], 300u);
    EXPECT_EQ(texture.GetSize(), 512u);
    EXPECT_EQ(CImageLoadWorld::Pixels(texture)[199 * 512 + 299], CImageLoadWorld::KnownArgb(299, 199));

    // By id through the worker, the job filling the mosaic area from the container it opens; a
    // mosaic it refuses fails the job and leaves the area empty.
    Tools::SVykContainer backgrounds =
        CImageLoadWorld::Container({CImageLoadWorld::KnownPng(5, 6), CImageLoadWorld::KnownPng(5, 6)});
    // Image 0 carries two round shapes, which are accepted; image 1 carries a shape of the refused
    // kind.
    backgrounds.images[0].chunks.push_back(
        Tools::VykMosaicChunk(Tools::BuildMosaicBlock({{0, {400, 300, 30, 30}}, {0, {10, 10, 20, 20}}})));
    backgrounds.images[1].chunks.push_back(Tools::VykMosaicChunk(Tools::BuildMosaicBlock({{1, {1, 1, 2, 2}}})));
    world.WriteVyk("bg0000.vyk", backgrounds);
    CEsMosaicArea area;
    ASSERT_EQ(area.Create(100, 800, 600), 0u);
    CSTexture background;
    const struct {
        DWORD image;
        DWORD result;
        DWORD shapes;
    } cases[] = {{0, TJR_SUCCESS, 2}, {1, TJR_FAILED, 0}};
    for (const auto& c : cases) {
        // Paused again for each image, so the count of 0 below is seen before the job can fill the
        // area.
        ASSERT_EQ(g_ThreadWorker.Pause(), TJ_OK);
        // Passing `&id` turns the load into a posted job. S_OK means that it was queued: image 1
        // gets it too, and its failure shows up in the query.
        ASSERT_EQ(LoadBgImage(&background, c.image, true, size, &area, &id), S_OK) << c.image;
        EXPECT_EQ(area.GetCount(), 0u) << c.image;  // emptied at once, filled by the job
        ASSERT_EQ(g_ThreadWorker.Resume(), TJ_OK);
        ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
        ASSERT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
        EXPECT_EQ(r1, c.result) << c.image;
        EXPECT_EQ(area.GetCount(), c.shapes) << c.image;
    }
    // `r2` still holds the answer for the last row of the table, the refused mosaic, so this check
    // depends on the order of the rows.
    EXPECT_EQ(r2, static_cast<DWORD>(kCorrupt));
    // Without an area the mosaic data plays no part. The 5 x 6 picture gives a texture of 8.
    ASSERT_EQ(LoadBgImage(&background, 0, true, size, nullptr, &id), S_OK);
    ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
    ASSERT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
    EXPECT_EQ(r1, TJR_SUCCESS);
    EXPECT_EQ(background.GetSize(), 8u);
}

TEST_F(VykUtilityTest, PostsRefusedWithoutPostingAnything) {
    world.WriteVyk("pic.vyk", CImageLoadWorld::Container({CImageLoadWorld::KnownPng(4, 4)}));
    CSTexture texture;
    DWORD id = 0;
    // One character more than a job's name may hold; it must be refused and not cut short.
    const std::u16string longName(VYK_JOB_NAME_CHARS + 1, u'a');
    EXPECT_EQ(PostLoadVykDataImage(&texture, nullptr, longName.c_str(), 0, true, 0, 0, 0, nullptr, 0, &id, 0),
              E_INVALIDARG);
    // One byte more than the largest key, so copying it into a buffer of the maximum size would
    // overrun.
    const BYTE key[VYK_KEY_MATERIAL_MAX + 1] = {1, 2, 3};
    EXPECT_EQ(PostLoadVykDataImage(&texture, nullptr, u"pic.vyk", 0, true, 0, 0, 0, key, sizeof key, &id, 0),
              E_INVALIDARG);
    EXPECT_EQ(PostLoadVykDataImage(&texture, nullptr, u"pic.vyk", 0, true, 0, 0, 0, nullptr, 0, nullptr, 0),
              E_INVALIDARG);
    HRESULT fromWorker = S_OK;
    // The same arguments posted from another thread are refused with a code of their own, so the
    // calling thread is what makes the difference.
    TestSupport::RunOnOtherThread([&] {
        fromWorker =
            PostLoadVykDataImage(&texture, nullptr, u"pic.vyk", 0, true, 0, 0, 0, nullptr, 0, &id, 0);
    });
    EXPECT_EQ(fromWorker, MakeHr(0x80040202));
    // Checked after all four refusals: the worker has nothing to do and `id` was not given a
    // number.
    EXPECT_FALSE(g_ThreadWorker.IsBusy());
    EXPECT_EQ(id, 0u);
}

TEST_F(VykUtilityTest, JobRunsAsItsResultsSay) {
    WriteSizes("pic.vyk", {{40, 30}, {65, 64}});
    const std::u16string path = world.dir.U16() + u"/pic.vyk";
    // `r1` is the job's verdict and `r2` the HRESULT behind it. The picture that is 65 wide gives
    // E_INVALIDARG here, where the direct load reports E_FAIL. Index 5 is past the two images of
    // the file.
    const struct {
        DWORD index;
        bool create, cancel;
        DWORD r1;
        HRESULT r2;
    } cases[] = {
        {0, true, false, TJR_SUCCESS, S_OK},
        {0, true, true, TJR_CANCELLED, kCancelled},
        {1, false, false, TJR_FAILED, E_INVALIDARG},  // does not fit the 64 texture
        {5, true, false, TJR_FAILED, kCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CSTexture texture;
        // Each job starts with a texture already present, which makes the check at the end of the
        // loop meaningful.
        ASSERT_EQ(texture.CreateSystemMemory(&g_Graphics, 64, 0), S_OK);
        CThreadJob_Load4ykForSTexture job;
        HANDLE file = Open(path);
        ASSERT_EQ(job.Init(&texture, nullptr, file, 0, c.index, c.create, 0, 0, 0, path.c_str(), u"pic.vyk",
                           nullptr, 0),
                  S_OK);
        // Cancelled before it runs, so the job has to notice the request by itself when `Run`
        // starts.
        if (c.cancel) job.Cancel();
        CRecordingHandler handler;
        EXPECT_EQ(job.Run(&handler), c.r1);
        EXPECT_EQ(static_cast<HRESULT>(handler.value), c.r2);
        EXPECT_EQ(handler.locks, 0);
        // A texture the job was to make is released when it fails; one it was given is kept.
        EXPECT_EQ(texture.GetTexture() != nullptr, c.r1 == TJR_SUCCESS || !c.create);
    }
    WCHAR text[128];
    CThreadJob_Load4ykForSTexture described;
    // A null texture and an invalid handle are accepted by `Init`, which is enough to test the
    // description without running the job.
    ASSERT_EQ(described.Init(nullptr, nullptr, INVALID_HANDLE_VALUE, 0, 3, false, 0, 0, 0, u"a.vyk", u"a.vyk",
                             nullptr, 0),
              S_OK);
    ASSERT_EQ(described.Describe(text, 128), S_OK);
    // The invalid handle has all bits set and is printed as 32 bits.
    EXPECT_EQ(std::u16string(text), u"file=\"a.vyk\", index=3, handle=0xffffffff");
    EXPECT_EQ(described.Describe(nullptr, 128), E_INVALIDARG);
    // The cancellation is logged at the cancel level, never as an error.
    const auto lines = world.log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.level == LOG_CANCEL && line.text.find("cancel") != std::string::npos;
    }));
    EXPECT_FALSE(world.log.HasRecord("cancel"));
}

}  // namespace
