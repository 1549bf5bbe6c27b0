/*
 * Tests the image buffer that hands out cell areas of shared square texture pages. Each test
 * builds its own BufferWorld, creates the buffer from a cell size, cells per side and a page
 * count, then looks at the pages or reserves places through Alloc or AllocAt. A reservation fills
 * the caller's cell record and slot, and the buffer rewrites that record when a later Alloc moves
 * the place, so a record has to stay alive while its place is reserved. The later tests write
 * pixels into a page and read them back from wherever the picture then stands.
 */
#include "Common/AdvObject/ImageBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Common/DirectGraphics/GsCopy.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/LogCapture.h"

namespace {

using AdvObject::CImageBuffer;
using AdvObject::SCellRecord;
using AdvObject::SRectReservation;

// Members are destroyed in reverse order, so the buffer goes before the graphics it was created
// on, and the log goes last.
struct BufferWorld {
    TestSupport::LogCapture log;
    TestSupport::CGfxTestGraphics gfx;
    CImageBuffer buffer;
};

// Reads a slot's reservation back from the arrangement. A failed lookup is recorded without
// stopping the test, and the zeroed reservation is returned.
SRectReservation Place(const CImageBuffer& buffer, WORD slot) {
    SRectReservation place{};
    EXPECT_EQ(buffer.GetArrangement().GetInfo(slot, &place), S_OK);
    return place;
}

// With cells of 512 and two per side a page is 1024 square and holds 2 x 2 cells, so four pages
// give 16 cells.
TEST(ImageBufferTest, CreateMakesSquarePagesOfCellsAndRefusesBadSizes) {
    BufferWorld w;
    ASSERT_EQ(w.buffer.Create(&w.gfx.Graphics(), 512, 2, 4), S_OK);
    EXPECT_TRUE(w.buffer.IsCreated());
    EXPECT_EQ(w.buffer.GetPageCount(), 4u);
    EXPECT_EQ(w.buffer.GetPageSide(), 1024u);
    EXPECT_EQ(w.buffer.GetTotalCells(), 16u);
    for (DWORD i = 0; i < 4; ++i) {
        // Nothing has been reserved yet, so asking for a page must be enough to get its textures.
        CImageBuffer::CImage* page = w.buffer.GetPage(i);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->GetVideoTexture(), nullptr);
        EXPECT_EQ(page->GetVideoTexture()->GetSize(), 1024u);
        EXPECT_EQ(page->GetSystemTexture()->GetSize(), 1024u);
        EXPECT_EQ(page->GetVideoTexture()->GetSource(), page->GetSystemTexture());
    }

    // Each row spoils one argument of the accepted set (a device, 512, 2, 4). Eleven and three
    // cells per side would give pages of 5632 and 1536, neither a power of two.
    const struct {
        bool device;
        DWORD cellSize, cellsPerSide, pages;
    } refused[] = {{false, 512, 2, 4},  {true, 0, 2, 4},    {true, 512, 0, 4}, {true, 512, 2, 0},
                   {true, 512, 2, 101}, {true, 512, 11, 4}, {true, 512, 3, 4}};
    for (const auto& c : refused) {
        // A new buffer for each row, so that the checks below see only what the refused Create
        // left behind.
        CImageBuffer other;
        EXPECT_EQ(other.Create(c.device ? &w.gfx.Graphics() : nullptr, c.cellSize, c.cellsPerSide, c.pages),
                  E_INVALIDARG)
            << c.cellSize << " " << c.cellsPerSide << " " << c.pages;
        EXPECT_FALSE(other.IsCreated());
        EXPECT_FALSE(other.GetArrangement().IsCreated());
        EXPECT_EQ(other.GetPage(0), nullptr);
    }
    // Lending the pages' video memory asks each page for a temporary release.
    EXPECT_EQ(w.buffer.InvalidatePages(), S_OK);
    for (DWORD i = 0; i < 4; ++i)
        EXPECT_TRUE(w.buffer.GetPage(i)->GetVideoTexture()->IsTempReleaseRequested());
    w.buffer.Release();
    EXPECT_FALSE(w.buffer.IsCreated());
}

// A page's textures are made with its first reservation: pictures that fill two pages cost two
// pages, and a page that can't be made leaves nothing reserved.
TEST(ImageBufferTest, PagesAreMadeWhenFirstReserved) {
    BufferWorld w;
    ASSERT_EQ(w.buffer.Create(&w.gfx.Graphics(), 512, 2, 4), S_OK);
    EXPECT_EQ(w.buffer.GetMadePageCount(), 0u);
    // Invalidating is allowed while no page has been made, and succeeds with nothing to do.
    EXPECT_EQ(w.buffer.InvalidatePages(), S_OK);
    SCellRecord records[3]{};
    WORD slots[3] = {};
    // 800 is wider than one 512 cell, so this picture takes a whole page. The two pictures of 300
    // x 700 take half a page each and share the second one.
    ASSERT_EQ(w.buffer.Alloc(800, 600, &records[0], &slots[0]), S_OK);
    ASSERT_EQ(w.buffer.Alloc(300, 700, &records[1], &slots[1]), S_OK);
    ASSERT_EQ(w.buffer.Alloc(300, 700, &records[2], &slots[2]), S_OK);
    EXPECT_EQ(w.buffer.GetMadePageCount(), 2u);
    for (const SCellRecord& record : records) {
        CImageBuffer::CImage* page = w.buffer.GetPage(record.page);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->GetVideoTexture(), nullptr);
        EXPECT_EQ(page->GetVideoTexture()->GetSource(), page->GetSystemTexture());
    }

    // The third page fails to be made: the reservation is given back and nothing is made.
    ASSERT_EQ(Platform::GfxFailNextVideoAllocations(w.gfx.Device(), 1), D3D_OK);
    SCellRecord failed{};
    WORD failedSlot = 0;
    // Pages 0 and 1 are full, so this request needs a new page, and the single armed failure hits
    // its making.
    EXPECT_TRUE(FAILED(w.buffer.Alloc(800, 600, &failed, &failedSlot)));
    // The slot started as 0, which could be a real one, so the failed call itself must have
    // written the no-slot value.
    EXPECT_EQ(failedSlot, AdvObject::ARRANGE_NO_SLOT);
    EXPECT_EQ(w.buffer.GetMadePageCount(), 2u);
    // Two of the four pages are still free. Both requests fit only if the failed one gave its
    // place back.
    SCellRecord wholePages[2]{};
    WORD wholeSlots[2] = {};
    EXPECT_EQ(w.buffer.Alloc(800, 600, &wholePages[0], &wholeSlots[0]), S_OK);
    EXPECT_EQ(w.buffer.Alloc(800, 600, &wholePages[1], &wholeSlots[1]), S_OK) << "the failed place was kept";
    EXPECT_EQ(w.buffer.GetMadePageCount(), 4u);
}

// Width decides between one cell and two: 512 still fits one, 600 needs two, and an empty picture
// takes one. The height is two cells in each accepted case, and 1025 either way is refused.
TEST(ImageBufferTest, APictureTakesAHalfPageOrAWholePageAndNothingLarger) {
    BufferWorld w;
    ASSERT_EQ(w.buffer.Create(&w.gfx.Graphics(), 512, 2, 4), S_OK);
    const struct {
        DWORD width, height;
        HRESULT expected;
        BYTE across;
    } cases[] = {{100, 100, S_OK, 1},        {0, 0, S_OK, 1},       {512, 1024, S_OK, 1},
                 {600, 100, S_OK, 2},        {1024, 1024, S_OK, 2}, {1025, 10, E_INVALIDARG, 0},
                 {10, 1025, E_INVALIDARG, 0}};
    for (const auto& c : cases) {
        // 9 lies outside a buffer of four pages with two cells per side, so a field that Alloc
        // failed to write would not match the reservation.
        SCellRecord record{9, 9, 9};
        WORD slot = AdvObject::ARRANGE_NO_SLOT;
        ASSERT_EQ(w.buffer.Alloc(c.width, c.height, &record, &slot), c.expected)
            << c.width << "x" << c.height;
        if (FAILED(c.expected)) {
            EXPECT_EQ(slot, AdvObject::ARRANGE_NO_SLOT);
            continue;
        }
        const SRectReservation place = Place(w.buffer, slot);
        EXPECT_EQ(place.width, c.across) << c.width << "x" << c.height;
        EXPECT_EQ(place.height, 2);
        EXPECT_EQ(record.page, place.page);
        EXPECT_EQ(record.column, place.column);
        EXPECT_EQ(record.row, place.row);
        // The place is given back so that the next row starts from an empty buffer.
        EXPECT_EQ(w.buffer.Free(slot), S_OK);
    }
    // Freeing the no-slot value, or a slot number that holds nothing, is accepted, so a caller can
    // free without checking first.
    EXPECT_EQ(w.buffer.Free(AdvObject::ARRANGE_NO_SLOT), S_OK);
    EXPECT_EQ(w.buffer.Free(77), S_OK);
    // Cell rectangles stay inside a page.
    RECT rect{};
    // The arguments are column, row, columns and rows. Column 1 starts at 1 x 512 and two rows end
    // at 2 x 512 = 1024.
    EXPECT_TRUE(w.buffer.CellRect(1, 0, 1, 2, &rect));
    EXPECT_EQ(rect.left, 512);
    EXPECT_EQ(rect.bottom, 1024);
    // Column 1 plus two columns would end at 3 on a page of 2, and a width of no columns is
    // refused as well.
    EXPECT_FALSE(w.buffer.CellRect(1, 0, 2, 2, &rect));
    EXPECT_FALSE(w.buffer.CellRect(0, 0, 0, 2, &rect));
}

// One half page is taken on each of the two pages, so there is room for a whole page only if one
// half is moved. The second picture goes to page 0, column 1, and page 1 becomes free.
TEST(ImageBufferTest, MakingRoomForAWholePageCarriesAHalfPagesPixelsAndRecord) {
    BufferWorld w;
    ASSERT_EQ(w.buffer.Create(&w.gfx.Graphics(), 512, 2, 2), S_OK);
    // AllocAt takes the wanted place from the record: page 0 for the first and page 1 for the
    // second, both at column 0.
    SCellRecord first{0, 0, 0}, second{1, 0, 0}, whole{};
    WORD firstSlot = 0, secondSlot = 0, wholeSlot = 0;
    ASSERT_EQ(w.buffer.AllocAt(100, 100, &first, &firstSlot), S_OK);
    ASSERT_EQ(w.buffer.AllocAt(300, 700, &second, &secondSlot), S_OK);
    const RECT half{0, 0, 512, 1024};
    ASSERT_EQ(FillTextureRect(w.buffer.GetPage(1)->GetSystemTexture(), RGB(10, 200, 30), 255, &half), S_OK);

    ASSERT_EQ(w.buffer.Alloc(800, 600, &whole, &wholeSlot), S_OK);
    // The Alloc call was not given this record, yet it must be updated, because its owner finds
    // the picture through it.
    EXPECT_EQ(second.page, 0u);
    EXPECT_EQ(second.column, 1);
    EXPECT_EQ(second.row, 0);
    EXPECT_EQ(whole.page, 1u);
    EXPECT_EQ(whole.column, 0);

    const std::vector<DWORD> page0 =
        TestSupport::CImageLoadWorld::Pixels(*w.buffer.GetPage(0)->GetSystemTexture());
    ASSERT_EQ(page0.size(), 1024u * 1024u);
    // RGB(10, 200, 30) with alpha 255 reads as FF 0A C8 1E. Pixels are indexed as y x 1024 + x, so
    // these two are the opposite corners of the moved half.
    EXPECT_EQ(page0[0 * 1024 + 512], 0xFF0AC81Eu);
    EXPECT_EQ(page0[1023 * 1024 + 1023], 0xFF0AC81Eu);
    EXPECT_EQ(page0[0], 0u);  // the first half page is untouched
    CImageBuffer::CImage* page = nullptr;
    RECT rect{};
    // The slot number stays valid across the move and now leads to the new page and rectangle.
    ASSERT_EQ(w.buffer.GetSlotImage(secondSlot, 1, 2, &page, &rect), S_OK);
    EXPECT_EQ(page, w.buffer.GetPage(0));
    EXPECT_EQ(rect.left, 512);
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(w.buffer.GetSlotImage(99, 1, 2, &page, &rect), AdvObject::E_ARRANGE_NOT_FOUND);
}

// A picture put into a page reaches its video texture at once, and every reader of the page sees it:
// the system texture read or written through the page, a half page carried to another page to make
// room, and a video texture made again (after a temporary release, as after a reset). A forgotten
// picture is never reached again.
TEST(ImageBufferTest, APutPictureIsSeenByEveryReaderOfThePage) {
    // The fill colour RGB(0xC8, 0x28, 0x5A) with alpha 255, as a pixel reads back.
    constexpr DWORD kColour = 0xFFC8285Au;
    const auto at = [](const std::vector<DWORD>& pixels, size_t x, size_t y) { return pixels[y * 1024 + x]; };
    // The page is passed by reference so that a reader can point it at another page when the
    // picture has moved.
    struct SReader {
        const char* name;
        // Reads the page (or where its picture went) after the put; the pixels of the picture's corner
        // and of the page the picture now stands on.
        std::function<std::vector<DWORD>(BufferWorld&, CImageBuffer::CImage*&)> read;
    };
    const SReader readers[] = {
        {"the system texture",
         [](BufferWorld&, CImageBuffer::CImage*& page) {
             return TestSupport::CImageLoadWorld::Pixels(*page->GetSystemTexture());
         }},
        {"a video texture made again",
         [](BufferWorld& w, CImageBuffer::CImage*& page) {
             // The order matters: invalidating only requests the release, processing carries it
             // out, and restoring brings the pages back. The upload comes last so that the texture
             // is read with its contents in place.
             EXPECT_EQ(w.buffer.InvalidatePages(), S_OK);
             EXPECT_EQ(w.gfx->ProcessTempReleases(), S_OK);
             EXPECT_EQ(w.buffer.RestorePages(), S_OK);
             EXPECT_EQ(page->UploadIfMarked(), S_OK);
             return w.gfx.ReadTexture(page->GetVideoTexture()->GetTexture());
         }},
        {"a half page carried to make room",
         [](BufferWorld& w, CImageBuffer::CImage*& page) {
             SCellRecord whole{};
             WORD wholeSlot = 0;
             // Both pages have a taken half, so a whole-page request forces the second picture
             // over to page 0.
             EXPECT_EQ(w.buffer.Alloc(800, 600, &whole, &wholeSlot), S_OK);
             page = w.buffer.GetPage(0);  // where the half page went, at column 1
             page->UploadIfMarked();
             return w.gfx.ReadTexture(page->GetVideoTexture()->GetTexture());
         }},
    };
    for (const SReader& reader : readers) {
        SCOPED_TRACE(reader.name);
        // Readers release textures or move places, so each one gets a world of its own.
        BufferWorld w;
        ASSERT_EQ(w.buffer.Create(&w.gfx.Graphics(), 512, 2, 2), S_OK);
        // Page 0's first half is taken; the picture stands on page 1's first half.
        SCellRecord first{0, 0, 0}, second{1, 0, 0};
        WORD firstSlot = 0, secondSlot = 0;
        ASSERT_EQ(w.buffer.AllocAt(100, 100, &first, &firstSlot), S_OK);
        ASSERT_EQ(w.buffer.AllocAt(300, 700, &second, &secondSlot), S_OK);
        CSTexture picture, gone;
        const RECT box{0, 0, 300, 700};
        for (CSTexture* texture : {&picture, &gone}) {
            ASSERT_EQ(texture->CreateSystemMemory(&w.gfx.Graphics(), 1024, 0), S_OK);
            ASSERT_EQ(FillTextureRect(texture, RGB(0xC8, 0x28, 0x5A), 255, &box), S_OK);
        }
        CImageBuffer::CImage* page = w.buffer.GetPage(1);
        // A picture put and forgotten, then released, leaves no trace the page would reach.
        ASSERT_EQ(page->PutPicture(&gone, box, 512, 0), S_OK);
        // The picture has to be forgotten before it is released, while its texture still exists. A
        // page that still referred to it would reach a released texture in the readers below.
        w.buffer.ForgetPicture(&gone);
        gone.Release();
        ASSERT_EQ(page->PutPicture(&picture, box, 0, 0), S_OK);
        EXPECT_EQ(at(w.gfx.ReadTexture(page->GetVideoTexture()->GetTexture()), 10, 10), kColour)
            << "the put picture is in the video texture at once";

        const std::vector<DWORD> pixels = reader.read(w, page);
        ASSERT_EQ(pixels.size(), 1024u * 1024u);
        // A carried picture stands at column 1 of page 0 and so starts at x 512; otherwise it is
        // still at x 0 of page 1.
        const size_t left = page == w.buffer.GetPage(0) ? 512 : 0;
        EXPECT_EQ(at(pixels, left + 10, 10), kColour);
        // The box is 300 x 700, so (299, 699) is its last pixel and x 300 is the first column
        // outside it.
        EXPECT_EQ(at(pixels, left + 299, 699), kColour);
        EXPECT_NE(at(pixels, left + 300, 10), kColour);
    }
}

}  // namespace
