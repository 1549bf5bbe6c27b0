// The software layer blender: blends whole regions on the CPU, on plain memory, without the device.
//
// A request names its images by base address and row pitch in bytes, and optionally an 8-bit alpha
// plane with its own pitch: pixel (x, y) lies at pixels + y x pitch + x x bytes per pixel, its alpha
// at alpha + y x alphaPitch + x. Pitches may be negative. Pixels are 0 to 4 bytes; the pixel
// operators (SoftBlendOps.h) say what each size means.
//
// Each kind of request has a dispatch table: an array of rows by mode (21 for rectangles, transformed
// copies and fills; 4 for rule-weighted blends), each row holding one entry per pixel size 0 to 4. A
// caller takes row = array[mode], entry = row->entry[bytes per pixel] and calls it; modes and sizes
// out of range are the caller's to refuse. Modes a table does not implement use the Normal row, and
// the 0-byte entries (and the 1-byte entries of every row but Copy) do nothing.
//
// Entries never clip: the caller hands in rectangles that lie inside its images (ClipRectTo), and
// the transformed entry reads only source pixels inside the source extent. An opacity above 256
// counts as 256. Entries keep no state and may run on any thread over memory the caller owns.
#pragma once

#include <array>

#include "Common/DirectGraphics/SoftBlend/SoftBlendOps.h"
#include "Platform/win/WinTypes.h"

// An image that a request reads.
struct SoftBlendImage {
    const BYTE* pixels = nullptr;
    LONG pitch = 0;
    const BYTE* alpha = nullptr;  // may be null
    LONG alphaPitch = 0;
};

// The image that a request writes.
struct SoftBlendTarget {
    BYTE* pixels = nullptr;
    LONG pitch = 0;
    BYTE* alpha = nullptr;  // may be null
    LONG alphaPitch = 0;
};

// A rectangle blended one to one; also the record of a rule-weighted blend, whose source alpha
// plane is the rule plane (required) and whose destination and output planes are not used.
// The regime: Full with the source, destination and output planes, SrcAlpha with the source plane
// alone or with one of the others, NoAlpha without a source plane.
struct SoftBlendRequest {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bytesPerPixel = 0;
    SoftBlendImage source;
    SoftBlendImage destination;
    SoftBlendTarget output;  // may be the destination
    DWORD opacity = 256;     // 0 to 256
    WORD masks[3] = {};      // channel masks at 2 bytes per pixel
};

// A source sampled through a step matrix into an output region. The destination pixel of output
// pixel (x, y) sits at the output pixel's byte offset from `destination`, so both share outputPitch.
// SrcAlpha with a source alpha plane, else NoAlpha; no alpha plane is written.
struct SoftBlendXformRequest {
    DWORD bytesPerPixel = 0;
    DWORD sourceWidth = 0;  // samples outside the source extent are skipped
    DWORD sourceHeight = 0;
    SoftBlendImage source;
    const BYTE* destination = nullptr;
    BYTE* output = nullptr;
    LONG outputPitch = 0;
    DWORD opacity = 256;
    WORD masks[3] = {};
};

// Source steps per output pixel, 16 fraction bits.
struct SoftBlendStep {
    LONG dudx = 0x10000;
    LONG dudy = 0;
    LONG dvdx = 0;
    LONG dvdy = 0x10000;
};

// One colour blended over a rectangle; the coverage plane plays the source alpha plane.
struct SoftBlendFillRequest {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bytesPerPixel = 0;
    SoftBlendTarget output;
    SoftBlendImage destination;
    // The pixel in the request's format as it lies in memory, little-endian: the 16-bit value at 2
    // bytes per pixel, bytes 0 to 2 (colour & 0xFF first) at 3 and 4.
    DWORD colour = 0;
    const BYTE* coverage = nullptr;  // may be null
    LONG coveragePitch = 0;
    DWORD opacity = 256;
    WORD masks[3] = {};
};

namespace SoftBlend {

// Walks a rectangle. Normal (2 to 4 bytes) without a source plane at opacity 256 copies whole rows;
// Copy copies whole rows, and the alpha rows when the source and output planes are both given.
using RectEntry = void (*)(const SoftBlendRequest& request);
// Walks region (right and bottom exclusive) from source position (startU, startV) with 16 fraction
// bits, nearest pixel. Normal without a source plane at opacity 256, and Copy, copy each sample: 1
// or 2 bytes, or bytes 0 to 2 at 3 and 4 bytes per pixel.
using XformEntry = void (*)(const SoftBlendXformRequest& request, const RECT& region, LONGLONG startU,
                            LONGLONG startV, const SoftBlendStep& step);
// Normal without a coverage plane at opacity 256 writes the colour into every pixel.
using FillEntry = void (*)(const SoftBlendFillRequest& request);
// Weights each pixel by weights[rule byte]; does nothing without a rule plane or a table.
using RuleEntry = void (*)(const SoftBlendRequest& request, const BYTE* weights);

constexpr DWORD kSizeCount = 5;
constexpr DWORD kRuleModeCount = 4;  // Normal, Add, Multiply, Screen

struct SRectRow {
    RectEntry entry[kSizeCount];
};
struct SXformRow {
    XformEntry entry[kSizeCount];
};
struct SFillRow {
    FillEntry entry[kSizeCount];
};
struct SRuleRow {
    RuleEntry entry[kSizeCount];
};

using RectArray = std::array<const SRectRow*, kModeCount>;
using XformArray = std::array<const SXformRow*, kModeCount>;
using FillArray = std::array<const SFillRow*, kModeCount>;
using RuleArray = std::array<const SRuleRow*, kRuleModeCount>;

// The plain arrays, and the accelerated ones whose 3- and 4-byte Normal, Add and SignedAdd entries
// give the accelerated results (SoftBlendAccel.h) and whose Multiply runs faster with the plain
// results.
const RectArray& PlainRectArray();
const RectArray& AcceleratedRectArray();
const XformArray& PlainXformArray();
const XformArray& AcceleratedXformArray();
const FillArray& GetFillArray();
const RuleArray& GetRuleArray();

// The rectangle and transformed arrays in use: the plain ones until UseAcceleratedArrays(true).
const RectArray& RectArrayInUse();
const XformArray& XformArrayInUse();
void UseAcceleratedArrays(bool accelerated);

}  // namespace SoftBlend

// The name of a blend mode, "Normal" to "Exclusion" for 0 to 19; "unknown" for 20 and beyond.
LPCWSTR BlendModeName(DWORD mode);
