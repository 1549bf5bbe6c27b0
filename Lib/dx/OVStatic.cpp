/*
 * Decodes a whole Ogg Vorbis stream into a static DirectSound buffer and plays copies of it in
 * turn. Both load methods end in OpenOgg, which lets vorbisfile read through the callbacks over
 * m_Source, decodes into m_pDecode and has CopyPlayBuffer move the samples into the buffer;
 * decoder and decode memory are then dropped. vorbisfile gets m_Source by address, so it has to
 * outlive the decoder. A list is used in the order Create, load sound 0 through Get, Duplicate,
 * Play.
 */
#include "Lib/dx/OVStatic.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "Lib/app/File.h"
#include "Lib/app/Log.h"

struct COVStatic::SVorbis {
    OggVorbis_File file;
};

namespace {

constexpr DWORD kDecodeChunk = 4096;
// One read of the decoder's callback; vorbisfile asks for a few KiB at a time.
constexpr size_t kMaxCallbackRead = 1u << 20;

bool InrPosition(const SOVSource* s, LONGLONG* position) {
    ULONGLONG at = 0;
    if (FAILED(GetFilePosition(s->handle, &at)) || at > static_cast<ULONGLONG>(INT64_MAX)) return false;
    *position = static_cast<LONGLONG>(at);
    return true;
}

}  // namespace

// The decoder tells the end of the data from a failed read by errno.
size_t OVSourceRead(void* buffer, size_t size, size_t count, void* source) {
    auto* s = static_cast<SOVSource*>(source);
    // A stale errno would make a plain end of the data look like a failed read.
    errno = 0;
    LONGLONG position = 0;
    if (!s || !buffer || size == 0 || count == 0) return 0;
    if (!InrPosition(s, &position)) {
        errno = EIO;
        return 0;
    }
    if (position < s->start || position >= s->start + s->size) return 0;
    const ULONGLONG left = static_cast<ULONGLONG>(s->start + s->size - position);
    // Whole items only, cut to what is left in the window: with start 1000, size 500 and the file
    // at 1400, a request for 4096 one-byte items becomes 100.
    count = std::min<size_t>({count, static_cast<size_t>(left / size), kMaxCallbackRead / size});
    if (count == 0) return 0;
    DWORD read = 0;
    if (!ReadFile(s->handle, buffer, static_cast<DWORD>(count * size), &read, nullptr)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        errno = EIO;
        return 0;
    }
    return read / size;
}

int OVSourceSeek(void* source, LONGLONG offset, int whence) {
    auto* s = static_cast<SOVSource*>(source);
    if (!s) return -1;
    // Where the target lies in the window, checked before anything is added, so that no
    // offset can wrap.
    LONGLONG from = 0;
    if (whence == SEEK_CUR) {
        LONGLONG position = 0;
        if (!InrPosition(s, &position) || position < s->start || position > s->start + s->size) return -1;
        from = position - s->start;
    } else if (whence == SEEK_END) {
        from = s->size;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // The window's end itself is a valid target. With size 500, SEEK_END gives from = 500, so
    // offset -100 passes and lands at start + 400, while offset 1 is refused.
    if (offset < -from || offset > s->size - from) return -1;
    const LONGLONG target = s->start + from + offset;
    return SUCCEEDED(SetFilePosition(s->handle, &target, FILE_BEGIN)) ? 0 : -1;
}

int OVSourceClose(void* source) {
    auto* s = static_cast<SOVSource*>(source);
    if (!s || !s->closeHandle) return 0;
    const BOOL closed = IsValidFileHandle(s->handle) && CloseHandle(s->handle);
    // Forgetting the handle makes a second call do nothing; COVStatic::Release calls this again
    // after ov_clear.
    s->handle = INVALID_HANDLE_VALUE;
    s->closeHandle = false;
    return closed ? 0 : -1;
}

long OVSourceTell(void* source) {
    auto* s = static_cast<SOVSource*>(source);
    LONGLONG position = 0;
    if (!s || !InrPosition(s, &position)) return -1;
    return static_cast<long>(position - s->start);
}

// Constructor and destructor are defined in this file because m_pVorbis needs the complete SVorbis
// to destroy it.
COVStatic::COVStatic() = default;

COVStatic::~COVStatic() {
    COVStatic::Release();
}

// The decoder goes before m_Source is closed and reset, since ov_clear still reaches it through
// the close callback. The direct OVSourceClose serves the cases with no open decoder, such as a
// failed open. m_Format is kept.
void COVStatic::Release() {
    CWave2::Release();
    if (m_pVorbis) {
        ov_clear(&m_pVorbis->file);  // closes an owned handle through the close callback
        m_pVorbis.reset();
    }
    OVSourceClose(&m_Source);
    m_Source = {};
    m_pDecode.reset();
    m_DecodeLength = 0;
    m_Decoded = 0;
}

int COVStatic::LoadFile(const WCHAR* path) {
    if (!path) return -1;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FAILED(OpenFileHandle(&file, path, true, false, false))) return -1;
    ULONGLONG size = 0;
    if (FAILED(GetFileSize64(file, &size)) || size > 0xFFFFFFFFull) {
        Log(SRC_LOC, LOG_ERROR, u"error : %s", path);
        CloseHandle(file);
        return -1;
    }
    return LoadFromHandle(file, static_cast<DWORD>(size), false);
}

int COVStatic::LoadFromHandle(HANDLE file, DWORD size, bool keepHandle) {
    // Comes before m_Source is set, or it would close the new handle. Once stored, a valid handle
    // is closed by Release on the failures below unless the caller keeps it.
    Release();
    LONGLONG position = 0;
    m_Source = {file, 0, size, !keepHandle};
    if (!IsValidFileHandle(file) || !InrPosition(&m_Source, &position)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        Release();
        return -1;
    }
    m_Source.start = position;
    return OpenOgg(keepHandle);
}

int COVStatic::InrFail(const WCHAR* text) {
    Release();
    Log(SRC_LOC, LOG_ERROR, u"%s", text);
    return -1;
}

int COVStatic::OpenOgg(bool keepHandle) {
    m_Source.closeHandle = !keepHandle;
    const LONGLONG start = m_Source.start;
    // vorbisfile reads on from where the file stands, so the file is put at the window's start
    // first.
    if (FAILED(SetFilePosition(m_Source.handle, &start, FILE_BEGIN))) return InrFail(u"error");
    m_pVorbis.reset(new (std::nothrow) SVorbis);
    if (!m_pVorbis) return InrFail(u"error");
    const ov_callbacks callbacks{OVSourceRead, OVSourceSeek, OVSourceClose, OVSourceTell};
    const int ov = ov_open_callbacks(&m_Source, &m_pVorbis->file, nullptr, 0, callbacks);
    if (ov < 0) {
        m_pVorbis.reset();  // a failed open has cleared its own state and left the handle open
        Release();
        Log(SRC_LOC, LOG_ERROR, u"ov_open_callbacks でエラー。 result = %08X\r\n", static_cast<DWORD>(ov));
        return -1;
    }

    // The stream's own rate: a 22050 Hz effect plays at its pitch.
    const vorbis_info* info = ov_info(&m_pVorbis->file, -1);
    const ogg_int64_t frames = ov_pcm_total(&m_pVorbis->file, -1);
    if (!info || info->channels <= 0 || info->channels > 2 || info->rate <= 0 || info->rate > 200000)
        return InrFail(u"unsupported Ogg Vorbis format");
    const WORD block = static_cast<WORD>(info->channels * 2);
    // Dividing the limit avoids a product that could overflow. A negative count is vorbisfile's
    // error for a total it cannot tell.
    if (frames <= 0 || static_cast<ULONGLONG>(frames) > DSBSIZE_MAX / block) {
        Release();
        Log(SRC_LOC, LOG_ERROR, u"Ogg Vorbis length refused : %lld frames", static_cast<LONGLONG>(frames));
        return -1;
    }
    const DWORD rate = static_cast<DWORD>(info->rate);
    m_Format = {WAVE_FORMAT_PCM, static_cast<WORD>(info->channels), rate, rate * block, block, 16, 0};
    m_DecodeLength = static_cast<DWORD>(frames) * block;
    // ov_read may write up to kDecodeChunk bytes from a position just below m_DecodeLength; the
    // spare chunk keeps such a write inside the memory.
    m_pDecode.reset(new (std::nothrow) BYTE[static_cast<size_t>(m_DecodeLength) + kDecodeChunk]);
    if (!m_pDecode) return InrFail(u"m_DecodeBuffer_Ptr にメモリが確保できない。\r\n");
    // CreateBuffer takes its size from m_BufferSize, so the size is set first.
    SetBufferSize(m_DecodeLength);
    if (!CreateBuffer(&m_Format))
        return InrFail(u"DirectSoundBuffer または DirectSoundNotify の作成に失敗。\r\n");

    m_Decoded = 0;
    while (m_Decoded < m_DecodeLength) {
        int section = 0;
        // Asks for little-endian (0), two-byte (2), signed (1) samples, matching m_Format. n
        // counts bytes and may be less than a chunk, hence the loop.
        const long n = ov_read(&m_pVorbis->file, reinterpret_cast<char*>(m_pDecode.get() + m_Decoded),
                               kDecodeChunk, 0, 2, 1, &section);
        // A damaged or lost page leaves a hole; the pages after it play on, as players do.
        if (n == OV_HOLE) {
            Log(SRC_LOC, LOG_WARNING, u"Ogg Vorbis : a hole in the data (a damaged or lost page), skipped");
            continue;
        }
        if (n < 0) return InrFail(u" デコードに失敗した。\r\n");
        // The stream ended before its announced length, for instance after skipped holes; the rest
        // is filled with zero, which is silence in signed 16-bit samples.
        if (n == 0) {
            std::memset(m_pDecode.get() + m_Decoded, m_Silence, m_DecodeLength - m_Decoded);
            m_Decoded = m_DecodeLength;
            break;
        }
        m_Decoded += static_cast<DWORD>(n);
    }
    if (CopyPlayBuffer() != 0) {
        Release();
        return -1;
    }
    ov_clear(&m_pVorbis->file);
    m_pVorbis.reset();
    m_pDecode.reset();  // the buffer holds the sound now
    return 0;
}

int COVStatic::CopyPlayBuffer() {
    Lock();
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    // A locked range can come back in two parts, the second null when the range does not wrap; the
    // decoded bytes go on in it from firstBytes.
    HRESULT hr = m_pBuffer->Lock(0, m_DecodeLength, &first, &firstBytes, &second, &secondBytes, 0);
    if (SUCCEEDED(hr)) {
        std::memcpy(first, m_pDecode.get(), firstBytes);
        if (second) std::memcpy(second, m_pDecode.get() + firstBytes, secondBytes);
        m_pBuffer->Unlock(first, firstBytes, second, secondBytes);
    }
    Unlock();
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"CopyPlayBuffer : DirectSoundBuffer をロックできません。\r\n");
        return -1;
    }
    return 0;
}

bool COVStatic::IsPlaying() {
    Lock();
    DWORD status = 0;
    const bool playing =
        m_pBuffer && SUCCEEDED(m_pBuffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
    Unlock();
    return playing;
}

void COVStatic::StopLocked() {
    Lock();
    if (m_pBuffer) {
        m_pBuffer->Stop();
        // Stop leaves the play position where it was; without this the next PlayBuffer would go on
        // from there.
        m_pBuffer->SetCurrentPosition(0);
    }
    Unlock();
}

COVlist::~COVlist() {
    StopAll();
    InrFree();
}

void COVlist::InrFree() {
    for (DWORD i = m_Count; i-- > 0;)
        m_pSounds[i].Release();
    m_pSounds.reset();
    m_Count = 0;
    m_Next = 0;
}

bool COVlist::Create(DWORD n) {
    InrFree();
    if (n == 0) return false;
    m_pSounds.reset(new (std::nothrow) COVStatic[n]);
    if (!m_pSounds) return false;
    m_Count = n;
    return true;
}

bool COVlist::Duplicate() {
    for (DWORD i = 1; i < m_Count; ++i) {
        // Sound 0 has to be loaded by now, as DuplicateFrom refuses a source without a buffer. A
        // list of one skips the loop and gives true.
        if (!m_pSounds[i].DuplicateFrom(&m_pSounds[0])) {
            InrFree();
            return false;
        }
    }
    return m_Count > 0;
}

bool COVlist::Play(LONG volume, bool loop) {
    if (m_Count == 0) return false;
    if (m_Count == 1 && m_pSounds[0].IsPlaying()) return true;
    // With three sounds the turns go 0, 1, 2, 0: m_Next stands at 3 after the last and wraps here.
    // When all of them play, the one whose turn it is gets cut off.
    if (m_Next >= m_Count) m_Next = 0;
    COVStatic& sound = m_pSounds[m_Next++];
    if (sound.IsPlaying()) sound.StopLocked();
    sound.SetVolume(volume);
    sound.PlayBuffer(loop);
    return true;
}

bool COVlist::StopAll() {
    for (DWORD i = 0; i < m_Count; ++i) {
        if (m_pSounds[i].IsPlaying()) m_pSounds[i].StopLocked();
    }
    return true;
}
