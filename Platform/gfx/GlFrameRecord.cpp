// The frame record: back-buffer clears and draws kept until Present, and unchanged frames left out.
#include <cstring>

#include "Platform/gfx/GlDevice.h"

namespace Platform::Gfx {
namespace {

// A fast 64-bit mix over whole words; it only has to tell frames apart, not resist anyone.
std::uint64_t HashBytes(std::uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto mix = [&hash](std::uint64_t word) {
        hash ^= word + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        hash *= 0xFF51AFD7ED558CCDull;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, size - i);
    mix(tail ^ (static_cast<std::uint64_t>(size) << 56));
    return hash;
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
    // Consecutive commands mostly share their states; a texture is held by its binding until the
    // record is drawn or dropped, and known by its object (a change of its content taints the frame).
    if (m_recordStates.empty() || std::memcmp(&m_recordStates.back(), &m_states, sizeof m_states) != 0) {
        m_recordStates.emplace_back();
        CaptureStates(&m_recordStates.back());
        m_recordHash = HashBytes(m_recordHash, &m_states, sizeof m_states);
    }
    command.states = static_cast<UINT>(m_recordStates.size() - 1);
    command.vertices = m_recordVertices.size();
    if (bytes) {
        const auto* from = static_cast<const BYTE*>(vertices);
        m_recordVertices.insert(m_recordVertices.end(), from, from + bytes);
        m_recordHash = HashBytes(m_recordHash, vertices, bytes);
    }
    const std::uint64_t fields[] = {command.clear,          command.states, command.flags,    command.color,
                                    command.primitiveCount, command.stride, command.vertices, command.fvf};
    std::uint64_t zBits = 0;
    std::memcpy(&zBits, &command.z, sizeof command.z);
    m_recordHash = HashBytes(m_recordHash, fields, sizeof fields);
    m_recordHash = HashBytes(m_recordHash, &zBits, sizeof zBits);
    m_record.push_back(command);
}

void CGlDevice::InrReplayRecord() {
    m_recording = false;
    SDeviceStates current{};
    CaptureStates(&current);
    CGlSurface* const target = m_renderTarget;
    CGlSurface* const depth = m_depthSurface;
    m_renderTarget = m_backBuffer;
    m_depthSurface = m_autoDepth;
    UINT applied = ~0u;
    for (const SRecordedCommand& c : m_record) {
        if (c.states != applied) {
            ApplyStates(m_recordStates[c.states]);
            applied = c.states;
        }
        if (c.clear) {
            InrClearNow(0, nullptr, c.flags, c.color, c.z);
        } else {
            InrDrawNow(c.fvf, c.primitiveCount, m_recordVertices.data() + c.vertices, c.stride);
        }
    }
    m_renderTarget = target;
    m_depthSurface = depth;
    ApplyStates(current);
    ReleaseStateTextures(&current);
    InrDropRecord();
}

void CGlDevice::InrDropRecord() {
    m_recording = false;
    for (SDeviceStates& states : m_recordStates)
        ReleaseStateTextures(&states);
    m_recordStates.clear();
    m_record.clear();
    m_recordVertices.clear();
}

}  // namespace Platform::Gfx
