/*
 * Blends, copies and fills pixel rectangles on the CPU through constant function tables, arranged
 * by blend mode and then by bytes per pixel. Straight rectangles, transformed copies, fills and
 * rule-weighted blends have separate tables. A blending entry clamps the opacity, prepares the
 * channel masks and picks the alpha handling before its pixel loop, which then runs with the
 * operator compiled in. Rectangles and transformed copies have a plain and an accelerated table,
 * and two atomic pointers say which is in use. Those pointers are the only state here that
 * changes.
 */
#include "Common/DirectGraphics/SoftBlend/SoftBlend.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Common/DirectGraphics/SoftBlend/SoftBlendAccel.h"

namespace SoftBlend {

namespace {

// Which alpha planes an operator is handed: Full gets source, destination and output alpha,
// SrcAlpha gets the source's, NoAlpha gets none.
enum class ERegime { Full, SrcAlpha, NoAlpha };

// The source plane decides first: without it the result is NoAlpha even when both other planes
// exist, and the output's alpha then stays as it was. Full needs both the destination and the
// output plane; with just one of them the blend falls back to SrcAlpha and that plane is ignored.
ERegime RegimeOf(const BYTE* srcA, const BYTE* dstA, const BYTE* outA) {
    if (!srcA) return ERegime::NoAlpha;
    return dstA && outA ? ERegime::Full : ERegime::SrcAlpha;
}

// Opacity runs from 0 to 256, not 255, so 256 is full strength. A larger request such as 300
// becomes 256.
DWORD ClampOpacity(DWORD opacity) {
    return std::min<DWORD>(opacity, 256);
}

// Masks and shifts of the three 16-bit channels, worked out once per request instead of per pixel.
// The 3- and 4-byte operators take neither.
struct SChannels {
    DWORD m[3];
    int k[3];
};

SChannels ChannelsOf(const WORD (&masks)[3]) {
    return {{masks[0], masks[1], masks[2]},
            {ProductShift(masks[0]), ProductShift(masks[1]), ProductShift(masks[2])}};
}

// One operator serves both 3- and 4-byte pixels; the distance between pixels comes from Bpp, not
// from the operator.
template <int Bpp>
using NormalOp = std::conditional_t<Bpp == 2, CNormal16, CNormal24>;

// The pixels of one row; only the planes of the regime are set.
struct SRow {
    BYTE* out;
    BYTE* outA;
    const BYTE* src;
    const BYTE* srcA;
    const BYTE* dst;
    const BYTE* dstA;
};

// One operator form for pixel x of a row; the source pixel lies srcStep bytes further per pixel.
template <class Op, int Bpp, ERegime R>
inline void Apply(const SRow& row, DWORD x, std::ptrdiff_t srcStep, const SChannels& ch, DWORD opacity) {
    BYTE* out = row.out + std::ptrdiff_t{x} * Bpp;
    const BYTE* src = row.src + x * srcStep;
    const BYTE* dst = row.dst + std::ptrdiff_t{x} * Bpp;
    if constexpr (Bpp == 2) {
        if constexpr (R == ERegime::Full) {
            Op::Full(out, row.outA + x, src, row.srcA + x, dst, row.dstA + x, ch.m[0], ch.m[1], ch.m[2],
                     ch.k[0], ch.k[1], ch.k[2], opacity);
        } else if constexpr (R == ERegime::SrcAlpha) {
            Op::SrcAlpha(out, src, row.srcA + x, dst, ch.m[0], ch.m[1], ch.m[2], ch.k[0], ch.k[1], ch.k[2],
                         opacity);
        } else {
            Op::NoAlpha(out, src, dst, ch.m[0], ch.m[1], ch.m[2], ch.k[0], ch.k[1], ch.k[2], opacity);
        }
    } else {
        if constexpr (R == ERegime::Full) {
            Op::Full(out, row.outA + x, src, row.srcA + x, dst, row.dstA + x, opacity);
        } else if constexpr (R == ERegime::SrcAlpha) {
            Op::SrcAlpha(out, src, row.srcA + x, dst, opacity);
        } else {
            Op::NoAlpha(out, src, dst, opacity);
        }
    }
}

// A rectangle of output pixels over source and destination pixels; srcStep 0 and srcPitch 0 repeat
// one source pixel (fills).
struct SGrid {
    DWORD width;
    DWORD height;
    const BYTE* src;
    std::ptrdiff_t srcPitch;
    std::ptrdiff_t srcStep;
    const BYTE* srcA;
    std::ptrdiff_t srcAPitch;
    const BYTE* dst;
    std::ptrdiff_t dstPitch;
    const BYTE* dstA;
    std::ptrdiff_t dstAPitch;
    BYTE* out;
    std::ptrdiff_t outPitch;
    BYTE* outA;
    std::ptrdiff_t outAPitch;
    // Already clamped to 0 to 256 by the function that fills the grid, so the walk passes it on
    // unchecked.
    DWORD opacity;
    SChannels ch;
};

// The regime is a template argument, so the inner loop carries no test for it. Plane pointers
// outside the regime may be null here, and therefore no offset is added to them.
template <class Op, int Bpp, ERegime R>
void WalkGrid(const SGrid& g) {
    for (DWORD y = 0; y < g.height; ++y) {
        // Signed, so that a negative pitch walks backwards through memory from the first row.
        const std::ptrdiff_t at = y;
        SRow row{g.out + at * g.outPitch, nullptr, g.src + at * g.srcPitch, nullptr,
                 g.dst + at * g.dstPitch, nullptr};
        if constexpr (R != ERegime::NoAlpha) row.srcA = g.srcA + at * g.srcAPitch;
        if constexpr (R == ERegime::Full) {
            row.dstA = g.dstA + at * g.dstAPitch;
            row.outA = g.outA + at * g.outAPitch;
        }
        for (DWORD x = 0; x < g.width; ++x)
            Apply<Op, Bpp, R>(row, x, g.srcStep, g.ch, g.opacity);
    }
}

// Turns the planes found at run time into a template argument, once per rectangle. Everything
// below this switch is fixed at compile time.
template <class Op, int Bpp>
void WalkGridInRegime(const SGrid& g) {
    switch (RegimeOf(g.srcA, g.dstA, g.outA)) {
        case ERegime::Full:
            WalkGrid<Op, Bpp, ERegime::Full>(g);
            break;
        case ERegime::SrcAlpha:
            WalkGrid<Op, Bpp, ERegime::SrcAlpha>(g);
            break;
        case ERegime::NoAlpha:
            WalkGrid<Op, Bpp, ERegime::NoAlpha>(g);
            break;
    }
}

// ---- Rectangles ----

bool IsEmpty(const SoftBlendRequest& r) {
    return r.width == 0 || r.height == 0;
}

// The byte count is the used part of a row, so padding between rows is left alone in the output.
// memmove keeps a row intact where its source and output overlap.
void CopyRows(BYTE* out, std::ptrdiff_t outPitch, const BYTE* src, std::ptrdiff_t srcPitch, std::size_t bytes,
              DWORD rows) {
    for (DWORD y = 0; y < rows; ++y) {
        const std::ptrdiff_t at = y;
        std::memmove(out + at * outPitch, src + at * srcPitch, bytes);
    }
}

// Fills the table slots of pixel sizes a mode does not handle, so a lookup there yields a callable
// function instead of null.
void RectNothing(const SoftBlendRequest&) {}

template <class Op, int Bpp>
void RectBlend(const SoftBlendRequest& r) {
    // Leaves before the image fields are used, so an empty request does no mask or regime work.
    if (IsEmpty(r)) return;
    const SoftBlendImage& s = r.source;
    const SoftBlendImage& d = r.destination;
    const SoftBlendTarget& o = r.output;
    WalkGridInRegime<Op, Bpp>({r.width, r.height, s.pixels, s.pitch, Bpp, s.alpha, s.alphaPitch, d.pixels,
                               d.pitch, d.alpha, d.alphaPitch, o.pixels, o.pitch, o.alpha, o.alphaPitch,
                               ClampOpacity(r.opacity), ChannelsOf(r.masks)});
}

// Normal at full opacity without a source plane copies whole pixels, the fourth byte included.
bool RectCopiesWhole(const SoftBlendRequest& r, std::size_t bpp) {
    // 256 and above count as full, in step with ClampOpacity, while 255 still blends. The copy
    // leaves the output's alpha plane alone, just as the NoAlpha regime would.
    if (r.source.alpha || r.opacity < 256) return false;
    CopyRows(r.output.pixels, r.output.pitch, r.source.pixels, r.source.pitch, r.width * bpp, r.height);
    return true;
}

template <int Bpp>
void RectNormal(const SoftBlendRequest& r) {
    if (IsEmpty(r) || RectCopiesWhole(r, Bpp)) return;
    RectBlend<NormalOp<Bpp>, Bpp>(r);
}

// Same shortcut as RectNormal, so a plain opaque copy gives the same bytes with either table.
// Otherwise the request goes on as it came, with its opacity not clamped here.
template <int Bpp>
void RectNormalAccelerated(const SoftBlendRequest& r) {
    if (IsEmpty(r) || RectCopiesWhole(r, Bpp)) return;
    Accel::BlendRect<Accel::LNormal, Bpp>(r);
}

template <class L, int Bpp>
void RectAccelerated(const SoftBlendRequest& r) {
    if (!IsEmpty(r)) Accel::BlendRect<L, Bpp>(r);
}

// Ignores opacity and the destination image. The alpha plane is copied when source and output both
// have one; otherwise the output's plane keeps its values. At 4 bytes the fourth byte is copied
// too, unlike in XformCopy.
template <int Bpp>
void RectCopy(const SoftBlendRequest& r) {
    if (IsEmpty(r)) return;
    CopyRows(r.output.pixels, r.output.pitch, r.source.pixels, r.source.pitch, std::size_t{r.width} * Bpp,
             r.height);
    if (r.source.alpha && r.output.alpha) {
        CopyRows(r.output.alpha, r.output.alphaPitch, r.source.alpha, r.source.alphaPitch, r.width, r.height);
    }
}

// ---- Transformed copies ----

// Calls visit(out, dst, src, srcA) for every output pixel of the region whose sample lies inside
// the source; srcA is null without a source plane.
template <int Bpp, class Visit>
void Sample(const SoftBlendXformRequest& r, const RECT& region, LONGLONG startU, LONGLONG startV,
            const SoftBlendStep& step, Visit&& visit) {
    // Coordinates are 16.16 fixed point, and startU and startV belong to the region's top-left
    // pixel. With dudx 0x8000 the samples u = 0, 0x8000, 0x10000 read source columns 0, 0, 1,
    // which doubles the width. The region itself is not checked against the output, so the caller
    // must have clipped it.
    const LONGLONG width = r.sourceWidth, height = r.sourceHeight;
    // Steps add with wrap-around: a request whose sums leave 64 bits samples nothing sensible but
    // stays defined.
    const auto add = [](LONGLONG a, LONG b) {
        // Signed overflow would be undefined, so the sum is done unsigned. The step is widened
        // with its sign first: -1 becomes all one bits, and adding it still subtracts one.
        return static_cast<LONGLONG>(static_cast<ULONGLONG>(a) + static_cast<ULONGLONG>(LONGLONG{b}));
    };
    LONGLONG rowU = startU, rowV = startV;
    for (LONG y = region.top; y < region.bottom; ++y) {
        LONGLONG u = rowU, v = rowV;
        const std::ptrdiff_t rowAt = std::ptrdiff_t{y} * r.outputPitch;
        for (LONG x = region.left; x < region.right; ++x) {
            const LONGLONG iu = u >> 16, iv = v >> 16;  // floor: -1 < u < 0 lies outside
            if (iu >= 0 && iu < width && iv >= 0 && iv < height) {
                // Output and destination share this offset, so both must have the output's pitch.
                // A pixel whose sample falls outside the source is not visited and keeps its
                // output value.
                const std::ptrdiff_t at = rowAt + std::ptrdiff_t{x} * Bpp;
                const BYTE* srcA = r.source.alpha ? r.source.alpha + iv * r.source.alphaPitch + iu : nullptr;
                visit(r.output + at, r.destination + at, r.source.pixels + iv * r.source.pitch + iu * Bpp,
                      srcA);
            }
            u = add(u, step.dudx);
            v = add(v, step.dvdx);
        }
        // The next row starts from this row's start, not from where u and v ended, so the
        // horizontal steps do not carry over.
        rowU = add(rowU, step.dudy);
        rowV = add(rowV, step.dvdy);
    }
}

void XformNothing(const SoftBlendXformRequest&, const RECT&, LONGLONG, LONGLONG, const SoftBlendStep&) {}

// Transformed blends hand over no destination or output alpha, hence no Full regime. The source
// plane is tested once out here, which gives two loops without a test for it in the visitor.
template <class Op, int Bpp>
void XformBlend(const SoftBlendXformRequest& r, const RECT& region, LONGLONG startU, LONGLONG startV,
                const SoftBlendStep& step) {
    const DWORD opacity = ClampOpacity(r.opacity);
    const SChannels ch = ChannelsOf(r.masks);
    if (r.source.alpha) {
        Sample<Bpp>(
            r, region, startU, startV, step,
            [&](BYTE* out, const BYTE* dst, const BYTE* src, const BYTE* srcA) {
                // Sample has already moved the pointers to the pixel, so x and the source step are
                // both 0.
                Apply<Op, Bpp, ERegime::SrcAlpha>({out, nullptr, src, srcA, dst, nullptr}, 0, 0, ch, opacity);
            });
    } else {
        Sample<Bpp>(r, region, startU, startV, step,
                    [&](BYTE* out, const BYTE* dst, const BYTE* src, const BYTE*) {
                        Apply<Op, Bpp, ERegime::NoAlpha>({out, nullptr, src, nullptr, dst, nullptr}, 0, 0, ch,
                                                         opacity);
                    });
    }
}

// Copies each sample: the whole pixel at 1 and 2 bytes, bytes 0 to 2 at 3 and 4.
template <int Bpp>
void XformCopy(const SoftBlendXformRequest& r, const RECT& region, LONGLONG startU, LONGLONG startV,
               const SoftBlendStep& step) {
    // At 4 bytes the output's fourth byte therefore keeps its value.
    constexpr std::size_t kBytes = Bpp < 3 ? Bpp : 3;
    Sample<Bpp>(r, region, startU, startV, step,
                [](BYTE* out, const BYTE*, const BYTE* src, const BYTE*) { std::memcpy(out, src, kBytes); });
}

template <class Op, int Bpp>
void XformNormal(const SoftBlendXformRequest& r, const RECT& region, LONGLONG startU, LONGLONG startV,
                 const SoftBlendStep& step) {
    // The shortcut must stay behind both tests: XformCopy knows neither source alpha nor opacity.
    if (!r.source.alpha && r.opacity >= 256) {
        XformCopy<Bpp>(r, region, startU, startV, step);
    } else {
        XformBlend<Op, Bpp>(r, region, startU, startV, step);
    }
}

// ---- Fills ----

void FillNothing(const SoftBlendFillRequest&) {}

template <class Op, int Bpp>
void FillBlend(const SoftBlendFillRequest& r) {
    if (r.width == 0 || r.height == 0) return;
    // Lowest byte first, so 0x00112233 becomes 33 22 11 00. A 16-bit colour lies in the first two
    // bytes, the order FillNormal writes as well.
    const BYTE colour[4] = {static_cast<BYTE>(r.colour), static_cast<BYTE>(r.colour >> 8),
                            static_cast<BYTE>(r.colour >> 16), static_cast<BYTE>(r.colour >> 24)};
    const SoftBlendImage& d = r.destination;
    const SoftBlendTarget& o = r.output;
    // Pitch and step 0 make each output pixel read this one colour. Coverage takes the place of
    // the source alpha plane, so a fill with coverage can reach the Full regime when destination
    // and output planes exist.
    WalkGridInRegime<Op, Bpp>({r.width, r.height, colour, 0, 0, r.coverage, r.coveragePitch, d.pixels,
                               d.pitch, d.alpha, d.alphaPitch, o.pixels, o.pitch, o.alpha, o.alphaPitch,
                               ClampOpacity(r.opacity), ChannelsOf(r.masks)});
}

// Normal at full opacity without coverage writes the colour: the 16-bit value, or bytes 0 to 2.
template <int Bpp>
void FillNormal(const SoftBlendFillRequest& r) {
    // FillBlend does its own check for an empty size; on the direct path below the loops simply do
    // not run.
    if (r.coverage || r.opacity < 256) {
        FillBlend<NormalOp<Bpp>, Bpp>(r);
        return;
    }
    constexpr int kBytes = Bpp == 2 ? 2 : 3;
    for (DWORD y = 0; y < r.height; ++y) {
        BYTE* row = r.output.pixels + std::ptrdiff_t{y} * r.output.pitch;
        for (DWORD x = 0; x < r.width; ++x) {
            for (int i = 0; i < kBytes; ++i)
                row[std::ptrdiff_t{x} * Bpp + i] = static_cast<BYTE>(r.colour >> (8 * i));
        }
    }
}

// ---- Rule-weighted blends ----

void RuleNothing(const SoftBlendRequest&, const BYTE*) {}

// The source's alpha plane holds rule values here, not alpha: a pixel with rule 10 is blended with
// weights[10]. Since a rule is a byte, the table needs 256 entries. Without the plane or the table
// nothing is drawn. Destination alpha is not read and output alpha not written.
template <class Rule, int Bpp>
void RuleBlend(const SoftBlendRequest& r, const BYTE* weights) {
    if (!r.source.alpha || !weights) return;
    const DWORD opacity = ClampOpacity(r.opacity);
    const SChannels ch = ChannelsOf(r.masks);
    for (DWORD y = 0; y < r.height; ++y) {
        const std::ptrdiff_t at = y;
        BYTE* out = r.output.pixels + at * r.output.pitch;
        const BYTE* src = r.source.pixels + at * r.source.pitch;
        const BYTE* dst = r.destination.pixels + at * r.destination.pitch;
        const BYTE* rule = r.source.alpha + at * r.source.alphaPitch;
        for (DWORD x = 0; x < r.width; ++x) {
            const std::ptrdiff_t px = std::ptrdiff_t{x} * Bpp;
            const int weight = weights[rule[x]];
            if constexpr (Bpp == 2) {
                Rule::Pixel16(out + px, src + px, dst + px, ch.m[0], ch.m[1], ch.m[2], ch.k[0], ch.k[1],
                              ch.k[2], opacity, weight);
            } else {
                Rule::Pixel24(out + px, src + px, dst + px, opacity, weight);
            }
        }
    }
}

// ---- Tables ----

// The row of a table whose 2- to 4-byte entries walk with the given operators.
template <class Op16, class Op24>
struct SRectRowOf {
    // The position in a row is the pixel size in bytes, 0 to 4, and must match the Bpp argument of
    // the function placed there.
    static constexpr SRectRow kRow{
        {RectNothing, RectNothing, RectBlend<Op16, 2>, RectBlend<Op24, 3>, RectBlend<Op24, 4>}};
};
template <class Op16, class Op24>
struct SXformRowOf {
    static constexpr SXformRow kRow{
        {XformNothing, XformNothing, XformBlend<Op16, 2>, XformBlend<Op24, 3>, XformBlend<Op24, 4>}};
};
template <class Op16, class Op24>
struct SFillRowOf {
    static constexpr SFillRow kRow{
        {FillNothing, FillNothing, FillBlend<Op16, 2>, FillBlend<Op24, 3>, FillBlend<Op24, 4>}};
};
template <class Rule>
constexpr SRuleRow kRuleRow{
    {RuleNothing, RuleNothing, RuleBlend<Rule, 2>, RuleBlend<Rule, 3>, RuleBlend<Rule, 4>}};

// The rows of the implemented modes other than Normal and Copy.
template <class Row>
struct SRowSet {
    const Row* add;
    const Row* multiply;
    const Row* screen;
    const Row* signedAdd;
    const Row* dissolve;
    const Row* subtract;
    const Row* overlay;
    const Row* hardLight;
    const Row* vividLight;
    const Row* darken;
    const Row* lighten;
    const Row* difference;
    const Row* exclusion;
};

// Those rows on the plain operators. VividLight has no 2-byte form: Lighten's serves.
template <template <class, class> class RowOf>
constexpr auto PlainRows() {
    using Row = std::remove_cv_t<decltype(RowOf<CDissolve16, CDissolve24>::kRow)>;
    // The argument is an empty-handed tag: its type alone selects the operators, and its value is
    // not used.
    const auto mix = [](auto mode) {
        using M = decltype(mode);
        return &RowOf<CMix16<M>, CMix24<M>>::kRow;
    };
    return SRowSet<Row>{mix(Mode::Add{}),
                        mix(Mode::Multiply{}),
                        mix(Mode::Screen{}),
                        mix(Mode::SignedAdd{}),
                        &RowOf<CDissolve16, CDissolve24>::kRow,
                        mix(Mode::Subtract{}),
                        mix(Mode::Overlay{}),
                        mix(Mode::HardLight{}),
                        &RowOf<CMix16<Mode::Lighten>, CMix24<Mode::VividLight>>::kRow,
                        mix(Mode::Darken{}),
                        mix(Mode::Lighten{}),
                        mix(Mode::Difference{}),
                        mix(Mode::Exclusion{})};
}

// Rows by mode number; the modes without a row of their own use Normal's.
template <class Row>
constexpr std::array<const Row*, kModeCount> Arrange(const Row* normal, const Row* copy,
                                                     const SRowSet<Row>& r) {
    // The position is the mode number, the same numbering as kModeNames. SoftLight (10),
    // LinearLight to ColorBurn (12 to 15) and the unnamed 20 point at Normal's row. Moving an
    // entry changes what a stored mode number draws.
    return {normal,     r.add,     r.multiply,  r.screen,  r.signedAdd,  copy,        r.dissolve,
            r.subtract, r.overlay, r.hardLight, normal,    r.vividLight, normal,      normal,
            normal,     normal,    r.darken,    r.lighten, r.difference, r.exclusion, normal};
}

constexpr SRectRow kRectNormal{{RectNothing, RectNothing, RectNormal<2>, RectNormal<3>, RectNormal<4>}};
// Copy has a 1-byte form because it moves bytes without reading channels; the blending rows do
// nothing at that size.
constexpr SRectRow kRectCopy{{RectNothing, RectCopy<1>, RectCopy<2>, RectCopy<3>, RectCopy<4>}};
constexpr RectArray kRectPlain = Arrange(&kRectNormal, &kRectCopy, PlainRows<SRectRowOf>());

// Accelerated at 3 and 4 bytes, plain at 2.
constexpr SRectRow kRectNormalAccel{
    {RectNothing, RectNothing, RectNormal<2>, RectNormalAccelerated<3>, RectNormalAccelerated<4>}};
// M drives the 2-byte entry and L the other two, so both must name the same mode.
template <class M, class L>
constexpr SRectRow kRectAccel{
    {RectNothing, RectNothing, RectBlend<CMix16<M>, 2>, RectAccelerated<L, 3>, RectAccelerated<L, 4>}};
// Starts from the plain rows and replaces Add, Multiply and SignedAdd, while Normal gets its
// accelerated row through Arrange. The other modes run the plain code in both tables. Built at
// compile time, so it is ready before any start-up code runs.
constexpr RectArray kRectAccelerated = [] {
    SRowSet<SRectRow> rows = PlainRows<SRectRowOf>();
    rows.add = &kRectAccel<Mode::Add, Accel::LAdd>;
    rows.multiply = &kRectAccel<Mode::Multiply, Accel::LMultiply>;
    rows.signedAdd = &kRectAccel<Mode::SignedAdd, Accel::LSignedAdd>;
    return Arrange(&kRectNormalAccel, &kRectCopy, rows);
}();

constexpr SXformRow kXformNormal{{XformNothing, XformNothing, XformNormal<CNormal16, 2>,
                                  XformNormal<CNormal24, 3>, XformNormal<CNormal24, 4>}};
constexpr SXformRow kXformCopy{{XformNothing, XformCopy<1>, XformCopy<2>, XformCopy<3>, XformCopy<4>}};
constexpr XformArray kXformPlain = Arrange(&kXformNormal, &kXformCopy, PlainRows<SXformRowOf>());

constexpr SXformRow kXformNormalAccel{{XformNothing, XformNothing, XformNormal<CNormal16, 2>,
                                       XformNormal<Accel::CAccNormal<3>, 3>,
                                       XformNormal<Accel::CAccNormal<4>, 4>}};
template <class M, class L>
constexpr SXformRow kXformAccel{{XformNothing, XformNothing, XformBlend<CMix16<M>, 2>,
                                 XformBlend<Accel::CAccMix<L, 3>, 3>, XformBlend<Accel::CAccMix<L, 4>, 4>}};
// Multiply stays on the plain operators here, although rectangles have an accelerated form of it.
constexpr XformArray kXformAccelerated = [] {
    SRowSet<SXformRow> rows = PlainRows<SXformRowOf>();
    rows.add = &kXformAccel<Mode::Add, Accel::LAdd>;
    rows.signedAdd = &kXformAccel<Mode::SignedAdd, Accel::LSignedAdd>;
    return Arrange(&kXformNormalAccel, &kXformCopy, rows);
}();

// A fill has no Copy of its own: Copy blends as Normal.
constexpr SFillRow kFillNormal{{FillNothing, FillNothing, FillNormal<2>, FillNormal<3>, FillNormal<4>}};
// With Normal's row in Copy's place, a Copy fill still obeys coverage and opacity, unlike a Copy
// rectangle.
constexpr FillArray kFill = Arrange(&kFillNormal, &kFillNormal, PlainRows<SFillRowOf>());

// Four rows, where positions 0 to 3 mean Normal, Add, Multiply and Screen, as in the general mode
// numbers. A higher mode has no row here.
constexpr RuleArray kRule{&kRuleRow<CRuleNormal>, &kRuleRow<CRuleAdd>, &kRuleRow<CRuleMix<Mode::Multiply>>,
                          &kRuleRow<CRuleMix<Mode::Screen>>};

// Plain until UseAcceleratedArrays is called, so blending works without any set-up.
std::atomic<const RectArray*> g_rectInUse{&kRectPlain};
std::atomic<const XformArray*> g_xformInUse{&kXformPlain};

// Some of these names, such as SoftLight, belong to modes that the tables draw as Normal.
constexpr LPCWSTR kModeNames[20] = {
    u"Normal",     u"Add",       u"Multiply",  u"Screen",    u"SignedAdd",  u"Copy",        u"dissolve",
    u"Subtract",   u"Overlay",   u"HardLight", u"SoftLight", u"VividLight", u"LinearLight", u"PinLight",
    u"ColorDodge", u"ColorBurn", u"Darken",    u"Lighten",   u"Difference", u"Exclusion",
};

}  // namespace

const RectArray& PlainRectArray() {
    return kRectPlain;
}
const RectArray& AcceleratedRectArray() {
    return kRectAccelerated;
}
const XformArray& PlainXformArray() {
    return kXformPlain;
}
const XformArray& AcceleratedXformArray() {
    return kXformAccelerated;
}
// Fills and rule blends have a single table and are not affected by UseAcceleratedArrays.
const FillArray& GetFillArray() {
    return kFill;
}
const RuleArray& GetRuleArray() {
    return kRule;
}

// The reference stays valid after a switch, since both tables are constants. A caller that keeps
// it goes on using the table it fetched.
const RectArray& RectArrayInUse() {
    return *g_rectInUse.load(std::memory_order_acquire);
}
const XformArray& XformArrayInUse() {
    return *g_xformInUse.load(std::memory_order_acquire);
}

// The two stores are separate, so another thread may briefly see one table switched and the other
// not. Either mix works, because each table is complete by itself.
void UseAcceleratedArrays(bool accelerated) {
    g_rectInUse.store(accelerated ? &kRectAccelerated : &kRectPlain, std::memory_order_release);
    g_xformInUse.store(accelerated ? &kXformAccelerated : &kXformPlain, std::memory_order_release);
}

}  // namespace SoftBlend

// Returns a string constant that the caller must not free. Mode 20 has a table row but no name, so
// it gives "unknown" like larger numbers.
LPCWSTR BlendModeName(DWORD mode) {
    return mode < 20 ? SoftBlend::kModeNames[mode] : u"unknown";
}
