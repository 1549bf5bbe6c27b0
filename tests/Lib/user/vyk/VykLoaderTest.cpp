/*
 * Tests the loader for VYK containers by building them with the tool library, writing them to a
 * temporary directory and reading them back. Opening needs key material derived from the file
 * name, and reading scrambled data needs a second key set afterwards; a scan then records where an
 * image's chunks lie, and the read and decode calls work from that record. Damaged containers are
 * made by changing a chunk's fields or by asking the builder for a fault at a position taken from
 * the layout it reports. Decodes go into buffers prefilled with a known pattern, so untouched
 * memory can be told from written memory. The factory, error mapping and key functions are tested
 * directly at the end.
 */
#include "Lib/user/vyk/VykLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "Lib/app/CRC.h"
#include "Lib/app/MosaicArea.h"
#include "Lib/user/vyk/PngWriter.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VykKit.h"

namespace {

using namespace TestSupport;
using Tools::SVykChunk;
using Tools::SVykContainer;
using Tools::SVykImage;

// Channel masks in the order red, green, blue, alpha, for a 32-bit pixel of the form 0xAARRGGBB.
constexpr DWORD kArgb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// The same byte four times, so DWORD and byte buffers share one untouched pattern. It differs from
// the opaque alpha 0xFF that a JPEG decode writes.
constexpr DWORD kFill = 0xA5A5A5A5;
constexpr BYTE kFillByte = 0xA5;

// Names and comments are stored as bytes in this code page, so lengths in the tests are byte
// counts, not UTF-16 characters.
std::string Cp932(const std::u16string& text) {
    return Platform::Utf16ToCp932(text);
}

// The library's own decode of a JPEG as 0x00RRGGBB.
std::vector<DWORD> JpegColours(const Bytes& jpeg) {
    Bytes rgb;
    EXPECT_TRUE(BareDecodeJpeg(jpeg, rgb));
    std::vector<DWORD> out;
    // The bound stops before an incomplete triple, and an empty decode gives an empty list. The
    // top byte stays zero so that callers can OR in the alpha they expect.
    for (size_t i = 0; i + 3 <= rgb.size(); i += 3)
        out.push_back(DWORD(rgb[i]) << 16 | DWORD(rgb[i + 1]) << 8 | rgb[i + 2]);
    return out;
}

// Three images: a JPEG with a grey PNG alpha, a name, a comment and mosaic shapes; an RGBA PNG
// with an origin record; a PNG whose chunks are repeated and mixed with a chunk of another tag.
struct SThree {
    // The picture and its alpha part are both 8 × 4, which lets the decode tests compare them
    // pixel by pixel.
    Bytes jpeg = PatternJpeg(8, 4);
    Bytes alpha = PatternGreyPng(8, 4);
    Bytes rgba = RgbaPng(3, 2, PatternPixels(3, 2, 4, 3));
    Bytes extra = PatternGreyPng(5, 5, 4);
    // Two shapes, the count the mosaic test expects after parsing the block again.
    Bytes mosaic = Tools::BuildMosaicBlock({{0, {100, 80, 10, 6}}, {1, {0, 0, 20, 30}}});

    SVykContainer Container() const {
        SVykContainer c;
        SVykImage first;
        // The chunk order is part of the test: picture, mosaic and alpha are expected at ordinals
        // 0, 1 and 2, with the name and comment not counted.
        first.chunks = {Tools::VykNameChunk("bg\\one.jpg"), Tools::VykPictureChunk(jpeg),
                        Tools::VykMosaicChunk(mosaic), Tools::VykAlphaChunk(alpha),
                        Tools::VykCommentChunk(Cp932(u"灯守り"))};
        SVykImage second;
        second.chunks = {Tools::VykPictureChunk(Tools::VykWithOrigin(rgba, 12, -34))};
        SVykImage third;
        // Two pictures and four names against one picture and three names that are kept. The
        // second picture is 8 pixels wide and the first 5, so the reported width shows which one
        // was taken.
        third.chunks = {Tools::VykNameChunk("a"),      Tools::VykRawChunk("XTRA", {1, 2, 3}),
                        Tools::VykPictureChunk(extra), Tools::VykNameChunk(Cp932(u"夜空")),
                        Tools::VykPictureChunk(jpeg),  Tools::VykNameChunk("c"),
                        Tools::VykNameChunk("fourth"), Tools::VykCommentChunk("")};
        c.images = {first, second, third};
        return c;
    }
};

class VykLoaderTest : public ::testing::Test {
protected:
    // Pass a layout to learn the byte positions of the parts in the file, as the fault tests do.
    std::u16string WriteThree(const std::string& name = "three.vyk", Tools::SVykLayout* layout = nullptr) {
        return WriteVyk(m_dir, name, m_three.Container(), layout);
    }
    SPim004ImageInfo Info(CPim004Loader& loader, DWORD index, DWORD expected = PIM_OK) {
        SPim004ImageInfo info{};
        // The loader checks the record's size field, so it must be set before the call. On an
        // expected failure the returned record is of no interest to the callers.
        info.size = sizeof info;
        EXPECT_EQ(loader.GetImageInfo(index, &info), expected) << "image " << index;
        return info;
    }

    LogCapture m_log;
    CDebugCapture m_debug;
    CTempDir m_dir;
    SThree m_three;
};

TEST_F(VykLoaderTest, OpensByPathAndByHandleAtAnOffset) {
    CPim004Loader loader;
    SPim004Header header{};
    header.size = sizeof header;
    // A stale count that the closed loader has to overwrite with zero.
    header.imageCount = 77;
    // Closed: no images and the empty header.
    EXPECT_EQ(loader.GetImageCount(), 0u);
    EXPECT_EQ(loader.GetHeader(&header), PIM_OK);
    EXPECT_EQ(header.imageCount, 0u);
    EXPECT_EQ(header.version, 0u);

    const std::u16string path = WriteThree();
    ASSERT_EQ(OpenVyk(loader, path, "three.vyk"), PIM_OK);
    EXPECT_EQ(loader.GetImageCount(), 3u);
    ASSERT_EQ(loader.GetHeader(&header), PIM_OK);
    EXPECT_EQ(header.version, VYK_VERSION);
    EXPECT_STREQ(reinterpret_cast<const char*>(header.owner), "Vell");
    // Kept for comparison with the positions found through the handle further down.
    const SPim004ImageInfo byPath = Info(loader, 1);
    EXPECT_EQ(byPath.picture.width, 3u);

    // The same container 37 bytes into another file, opened from the handle's position.
    std::string bytes = m_dir.Read("three.vyk");
    // The 37 leading bytes are not part of the container, so any position taken from the start of
    // the file would miss the data.
    m_dir.Write("pack.bin", std::string(37, 'x') + bytes);
    HANDLE file = CreateFileW((m_dir.U16() + u"/pack.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // OpenHandle takes the current file position as the container's start, so the seek must come
    // before it.
    SetFilePointer(file, 37, nullptr, FILE_BEGIN);
    const Bytes material = VykKeyBlock("three.vyk");
    CPim004Loader inner;
    ASSERT_EQ(inner.OpenHandle(file, material.data(), static_cast<DWORD>(material.size())), PIM_OK);
    // The data key is a second key, made here from the owner name that the header carries. It is
    // set only after the open has succeeded.
    const Bytes key = VykKeyBlock("Vell");
    ASSERT_EQ(inner.SetKeyData(key.data(), static_cast<DWORD>(key.size())), PIM_OK);
    EXPECT_EQ(inner.GetImageCount(), 3u);
    const SPim004ImageInfo atOffset = Info(inner, 1);
    // Reported positions are absolute in the file, not relative to the container, so they grow by
    // the 37 bytes in front. Code that seeks with them must not add the start again.
    EXPECT_EQ(atOffset.layout.picturePosition, byPath.layout.picturePosition + 37);
    std::vector<DWORD> pixels(6, kFill);
    SImageTarget sink = PackedSink(pixels.data(), 3, 2, 4, kArgb);
    EXPECT_EQ(inner.DecodeImageWithAlpha(1, &sink, 1, nullptr, nullptr), PIM_OK);
    const Bytes rgba = PatternPixels(3, 2, 4, 3);
    // Pixel 5 is the last of 3 × 2 and starts at byte 5 * 4 = 20 of the RGBA source, so its alpha
    // is byte 23.
    EXPECT_EQ(pixels[5], DWORD(rgba[23]) << 24 | DWORD(rgba[20]) << 16 | DWORD(rgba[21]) << 8 | rgba[22]);

    // ReadScrambled reads where the caller put the file: here the origin record of image 1.
    SetFilePointer(file,
                   static_cast<LONG>(atOffset.layout.picturePosition + atOffset.layout.pictureLength - 14),
                   nullptr, FILE_BEGIN);
    // Four bytes of tag, two 4-byte coordinates and a 2-byte CRC: 14 in all, which is why the seek
    // goes back 14 from the picture's end.
    BYTE record[14];
    WORD plain = Crc16Init();
    ASSERT_EQ(inner.ReadScrambled(record, 14, nullptr, &plain), PIM_OK);
    EXPECT_EQ(std::memcmp(record, "ORGN", 4), 0);
    // Running the CRC over data followed by its own stored CRC ends at zero, so no separate
    // comparison is needed.
    EXPECT_EQ(plain, 0);

    // Closing leaves the caller's handle open, and the loader empty.
    inner.Close();
    EXPECT_EQ(inner.GetImageCount(), 0u);
    ASSERT_EQ(inner.GetHeader(&header), PIM_OK);
    EXPECT_EQ(header.imageCount, 0u);
    EXPECT_EQ(header.owner[0], 0);
    // A seek to the start returns the new position 0, which it could not do on a closed handle.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_EQ(inner.OpenHandle(INVALID_HANDLE_VALUE, material.data(), 1), PIM_ERR_TARGET);
    CloseHandle(file);
}

// Each way a container fails to open, and the loader stays closed after it.
TEST_F(VykLoaderTest, OpenFailures) {
    Tools::SVykLayout layout;
    // Writes the undamaged container first, because several faults below are placed by its layout.
    WriteThree("three.vyk", &layout);
    struct SCase {
        const char* what;
        // Changes the container before it is built. Some of these functions capture layout by
        // reference, so it must stay alive and unchanged while the table is in use.
        std::function<void(SVykContainer&)> spoil;
        // Empty means the key that belongs to the container.
        std::string keyName;
        DWORD result;
    } cases[] = {
        {"another signature", [](SVykContainer& c) { c.faults.signature = "VYK!"; }, "",
         PIM_ERR_NOT_CONTAINER},
        {"version 0x0301", [](SVykContainer& c) { c.faults.version = 0x0301; }, "",
         PIM_ERR_CONTAINER_VERSION},
        {"a changed filler byte", [&](SVykContainer& c) { c.faults.flipByte = layout.fillerAfter; }, "",
         PIM_ERR_NOT_CONTAINER},
        {"a changed index byte", [&](SVykContainer& c) { c.faults.flipByte = layout.index + 5; }, "",
         PIM_ERR_NOT_CONTAINER},
        {"header CRC stored the wrong way", [](SVykContainer& c) { c.faults.swapHeaderCrc = true; }, "",
         PIM_ERR_NOT_CONTAINER},
        {"cut inside the header", [&](SVykContainer& c) { c.faults.truncate = layout.headerEnd - 1; }, "",
         PIM_ERR_READ},
        {"another file's key", [](SVykContainer&) {}, "other.vyk", PIM_ERR_NOT_CONTAINER},
    };
    // Keys whose filler lengths add up alike would pass the header's CRC; these do not.
    auto fillers = [](const Bytes& key) {
        DWORD a = 0, b = 0;
        DeriveVykFillerLengths(key.data(), static_cast<DWORD>(key.size()), &a, &b);
        // The sum is compared, not the single lengths, since keys with different parts but an
        // equal sum would still lead to the same header.
        return a + b;
    };
    const Bytes material = VykKeyBlock("three.vyk");
    Bytes other = material;
    // Changes the content but not the length, so the later open is not refused for the size of its
    // key.
    other[0] ^= 0x55;
    ASSERT_NE(fillers(VykKeyBlock("other.vyk")), fillers(material));
    ASSERT_NE(fillers(other), fillers(material));
    // The filler case flips the byte at fillerAfter. With an empty filler that position would
    // belong to something else.
    ASSERT_GT(layout.fillerAfterLength, 0u);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SVykContainer container = m_three.Container();
        // The file is called broken.vyk but keeps the key name of three.vyk. The filler lengths
        // come from the key, so another name would move the parts away from the positions in
        // layout.
        container.keyName = "three.vyk";
        c.spoil(container);
        const std::u16string path = WriteVyk(m_dir, "broken.vyk", container);
        CPim004Loader loader;
        const Bytes material = VykKeyBlock(c.keyName.empty() ? "three.vyk" : c.keyName.c_str());
        EXPECT_EQ(loader.OpenFile(path.c_str(), material.data(), static_cast<DWORD>(material.size())),
                  c.result);
        // A failed open must not leave a half-read image count behind.
        EXPECT_EQ(loader.GetImageCount(), 0u);
    }

    CPim004Loader loader;
    const std::u16string good = m_dir.U16() + u"/three.vyk";
    EXPECT_EQ(loader.OpenFile(good.c_str(), nullptr, 0), PIM_ERR_NO_KEY);
    EXPECT_EQ(loader.OpenFile((m_dir.U16() + u"/missing.vyk").c_str(), material.data(), 64),
              PIM_ERR_FILE_NOT_FOUND);
    // Another key of the same length takes other filler lengths: the CRC fails or the reads
    // run past the end.
    const DWORD e = loader.OpenFile(good.c_str(), other.data(), static_cast<DWORD>(other.size()));
    // Which of the two comes back depends on where the wrong filler lengths make the header reads
    // land, so both are accepted.
    EXPECT_TRUE(e == PIM_ERR_NOT_CONTAINER || e == PIM_ERR_READ) << e;
    EXPECT_TRUE(m_log.HasRecord("gr="));
}

TEST(VykLoaderFunctionsTest, OpenErrorsMapToTheirNumbers) {
    const struct {
        DWORD system, result;
    } cases[] = {{ERROR_FILE_NOT_FOUND, PIM_ERR_FILE_NOT_FOUND},
                 {ERROR_ACCESS_DENIED, PIM_ERR_ACCESS_DENIED},
                 {ERROR_SHARING_VIOLATION, PIM_ERR_SHARING},
                 {ERROR_PATH_NOT_FOUND, PIM_ERR_OPEN},
                 {ERROR_INVALID_NAME, PIM_ERR_OPEN}};
    // Three system errors have results of their own. The last two show that other errors fall back
    // to the general open failure.
    for (const auto& c : cases)
        EXPECT_EQ(MapOpenError(c.system), c.result) << c.system;
}

// Chunks found by a scan: only the first of each kind counts (three names), chunks of other tags
// are passed over, and the ordinals count pictures, alpha and mosaic chunks in file order.
TEST_F(VykLoaderTest, ScanRecordsTheFirstChunkOfEachKind) {
    CPim004Loader loader;
    ASSERT_EQ(OpenVyk(loader, WriteThree(), "three.vyk"), PIM_OK);

    const SPim004ImageInfo first = Info(loader, 0);
    // Ordinals start at 0 with the picture although a name chunk lies before it, because names are
    // not counted.
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(first.layout.pictureOrdinal, 0);
    EXPECT_EQ(first.layout.mosaicOrdinal, 1);
    EXPECT_EQ(first.layout.alphaOrdinal, 2);
    EXPECT_EQ(first.layout.nameCount, 1u);
    EXPECT_EQ(first.picture.width, 8u);
    EXPECT_EQ(first.picture.height, 4u);
    // The size is that of the JPEG file alone, without the chunk's own head, so it can be used
    // directly as a buffer size.
    EXPECT_EQ(first.picture.encodedSize, m_three.jpeg.size());
    EXPECT_EQ(first.picture.colour, JPEG_COLOR_RGB);
    EXPECT_EQ(VykPartEncoding(first.layout.pictureFlags), VYK_ENCODING_JPEG);
    EXPECT_EQ(first.alpha.width, 8u);
    EXPECT_EQ(first.alpha.colour, 0u);  // grey PNG
    EXPECT_EQ(first.alpha.flags & VYK_PART_HAS_ALPHA, 0u);
    EXPECT_EQ(first.layout.mosaicLength, m_three.mosaic.size());
    // Three characters of two bytes each, plus the 2-byte CRC stored with the comment.
    EXPECT_EQ(first.layout.commentLength, 6u + 2);

    const SPim004ImageInfo second = Info(loader, 1);
    EXPECT_EQ(second.picture.flags & VYK_PART_HAS_ALPHA, VYK_PART_HAS_ALPHA);
    // Absent parts are marked by -1, because 0 is a valid ordinal. An absent comment has position
    // 0 instead.
    EXPECT_EQ(second.layout.alphaOrdinal, -1);
    EXPECT_EQ(second.layout.mosaicOrdinal, -1);
    EXPECT_EQ(second.layout.nameCount, 0u);
    EXPECT_EQ(second.layout.commentPosition, 0u);

    // The second picture and the fourth name are passed over.
    const SPim004ImageInfo third = Info(loader, 2);
    EXPECT_EQ(third.picture.width, 5u);
    EXPECT_EQ(third.layout.pictureOrdinal, 0);
    EXPECT_EQ(third.layout.nameCount, 3u);
    // An empty comment still has its CRC, so length 2 means present but empty, unlike the position
    // 0 of an absent one.
    EXPECT_EQ(third.layout.commentLength, 2u);

    // Index 3 is one past the last image. This call answers it as absent, while the comment, name
    // and mosaic reads below answer with an index error.
    Info(loader, 3, PIM_ERR_ABSENT);
    SPim004ImageInfo wrongSize{};
    // Four bytes short: the record's size must be checked before anything is filled in.
    wrongSize.size = sizeof wrongSize - 4;
    EXPECT_EQ(loader.GetImageInfo(0, &wrongSize), PIM_ERR_RECORD_SIZE);
    EXPECT_EQ(loader.GetImageInfo(0, nullptr), PIM_ERR_ARGUMENT);
}

TEST_F(VykLoaderTest, CommentsAndNames) {
    CPim004Loader loader;
    ASSERT_EQ(OpenVyk(loader, WriteThree(), "three.vyk"), PIM_OK);
    const std::string comment = Cp932(u"灯守り");
    // Exactly the text's 6 bytes. The stored length of 8 includes the CRC, which is checked but
    // not handed out, and no terminator is added.
    std::string buffer(comment.size(), '\0');
    EXPECT_EQ(loader.ReadComment(0, buffer.data(), static_cast<DWORD>(buffer.size())), PIM_OK);
    EXPECT_EQ(buffer, comment);
    EXPECT_EQ(loader.ReadComment(0, buffer.data(), static_cast<DWORD>(buffer.size() - 1)),
              PIM_ERR_BUFFER_SMALL);
    EXPECT_EQ(loader.ReadComment(1, buffer.data(), 64), PIM_ERR_ABSENT);
    // A buffer of size 0 is enough for an empty comment. The image before it has no comment chunk,
    // and gets a different answer.
    EXPECT_EQ(loader.ReadComment(2, buffer.data(), 0), PIM_OK);  // an empty comment
    EXPECT_EQ(loader.ReadComment(3, buffer.data(), 64), PIM_ERR_INDEX);
    EXPECT_EQ(loader.ReadComment(0, nullptr, 64), PIM_ERR_ARGUMENT);

    // A name of T bytes needs T + 1 characters; the terminator is the caller's zero.
    struct {
        DWORD image, name;
        std::u16string text;
    } names[] = {{0, 0, u"bg\\one.jpg"}, {2, 0, u"a"}, {2, 1, u"夜空"}, {2, 2, u"c"}};
    for (const auto& n : names) {
        SCOPED_TRACE(Platform::Utf16ToUtf8(n.text));
        // The size needed follows the stored bytes, not the resulting characters: the two
        // characters of 夜空 take 4 bytes, so the call demands room for 5.
        const DWORD bytes = static_cast<DWORD>(Cp932(n.text).size());
        std::u16string exact(bytes + 1, u'\0');
        // The read must succeed before the text is compared, as exact would otherwise hold only
        // its zeros.
        ASSERT_EQ(loader.ReadImageName(n.image, n.name, exact.data(), bytes + 1), PIM_OK);
        EXPECT_EQ(std::u16string(exact.c_str()), n.text);
        std::u16string tight(bytes, u'\0');
        EXPECT_EQ(loader.ReadImageName(n.image, n.name, tight.data(), bytes), PIM_ERR_BUFFER_SMALL);
        // A refused read writes nothing, not even the part of the name that would have fitted.
        EXPECT_EQ(tight, std::u16string(bytes, u'\0'));
    }
    WCHAR name[8] = {};
    EXPECT_EQ(loader.ReadImageName(2, 3, name, 8), PIM_ERR_INDEX);  // the fourth name was passed over
    EXPECT_EQ(loader.ReadImageName(1, 0, name, 8), PIM_ERR_INDEX);
    EXPECT_EQ(loader.ReadImageName(3, 0, name, 8), PIM_ERR_INDEX);
    EXPECT_EQ(loader.ReadImageName(0, 0, nullptr, 8), PIM_ERR_ARGUMENT);
}

TEST_F(VykLoaderTest, PartsAndMosaicReadBackAsWritten) {
    CPim004Loader loader;
    ASSERT_EQ(OpenVyk(loader, WriteThree(), "three.vyk"), PIM_OK);
    // The buffer has exactly the size of the encoded file, which shows that neither the part's
    // head nor its CRC is delivered with it.
    Bytes buffer(m_three.jpeg.size());
    ASSERT_EQ(loader.ReadPictData(0, buffer.data(), static_cast<DWORD>(buffer.size())), PIM_OK);
    EXPECT_EQ(buffer, m_three.jpeg);
    EXPECT_EQ(loader.ReadPictData(0, buffer.data(), static_cast<DWORD>(buffer.size() - 1)),
              PIM_ERR_BUFFER_SMALL);
    // The buffer is resized before each part so that comparing the whole vector also checks the
    // length.
    buffer.assign(m_three.alpha.size(), 0);
    ASSERT_EQ(loader.ReadAlphaData(0, buffer.data(), static_cast<DWORD>(buffer.size())), PIM_OK);
    EXPECT_EQ(buffer, m_three.alpha);
    EXPECT_EQ(loader.ReadAlphaData(1, buffer.data(), static_cast<DWORD>(buffer.size())), PIM_ERR_ABSENT);
    buffer.assign(m_three.mosaic.size(), 0);
    ASSERT_EQ(loader.ReadMosaicData(0, buffer.data(), static_cast<DWORD>(buffer.size())), PIM_OK);
    EXPECT_EQ(buffer, m_three.mosaic);
    CMosaicArea area;
    // Besides matching byte for byte, the block must be readable by the class that consumes it.
    EXPECT_EQ(area.LoadFromMemory(buffer.data(), static_cast<DWORD>(buffer.size())), MOSAIC_OK);
    EXPECT_EQ(area.Shapes().size(), 2u);
    EXPECT_EQ(loader.ReadMosaicData(1, buffer.data(), 64), PIM_ERR_ABSENT);
    EXPECT_EQ(loader.ReadMosaicData(3, buffer.data(), 64), PIM_ERR_INDEX);

    // The origin record at the picture's end: scrambled with the rest, its CRC over the plain bytes.
    const SPim004ImageInfo info = Info(loader, 1);
    // The same 14-byte record as in the handle test, reached this time through the loader's own
    // seek. The position from the layout is passed on unchanged.
    ASSERT_EQ(loader.SeekAbsolute(info.layout.picturePosition + info.layout.pictureLength - 14), PIM_OK);
    BYTE record[14];
    WORD plain = Crc16Init();
    // Scrambling depends on the position, so the record comes out plain only if the read starts
    // exactly where it was written.
    ASSERT_EQ(loader.ReadScrambled(record, 14, nullptr, &plain), PIM_OK);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(std::memcmp(record, "ORGN", 4), 0);
    INT x = 0, y = 0;
    // The coordinates are signed 32-bit values at offsets 4 and 8. Copying them avoids an
    // unaligned read from the byte array.
    std::memcpy(&x, record + 4, 4);
    std::memcpy(&y, record + 8, 4);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -34);

    // Without the data key nothing of a record is read; closed, nothing at all.
    loader.ClearKeyData();
    // The stated size exceeds the picture's, so that the cleared key is the reason for the refusal
    // and not a small buffer.
    EXPECT_EQ(loader.ReadPictData(0, buffer.data(), 1 << 16), PIM_ERR_NO_KEY);
    EXPECT_EQ(loader.ReadScrambled(record, 14, nullptr, nullptr), PIM_ERR_NO_KEY);
    // A key of one byte is refused: scrambling works modulo the length less one, and that would be
    // zero.
    EXPECT_EQ(loader.SetKeyData(record, 1), PIM_ERR_ARGUMENT);
    loader.Close();
    EXPECT_EQ(loader.ReadMosaicData(0, buffer.data(), 64), PIM_ERR_NOT_OPEN);
    // The key was already cleared above, yet the answer changes from no key to not open, so the
    // open state is checked first.
    EXPECT_EQ(loader.ReadScrambled(record, 14, nullptr, nullptr), PIM_ERR_NOT_OPEN);
    EXPECT_EQ(loader.SeekAbsolute(0), PIM_ERR_NOT_OPEN);
}

// Every broken variant the tool writes, as one table: what a scan, a read or a decode answers.
TEST_F(VykLoaderTest, BrokenVariants) {
    // The picture is 4 × 4 and the other PNG 5 × 4, one column wider, which is all the oversized
    // alpha case needs.
    const Bytes png = PatternGreyPng(4, 4);
    const Bytes bigAlpha = PatternGreyPng(5, 4);
    // The loader call in which the damage is expected to show. The opening itself succeeds in all
    // of these cases.
    enum class ECall { Info, Comment, Name, Decode };
    struct SCase {
        const char* what;
        std::vector<SVykChunk> chunks;
        // Gets the image to falsify its fields, the container to order a fault, and the layout of
        // the undamaged build for positions.
        std::function<void(SVykImage&, const Tools::SVykLayout&, SVykContainer&)> spoil;
        ECall call;
        DWORD result;
        bool untouched = false;  // the sink keeps every pixel
    };
    // Stores a false length while the payload keeps its real bytes, so the reader is led to a
    // wrong end of the chunk.
    auto length = [](size_t chunk, DWORD value) {
        return [=](SVykImage& image, const Tools::SVykLayout&, SVykContainer&) {
            image.chunks[chunk].storedLength = value;
        };
    };
    // Flips a byte at an offset from the first chunk's head or payload.
    auto flip = [](size_t chunk, bool payload, size_t offset) {
        return [=](SVykImage&, const Tools::SVykLayout& l, SVykContainer& c) {
            // Positions are looked up when the case runs, since each case has chunks and a layout
            // of its own. The zero index is the container's single image.
            c.faults.flipByte = (payload ? l.payloads[0][chunk] : l.chunks[0][chunk]) + offset;
        };
    };
    auto none = [](SVykImage&, const Tools::SVykLayout&, SVykContainer&) {};
    SVykChunk lowFlags = Tools::VykPictureChunk(png);
    // Low flag bits are expected to be zero. The CRC is built over the changed flags, so it is the
    // value that is refused and not a checksum.
    lowFlags.partFlags |= 0x1;
    SVykChunk encoding2 = Tools::VykPictureChunk(png);
    // The encoding is kept from bit 16 upwards. The value 2 is answered as an unsupported image
    // kind rather than as corruption.
    encoding2.partFlags = 2 << 16;
    const SVykChunk picture = Tools::VykPictureChunk(png);
    // One byte more than the 1024 a name may have.
    const SVykChunk longName = Tools::VykNameChunk(std::string(1025, 'n'));
    // The offsets assume a 6-byte head before a picture's data. In the damaged PNG, 6 + 20 hits
    // the height field of its IHDR chunk. A length above 0x80000000 and one that is merely past
    // the end get different answers, as do a length and a chunk count that are too large.
    const SCase cases[] = {
        {"picture chunk of 3 bytes", {picture}, length(0, 3), ECall::Info, PIM_ERR_CORRUPT},
        {"picture chunk shorter than its head", {picture}, length(0, 5), ECall::Info, PIM_ERR_CORRUPT},
        {"alpha chunk shorter than its head",
         {picture, Tools::VykAlphaChunk(png)},
         length(1, 4),
         ECall::Info,
         PIM_ERR_CORRUPT},
        {"comment shorter than its CRC",
         {picture, Tools::VykCommentChunk("x")},
         length(1, 1),
         ECall::Info,
         PIM_ERR_CORRUPT},
        {"name shorter than its CRC",
         {picture, Tools::VykNameChunk("x")},
         length(1, 0),
         ECall::Info,
         PIM_ERR_CORRUPT},
        {"name of 1025 bytes", {picture, longName}, none, ECall::Info, PIM_ERR_CORRUPT},
        {"chunk length above 0x80000000",
         {picture},
         length(0, 0x80000001u),
         ECall::Info,
         PIM_ERR_NOT_CONTAINER},
        {"chunk length past the end",
         {Tools::VykCommentChunk("x"), picture},
         length(0, 0x7FFFFFFF),
         ECall::Info,
         PIM_ERR_READ},
        {"chunk length too small",
         {Tools::VykCommentChunk("xyz"), picture},
         length(0, 3),
         ECall::Info,
         PIM_ERR_CORRUPT},
        {"more chunks counted than stored",
         {picture},
         [](SVykImage& image, const Tools::SVykLayout&, SVykContainer&) { image.chunkCount = 2; },
         ECall::Info,
         PIM_ERR_READ},
        {"chunk count above 0x80000000",
         {picture},
         [](SVykImage& image, const Tools::SVykLayout&, SVykContainer&) { image.chunkCount = 0x80000001u; },
         ECall::Info,
         PIM_ERR_CORRUPT},
        {"flipped byte in a chunk head", {picture}, flip(0, false, 2), ECall::Info, PIM_ERR_CORRUPT},
        {"flipped byte in the part flags", {picture}, flip(0, true, 1), ECall::Info, PIM_ERR_CORRUPT},
        {"part flags with low bits", {lowFlags}, none, ECall::Info, PIM_ERR_CORRUPT},
        {"part of encoding 2", {encoding2}, none, ECall::Info, PIM_ERR_IMAGE_KIND},
        {"flipped byte in the PNG", {picture}, flip(0, true, 6 + 20), ECall::Decode, PIM_ERR_CORRUPT},
        {"flipped byte in a comment",
         {picture, Tools::VykCommentChunk("xyz")},
         flip(1, true, 1),
         ECall::Comment,
         PIM_ERR_CORRUPT},
        {"flipped byte in a name",
         {picture, Tools::VykNameChunk("xyz")},
         flip(1, true, 0),
         ECall::Name,
         PIM_ERR_CORRUPT},
        {"alpha picture larger than its picture",
         {picture, Tools::VykAlphaChunk(bigAlpha)},
         none,
         ECall::Decode,
         PIM_ERR_CORRUPT,
         true},
        {"no picture", {Tools::VykAlphaChunk(png)}, none, ECall::Decode, PIM_ERR_ABSENT, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SVykContainer container;
        container.keyName = "broken.vyk";
        container.images.push_back({c.chunks, {}});
        Tools::SVykLayout layout;
        Bytes unused;
        // This first build serves only to obtain the layout. WriteVyk builds the container again
        // after the damage, and the key name is set beforehand so that positions agree in both.
        ASSERT_TRUE(Tools::BuildVykContainer(container, &unused, &layout));
        // Must follow the build, because flip reads positions from layout.
        c.spoil(container.images[0], layout, container);
        const std::u16string path = WriteVyk(m_dir, "broken.vyk", container);
        CPim004Loader loader;
        // Opening does not look into the chunks, so a container with a broken image opens normally
        // and the error belongs to the image.
        ASSERT_EQ(OpenVyk(loader, path, "broken.vyk"), PIM_OK);
        // Large enough for the 5 × 4 alpha as well as the 4 × 4 picture, so a target that is too
        // small can be ruled out as the cause.
        std::vector<DWORD> pixels(5 * 4, kFill);
        SImageTarget sink = PackedSink(pixels.data(), 5, 4, 4, kArgb);
        char text[4];
        WCHAR name[8] = {};
        switch (c.call) {
            case ECall::Info:
                // Info makes the comparison itself, with the expected result passed in.
                Info(loader, 0, c.result);
                break;
            case ECall::Comment:
                EXPECT_EQ(loader.ReadComment(0, text, sizeof text), c.result);
                break;
            case ECall::Name:
                EXPECT_EQ(loader.ReadImageName(0, 0, name, 8), c.result);
                break;
            case ECall::Decode:
                EXPECT_EQ(loader.DecodeImageWithAlpha(0, &sink, 1, nullptr, nullptr), c.result);
                break;
        }
        // Set for the cases that must be refused before the picture pass. The PNG with a flipped
        // byte makes no such promise.
        if (c.untouched) {
            EXPECT_EQ(pixels, std::vector<DWORD>(20, kFill));
        }
        // A failed image operation leaves the container usable.
        EXPECT_EQ(loader.GetImageCount(), 1u);
    }
}

// A JPEG picture with a grey PNG alpha part into A8R8G8B8: colour from the picture, alpha from
// the alpha picture's samples. An alpha-only one-byte sink is filled by the alpha pass alone, and
// a sink that keeps the picture's own alpha never sees the alpha part.
TEST_F(VykLoaderTest, DecodeWithAlpha) {
    CPim004Loader loader;
    ASSERT_EQ(OpenVyk(loader, WriteThree(), "three.vyk"), PIM_OK);
    const std::vector<DWORD> colours = JpegColours(m_three.jpeg);
    // The samples behind the alpha PNG. This holds as long as the test kit draws PatternGreyPng(8,
    // 4) from the same pattern.
    const Bytes grey = PatternPixels(8, 4, 1, 2);
    std::vector<DWORD> argb(32, kFill), own(32, kFill);
    Bytes alphaOnly(32, kFillByte);
    // No colour masks, so the picture pass has nothing to write into this sink.
    const DWORD alphaMask[4] = {0, 0, 0, 0xFF};
    // Sinks with different needs share one call, which must serve each by its own masks and flags.
    SImageTarget sinks[3] = {PackedSink(argb.data(), 8, 4, 4, kArgb),
                             PackedSink(alphaOnly.data(), 8, 4, 1, alphaMask),
                             PackedSink(own.data(), 8, 4, 4, kArgb, IMAGE_SINK_KEEP_OWN_ALPHA)};
    ASSERT_EQ(loader.DecodeImageWithAlpha(0, sinks, 3, nullptr, nullptr), PIM_OK);
    for (size_t i = 0; i < 32; ++i) {
        // The same picture gives two alphas: argb takes the grey sample, while own stays at 0xFF
        // because a JPEG is opaque.
        EXPECT_EQ(argb[i], DWORD(grey[i]) << 24 | colours[i]) << i;
        EXPECT_EQ(alphaOnly[i], grey[i]) << i;
        EXPECT_EQ(own[i], 0xFF000000u | colours[i]) << i;
    }

    // A picture that cannot be decoded: the alpha-only sink still gets its alpha, since the
    // picture pass has nothing for it; an alpha part that cannot be decoded does not matter to
    // a sink that keeps its own alpha.
    Bytes badPng = ReplacePngImageData(PatternGreyPng(8, 4), Bytes(20, 0x5A));
    SVykContainer c;
    // Image 0 has a bad picture with a good alpha part, image 1 the reverse. Each can still be
    // decoded by a sink that does not need the bad part.
    c.images.push_back({{Tools::VykPictureChunk(badPng), Tools::VykAlphaChunk(m_three.alpha)}, {}});
    c.images.push_back({{Tools::VykPictureChunk(m_three.jpeg), Tools::VykAlphaChunk(badPng)}, {}});
    CPim004Loader broken;
    ASSERT_EQ(OpenVyk(broken, WriteVyk(m_dir, "bad.vyk", c), "bad.vyk"), PIM_OK);
    alphaOnly.assign(32, kFillByte);
    SImageTarget alphaSink = PackedSink(alphaOnly.data(), 8, 4, 1, alphaMask);
    EXPECT_EQ(broken.DecodeImageWithAlpha(0, &alphaSink, 1, nullptr, nullptr), PIM_OK);
    EXPECT_EQ(alphaOnly, grey);
    SImageTarget colourSink = PackedSink(argb.data(), 8, 4, 4, kArgb);
    // The precise error is left open. What matters is that a sink which needs colour does not
    // report success.
    EXPECT_NE(broken.DecodeImageWithAlpha(0, &colourSink, 1, nullptr, nullptr), PIM_OK);
    own.assign(32, kFill);
    SImageTarget ownSink = PackedSink(own.data(), 8, 4, 4, kArgb, IMAGE_SINK_KEEP_OWN_ALPHA);
    EXPECT_EQ(broken.DecodeImageWithAlpha(1, &ownSink, 1, nullptr, nullptr), PIM_OK);
    // Checking the last pixel is enough to show that the picture pass ran to the end.
    EXPECT_EQ(own[31], 0xFF000000u | colours[31]);
}

TEST_F(VykLoaderTest, CancelAndSinkChecks) {
    CPim004Loader loader;
    int calls = 0;
    // Counts its calls as well as cancelling, so the test can see that one answer is enough to
    // stop.
    auto cancelAtOnce = [](void* n) -> BOOL {
        ++*static_cast<int*>(n);
        return TRUE;
    };
    // Before the scan: a closed loader answers the cancel, not its closed state.
    EXPECT_EQ(loader.DecodeImageWithAlpha(0, nullptr, 0, cancelAtOnce, &calls), PIM_ERR_CANCELLED);
    EXPECT_EQ(calls, 1);
    const auto lines = m_log.Lines();
    // A cancel is written to the log at its own level, and the check below makes sure it does not
    // count as an ordinary record.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogCapture::SLine& l) {
        return l.level == LOG_CANCEL && l.text.find("cancel") != std::string::npos;
    }));
    EXPECT_FALSE(m_log.HasRecord("cancel"));

    ASSERT_EQ(OpenVyk(loader, WriteThree(), "three.vyk"), PIM_OK);
    std::vector<DWORD> pixels(32, kFill);
    // Cancelled once the picture is in: the alpha pass does not run.
    auto cancelWhenFilled = [](void* p) -> BOOL { return static_cast<DWORD*>(p)[31] != kFill; };
    SImageTarget sink = PackedSink(pixels.data(), 8, 4, 4, kArgb);
    EXPECT_EQ(loader.DecodeImageWithAlpha(0, &sink, 1, cancelWhenFilled, pixels.data()), PIM_ERR_CANCELLED);
    const std::vector<DWORD> colours = JpegColours(m_three.jpeg);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(pixels[i], 0xFF000000u | colours[i]) << i;

    // Each case spoils one field of a sink that is otherwise valid for the 8 × 4 image. The pitch
    // of 28 bytes holds only 7 pixels of 4 bytes, where 32 are needed.
    struct SCase {
        const char* what;
        std::function<void(SImageTarget&)> spoil;
        DWORD withAlpha;  // DecodeImageWithAlpha's answer
    } cases[] = {
        {"size", [](SImageTarget& s) { s.size = 52; }, PIM_ERR_RECORD_SIZE},
        {"kind 0", [](SImageTarget& s) { s.kind = SINK_RGBA_BYTES; }, PIM_ERR_ARGUMENT},
        {"narrower than the image", [](SImageTarget& s) { s.width = 7; }, PIM_ERR_TARGET},
        {"lower than the image", [](SImageTarget& s) { s.height = 3; }, PIM_ERR_TARGET},
        {"pitch narrower than its width", [](SImageTarget& s) { s.pitch = 28; }, PIM_ERR_TARGET},
        {"no bits", [](SImageTarget& s) { s.bits = nullptr; }, PIM_ERR_TARGET},
        {"5 bytes a pixel", [](SImageTarget& s) { s.bytesPerPixel = 5; }, PIM_ERR_TARGET},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        pixels.assign(32, kFill);
        SImageTarget s = PackedSink(pixels.data(), 8, 4, 4, kArgb);
        c.spoil(s);
        EXPECT_EQ(loader.DecodeImageWithAlpha(0, &s, 1, nullptr, nullptr), c.withAlpha);
        // Sinks are checked before decoding starts, so a refusal leaves the memory as it was.
        EXPECT_EQ(pixels, std::vector<DWORD>(32, kFill));
    }
    // A null array is refused only when the count says it has entries. With a count of 0 there is
    // nothing to do, and the call succeeds.
    EXPECT_EQ(loader.DecodeImageWithAlpha(0, nullptr, 1, nullptr, nullptr), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.DecodeImageWithAlpha(0, nullptr, 0, nullptr, nullptr), PIM_OK);
}

// The per-pixel decode into every sink kind at once, on a one-pixel-wide picture: each row's
// pixel lands at bits + y × pitch, and the progress callback sees each row before its pixel.
TEST_F(VykLoaderTest, DecodeImageIntoEverySinkKind) {
    // Three RGBA pixels: one with four different values, one opaque with extreme values, and one
    // that is zero throughout, which must still be written over the fill.
    const Bytes rgba = {0x12, 0x34, 0x56, 0x78, 0xFF, 0x80, 0x00, 0xFF, 0, 0, 0, 0};
    SVykContainer c;
    c.images.push_back({{Tools::VykPictureChunk(RgbaPng(1, 3, rgba))}, {}});
    CPim004Loader loader;
    ASSERT_EQ(OpenVyk(loader, WriteVyk(m_dir, "column.vyk", c), "column.vyk"), PIM_OK);

    struct SKind {
        // Size is the number of bytes a pixel takes in the sink, used for the pitch. It is
        // separate from bytesPerPixel, which is set for the packed kind alone.
        DWORD kind, size;
        DWORD masks[4];  // masks or byte offsets
        DWORD bytesPerPixel;
        // For 4-bit channels, 12 34 56 78 keeps the high halves 1, 3, 5 and alpha 7, giving
        // 0x7135, stored as 35 71. In 5-6-5 it becomes 2, 13, 10, giving 0x11AA. Grey 0x2D is 45,
        // the truncated 45.7 from the weights 0.299, 0.587 and 0.114. The four-byte kind without
        // alpha leaves its last byte at the fill.
        Bytes rows[3];
    } kinds[] = {
        {SINK_RGBA_BYTES,
         4,
         {2, 1, 0, 3},
         0,
         {{0x56, 0x34, 0x12, 0x78}, {0x00, 0x80, 0xFF, 0xFF}, {0, 0, 0, 0}}},
        {SINK_RGB_BYTES4,
         4,
         {0, 1, 2, 3},
         0,
         {{0x12, 0x34, 0x56, 0xA5}, {0xFF, 0x80, 0x00, 0xA5}, {0, 0, 0, 0xA5}}},
        {SINK_RGB_BYTES3, 3, {2, 1, 0, 0}, 0, {{0x56, 0x34, 0x12}, {0x00, 0x80, 0xFF}, {0, 0, 0}}},
        {SINK_RGBA_16, 2, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0, {{0x35, 0x71}, {0x80, 0xFF}, {0, 0}}},
        {SINK_RGB_16, 2, {0xF800, 0x07E0, 0x001F, 0}, 0, {{0xAA, 0x11}, {0x00, 0xFC}, {0, 0}}},
        {SINK_GREY, 1, {0, 0, 0, 0}, 0, {{0x2D}, {0x97}, {0}}},
        {SINK_ALPHA, 1, {0, 0, 0, 0}, 0, {{0x78}, {0xFF}, {0}}},
        {SINK_PACKED, 3, {0xFF0000, 0xFF00, 0xFF, 0}, 3, {{0x56, 0x34, 0x12}, {0x00, 0x80, 0xFF}, {0, 0, 0}}},
    };
    constexpr size_t kCount = std::size(kinds);
    std::vector<Bytes> buffers(kCount);
    SImageTarget sinks[kCount];
    for (size_t i = 0; i < kCount; ++i) {
        const SKind& k = kinds[i];
        // An odd gap also puts rows of the 16-bit kinds at odd offsets: with a pitch of 5 they
        // start at 0, 5 and 10.
        const LONG pitch = static_cast<LONG>(k.size + 3);  // three bytes between rows stay untouched
        buffers[i].assign(static_cast<size_t>(pitch) * 3, kFillByte);
        SImageTarget& s = sinks[i];
        // Clears every field first, so that what a kind does not use is zero and not left over.
        s = {};
        s.size = sizeof s;
        s.kind = k.kind;
        s.pitch = pitch;
        s.width = 1;
        s.height = 3;
        s.red = k.masks[0];
        s.green = k.masks[1];
        s.blue = k.masks[2];
        s.alpha = k.masks[3];
        s.bytesPerPixel = k.bytesPerPixel;
        s.bits = buffers[i].data();
    }
    std::vector<std::pair<DWORD, DWORD>> progress;
    VykProgressCallback record = [](DWORD row, DWORD height, void* user) -> DWORD {
        static_cast<std::vector<std::pair<DWORD, DWORD>>*>(user)->push_back({row, height});
        // With 0 as its answer the decode runs on to the last row.
        return 0;
    };
    ASSERT_EQ(loader.DecodeImage(0, sinks, kCount, record, &progress), PIM_OK);
    // One call a row for the whole decode, however many sinks it fills, with rows counted from 0
    // and the full height each time.
    EXPECT_EQ(progress, (std::vector<std::pair<DWORD, DWORD>>{{0, 3}, {1, 3}, {2, 3}}));
    for (size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(::testing::Message() << "kind " << kinds[i].kind);
        Bytes expected;
        for (const Bytes& row : kinds[i].rows) {
            expected.insert(expected.end(), row.begin(), row.end());
            // The gap after each row is part of the comparison, so a write past the pixel fails
            // the test.
            expected.insert(expected.end(), 3, kFillByte);
        }
        EXPECT_EQ(buffers[i], expected);
    }

    // Sink checks: offsets past the pixel, refused kinds, a sink smaller than the image.
    struct {
        const char* what;
        // The one offset is put into both the alpha and the blue field below, which lets a single
        // column serve both layouts. Valid offsets end at 3 for four bytes and at 2 for three.
        DWORD kind, offset, height;
        bool progress;
        DWORD result;
    } checks[] = {
        {"kind 0 with alpha offset 4", SINK_RGBA_BYTES, 4, 3, true, PIM_ERR_TARGET},
        {"kind 2 with blue offset 3", SINK_RGB_BYTES3, 3, 3, true, PIM_ERR_TARGET},
        {"kind 8", 8, 0, 3, true, PIM_ERR_TARGET_KIND},
        {"kind 11", 11, 0, 3, true, PIM_ERR_TARGET},
        {"kind 5 without progress", SINK_GREY, 0, 3, false, PIM_ERR_TARGET},
        {"two rows for three", SINK_GREY, 0, 2, true, PIM_ERR_TARGET},
    };
    for (const auto& k : checks) {
        SCOPED_TRACE(k.what);
        // Room for the three rows at a pitch of 4, plus 4 bytes that would reveal a write beyond
        // them.
        Bytes bits(16, kFillByte);
        SImageTarget s{};
        s.size = sizeof s;
        s.kind = k.kind;
        s.pitch = 4;
        s.width = 1;
        s.height = k.height;
        s.alpha = k.offset;
        s.blue = k.offset;
        s.bits = bits.data();
        EXPECT_EQ(loader.DecodeImage(0, &s, 1, k.progress ? record : nullptr, &progress), k.result);
        EXPECT_EQ(bits, Bytes(16, kFillByte));
    }
    // Relies on the packed kind being the last entry of the table. Its bits still point into the
    // buffer filled above.
    SImageTarget packed = sinks[kCount - 1];
    EXPECT_EQ(loader.DecodeImage(0, &packed, 1, nullptr, nullptr), PIM_OK);  // kind 7 needs no progress
    // The container has one image, so index 1 is out of range, and this call reports that as a bad
    // argument. A count of 0 is refused here too, although DecodeImageWithAlpha accepts it.
    EXPECT_EQ(loader.DecodeImage(1, &packed, 1, record, &progress), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.DecodeImage(0, &packed, 0, record, &progress), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.DecodeImage(0, nullptr, 1, record, &progress), PIM_ERR_ARGUMENT);
}

TEST(VykLoaderFunctionsTest, FactoryAndTextConversion) {
    LogCapture log;
    // A non-null start value that must not be used as an object. The refused calls are judged by
    // their results, and the pointer is used only after the successful one.
    IPim004Loader* loader = reinterpret_cast<IPim004Loader*>(1);
    EXPECT_EQ(CreatePim004Loader(0xA0001, &loader), PIM_ERR_VERSION);
    EXPECT_EQ(CreatePim004Loader(0xB0101, &loader), PIM_ERR_VERSION_MINOR);
    EXPECT_EQ(CreatePim004Loader(PIM_INTERFACE_VERSION, nullptr), PIM_ERR_TARGET);
    ASSERT_EQ(CreatePim004Loader(PIM_INTERFACE_VERSION, &loader), PIM_OK);
    EXPECT_EQ(loader->GetImageCount(), 0u);
    DestroyCodecObject(loader);

    WCHAR out[VYK_MAX_NAME_BYTES + 1];
    // Filled with a visible character, so that a zero found later must have been written by the
    // conversion.
    std::fill(std::begin(out), std::end(out), u'?');
    const std::string text = Cp932(u"灯a");
    // The length is in bytes: 2 covers the double-byte character and leaves the letter behind it
    // out.
    CpToWide1024(out, text.data(), 2);  // the first character only
    EXPECT_EQ(std::u16string(out), u"灯");
    // The last element is zeroed even for a text of one character, so the array is terminated
    // whatever the length.
    EXPECT_EQ(out[VYK_MAX_NAME_BYTES], u'\0');
    const std::string full(1025, 'a');
    // A text that is too long is not cut to fit. The result is an empty string.
    CpToWide1024(out, full.data(), 1025);  // more than 1024 characters: nothing
    EXPECT_EQ(out[0], u'\0');
}

TEST(VykKeysTest, BlocksAndScrambling) {
    // No text gives length 0 instead of a block, so callers can tell that there is no key.
    EXPECT_EQ(MakeVykKeyBlock(nullptr, nullptr), 0u);
    EXPECT_EQ(MakeVykKeyBlock("", nullptr), 0u);
    std::set<DWORD> lengths;
    // Many similar names, to check the length limits and the spread of lengths over more than one
    // lucky value.
    for (int i = 0; i < 200; ++i) {
        const std::string text = "bg" + std::to_string(i) + ".vyk";
        // One byte larger than the longest block, so there is always a guard byte after the end to
        // inspect.
        BYTE block[VYK_KEY_BLOCK_MAX + 1];
        std::fill(std::begin(block), std::end(block), BYTE{0xEE});
        const DWORD n = MakeVykKeyBlock(text.c_str(), block);
        ASSERT_GE(n, VYK_KEY_BLOCK_MIN);
        ASSERT_LE(n, VYK_KEY_BLOCK_MAX);
        // Without a buffer the call returns just the length, which has to match the one that was
        // written.
        EXPECT_EQ(n, MakeVykKeyBlock(text.c_str(), nullptr));
        // The block ends in a zero that is included in its length. Scrambling takes the position
        // modulo the length less one and so does not use it.
        EXPECT_EQ(block[n - 1], 0);
        EXPECT_EQ(block[n], 0xEE);
        lengths.insert(n);
    }
    EXPECT_GT(lengths.size(), 50u);  // lengths spread over the range

    // Position p takes key byte p mod (length − 1); a one-byte key leaves the data alone.
    const BYTE key[4] = {1, 2, 4, 8};
    BYTE data[5] = {0, 0, 0, 0, 0};
    // Starting from zeros, the result shows the key bytes themselves. Positions 2 to 6 modulo 3
    // are 2, 0, 1, 2, 0, which select 4, 1, 2, 4, 1, and the last key byte 8 does not occur.
    VykScramble(data, 5, 2, key, 4);
    EXPECT_EQ(Bytes(data, data + 5), (Bytes{4, 1, 2, 4, 1}));
    VykScramble(data, 5, 2, key, 1);
    EXPECT_EQ(Bytes(data, data + 5), (Bytes{4, 1, 2, 4, 1}));
}

}  // namespace
