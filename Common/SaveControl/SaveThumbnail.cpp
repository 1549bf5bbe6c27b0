/*
 * Makes the small picture stored with a save. CaptureScreenForSave sizes a shared surface to the
 * back buffer and registers it, with the shared list of mosaic shapes, at the task controller;
 * MakeSaveThumbnail later reduces that surface to 400 x 300 and then to thumbnail size. Each
 * reduction goes through ScaleSurfaceFiltered, which averages square blocks of pixels and then,
 * where the shape list asks for it, blends a mosaic copy over the result through a mask of
 * ellipses. The pixel routines work on locked memory and plain pitches, and the surface functions
 * around them check sizes and formats and pair the locks.
 */
#include "Common/SaveControl/SaveThumbnail.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/EllipseMask.h"
#include "Common/TaskSystem/TaskController.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kShapePool = 20;
constexpr UINT kIntermediateWidth = 400;
constexpr UINT kIntermediateHeight = 300;
constexpr DWORD kIntermediateCell = 10;
constexpr DWORD kThumbnailCell = 5;

// One channel of a format: its mask, lowest bit and width.
struct SChannel {
    DWORD mask = 0;
    DWORD low = 0;
    DWORD bits = 0;
};

// Finds the lowest set bit, then counts the run of ones above it: the green mask 0x07E0 of a 5-6-5
// format gives low 5 and bits 6.
SChannel InrChannel(DWORD mask) {
    SChannel c{mask, 0, 0};
    // An empty mask has no set bit, so the search loop below would find no end.
    if (!mask) return c;
    while (!(mask >> c.low & 1)) ++c.low;
    for (DWORD m = mask >> c.low; m & 1; m >>= 1) ++c.bits;
    return c;
}

// rgb is in the order red, green, blue whatever the format, so the same index names the same
// colour in two different formats.
struct SChannels {
    DWORD bytes;
    SChannel rgb[3];
    SChannel alpha;
};

bool InrChannels(D3DFORMAT format, SChannels* out) {
    SPixelFormat masks{};
    // InrPixel and InrPutPixel know 2-byte and 4-byte pixels, so a format of another size is
    // turned away here, before any pixel is touched.
    if (!GetFormatMasks(format, &masks) || (masks.bytes != 2 && masks.bytes != 4)) return false;
    *out = {masks.bytes,
            {InrChannel(masks.redMask), InrChannel(masks.greenMask), InrChannel(masks.blueMask)},
            InrChannel(masks.alphaMask)};
    return true;
}

DWORD InrPixel(const BYTE* row, UINT x, DWORD bytes) {
    if (bytes == 2) return reinterpret_cast<const WORD*>(row)[x];
    return reinterpret_cast<const DWORD*>(row)[x];
}

void InrPutPixel(BYTE* row, UINT x, DWORD bytes, DWORD pixel) {
    if (bytes == 2)
        reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(pixel);
    else
        reinterpret_cast<DWORD*>(row)[x] = pixel;
}

// A channel as 8 bits by shifting: the low bits of a narrower channel are zero.
DWORD InrRead8(DWORD pixel, const SChannel& c) {
    if (!c.bits) return 0;
    const DWORD value = (pixel & c.mask) >> c.low;
    // A 5-bit 31 becomes 31 << 3 = 248, and a 10-bit channel loses its two lowest bits.
    return c.bits >= 8 ? value >> (c.bits - 8) : value << (8 - c.bits);
}

// The reverse of InrRead8: 200 into a 5-bit channel is stored as 200 >> 3 = 25, which InrRead8
// widens to 200 again. The final mask keeps an oversized value out of the neighbouring channels.
DWORD InrWrite8(DWORD value, const SChannel& c) {
    if (!c.bits) return 0;
    const DWORD stored = c.bits >= 8 ? value << (c.bits - 8) : value >> (8 - c.bits);
    return stored << c.low & c.mask;
}

// A channel scaled to 0..255 (0 for an empty channel).
DWORD InrScaled(DWORD pixel, const SChannel& c) {
    if (!c.bits) return 0;
    const DWORD max = c.mask >> c.low;
    // Unlike the shift of InrRead8 this reaches the full range: a 5-bit 31 gives 31 * 255 / 31 =
    // 255 and 16 gives 131. The blend needs that, since a weight of 248 would leave an opaque
    // pixel slightly transparent.
    return ((pixel & c.mask) >> c.low) * 255 / max;
}

BYTE* InrRow(void* bits, INT pitch, UINT y) {
    // Widened to ptrdiff_t before the multiplication, so a negative pitch steps backwards through
    // memory as it should.
    return static_cast<BYTE*>(bits) + static_cast<ptrdiff_t>(y) * pitch;
}

// A system-memory surface of that size in the back-buffer format, filled with transparent black
// unless `overwritten` (the caller writes every pixel). One already of that kind is kept: the
// thumbnails are made again at every save, and a fresh surface of 400 x 300 costs its pages anew.
HRESULT InrCreateBlank(CSSurface* surface, UINT width, UINT height, bool overwritten = false) {
    HRESULT hr = S_OK;
    // Format 0 is resolved here just as the 0 given to CreateSystemMemory below, so a surface left
    // from another format is replaced and not reused.
    const bool kept = surface->GetWidth() == width && surface->GetHeight() == height &&
                      surface->GetPool() == D3DPOOL_SYSTEMMEM &&
                      surface->GetFormat() == g_Graphics.ResolveSurfaceFormat(0);
    if (kept) {
        if (!overwritten) hr = surface->FillArgb(0);
    } else {
        // A new surface is zero-filled, which is transparent black in every format.
        hr = surface->CreateSystemMemory(&g_Graphics, width, height, 0);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : a %u x %u surface : hr=0x%08x", width, height, hr);
    return S_OK;
}

// The source locked for reading and the destination for writing; on failure neither stays locked.
HRESULT InrLockPair(CSurface* source, void** from, INT* fromPitch, CSurface* destination, void** to, INT* toPitch) {
    HRESULT hr = source->LockRect(nullptr, D3DLOCK_READONLY, from, fromPitch);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : source not locked : hr=0x%08x", hr);
    hr = destination->LockRect(nullptr, 0, to, toPitch);
    if (FAILED(hr)) {
        // The callers return at once on failure and unlock nothing, so the source's lock must be
        // released here.
        source->UnlockRect();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : destination not locked : hr=0x%08x", hr);
    }
    return S_OK;
}

HRESULT InrFormats(CSurface* a, CSurface* b, SChannels* ca, SChannels* cb) {
    if (!InrChannels(a->GetFormat(), ca) || !InrChannels(b->GetFormat(), cb))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : pixel format %u or %u is not known",
                     static_cast<DWORD>(a->GetFormat()), static_cast<DWORD>(b->GetFormat()));
    return S_OK;
}

// 32-bit pixels on both sides with each 8-bit colour channel in the same byte, the common case,
// without the per-channel widening.
bool InrIsSameByteChannels(const SChannels& a, const SChannels& b) {
    // Formats with red and blue swapped fail the comparison of the low bits and take the
    // per-channel loop of ShrinkPixelsBox.
    if (a.bytes != 4 || b.bytes != 4) return false;
    for (DWORD c = 0; c < 3; ++c)
        if (a.rgb[c].bits != 8 || a.rgb[c].low % 8 != 0 || b.rgb[c].bits != 8 || b.rgb[c].low != a.rgb[c].low)
            return false;
    return true;
}

// A block's four bytes summed lane by lane in one 64-bit word of four 16-bit lanes: a block of
// at most 256 pixels can't carry from one lane into the next.
constexpr UINT kMaxLaneFactor = 16;

// Copies four neighbouring sums into one word; memcpy needs no 8-byte alignment of the line. On a
// little-endian machine the first sum lands in the lowest lane.
uint64_t InrLanes(const WORD* sums) {
    uint64_t lanes;
    std::memcpy(&lanes, sums, sizeof lanes);
    return lanes;
}

// The truncated mean of 2 x 2 pixels, every byte at once and none widened: a pair's floor half
// drops the low bit of its sum, and the four's mean takes one back where both pairs dropped one
// and the halves' sum is odd, which gives floor((a + b + c + d) / 4) exactly. Two pixels of each
// row come as one word, so the loop is plain loads and logic the compiler vectorises.
constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x7F7F7F7F7F7F7F7Full;

// Shared bits plus half of the differing ones, which can't overflow a byte: 5 and 8 give 0 + (13
// >> 1) = 6. The mask removes the bit that the shift brings in from the next higher byte.
uint64_t InrFloorHalf(uint64_t a, uint64_t b) {
    return (a & b) + ((a ^ b) >> 1 & kHighBits);
}

// Reads 2 * width by 2 * height source pixels and writes width by height. Each loaded word is two
// neighbouring pixels, so the first halving joins top and bottom and the second joins left and
// right.
void InrHalveByteChannels(void* to, INT toPitch, DWORD colour, const void* from, INT fromPitch, UINT width,
                          UINT height) {
    for (UINT y = 0; y < height; ++y) {
        const auto* top = static_cast<const BYTE*>(from) + static_cast<ptrdiff_t>(y) * 2 * fromPitch;
        const BYTE* bottom = top + fromPitch;
        auto* target = reinterpret_cast<DWORD*>(InrRow(to, toPitch, y));
        for (UINT x = 0; x < width; ++x) {
            uint64_t a, b;
            std::memcpy(&a, top + static_cast<size_t>(x) * 8, sizeof a);
            std::memcpy(&b, bottom + static_cast<size_t>(x) * 8, sizeof b);
            // One byte traced: top 1 and 2, bottom 2 and 3. The columns sum to 3 and 5, their
            // halves are 1 and 2, and both dropped a one. The second halving gives 1, the halves
            // differ in their low bit, so the correction adds 1: 2, which is 8 / 4.
            const uint64_t halves = InrFloorHalf(a, b), dropped = (a ^ b) & kLowBits;
            const auto left = static_cast<DWORD>(halves), right = static_cast<DWORD>(halves >> 32);
            const DWORD mean = static_cast<DWORD>(InrFloorHalf(left, right)) +
                               ((left ^ right) & static_cast<DWORD>(dropped) & static_cast<DWORD>(dropped >> 32));
            // The mask clears the byte that holds no colour, so the alpha of the result is 0.
            target[x] = mean & colour;
        }
    }
}

// Each block's rows add up first into a line of 16-bit lanes, one per byte of a source row, a
// loop over contiguous bytes the compiler vectorises; then each f lane groups of that line add
// up into one block. The factor as a constant where it is known (the thumbnail's 4) turns the
// means' divisions into shifts and the loops into straight code.
template <UINT Factor>
void InrShrinkByteChannelsBy(void* to, INT toPitch, DWORD colour, const void* from, INT fromPitch, UINT width,
                             UINT height, UINT factor, WORD* line) {
    // A Factor of 0 stands for a factor known at run time; any other value overrides the argument.
    // The line must hold width * f * 4 sums, which is what InrShrinkByteChannels allocates.
    const UINT f = Factor ? Factor : factor;
    const DWORD area = f * f;
    const UINT lineBytes = width * f * 4;
    for (UINT y = 0; y < height; ++y) {
        const auto* first = static_cast<const BYTE*>(from) + static_cast<ptrdiff_t>(y) * f * fromPitch;
        if (Factor) {
            // All the block's rows in one sweep: the line is written once.
            for (UINT i = 0; i < lineBytes; ++i) {
                WORD sum = 0;
                for (UINT by = 0; by < Factor; ++by)
                    sum = static_cast<WORD>(sum + first[static_cast<ptrdiff_t>(by) * fromPitch + i]);
                line[i] = sum;
            }
        } else {
            // The first row is assigned, not added, which also wipes the sums left by the previous
            // row of blocks.
            for (UINT i = 0; i < lineBytes; ++i)
                line[i] = first[i];
            for (UINT by = 1; by < f; ++by) {
                const BYTE* row = first + static_cast<ptrdiff_t>(by) * fromPitch;
                for (UINT i = 0; i < lineBytes; ++i)
                    line[i] = static_cast<WORD>(line[i] + row[i]);
            }
        }
        auto* target = reinterpret_cast<DWORD*>(InrRow(to, toPitch, y));
        for (UINT x = 0; x < width; ++x) {
            // The f groups of one block are added as whole words, four channels at a time. With a
            // factor of 4 a lane total of 2000 is then divided by the area 16, giving 125.
            uint64_t sums = 0;
            for (UINT bx = 0; bx < f; ++bx)
                sums += InrLanes(line + (static_cast<size_t>(x) * f + bx) * 4);
            const auto mean = [&](DWORD lane) {
                return static_cast<DWORD>(sums >> lane * 16 & 0xFFFF) / area;
            };
            target[x] = (mean(0) | mean(1) << 8 | mean(2) << 16 | mean(3) << 24) & colour;
        }
    }
}

// Both formats keep each colour in the same byte (InrIsSameByteChannels): the means go in by
// bytes, the alpha byte dropped.
void InrShrinkByteChannels(void* to, INT toPitch, const SChannels& out, const void* from, INT fromPitch,
                           UINT width, UINT height, UINT factor) {
    const DWORD colour = out.rgb[0].mask | out.rgb[1].mask | out.rgb[2].mask;
    // Halving works straight from the source rows, so it leaves before the line of sums is
    // allocated.
    if (factor == 2) return InrHalveByteChannels(to, toPitch, colour, from, fromPitch, width, height);
    std::vector<WORD> line(static_cast<size_t>(width) * factor * 4);
    if (factor == 4)
        InrShrinkByteChannelsBy<4>(to, toPitch, colour, from, fromPitch, width, height, factor, line.data());
    else
        InrShrinkByteChannelsBy<0>(to, toPitch, colour, from, fromPitch, width, height, factor, line.data());
}

}  // namespace

// The source must hold width * factor by height * factor pixels and the target width by height;
// nothing here checks that. An unknown format or a factor of 0 returns with the target untouched.
void ShrinkPixelsBox(void* to, INT toPitch, D3DFORMAT toFormat, const void* from, INT fromPitch,
                     D3DFORMAT fromFormat, UINT width, UINT height, UINT factor) {
    SChannels out{}, in{};
    if (!InrChannels(toFormat, &out) || !InrChannels(fromFormat, &in) || factor == 0) return;
    // At the limit of 16 a block has 256 pixels of at most 255, a sum of 65280 that still fits a
    // 16-bit lane. A larger factor could carry into the next channel and goes through the DWORD
    // sums below.
    if (InrIsSameByteChannels(in, out) && factor <= kMaxLaneFactor) {
        InrShrinkByteChannels(to, toPitch, out, from, fromPitch, width, height, factor);
        return;
    }
    for (UINT y = 0; y < height; ++y) {
        BYTE* target = InrRow(to, toPitch, y);
        for (UINT x = 0; x < width; ++x) {
            DWORD sums[3] = {};
            for (UINT by = 0; by < factor; ++by) {
                const BYTE* row = InrRow(const_cast<void*>(from), fromPitch, y * factor + by);
                for (UINT bx = 0; bx < factor; ++bx) {
                    const DWORD pixel = InrPixel(row, x * factor + bx, in.bytes);
                    for (DWORD c = 0; c < 3; ++c)
                        sums[c] += InrRead8(pixel, in.rgb[c]);
                }
            }
            // Starting from 0 leaves the alpha bits clear, the same result as the colour mask
            // gives on the fast path.
            DWORD pixel = 0;
            for (DWORD c = 0; c < 3; ++c)
                pixel |= InrWrite8(sums[c] / (factor * factor), out.rgb[c]);
            InrPutPixel(target, x, out.bytes, pixel);
        }
    }
}

HRESULT DownscaleSurface(CSurface* destination, CSurface* source, UINT factor) {
    if (!destination || !source || factor == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail");
    // The division drops a remainder: a source 1366 wide at factor 4 yields 341 pixels, and its
    // last two columns aren't read. A destination larger than the result keeps its other pixels.
    const UINT width = source->GetWidth() / factor, height = source->GetHeight() / factor;
    if (destination->GetWidth() < width || destination->GetHeight() < height)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : %u x %u does not hold %u x %u",
                     destination->GetWidth(), destination->GetHeight(), width, height);
    SChannels out{}, in{};
    HRESULT hr = InrFormats(destination, source, &out, &in);
    void* from = nullptr;
    void* to = nullptr;
    INT fromPitch = 0, toPitch = 0;
    if (SUCCEEDED(hr)) hr = InrLockPair(source, &from, &fromPitch, destination, &to, &toPitch);
    if (FAILED(hr)) return hr;
    ShrinkPixelsBox(to, toPitch, destination->GetFormat(), from, fromPitch, source->GetFormat(), width, height, factor);
    destination->UnlockRect();
    source->UnlockRect();
    return S_OK;
}

// Clears the plane first, so an empty list is a success with a mask that covers nothing. The
// shapes are in the coordinates of the capture and are divided by shapeScale: a field of 300 at
// scale 2 becomes 150.
bool DrawMosaicMask(CAlphaSurface* plane, const CEsMosaicArea* shapes, INT shapeScale) {
    if (!plane || !plane->GetBits() || !shapes || shapeScale <= 0) return false;
    plane->Clear();
    const CEsMosaicArea::SNode* head = shapes->Head();
    if (!head) return true;
    // The list is a ring with the head as its end mark: the walk starts behind the head, whose own
    // shape isn't read, and stops on coming back to it.
    for (const CEsMosaicArea::SNode* node = head->next; node != head; node = node->next) {
        const SMosaicShape& shape = node->shape;
        if (shape.kind != MOSAIC_SHAPE_CENTRED) continue;
        DrawEllipseMask(plane, shape.field[0] / shapeScale, shape.field[1] / shapeScale, shape.field[2] / shapeScale,
                        255, nullptr);
    }
    return true;
}

// Sums the whole block before writing any of it, as it reads and overwrites the same pixels. The
// caller keeps the block inside the picture; an empty one returns before the division by its area.
void AverageBlock(void* bits, INT pitch, D3DFORMAT format, UINT left, UINT top, UINT width, UINT height) {
    SChannels f{};
    if (!InrChannels(format, &f) || width == 0 || height == 0) return;
    DWORD sums[3] = {};
    for (UINT y = top; y < top + height; ++y)
        for (UINT x = left; x < left + width; ++x) {
            const DWORD pixel = InrPixel(InrRow(bits, pitch, y), x, f.bytes);
            for (DWORD c = 0; c < 3; ++c)
                sums[c] += InrRead8(pixel, f.rgb[c]);
        }
    // The reduced picture has its alpha bits clear, and BlendPixelsThroughMask weighs its source
    // by alpha, so a mean without full alpha would leave the mosaic invisible.
    DWORD mean = f.alpha.mask;  // full alpha
    for (DWORD c = 0; c < 3; ++c)
        mean |= InrWrite8(sums[c] / (width * height), f.rgb[c]);
    for (UINT y = top; y < top + height; ++y)
        for (UINT x = left; x < left + width; ++x)
            InrPutPixel(InrRow(bits, pitch, y), x, f.bytes, mean);
}

// Cells at the right and bottom edges are cut to what is left: at width 403 and cell 10 the last
// cell starts at 400 and is 3 wide. A cell size of 0 would not advance the loops, which is why
// MosaicSurface refuses it.
void MosaicPixels(void* bits, INT pitch, D3DFORMAT format, UINT width, UINT height, UINT cellWidth, UINT cellHeight) {
    for (UINT top = 0; top < height; top += cellHeight)
        for (UINT left = 0; left < width; left += cellWidth)
            AverageBlock(bits, pitch, format, left, top, std::min(cellWidth, width - left),
                         std::min(cellHeight, height - top));
}

HRESULT MosaicSurface(CSurface* surface, UINT cellWidth, UINT cellHeight) {
    if (!surface || cellWidth < 1 || cellWidth > 255 || cellHeight < 1 || cellHeight > 255)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : mosaic cell %u x %u", cellWidth, cellHeight);
    SChannels f{};
    // One surface is both sides of the check, so the same channels are simply filled in twice.
    HRESULT hr = InrFormats(surface, surface, &f, &f);
    void* bits = nullptr;
    INT pitch = 0;
    if (SUCCEEDED(hr)) hr = surface->LockRect(nullptr, 0, &bits, &pitch);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : mosaic : hr=0x%08x", hr);
    MosaicPixels(bits, pitch, surface->GetFormat(), surface->GetWidth(), surface->GetHeight(), cellWidth, cellHeight);
    surface->UnlockRect();
    return S_OK;
}

void BlendPixelsThroughMask(const void* from, INT fromPitch, D3DFORMAT fromFormat, void* to, INT toPitch,
                            D3DFORMAT toFormat, const CAlphaSurface* plane, UINT width, UINT height) {
    SChannels in{}, out{};
    if (!InrChannels(fromFormat, &in) || !InrChannels(toFormat, &out)) return;
    for (UINT y = 0; y < height; ++y) {
        // The mask has a pitch of its own and one byte per pixel, so it is indexed by x whatever
        // the two pixel formats are.
        const BYTE* mask = plane->GetTopRow() + static_cast<ptrdiff_t>(y) * plane->GetPitch();
        const BYTE* source = InrRow(const_cast<void*>(from), fromPitch, y);
        BYTE* target = InrRow(to, toPitch, y);
        for (UINT x = 0; x < width; ++x) {
            const DWORD s = InrPixel(source, x, in.bytes);
            const DWORD d = InrPixel(target, x, out.bytes);
            // A source format without alpha counts as opaque, which leaves the mask alone to
            // decide the weight.
            const DWORD alpha = in.alpha.bits ? InrScaled(s, in.alpha) : 255;
            // With alpha 255 and mask 128 the weight is 128: a destination of 100 and a source of
            // 200 give 127 * 100 / 255 = 49 plus 128 * 200 / 255 = 100, so 149. Each division
            // truncates, so the result can fall slightly below the exact mean.
            const DWORD w = alpha * mask[x] / 255;
            DWORD pixel = 0;
            for (DWORD c = 0; c < 3; ++c)
                pixel |= InrWrite8((255 - w) * InrScaled(d, out.rgb[c]) / 255 + w * InrScaled(s, in.rgb[c]) / 255,
                                   out.rgb[c]);
            InrPutPixel(target, x, out.bytes, pixel);
        }
    }
}

HRESULT BlendSurfaceThroughMask(CSurface* source, CSurface* destination, const CAlphaSurface* plane) {
    // The blend runs over the destination's size, so the source and the mask must each be at least
    // as large or it would read past their ends.
    if (!source || !destination || !plane || !plane->GetBits() || plane->GetWidth() < destination->GetWidth() ||
        plane->GetHeight() < destination->GetHeight() || source->GetWidth() < destination->GetWidth() ||
        source->GetHeight() < destination->GetHeight())
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : blend");
    SChannels in{}, out{};
    HRESULT hr = InrFormats(source, destination, &in, &out);
    void* from = nullptr;
    void* to = nullptr;
    INT fromPitch = 0, toPitch = 0;
    if (SUCCEEDED(hr)) hr = InrLockPair(source, &from, &fromPitch, destination, &to, &toPitch);
    if (FAILED(hr)) return hr;
    BlendPixelsThroughMask(from, fromPitch, source->GetFormat(), to, toPitch, destination->GetFormat(), plane,
                           destination->GetWidth(), destination->GetHeight());
    destination->UnlockRect();
    source->UnlockRect();
    return S_OK;
}

HRESULT ScaleSurfaceFiltered(CSSurface* destination, UINT width, UINT height, CSSurface* source,
                             const CEsMosaicArea* shapes, UINT cell, INT shapeScale) {
    if (!destination || !source) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : no surface");
    // The width and height asked for must not be 0, since they divide. An 800 x 600 source for 400
    // x 300 gives a factor of 2 and covers the target; a 320 x 240 one gives 1 by the lower limit
    // and doesn't cover it, so it lies in the top left corner of a blanked surface.
    const UINT factor = std::max({source->GetWidth() / width, source->GetHeight() / height, 1u});
    const bool covered = source->GetWidth() / factor >= width && source->GetHeight() / factor >= height;
    HRESULT hr = InrCreateBlank(destination, width, height, covered);
    if (FAILED(hr)) return hr;
    // An empty source can't cover the target, so the surface was blanked above and the answer is a
    // blank picture.
    if (source->GetWidth() != 0 && source->GetHeight() != 0) {
        hr = DownscaleSurface(destination, source, factor);
        if (FAILED(hr)) {
            // A kept surface still holds the last picture: a failed reduction leaves it blank.
            if (covered) destination->FillArgb(0);
            return hr;
        }
    }
    if (!shapes || shapes->GetCount() == 0) return S_OK;
    CAlphaSurface plane;
    CSSurface mosaic;
    if (!plane.Create(width, height, 0, false) || !DrawMosaicMask(&plane, shapes, shapeScale))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : no %u x %u mask", width, height);
    hr = mosaic.CreateSystemMemory(&g_Graphics, width, height, 0);
    // The mosaic is made on a copy because the blend needs both pictures: the plain one stays
    // where the mask is 0 and the averaged cells show through where it is set.
    if (SUCCEEDED(hr)) hr = CopyThumbnailPixels(&mosaic, destination);
    if (SUCCEEDED(hr)) hr = MosaicSurface(&mosaic, cell, cell);
    if (SUCCEEDED(hr)) hr = BlendSurfaceThroughMask(&mosaic, destination, &plane);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : mosaic of %u x %u : hr=0x%08x", width, height, hr);
    return S_OK;
}

HRESULT CaptureScreenForSave() {
    CSSurface& capture = g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE];
    const D3DPRESENT_PARAMETERS& screen = g_Graphics.m_PresentParams;
    // Once this succeeds the surface has a width, which is how MakeSaveThumbnail tells that a
    // capture was prepared.
    HRESULT hr = capture.CreateSystemMemory(&g_Graphics, screen.BackBufferWidth, screen.BackBufferHeight, 0);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : no capture surface of %u x %u : hr=0x%08x",
                     screen.BackBufferWidth, screen.BackBufferHeight, hr);
    if (g_MosaicArea.Create(kShapePool, 800, 600) != 0)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : no mosaic shape list");
    if (!g_pTaskController)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : no task controller to draw the capture");
    // The controller gets the addresses of the shared surface and shape list, the same two that
    // MakeSaveThumbnail reads, so neither may be replaced by a local object.
    return g_pTaskController->AddSurfaceCopyTarget(&capture, &g_MosaicArea);
}

HRESULT MakeSaveThumbnail(CSSurface* destination) {
    CSSurface& capture = g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE];
    if (capture.GetWidth() == 0)
        return LogHr(E_SAVE_NO_CAPTURE, SRC_LOC, LOG_ERROR, u"save thumbnail : nothing was captured");
    CSSurface& intermediate = g_SaveThumbnailSurfaces[SAVE_INTERMEDIATE_SURFACE];
    // The shapes are in screen pixels: each step scales them onto its own picture.
    const INT width = static_cast<INT>(capture.GetWidth());
    // A capture 800 wide gives a shape scale of 800 / 400 = 2. The lower limit of 1 covers a
    // capture narrower than the target, whose scale of 0 DrawMosaicMask would refuse.
    ScaleSurfaceFiltered(&intermediate, kIntermediateWidth, kIntermediateHeight, &capture, &g_MosaicArea,
                         kIntermediateCell, std::max(width / static_cast<INT>(kIntermediateWidth), 1));
    // The shapes are still in capture pixels, so the scale is taken from the capture's width and
    // not from the intermediate picture's. Without a destination the result goes to the shared
    // thumbnail surface.
    ScaleSurfaceFiltered(destination ? destination : &g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE],
                         SAVE_THUMBNAIL_WIDTH, SAVE_THUMBNAIL_HEIGHT, &intermediate, &g_MosaicArea, kThumbnailCell,
                         std::max(width / static_cast<INT>(SAVE_THUMBNAIL_WIDTH), 1));
    return S_OK;
}

HRESULT CreateThumbnailSurface(CSSurface* surface) {
    if (!surface) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : no surface");
    return InrCreateBlank(surface, SAVE_THUMBNAIL_WIDTH, SAVE_THUMBNAIL_HEIGHT);
}

HRESULT CopyThumbnailPixels(CSurface* destination, CSurface* source) {
    if (!destination || !source || destination->GetWidth() == 0 || source->GetWidth() == 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : no surface to copy");
    // Copying a surface onto itself would lock it a second time while the first lock is held.
    if (destination == source) return S_OK;
    SChannels f{};
    // Rows are copied as raw bytes without conversion, so both formats must be equal; the channels
    // are looked up for the bytes per pixel.
    if (source->GetFormat() != destination->GetFormat() || !InrChannels(source->GetFormat(), &f))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : pixel formats %u and %u",
                     static_cast<DWORD>(source->GetFormat()), static_cast<DWORD>(destination->GetFormat()));
    void* from = nullptr;
    void* to = nullptr;
    INT fromPitch = 0, toPitch = 0;
    const HRESULT hr = InrLockPair(source, &from, &fromPitch, destination, &to, &toPitch);
    if (FAILED(hr)) return hr;
    // Surfaces of different size share their top left part, and the rest of a larger destination
    // stays as it was. The rows go one by one because the two pitches may differ.
    const UINT width = std::min(destination->GetWidth(), source->GetWidth());
    const UINT height = std::min(destination->GetHeight(), source->GetHeight());
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<BYTE*>(to) + static_cast<ptrdiff_t>(y) * toPitch,
                    static_cast<const BYTE*>(from) + static_cast<ptrdiff_t>(y) * fromPitch, width * f.bytes);
    destination->UnlockRect();
    source->UnlockRect();
    return S_OK;
}
