#include "Common/TextControl/TextFieldCharTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Common/TextControl/TextField.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/TextKit.h"

namespace {

using TestSupport::CGfxTestGraphics;
using TestSupport::SPlaneLayers;

// A buffer of textures of the sides on a headless device.
struct SBufferKit {
    explicit SBufferKit(std::initializer_list<UINT> sides, D3DFORMAT format = D3DFMT_A8R8G8B8)
        : gfx(TestSupport::SGfxGraphicsOptions{format}) {
        const std::vector<UINT> list(sides);
        EXPECT_EQ(buffer.Create(&gfx.Graphics(), static_cast<UINT>(list.size()), list.data()), S_OK);
    }
    CGfxTestGraphics gfx;
    CTextFieldCharTextureBuffer buffer;
};

// Texel (x, y) of a texture's system-memory copy, of the given byte size.
DWORD StagingTexel(CTextFieldCharTexture& texture, INT x, INT y, UINT bytes) {
    void* bits = nullptr;
    INT pitch = 0;
    const RECT rect{x, y, x + 1, y + 1};
    if (FAILED(texture.GetStagingTexture().LockRect(0, &rect, 0, &bits, &pitch))) {
        ADD_FAILURE() << "not locked";
        return 0;
    }
    DWORD texel = 0;
    std::memcpy(&texel, bits, bytes);
    texture.GetStagingTexture().UnlockRect(0);
    return texel;
}

TEST(CharTextureTest, ShelvesFillAcrossThenDown) {
    SBufferKit kit({64});
    CTextFieldCharTexture& texture = *kit.buffer.GetCharTexture(0);
    // Each step puts a strip of width x height; where it goes depends on what came before.
    struct SStep {
        const char* name;
        UINT width, height;
        bool fits;
        POINT place;
    };
    const SStep steps[] = {
        {"first on the top shelf", 40, 10, true, {0, 0}},
        {"exactly the rest of the shelf", 24, 12, true, {40, 0}},
        {"one pixel too wide: a new shelf below the tallest", 1, 5, true, {0, 12}},
        {"the new shelf goes on", 60, 20, true, {1, 12}},
        {"one pixel wider than the rest", 4, 4, true, {0, 32}},
        {"wider than the texture", 65, 1, false, {}},
        {"taller than what is left", 10, 33, false, {}},
        {"exactly what is left", 10, 32, true, {4, 32}},
        {"an empty strip fits anywhere", 0, 0, true, {14, 32}},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.name);
        POINT place{-1, -1};
        ASSERT_EQ(texture.TestFit(static_cast<INT>(s.width), static_cast<INT>(s.height), &place), s.fits);
        if (!s.fits) continue;
        EXPECT_EQ(place.x, s.place.x);
        EXPECT_EQ(place.y, s.place.y);
        if (s.width == 0) continue;
        SPlaneLayers strip(s.width, s.height);
        ASSERT_EQ(texture.Put(strip.layers, place), S_OK);
        EXPECT_EQ(texture.GetShelfX(), s.place.x + static_cast<INT>(s.width));
        EXPECT_EQ(texture.GetShelfY(), s.place.y);
    }
    EXPECT_EQ(texture.GetShelfBottom(), 64);
}

TEST(CharTextureTest, CoverageBecomesTheAlphaOfWhiteTexels) {
    struct SCase {
        D3DFORMAT format;
        UINT bytes;
        DWORD full, half, none;
    };
    const SCase cases[] = {
        {D3DFMT_A8R8G8B8, 4, 0xFFFFFFFF, 0x80FFFFFF, 0x00FFFFFF},
        {D3DFMT_A4R4G4B4, 2, 0xFFFF, 0x8FFF, 0x0FFF},
        {D3DFMT_X8R8G8B8, 4, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},  // no alpha channel to write into
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.format);
        SBufferKit kit({32}, c.format);
        CTextFieldCharTexture& texture = *kit.buffer.GetCharTexture(0);
        CAlphaSurface plane;
        ASSERT_TRUE(plane.Create(3, 1, 4, false));
        plane.GetTopRow()[0] = 255;
        plane.GetTopRow()[1] = 128;
        plane.GetTopRow()[2] = 0;
        ASSERT_EQ(texture.WriteCoverage(5, 7, plane), S_OK);
        EXPECT_EQ(StagingTexel(texture, 5, 7, c.bytes), c.full);
        EXPECT_EQ(StagingTexel(texture, 6, 7, c.bytes), c.half);
        EXPECT_EQ(StagingTexel(texture, 7, 7, c.bytes), c.none);
        EXPECT_EQ(StagingTexel(texture, 8, 7, c.bytes), 0u);  // untouched texels stay transparent black
    }
}

TEST(CharTextureBufferTest, AllocationMovesOnAndNeverGoesBack) {
    SBufferKit kit({16, 32});
    UINT index = 9;
    POINT place{};
    // Too wide for the first texture: the second one takes it and becomes current.
    SPlaneLayers wide(20, 4);
    ASSERT_EQ(kit.buffer.Allocate(wide.layers, &index, &place), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(place.x, 0);
    // A small strip that would fit the first texture still goes into the current one.
    SPlaneLayers small(2, 2);
    ASSERT_EQ(kit.buffer.Allocate(small.layers, &index, &place), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(place.x, 20);
    // The planes were written side by side at the place.
    EXPECT_EQ(StagingTexel(*kit.buffer.GetCharTexture(1), 21, 1, 4), 0xFFFFFFFFu);
    EXPECT_EQ(StagingTexel(*kit.buffer.GetCharTexture(1), 22, 1, 4), 0u);
    // Wider than every texture: the buffer is full.
    SPlaneLayers huge(33, 1);
    EXPECT_EQ(kit.buffer.Allocate(huge.layers, &index, &place), E_TEXT_BUFFER_FULL);
}

TEST(CharTextureBufferTest, FieldsRegisterOnceWithOneBuffer) {
    TestSupport::LogCapture log;
    SBufferKit kit({32});
    CTextFieldCharTextureBuffer other;
    CTextField field, stranger;
    EXPECT_EQ(kit.buffer.Register(&field), S_OK);
    EXPECT_EQ(kit.buffer.Register(&field), S_FALSE);
    EXPECT_EQ(kit.buffer.GetFields().size(), 1u);
    EXPECT_EQ(field.GetTextureBuffer(), &kit.buffer);
    EXPECT_EQ(other.Register(&field), E_FAIL);
    EXPECT_EQ(other.Unregister(&field), E_INVALIDARG);
    EXPECT_EQ(kit.buffer.Register(nullptr), E_INVALIDARG);
    EXPECT_EQ(kit.buffer.Unregister(&stranger), S_OK);
    EXPECT_EQ(kit.buffer.Unregister(nullptr), S_OK);
    {
        // A field that goes unregisters itself.
        CTextField passing;
        ASSERT_EQ(kit.buffer.Register(&passing), S_OK);
        EXPECT_EQ(kit.buffer.GetFields().size(), 2u);
    }
    EXPECT_EQ(kit.buffer.GetFields().size(), 1u);
    EXPECT_EQ(kit.buffer.Unregister(&field), S_OK);
    EXPECT_EQ(field.GetTextureBuffer(), nullptr);
    EXPECT_TRUE(kit.buffer.GetFields().empty());
    // Releasing the textures lets every field go.
    ASSERT_EQ(kit.buffer.Register(&field), S_OK);
    kit.buffer.ReleaseTextures();
    EXPECT_EQ(field.GetTextureBuffer(), nullptr);
    EXPECT_FALSE(kit.buffer.IsCreated());
    EXPECT_EQ(kit.buffer.GetTexture(0), nullptr);
}

TEST(CharTextureBufferTest, RefreshUpdatesTheFieldsAndUploadsOnlyWhenDirty) {
    SBufferKit kit({32});
    CTextField first, second;
    ASSERT_EQ(kit.buffer.Register(&first), S_OK);
    ASSERT_EQ(kit.buffer.Register(&second), S_OK);
    // A strip written before the refresh reaches the video texture with its upload.
    SPlaneLayers strip(1, 3);
    UINT index = 0;
    POINT place{};
    ASSERT_EQ(kit.buffer.Allocate(strip.layers, &index, &place), S_OK);
    ASSERT_EQ(RefreshCharTextureBuffer(&kit.buffer), S_OK);
    EXPECT_FALSE(kit.buffer.IsDirty());
    // Every field was updated with everything: nothing is left for a plain update.
    EXPECT_EQ(first.Update(false), S_FALSE);
    EXPECT_EQ(second.Update(false), S_FALSE);
    const std::vector<DWORD> texels = kit.gfx.ReadTexture(kit.buffer.GetTexture(0)->GetTexture());
    ASSERT_EQ(texels.size(), 32u * 32u);
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[2 * 32], 0xFFFFFFFFu);
    EXPECT_EQ(texels[1], 0u);
    // Nothing dirty: nothing to do. Marked dirty: the packing starts over from empty textures.
    EXPECT_EQ(RefreshCharTextureBuffer(&kit.buffer), S_FALSE);
    kit.buffer.SetDirty();
    EXPECT_EQ(RefreshCharTextureBuffer(&kit.buffer), S_OK);
    EXPECT_EQ(kit.buffer.GetCharTexture(0)->GetShelfBottom(), 0);
}

// A refresh sends no more than the rows its shelves used, however many characters it wrote there,
// those rows of the video texture then hold the glyphs, and the system-memory copy is gone.
TEST(CharTextureBufferTest, ARefreshUploadsOnlyTheRowsItsShelvesUsed) {
    TestSupport::STextFieldKit kit;
    ASSERT_EQ(kit.field.SetSize(256, 60), S_OK);
    CTextFieldCharTexture& texture = *kit.buffer.GetCharTexture(0);
    IDirect3DDevice9* device = kit.gfx.Device();
    // More characters than the marks a texture keeps apart before it counts as dirty all over.
    for (const WCHAR* text : {u"あIあIあIあIあIあIあIあIあIあIあIあI", u"IあIあIあIあIあIあIあIあIあIあIあIあ"}) {
        const STextFieldStyle style = TestSupport::TextStyle(text);
        ASSERT_EQ(kit.field.SetText(&style), S_OK);
        const ULONGLONG before = Platform::GfxUploadedTexels(device);
        ASSERT_EQ(UpdateTextField(&kit.field, false), S_OK);
        const INT bottom = texture.GetShelfBottom();
        ASSERT_GT(bottom, 0);
        ASSERT_LT(bottom, 64);
        const ULONGLONG uploaded = Platform::GfxUploadedTexels(device) - before;
        // The first upload after the texture was made sends all of it.
        if (text[0] == u'I') EXPECT_LE(uploaded, 256u * static_cast<ULONGLONG>(bottom));
        EXPECT_EQ(texture.GetStagingTexture().GetTexture(), nullptr) << "the copy lives only until it is sent";
        const std::vector<DWORD> video = kit.gfx.ReadTexture(texture.GetVideoTexture()->GetTexture());
        ASSERT_EQ(video.size(), 256u * 256u);
        // Glyph texels are white with the coverage as alpha; the rest transparent black.
        size_t lit = 0, other = 0;
        for (size_t i = 0; i < static_cast<size_t>(bottom) * 256; ++i) {
            if (video[i] == 0) continue;
            ++((video[i] & 0xFFFFFF) == 0xFFFFFF && (video[i] >> 24) != 0 ? lit : other);
        }
        EXPECT_GT(lit, 0u);
        EXPECT_EQ(other, 0u);
    }
}

// The copy is gone once sent, so a video texture made anew (a reset) is packed again at the next
// refresh, and shows what it showed before.
TEST(CharTextureBufferTest, AResetTextureIsPackedAgainAtTheNextRefresh) {
    TestSupport::STextFieldKit kit;
    ASSERT_EQ(kit.field.SetSize(256, 60), S_OK);
    const STextFieldStyle style = TestSupport::TextStyle(u"あIあI");
    ASSERT_EQ(kit.field.SetText(&style), S_OK);
    ASSERT_EQ(UpdateTextField(&kit.field, false), S_OK);
    CVTexture* video = kit.buffer.GetCharTexture(0)->GetVideoTexture();
    const std::vector<DWORD> before = kit.gfx.ReadTexture(video->GetTexture());
    ASSERT_NE(std::count(before.begin(), before.end(), 0u), static_cast<std::ptrdiff_t>(before.size()));
    EXPECT_EQ(RefreshCharTextureBuffer(&kit.buffer), S_FALSE) << "nothing changed, nothing packed";

    ASSERT_EQ(video->OnLostDevice(), S_OK);
    ASSERT_EQ(video->OnResetDevice(), S_OK);
    const std::vector<DWORD> cleared = kit.gfx.ReadTexture(video->GetTexture());
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0u), static_cast<std::ptrdiff_t>(cleared.size()));
    EXPECT_EQ(RefreshCharTextureBuffer(&kit.buffer), S_OK);
    EXPECT_EQ(kit.gfx.ReadTexture(video->GetTexture()), before);
    EXPECT_EQ(RefreshCharTextureBuffer(&kit.buffer), S_FALSE) << "packed once, not at every refresh";
}

TEST(CharTextureBufferTest, PlacingACharacterNeedsABufferWithRoom) {
    TestSupport::LogCapture log;
    TestSupport::CBoxGlyphs glyphs;
    const auto image = glyphs.Make(u'あ', TestSupport::TestCharStyle(TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE));
    CTextField field;
    STextCharPlacement placement{};
    EXPECT_EQ(field.PlaceCharImage(image.get(), &placement), E_TEXT_NO_BUFFER);
    EXPECT_EQ(field.Update(true), E_TEXT_NO_BUFFER);

    // Body 8 x 8 and outline 8 x 8 (an edge of 0): a 16 x 8 strip, twice in a 16-pixel texture.
    SBufferKit kit({16});
    ASSERT_EQ(kit.buffer.Register(&field), S_OK);
    for (INT y : {0, 8}) {
        ASSERT_EQ(field.PlaceCharImage(image.get(), &placement), S_OK);
        EXPECT_EQ(placement.textureIndex, 0u);
        EXPECT_EQ(placement.x, 0);
        EXPECT_EQ(placement.y, y);
        EXPECT_EQ(placement.layers.totalWidth, 16);
        EXPECT_EQ(placement.layers.planeCount, 2u);
    }
    EXPECT_EQ(field.PlaceCharImage(image.get(), &placement), E_TEXT_BUFFER_FULL);
    EXPECT_TRUE(log.HasRecord("error"));
}

TEST(CharTextureBufferTest, CreationAndTemporaryReleaseNeedTextures) {
    TestSupport::LogCapture log;
    CGfxTestGraphics gfx;
    CTextFieldCharTextureBuffer buffer;
    const UINT sides[] = {64, 128};
    EXPECT_EQ(buffer.Create(nullptr, 2, sides), E_INVALIDARG);
    EXPECT_EQ(buffer.Create(&gfx.Graphics(), 0, sides), E_INVALIDARG);
    EXPECT_EQ(buffer.Create(&gfx.Graphics(), 2, nullptr), E_INVALIDARG);
    EXPECT_EQ(buffer.RequestTempRelease(), E_TEXT_NO_BUFFER);
    EXPECT_EQ(buffer.RestoreTempRelease(), E_TEXT_NO_BUFFER);
    ASSERT_EQ(buffer.Create(&gfx.Graphics(), 2, sides), S_OK);
    EXPECT_TRUE(buffer.IsCreated());
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_EQ(buffer.GetTexture(1)->GetSize(), 128u);
    EXPECT_EQ(buffer.GetTexture(2), nullptr);
    EXPECT_EQ(buffer.RequestTempRelease(), S_OK);
    EXPECT_TRUE(buffer.GetTexture(0)->IsTempReleaseRequested());
    EXPECT_EQ(gfx->ProcessTempReleases(), S_OK);
    EXPECT_EQ(buffer.GetTexture(1)->GetTexture(), nullptr);
    EXPECT_EQ(buffer.RestoreTempRelease(), S_OK);
    EXPECT_NE(buffer.GetTexture(1)->GetTexture(), nullptr);
}

}  // namespace
