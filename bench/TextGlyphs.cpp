// Text on the screen, the two costs that matter: making glyphs (rasterising the 2,000 most used
// kana and kanji at a cell of 24 with an edge, packing them into glyph textures and uploading
// those), and drawing a full screen of text (300 characters) once its glyphs are packed, which
// happens every frame. The kanji are the first of JIS level 1, the common ones.
//
// Typing a message reports the CPU of one frame (update and draw) of a three-line message of 120
// characters with ruby until it is complete, once its glyphs are made and uploaded; the laying out
// of the message (start_ms) and the first frame that draws it, which uploads the glyph texture
// (first_frame_ms),
// are reported apart, as they happen once per message.
//
// Drawing reports the CPU time of the calling thread from the first quad queued to the end of the
// scene (draw_cpu_ms), so llvmpipe's rasterisation of the frame, which a GPU would do, is not
// counted; the queuing alone is reported as queue_us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TextControl/AdvText.h"
#include "Common/TextControl/FontTable.h"
#include "Common/TextControl/TextFieldCharRender.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinGdi.h"
#include "Platform/win/WinWindow.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFrame.h"

namespace {

constexpr size_t kGlyphs = 2000;
constexpr size_t kScreenChars = 300;
constexpr UINT kTextureSide = 1024;
constexpr UINT kTextures = 3;

using Bench::ThreadCpuSeconds;

// Kana, then the kanji of JIS level 1 in their order.
std::u16string CommonCharacters() {
    std::u16string text;
    for (char16_t c = u'ぁ'; c <= u'ん'; ++c)
        text.push_back(c);
    for (char16_t c = u'ァ'; c <= u'ヶ'; ++c)
        text.push_back(c);
    for (int lead = 0x88; lead <= 0x98 && text.size() < kGlyphs; ++lead) {
        for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && text.size() < kGlyphs; ++trail) {
            if (trail == 0x7F) continue;
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string one = Platform::Cp932ToUtf16(std::string_view(bytes, 2));
            if (one.size() == 1 && one[0] >= 0x4E00 && one[0] <= 0x9FFF) text.push_back(one[0]);
        }
    }
    return text;
}

STextCharStyle EdgeStyle() {
    // The look of decorated text: an edge of one pixel and a shadow of two, supersampled.
    return STextCharStyle{
        RGB(255, 255, 255), TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE, 5, 0, 2, 2, 0, 200, 1, 1, 0, 255, 0};
}

struct SGlyphSet {
    std::vector<std::unique_ptr<CTextCharaImage>> images;
    std::vector<STextCharPlacement> placements;
};

// Rasterises every character and packs it into the buffer's textures, then uploads them.
bool MakeGlyphs(const std::u16string& text, HFONT font, CTextFieldCharTextureBuffer& buffer, SGlyphSet* set) {
    const STextCharStyle style = EdgeStyle();
    set->images.clear();
    set->placements.clear();
    for (char16_t c : text) {
        auto image = std::make_unique<CTextCharaImage>();
        if (!image->SetChar(c, font, nullptr, &style)) return false;
        STextCharLayers layers{};
        image->GetLayers(&layers);
        STextCharPlacement placement{layers, 0, 0, 0};
        POINT place{};
        if (FAILED(buffer.Allocate(layers, &placement.textureIndex, &place))) return false;
        placement.x = place.x;
        placement.y = place.y;
        set->images.push_back(std::move(image));
        set->placements.push_back(placement);
    }
    for (UINT i = 0; i < buffer.GetTextureCount(); ++i)
        if (FAILED(buffer.GetTexture(i)->Upload(true))) return false;
    return true;
}

HFONT GothicAt24() {
    return CreateFontW(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                       u"ＭＳ ゴシック");
}

void BM_RasteriseAndUpload(benchmark::State& state) {
    Bench::CBenchDevice device;
    if (!device.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    const std::u16string text = CommonCharacters();
    HFONT font = GothicAt24();
    const UINT sides[kTextures] = {kTextureSide, kTextureSide, kTextureSide};
    CTextFieldCharTextureBuffer buffer;
    buffer.Create(&device.Graphics(), kTextures, sides);
    SGlyphSet set;
    for (auto _ : state) {
        state.PauseTiming();
        for (UINT i = 0; i < buffer.GetTextureCount(); ++i)
            buffer.GetCharTexture(i)->ResetShelf();
        buffer.SetDirty();
        RefreshCharTextureBuffer(&buffer);  // back to empty textures, nothing registered
        state.ResumeTiming();
        if (!MakeGlyphs(text, font, buffer, &set)) {
            state.SkipWithError("glyphs not made");
            break;
        }
        Platform::GfxWaitIdle(device.Graphics().m_pDevice);
    }
    DeleteObject(font);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * text.size()),
                                                       benchmark::Counter::kIsRate);
    state.counters["glyphs"] = static_cast<double>(text.size());
}

void BM_DrawCachedScreen(benchmark::State& state) {
    Bench::CBenchDevice device;
    if (!device.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    const std::u16string text = CommonCharacters().substr(0, kScreenChars);
    HFONT font = GothicAt24();
    const UINT sides[1] = {kTextureSide};
    CTextFieldCharTextureBuffer buffer;
    buffer.Create(&device.Graphics(), 1, sides);
    SGlyphSet set;
    if (!MakeGlyphs(text, font, buffer, &set)) {
        state.SkipWithError("glyphs not made");
        return;
    }
    CTextFieldCharRender render;
    render.Prepare(1024, 30);
    CGraphics& graphics = device.Graphics();
    double drawCpu = 0, queueCpu = 0;
    for (auto _ : state) {
        graphics.ApplyDefaultStates();
        graphics.ResetViewport();
        graphics.ClearScreen();
        graphics.BeginScene();
        const double start = ThreadCpuSeconds();
        render.Reset();
        // Twelve lines of 25 characters, as a message window full of text.
        for (size_t i = 0; i < set.images.size(); ++i) {
            const STextCharPlacement& p = set.placements[i];
            const CTextCharaImage& image = *set.images[i];
            render.DrawChar(static_cast<float>(40 + (i % 25) * 28), static_cast<float>(60 + (i / 25) * 36),
                            image.GetBoxWidth() / 2.0f, image.GetBoxHeight() / 2.0f, 1, 1, 0, &image, &p,
                            buffer.GetTexture(p.textureIndex), p.x, p.y, 255);
        }
        const double queued = ThreadCpuSeconds();
        render.Flush(&graphics, nullptr);
        graphics.EndScene();
        const double end = ThreadCpuSeconds();
        drawCpu += end - start;
        queueCpu += queued - start;
        Platform::GfxWaitIdle(graphics.m_pDevice);
    }
    DeleteObject(font);
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_cpu_ms"] = drawCpu * 1e3 / frames;
    state.counters["queue_us"] = queueCpu * 1e6 / frames;
    state.counters["chars"] = static_cast<double>(set.images.size());
}

HRESULT MessageStyles(SAdvTextBaseStyle* base, SAdvTextCharStyle* chars, void*) {
    *base = SAdvTextBaseStyle{0, 16, 0, 6, RGB(255, 255, 255), 0};
    *chars = SAdvTextCharStyle{0, 16, 8, FW_NORMAL, FW_NORMAL, 0, 10, 26, 0, RGB(255, 255, 255), 0, 5, 1};
    return S_OK;
}

HRESULT MessageCharStyle(STextCharStyle* out, const SAdvTextBaseStyle*, const SAdvTextCharStyle* chars,
                         void*) {
    *out = EdgeStyle();
    out->colour = chars->colour;
    return S_OK;
}

void BM_TypeMessage(benchmark::State& state) {
    Bench::CBenchDevice device(&g_Graphics);
    if (!device.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    ReleaseFontTable();
    SFontEntry face{0, {}, {}, SHIFTJIS_CHARSET, FIXED_PITCH};
    std::u16string(u"ＭＳ ゴシック").copy(face.face, LF_FACESIZE - 1);
    g_FontTable.AddFont(&face, nullptr);
    const UINT sides[1] = {kTextureSide};
    CTextFieldCharTextureBuffer buffer;
    buffer.Create(&g_Graphics, 1, sides);
    CAdvText text;
    text.SetPosition(60, 470);
    if (FAILED(text.Setup(4, 0, nullptr, nullptr, 0, &buffer, MessageStyles, MessageCharStyle, nullptr,
                          nullptr))) {
        state.SkipWithError("no text");
        return;
    }
    text.GetField().SetSize(680, 120);
    // Three records of 40 characters at 16 pixels, with ruby over two characters every ten.
    const std::u16string common = CommonCharacters();
    std::string records;
    for (size_t line = 0; line < 3; ++line) {
        const std::string bytes = Platform::Utf16ToCp932(common.substr(100 + line * 40, 40));
        const DWORD length = static_cast<DWORD>(bytes.size());
        records.append(reinterpret_cast<const char*>(&length), sizeof length);
        records += bytes;
    }
    CTextRubyInfoBuffer ruby;
    const std::string kana = Platform::Utf16ToCp932(u"かな");
    for (WORD line = 0; line < 3; ++line)
        for (WORD column = 0; column < 40; column += 10) {
            const STextRubyInfo entry{0, line, column, 2, 1, static_cast<DWORD>(kana.size()), kana.c_str(),
                                      0};
            ruby.Add(&entry);
        }
    CGraphics& graphics = device.Graphics();
    double frameCpu = 0, frameMax = 0, startCpu = 0, firstCpu = 0;
    size_t frames = 0;
    std::vector<double> spans;
    for (auto _ : state) {
        text.Clear();
        double start = ThreadCpuSeconds();
        if (FAILED(text.StartText(1, 3, reinterpret_cast<const BYTE*>(records.data()), 0, 0, 16, nullptr,
                                  &ruby, nullptr, nullptr, nullptr))) {
            state.SkipWithError("message not started");
            break;
        }
        startCpu += ThreadCpuSeconds() - start;
        bool drawn = false;
        do {
            graphics.ApplyDefaultStates();
            graphics.ResetViewport();
            graphics.ClearScreen();
            graphics.BeginScene();
            start = ThreadCpuSeconds();
            text.Update(16);
            text.Draw();
            graphics.EndScene();
            const double spent = ThreadCpuSeconds() - start;
            // The first frame that draws characters uploads the message's glyph texture.
            if (!drawn && text.GetRevealed() != 0) {
                firstCpu += spent;
                drawn = true;
            } else {
                frameCpu += spent;
                frameMax = std::max(frameMax, spent);
                spans.push_back(spent);
                ++frames;
            }
            Platform::GfxWaitIdle(graphics.m_pDevice);
        } while (text.IsTyping());
    }
    text.Release();
    buffer.ReleaseTextures();
    ReleaseFontTable();
    state.counters["frame_cpu_ms"] = frameCpu * 1e3 / static_cast<double>(frames ? frames : 1);
    state.counters["frame_cpu_max_ms"] = frameMax * 1e3;
    if (!spans.empty()) {
        std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
        state.counters["frame_cpu_median_ms"] = spans[spans.size() / 2] * 1e3;
    }
    state.counters["start_ms"] = startCpu * 1e3 / static_cast<double>(state.iterations());
    state.counters["first_frame_ms"] = firstCpu * 1e3 / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RasteriseAndUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawCachedScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeMessage)->Unit(benchmark::kMillisecond);

}  // namespace
