// The frame record: back-buffer clears and draws kept until Present, unchanged frames left out and
// frames that changed in a few places drawn again only there.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "Platform/gfx/GlApi.h"
#include "Platform/gfx/GlDevice.h"

namespace Platform::Gfx {
namespace {

// A fast 64-bit mix; it only has to tell frames apart, not resist anyone. Every step is a bijection
// of its state for a fixed input, so a change of any one word always changes the result.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash ^= word + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash * 0xFF51AFD7ED558CCDull;
}

// Four lanes over 32-byte blocks, so that the multiplies of a block overlap instead of waiting on
// each other: vertex arrays and the device states are hashed with every draw.
std::uint64_t HashBytes(std::uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t i = 0;
    if (size >= 32) {
        std::uint64_t lane[4] = {hash ^ 0x243F6A8885A308D3ull, hash ^ 0x13198A2E03707344ull,
                                 hash ^ 0xA4093822299F31D0ull, hash ^ 0x082EFA98EC4E6C89ull};
        for (; i + 32 <= size; i += 32) {
            std::uint64_t words[4];
            std::memcpy(words, bytes + i, sizeof words);
            for (int k = 0; k < 4; ++k) {
                const std::uint64_t x = (lane[k] ^ words[k]) * 0xC2B2AE3D27D4EB4Full;
                lane[k] = (x << 31) | (x >> 33);
            }
        }
        for (const std::uint64_t l : lane) hash = Mix(hash, l);
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = Mix(hash, word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, size - i);
    return Mix(hash, tail ^ (static_cast<std::uint64_t>(size) << 56));
}

// The pixels a pre-transformed triangle list can write: its vertices' box, widened by the half-pixel
// shift and a pixel of rounding. False for a position that is not a finite number.
bool DrawBounds(const BYTE* vertices, size_t bytes, UINT stride, RECT* bounds) {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (size_t at = 0; at + 2 * sizeof(float) <= bytes; at += stride) {
        float xy[2];
        std::memcpy(xy, vertices + at, sizeof xy);
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) return false;
        left = at == 0 ? xy[0] : std::min(left, xy[0]);
        right = at == 0 ? xy[0] : std::max(right, xy[0]);
        top = at == 0 ? xy[1] : std::min(top, xy[1]);
        bottom = at == 0 ? xy[1] : std::max(bottom, xy[1]);
    }
    constexpr float kLimit = 1 << 20;
    auto pixel = [&](float v) { return static_cast<LONG>(std::clamp(v, -kLimit, kLimit)); };
    *bounds = {pixel(std::floor(left)) - 2, pixel(std::floor(top)) - 2, pixel(std::ceil(right)) + 2,
               pixel(std::ceil(bottom)) + 2};
    return true;
}

void Unite(RECT* into, const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (into->left >= into->right || into->top >= into->bottom) {
        *into = r;
        return;
    }
    *into = {std::min(into->left, r.left), std::min(into->top, r.top), std::max(into->right, r.right),
             std::max(into->bottom, r.bottom)};
}

}  // namespace

bool CGlDevice::InrRecordsBackBuffer() const {
    return OnDeviceThread() && m_context && m_renderTarget == m_backBuffer && m_depthSurface == m_autoDepth;
}

bool CGlDevice::InrStartsRecord(DWORD flags) const {
    // The record must fix every pixel of the back buffer and of its depth, so that what was there
    // before cannot show through.
    const D3DVIEWPORT9& v = m_states.viewport;
    return (flags & D3DCLEAR_TARGET) && (!m_autoDepth || (flags & D3DCLEAR_ZBUFFER)) && v.X == 0 &&
           v.Y == 0 && v.Width == m_params.BackBufferWidth && v.Height == m_params.BackBufferHeight;
}

void CGlDevice::InrRecord(SRecordedCommand command, const void* vertices, size_t bytes) {
    if (bytes) std::memcpy(InrRecordSpace(bytes, command.stride), vertices, bytes);
    InrRecordPlaced(command, bytes);
}

BYTE* CGlDevice::InrRecordSpace(size_t bytes, UINT stride) {
    const size_t used = m_recordVertices.size();
    const size_t start = stride ? (used + stride - 1) / stride * stride : used;
    m_recordVertices.resize(start + bytes);
    // The gap is uploaded with the rest: zeros, so that the record's bytes are all defined.
    std::memset(m_recordVertices.data() + used, 0, start - used);
    return m_recordVertices.data() + start;
}

bool CGlDevice::InrUploadRecord(size_t begin, GLsizeiptr* base) {
    // Past this, the gaps that place every draw on a whole vertex would waste more than they save.
    constexpr size_t kMaxAlign = 4096;
    size_t align = 1, first = m_recordVertices.size();
    for (size_t i = begin; i < m_record.size(); ++i) {
        const SRecordedCommand& c = m_record[i];
        if (c.clear || c.copy) continue;
        first = std::min(first, c.vertices);
        align = std::lcm(align, size_t{c.stride});
        if (align > kMaxAlign) return false;
    }
    if (first >= m_recordVertices.size()) return false;
    // Each draw starts at a multiple of its stride in the record, and so in the stream once the
    // record's first uploaded byte lands on a common multiple of them all.
    first -= first % align;
    const GLsizeiptr size = static_cast<GLsizeiptr>(m_recordVertices.size() - first);
    *base = InrStreamBytes(m_recordVertices.data() + first, size, static_cast<GLsizeiptr>(align)) -
            static_cast<GLsizeiptr>(first);
    return true;
}

void CGlDevice::InrRecordPlaced(SRecordedCommand command, size_t bytes) {
    // Consecutive commands mostly share their states; a texture is held by its binding until the
    // record is drawn or dropped, and known by its object (a change of its content taints the frame).
    const bool first = m_recordStates.empty();
    if (first || std::memcmp(&m_recordStates.back(), &m_states, sizeof m_states) != 0) {
        const auto* now = reinterpret_cast<const BYTE*>(&m_states);
        const auto* before = first ? nullptr : reinterpret_cast<const BYTE*>(&m_recordStates.back());
        for (size_t b = 0, at = 0; b < kStateBlocks; ++b, at += kStateBlockBytes) {
            const size_t size = std::min(kStateBlockBytes, sizeof m_states - at);
            if (first || std::memcmp(before + at, now + at, size) != 0)
                m_recordStateBlocks[b] = HashBytes(0, now + at, size);
        }
        m_recordStatesHash = HashBytes(0, m_recordStateBlocks, sizeof m_recordStateBlocks);
        m_recordHash = Mix(m_recordHash, m_recordStatesHash);
        m_recordStates.emplace_back();
        CaptureStates(&m_recordStates.back());
    }
    // Each array of vertices and each state set is hashed once: the frame's hash folds in the
    // commands' own hashes, which the next frame's damage check compares one by one.
    SCommandKey key{m_recordStatesHash, 0, {}, false};
    command.states = static_cast<UINT>(m_recordStates.size() - 1);
    command.vertices = m_recordVertices.size() - bytes;
    if (bytes) {
        const BYTE* from = m_recordVertices.data() + command.vertices;
        key.command = HashBytes(0, from, bytes);
        // Pre-transformed positions are back-buffer pixels once the viewport is the whole of it.
        const D3DVIEWPORT9& v = m_states.viewport;
        key.bounded =
            !command.clear && (command.fvf & D3DFVF_XYZRHW) && v.X == 0 && v.Y == 0 &&
            v.Width == m_params.BackBufferWidth && v.Height == m_params.BackBufferHeight &&
            DrawBounds(from, command.vertexCount ? size_t{command.vertexCount} * command.stride : bytes,
                       command.stride, &key.bounds);
    }
    std::uint64_t zBits = 0;
    std::memcpy(&zBits, &command.z, sizeof command.z);
    const std::uint64_t own[] = {command.clear,  command.flags, command.color,       command.primitiveCount,
                                 command.stride, command.fvf,   command.vertexCount, zBits};
    key.command = HashBytes(key.command, own, sizeof own);
    if (command.copy) {
        const SRecordedCopy& c = m_recordCopies[command.copy - 1];
        const std::uint64_t copy[] = {reinterpret_cast<std::uintptr_t>(c.to),
                                      static_cast<std::uint32_t>(c.from.left),
                                      static_cast<std::uint32_t>(c.from.top),
                                      static_cast<std::uint32_t>(c.from.right),
                                      static_cast<std::uint32_t>(c.from.bottom),
                                      static_cast<std::uint32_t>(c.rect.left),
                                      static_cast<std::uint32_t>(c.rect.top),
                                      static_cast<std::uint32_t>(c.rect.right),
                                      static_cast<std::uint32_t>(c.rect.bottom),
                                      c.filter};
        key.command = HashBytes(key.command, copy, sizeof copy);
    }
    // Where the command's states and vertices sit in the record tells two frames apart as well.
    const std::uint64_t place[] = {key.command, command.states, command.vertices};
    m_recordHash = HashBytes(m_recordHash, place, sizeof place);
    m_recordKeys.push_back(key);
    m_record.push_back(command);
}

void CGlDevice::InrRecordCopy(CGlSurface* to, const RECT& from, const RECT& rect, GLenum filter) {
    InrBindSurface(to);
    m_recordCopies.push_back({to, from, rect, filter});
    InrRecordPlaced({false, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0, static_cast<UINT>(m_recordCopies.size())}, 0);
}

CGlDevice::CBackBufferScope::CBackBufferScope(CGlDevice& device)
    : m_device(device), m_target(device.m_renderTarget), m_depth(device.m_depthSurface) {
    m_device.CaptureStates(&m_saved);
    m_device.m_renderTarget = m_device.m_backBuffer;
    m_device.m_depthSurface = m_device.m_autoDepth;
}

CGlDevice::CBackBufferScope::~CBackBufferScope() {
    m_device.m_renderTarget = m_target;
    m_device.m_depthSurface = m_depth;
    m_device.ApplyStates(m_saved);
    ReleaseStateTextures(&m_saved);
}

void CGlDevice::InrReplayRecord() {
    m_recording = false;
    {
        const CBackBufferScope scope(*this);
        // Only a replay limited to the damage keeps what the under layer holds.
        const size_t begin = m_damageLimited ? InrRestoreUnderLayer() : 0;
        if (!m_damageLimited) m_underValid = false;
        const bool take = m_damageLimited && !m_underValid && InrUnderLayerFits();
        // A copy made inside the damage alone would take the rest of the back buffer as the last
        // frame left it, not as the commands before the copy leave it: a replay that has a copy to
        // make draws the whole frame. Its under layer still lets the next frames start past the copies.
        if (m_damageLimited && std::any_of(m_record.begin() + static_cast<std::ptrdiff_t>(begin), m_record.end(),
                                           [](const SRecordedCommand& c) { return c.copy != 0; })) {
            m_damageLimited = false;
            m_lastRedrawn = {0, 0, static_cast<LONG>(m_params.BackBufferWidth),
                             static_cast<LONG>(m_params.BackBufferHeight)};
        }
        // One upload for the whole record: a software driver pays for each upload far more than
        // for its bytes.
        GLsizeiptr base = 0;
        const bool uploaded = InrUploadRecord(begin, &base);
        UINT applied = ~0u;
        for (size_t i = begin; i < m_record.size(); ++i) {
            const SRecordedCommand& c = m_record[i];
            if (take && i == m_firstChanged && i > 0) InrTakeUnderLayer(i);
            if (c.copy) {
                const SRecordedCopy& k = m_recordCopies[c.copy - 1];
                InrBlit(m_backBuffer, k.from, k.to, k.rect, k.filter);
                continue;
            }
            if (c.states != applied) {
                ApplyStates(m_recordStates[c.states]);
                applied = c.states;
            }
            if (c.clear) {
                InrClearNow(0, nullptr, c.flags, c.color, c.z);
            } else if (!uploaded) {
                InrDrawNow(c.fvf, c.primitiveCount, m_recordVertices.data() + c.vertices, c.stride,
                           c.vertexCount);
            } else if (InrBindStages(c.fvf) && InrBindRenderTarget()) {
                InrDrawStreamed(c.fvf, c.primitiveCount, c.stride, c.vertexCount,
                                base + static_cast<GLsizeiptr>(c.vertices), m_recordVertices.data() + c.vertices);
            }
        }
        m_lastReplayed = m_record.size() - begin;
    }
    InrDropRecord();
}

bool CGlDevice::InrUnderLayerFits() const {
    // The layer holds colour only: the commands drawn over it must neither clear nor read or write
    // depth. A multisampled back buffer takes no blit from it.
    if (m_backBuffer->IsMultisampled() || m_firstChanged >= m_record.size()) return false;
    for (size_t i = m_firstChanged; i < m_record.size(); ++i) {
        const SRecordedCommand& c = m_record[i];
        if (c.clear || m_recordStates[c.states].render[D3DRS_ZENABLE] != D3DZB_FALSE) return false;
    }
    return true;
}

size_t CGlDevice::InrRestoreUnderLayer() {
    if (!InrUnderLayerFits()) {
        m_underValid = false;
        return 0;
    }
    const RECT& d = m_damage;
    const RECT& u = m_underRect;
    if (!m_underValid || m_underCount > m_firstChanged || d.left < u.left || d.top < u.top ||
        d.right > u.right || d.bottom > u.bottom) {
        m_underValid = false;
        return 0;
    }
    const GLuint from = InrSurfaceFbo(m_under);
    const GLuint to = InrSurfaceFbo(m_backBuffer);
    if (!from || !to) {
        m_underValid = false;
        return 0;
    }
    InrSetReadFbo(from);
    InrSetDrawFbo(to);
    InrSetScissor(false);  // keeps to the damage
    gl.BlitFramebuffer(d.left - u.left, d.top - u.top, d.right - u.left, d.bottom - u.top, d.left, d.top,
                       d.right, d.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return m_underCount;
}

void CGlDevice::InrTakeUnderLayer(size_t count) {
    const RECT& d = m_damage;
    const UINT width = static_cast<UINT>(d.right - d.left), height = static_cast<UINT>(d.bottom - d.top);
    if (width == 0 || height == 0) return;
    const D3DSURFACE_DESC& back = m_backBuffer->Desc();
    if (!m_under || m_under->Desc().Width != width || m_under->Desc().Height != height ||
        m_under->Desc().Format != back.Format) {
        InrDropUnderLayer();
        const D3DSURFACE_DESC desc{back.Format,     D3DRTYPE_SURFACE,    D3DUSAGE_RENDERTARGET,
                                   D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
                                   width,           height};
        m_under = new CGlSurface(this, CGlSurface::EKind::RenderTarget, desc, false);
        m_under->BindRef();
    }
    const GLuint from = InrSurfaceFbo(m_backBuffer);
    const GLuint to = InrSurfaceFbo(m_under);
    if (!from || !to) return;
    InrSetReadFbo(from);
    InrSetDrawFbo(to);
    // The damage scissor would cut the copy's target, which starts at the layer's origin.
    const bool limited = m_damageLimited;
    m_damageLimited = false;
    InrSetScissor(false);
    gl.BlitFramebuffer(d.left, d.top, d.right, d.bottom, 0, 0, static_cast<GLint>(width),
                       static_cast<GLint>(height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_damageLimited = limited;
    m_underRect = d;
    m_underCount = count;
    m_underValid = true;
}

bool CGlDevice::InrDamageSinceShown(RECT* damage, size_t* firstChanged) const {
    if (m_recordKeys.size() != m_shownKeys.size() || m_recordKeys.size() != m_record.size()) return false;
    RECT changed{};
    size_t first = m_recordKeys.size();
    for (size_t i = 0; i < m_recordKeys.size(); ++i) {
        const SCommandKey& now = m_recordKeys[i];
        const SCommandKey& shown = m_shownKeys[i];
        if (now.states != shown.states) return false;
        // A copy after a changed command would take the change into whatever draws from it.
        if (m_record[i].copy && first < m_recordKeys.size()) return false;
        if (now.command == shown.command) continue;
        if (!now.bounded || !shown.bounded) return false;
        first = std::min(first, i);
        Unite(&changed, now.bounds);
        Unite(&changed, shown.bounds);
    }
    const LONG width = static_cast<LONG>(m_params.BackBufferWidth);
    const LONG height = static_cast<LONG>(m_params.BackBufferHeight);
    changed = {std::max(changed.left, LONG{0}), std::max(changed.top, LONG{0}),
               std::min(changed.right, width), std::min(changed.bottom, height)};
    if (changed.left >= changed.right || changed.top >= changed.bottom) changed = {};
    const long long area =
        static_cast<long long>(changed.right - changed.left) * (changed.bottom - changed.top);
    if (area * 2 > static_cast<long long>(width) * height) return false;
    *damage = changed;
    *firstChanged = first;
    return true;
}

bool CGlDevice::InrRecordTouches(const CGlTexture* texture) const {
    // A clear samples nothing, whatever textures its states still bind.
    for (const SRecordedCommand& c : m_record) {
        if (c.copy) {
            if (m_recordCopies[c.copy - 1].to->Container() == texture) return true;
        } else if (!c.clear) {
            const auto& bound = m_recordStates[c.states].textures;
            if (std::find(std::begin(bound), std::end(bound), texture) != std::end(bound)) return true;
        }
    }
    return false;
}

bool CGlDevice::InrEnterForTextureWrite(const CGlTexture* texture) {
    if (m_recording && InrRecordTouches(texture)) return EnterGl();
    if (!InrEnterContext()) return false;
    m_shownValid = false;
    return true;
}

void CGlDevice::InrDropRecord() {
    m_recording = false;
    for (SDeviceStates& states : m_recordStates)
        ReleaseStateTextures(&states);
    for (const SRecordedCopy& copy : m_recordCopies)
        InrUnbindSurface(copy.to);
    m_recordCopies.clear();
    m_recordStates.clear();
    m_record.clear();
    m_recordVertices.clear();
}

}  // namespace Platform::Gfx
