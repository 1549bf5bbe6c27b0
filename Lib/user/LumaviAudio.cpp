/*
 * Reads the checked headers of streams and packs, and feeds the descrambled Vorbis data through
 * vorbisfile into a sound buffer. Each way of loading ends in OpenFile, which puts a window over
 * the stream's bytes, and OpenStream, which reads the header, opens the decoder and creates the
 * buffer. From then on Fill pulls PCM out of the decoder, which in turn reads the window through
 * the static callbacks. Fill and Seek share the chunk, the count of decoded bytes and the end
 * flag, so these change together. The header must be read before the decoder opens, because the
 * callbacks need its data offset and key.
 */
#include "Lib/user/LumaviAudio.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

// Defined only here, so that users of the header need no vorbisfile include.
struct CLumaviAudioPlayer::SVorbis {
    OggVorbis_File file;
};

namespace {

constexpr BYTE kStreamSignature[6] = {'L', 'U', 'M', 'A', 'V', 'i'};
// Differs from the stream signature only in the case of its last letter, so the comparison must
// stay case-sensitive to tell a pack from a stream.
constexpr BYTE kPackSignature[6] = {'L', 'U', 'M', 'A', 'V', 'I'};
constexpr BYTE kTag1[4] = {0x00, 0x1A, 0x1A, 0x00};
constexpr BYTE kTag2[4] = {0x18, 0xA6, 0x00, 0x01};
// One read of the decoder's callback; vorbisfile asks for a few KiB at a time.
constexpr size_t kMaxCallbackRead = 1u << 20;

// Little-endian: the bytes 10 27 00 00 (hex) give 10000. The top byte is widened to DWORD first,
// since shifting a promoted int by 24 would reach the sign bit.
DWORD InrU32(const BYTE* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Signature, first tag, the reserved word and its CRC: the first 16 bytes of both kinds.
HRESULT InrReadLead(IRFile* file, const BYTE (&signature)[6]) {
    BYTE lead[16];
    WORD crc = Crc16Init();
    HRESULT hr = file->ReadCrc(lead, sizeof lead, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The CRC runs over the stored CRC as well, so an intact block leaves 0. The lead is 6 bytes
    // of signature, 4 of tag, 4 of reserved word and 2 of CRC.
    if (std::memcmp(lead, signature, 6) != 0 || std::memcmp(lead + 6, kTag1, 4) != 0 ||
        InrU32(lead + 10) != 0 || crc != 0)
        return LogHr(LUMAVI_E_CORRUPT, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// The block after the lead: the second tag, then the fields, then its CRC.
HRESULT InrReadBody(IRFile* file, BYTE* body, DWORD size) {
    WORD crc = Crc16Init();
    const HRESULT hr = file->ReadCrc(body, size, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(body, kTag2, 4) != 0 || crc != 0)
        return LogHr(LUMAVI_E_CORRUPT, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

}  // namespace

// Codes from 0 up are successes, since vorbisfile's errors are negative. A negative code without a
// case of its own becomes E_FAIL.
HRESULT OvErrorToHresult(int code) {
    switch (code) {
        case OV_ENOSEEK:
            return MakeHr(0x80070019);
        case OV_EBADLINK:
        case OV_EBADPACKET:
        case OV_ENOTAUDIO:
        case OV_EBADHEADER:
        case OV_ENOTVORBIS:
        case OV_HOLE:
            return LUMAVI_E_CORRUPT;
        case OV_EINVAL:
            return E_INVALIDARG;
        case OV_EREAD:
            return MakeHr(0x8007001E);
        case OV_EOF:
            return MakeHr(0x80070026);
        default:
            return code >= 0 ? S_OK : E_FAIL;
    }
}

HRESULT ReadLumaviStreamHeader(IRFile* file, SLumaviHeader* header) {
    if (!file || !header) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = InrReadLead(file, kStreamSignature);
    if (FAILED(hr)) return hr;
    // Tag 4, length 4, loop start 4, loop end 4, key 16 and CRC 2 make 34 bytes; with the 16 of
    // the lead that is LUMAVI_STREAM_HEADER_SIZE.
    BYTE body[34];
    hr = InrReadBody(file, body, sizeof body);
    if (FAILED(hr)) return hr;
    header->length = InrU32(body + 4);
    header->loopStart = InrU32(body + 8);
    header->loopEnd = InrU32(body + 12);
    std::memcpy(header->key, body + 16, LUMAVI_KEY_SIZE);
    // Taken from the file rather than assumed, so it is right also when the header does not begin
    // at position 0.
    DWORD position = 0;
    hr = file->Tell32(&position);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    header->dataOffset = position;
    return S_OK;
}

HRESULT ReadLumaviPackHeader(IRFile* file, WORD* count) {
    if (!file || !count) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = InrReadLead(file, kPackSignature);
    if (FAILED(hr)) return hr;
    // Tag 4, count 2 and CRC 2; with the lead these are the 24 bytes of LUMAVI_PACK_HEADER_SIZE,
    // after which the offset table begins.
    BYTE body[8];
    hr = InrReadBody(file, body, sizeof body);
    if (FAILED(hr)) return hr;
    *count = static_cast<WORD>(body[4] | (body[5] << 8));
    return S_OK;
}

HRESULT ReadLumaviPackOffset(IRFile* file, DWORD* offset) {
    if (!file || !offset) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    BYTE entry[LUMAVI_PACK_ENTRY_SIZE];
    WORD crc = Crc16Init();
    const HRESULT hr = file->ReadCrc(entry, sizeof entry, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *offset = InrU32(entry);
    // The offset is already stored when this check fails, so a caller must go by the result and
    // not by the value.
    if (*offset == 0 || crc != 0) return LogHr(LUMAVI_E_CORRUPT, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// The table holds only start offsets, so an entry ends where the next one starts, and the last one
// ends with the file.
HRESULT OpenLumaviPackEntry(CPartialFile* window, const WCHAR* packPath, DWORD index) {
    if (!window || !packPath) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CRWFile pack;
    HRESULT hr = pack.Open(packPath, true, false, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"pack : %s", packPath);
    WORD count = 0;
    hr = ReadLumaviPackHeader(&pack, &count);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"pack : %s", packPath);
    if (index >= count)
        return LogHr(LUMAVI_E_NOT_FOUND, SRC_LOC, LOG_ERROR, u"entry %u of %u : %s", index, count, packPath);
    ULONGLONG size = 0;
    hr = pack.GetSizeU64(&size);
    // For index 2 this is 24 + 6 * 2 = 36. The count is a WORD, so the product stays far below the
    // DWORD limit.
    if (SUCCEEDED(hr)) hr = pack.SeekTo(LUMAVI_PACK_HEADER_SIZE + LUMAVI_PACK_ENTRY_SIZE * index, FILE_BEGIN);
    DWORD start = 0;
    if (SUCCEEDED(hr)) hr = ReadLumaviPackOffset(&pack, &start);
    ULONGLONG end = size;
    // The next entry follows directly in the table, so the second read needs no seek.
    if (SUCCEEDED(hr) && index + 1 < count) {
        DWORD next = 0;
        hr = ReadLumaviPackOffset(&pack, &next);
        end = next;
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"entry %u : %s", index, packPath);
    const ULONGLONG tableEnd =
        LUMAVI_PACK_HEADER_SIZE + static_cast<ULONGLONG>(LUMAVI_PACK_ENTRY_SIZE) * count;
    // With 5 entries the table ends at 24 + 30 = 54, so no entry may start below 54. The size
    // limit lets the length be cast to DWORD below.
    if (start < tableEnd || end < start || end > size || end - start > 0xFFFFFFFFull)
        return LogHr(LUMAVI_E_CORRUPT, SRC_LOC, LOG_ERROR, u"entry %u : %u..%llu of %llu", index, start, end,
                     size);
    // The table reads have moved the position, and the window begins wherever the handle stands.
    hr = pack.SeekTo(start, FILE_BEGIN);
    if (SUCCEEDED(hr)) hr = window->OpenWindow(pack.GetHandle(), static_cast<DWORD>(end - start));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"entry %u : %s", index, packPath);
    return S_OK;
}

HRESULT LoadLumaviFromPack(CDsBaseBuffer* player, const WCHAR* packPath, DWORD index, DWORD copies) {
    // The cast gives null both for a null player and for a buffer of another class, so one test
    // covers the two.
    auto* lumavi = dynamic_cast<CLumaviAudioPlayer*>(player);
    if (!lumavi) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CPartialFile window;
    HRESULT hr = OpenLumaviPackEntry(&window, packPath, index);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    hr = lumavi->OpenWindow(&window, copies);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Defined here with the destructor, because unique_ptr needs SVorbis complete wherever it may have
// to delete it.
CLumaviAudioPlayer::CLumaviAudioPlayer() = default;

// Closing here rather than leaving it to the base destructor stops the refill thread while Fill
// still resolves to this class and its members exist.
CLumaviAudioPlayer::~CLumaviAudioPlayer() {
    Close();
}

void CLumaviAudioPlayer::Close() {
    CDsBaseBuffer::Close();  // the refill thread ends before the decoder goes
    InrReleaseDecoder();
    m_open = false;
}

// Can be called again or with nothing open. ov_clear comes before the file closes, as the decoder
// still holds its callbacks into this player. The header and m_open stay as they are, which a
// static sound relies on after loading.
void CLumaviAudioPlayer::InrReleaseDecoder() {
    if (m_vorbis) {
        ov_clear(&m_vorbis->file);
        m_vorbis.reset();
    }
    m_chunkLength = 0;
    m_pending = 0;
    m_file.Close();
    m_windowSize = 0;
}

HRESULT CLumaviAudioPlayer::LoadFile(const WCHAR* path, DWORD copies) {
    if (!path) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = OpenFileHandle(&file, path, true, false, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    ULONGLONG size = 0;
    hr = GetFileSize64(file, &size);
    // Window sizes are DWORDs, so a larger file is refused before the cast could cut its size.
    if (SUCCEEDED(hr) && size > 0xFFFFFFFFull) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) hr = OpenFile(file, static_cast<DWORD>(size), copies);
    CloseHandle(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s", path);
    return S_OK;
}

HRESULT CLumaviAudioPlayer::OpenWindow(CPartialFile* window, DWORD copies) {
    if (!window) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // OpenFile counts its bytes from the handle's position, so a window that was already read from
    // must be rewound first.
    HRESULT hr = window->SeekTo(0, FILE_BEGIN);
    DWORD size = 0;
    if (SUCCEEDED(hr)) hr = window->GetSize32(&size);
    if (SUCCEEDED(hr)) hr = OpenFile(window->GetHandle(), size, copies);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CLumaviAudioPlayer::OpenFile(HANDLE file, DWORD size, DWORD copies) {
    if (size == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // From here on the former sound is gone, whether or not the new one loads.
    Close();
    HRESULT hr = m_file.OpenWindow(file, size);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_windowSize = size;
    hr = OpenStream(copies);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Expects m_file open and m_windowSize set, as OpenFile leaves them. Each failure goes through
// fail, which closes the buffer, decoder and file together, so no half-open player remains.
HRESULT CLumaviAudioPlayer::OpenStream(DWORD copies) {
    const auto fail = [this](HRESULT hr) {
        Close();
        return hr;
    };
    HRESULT hr = m_file.SeekTo(0, FILE_BEGIN);
    if (SUCCEEDED(hr)) hr = ReadLumaviStreamHeader(&m_file, &m_header);
    if (FAILED(hr)) return fail(LogHr(hr, SRC_LOC, LOG_ERROR, u"error"));
    const SLumaviHeader& h = m_header;
    // A loop may start at 0 with only an end set, or run to the end of the stream with only a
    // start set, so either value marks a looping stream.
    if (h.loopStart != 0 || h.loopEnd != 0) {
        if (copies > 1) return fail(LogHr(LUMAVI_E_COPIES, SRC_LOC, LOG_ERROR, u"copies=%u", copies));
        copies = 0;
    }
    // Loop points are offsets into the stream: checked here, so that a fill never cuts a chunk
    // before its start nor seeks past the end.
    if ((h.loopEnd != 0 && (h.loopEnd <= h.loopStart || h.loopEnd > h.length)) ||
        (h.loopStart != 0 && h.loopStart >= h.length))
        return fail(LogHr(LUMAVI_E_CORRUPT, SRC_LOC, LOG_ERROR, u"loop %u..%u of %u", h.loopStart, h.loopEnd,
                          h.length));

    // The decoder must start on the first Vorbis byte. InrTell subtracts the same offset, so the
    // decoder sees this place as 0.
    hr = m_file.SeekTo(h.dataOffset, FILE_BEGIN);
    if (FAILED(hr)) return fail(LogHr(hr, SRC_LOC, LOG_ERROR, u"error"));
    m_vorbis = std::make_unique<SVorbis>();
    const ov_callbacks callbacks{InrRead, InrSeek, InrClose, InrTell};
    const int ov = ov_open_callbacks(this, &m_vorbis->file, nullptr, 0, callbacks);
    if (ov < 0) {
        m_vorbis.reset();  // a failed open has cleared its own state
        return fail(LogHr(OvErrorToHresult(ov), SRC_LOC, LOG_ERROR, u"ov_open_callbacks : %d", ov));
    }
    const vorbis_info* info = ov_info(&m_vorbis->file, -1);
    if (!info || info->channels <= 0 || info->channels > 0xFFFF || info->rate <= 0 ||
        info->rate > 0xFFFFFFFF / 4)
        return fail(LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error"));
    const WORD channels = static_cast<WORD>(info->channels);
    const DWORD rate = static_cast<DWORD>(info->rate);
    const WORD block = static_cast<WORD>(channels * 2);
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, channels, rate, rate * block, block, 16, 0};

    // A frame is one 16-bit sample for each channel: a loop end of 1000 frames in stereo becomes
    // 4000 bytes. All this state must be set before Create, which has a static sound filled by the
    // time it returns.
    m_pcmFrameSize = static_cast<DWORD>(channels) * 2;
    m_loopEndBytes = static_cast<ULONGLONG>(h.loopEnd) * m_pcmFrameSize;
    m_wordSize = 2;
    m_decodedBytes = 0;
    m_atEnd = false;
    hr = Create(&format, copies, h.length);
    if (FAILED(hr)) return fail(LogHr(hr, SRC_LOC, LOG_ERROR, u"error"));
    m_open = true;
    // A static sound is whole in its buffer now and is never decoded again: its decoder (the
    // stream's codebooks and synthesis buffers, a hundred KiB and more) and its file go.
    if (copies != 0) InrReleaseDecoder();
    return S_OK;
}

// Each round either copies what is left of the last chunk, or decodes a new one, after jumping to
// the loop start if the end was reached. Bytes left over stay in m_decode for the next call. On an
// error the rest of the destination is silenced, so the caller never plays stale data.
HRESULT CLumaviAudioPlayer::Fill(void* destination, DWORD bytes, bool loop) {
    if (!destination) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    auto* out = static_cast<BYTE*>(destination);
    // Captures by reference, so it clears only the part not yet written; what was decoded before
    // an error is kept.
    const auto silence = [&] { std::memset(out, 0, bytes); };
    if (!m_vorbis) {
        silence();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    bool restarted = false;  // at the loop start, nothing decoded since
    while (bytes > 0) {
        if (m_pending > 0) {
            const DWORD n = std::min(bytes, m_pending);
            // The unread part lies at the chunk's end: with 3096 of 4096 bytes pending, the copy
            // starts at 1000.
            std::memcpy(out, m_decode + (m_chunkLength - m_pending), n);
            m_pending -= n;
            out += n;
            bytes -= n;
            continue;
        }
        // Tested only once nothing is pending, so the last samples before the loop end are
        // delivered before the jump.
        if (m_atEnd) {
            const HRESULT hr = Seek(m_header.loopStart);
            if (FAILED(hr)) {
                silence();
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            }
            restarted = true;
        }
        int section = 0;
        // Little-endian, m_wordSize bytes a sample and signed, as in the format given to Create.
        // The call may return less than asked for, and 0 means the end of the stream.
        const long d = ov_read(&m_vorbis->file, reinterpret_cast<char*>(m_decode), sizeof m_decode, 0,
                               static_cast<int>(m_wordSize), 1, &section);
        // A damaged or lost page leaves a hole; the pages after it play on, as players do.
        if (d == OV_HOLE) {
            Log(SRC_LOC, LOG_WARNING, u"Ogg Vorbis : a hole in the data (a damaged or lost page), skipped");
            continue;
        }
        if (d < 0) {
            silence();
            return LogHr(OvErrorToHresult(static_cast<int>(d)), SRC_LOC, LOG_ERROR, u"ov_read : %d",
                         static_cast<int>(d));
        }
        const ULONGLONG before = m_decodedBytes;
        m_decodedBytes += static_cast<ULONGLONG>(d);
        m_chunkLength = static_cast<DWORD>(d);
        // Cuts the chunk that crosses the loop end: with the end at 4000 bytes, 2048 decoded
        // before and 4096 now, 1952 bytes are kept. When a seek has gone past the loop end, the
        // first comparison fails and the stream plays to its real end before it loops.
        if (loop && m_loopEndBytes != 0 && before < m_loopEndBytes && m_decodedBytes >= m_loopEndBytes) {
            m_chunkLength = static_cast<DWORD>(m_loopEndBytes - before);
            m_atEnd = true;
        } else if (d == 0) {
            // The end of a sound that does not loop is no error: the rest is silence, and later
            // calls give silence too, as the decoder keeps returning 0.
            if (!loop) {
                silence();
                return S_OK;
            }
            // A loop that decodes nothing from its start would spin here for ever.
            if (restarted) {
                silence();
                return LogHr(LUMAVI_E_CORRUPT, SRC_LOC, LOG_ERROR, u"empty loop at %u", m_header.loopStart);
            }
            m_atEnd = true;
        } else {
            restarted = false;
        }
        m_pending = m_chunkLength;
    }
    return S_OK;
}

// Leftover samples belong to the old position, so they are dropped first, even if the seek then
// fails. After a failed seek m_atEnd keeps its value, so a loop jump is tried again at the next
// Fill.
HRESULT CLumaviAudioPlayer::Seek(DWORD frame) {
    m_pending = 0;
    m_chunkLength = 0;
    if (!m_vorbis) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    const int ov = ov_pcm_seek(&m_vorbis->file, frame);
    if (ov < 0) return LogHr(OvErrorToHresult(ov), SRC_LOC, LOG_ERROR, u"ov_pcm_seek(%u) : %d", frame, ov);
    // Restarts the count at the new place, because Fill compares it with the loop end in bytes
    // from the stream's start.
    m_decodedBytes = static_cast<ULONGLONG>(frame) * m_pcmFrameSize;
    m_atEnd = false;
    return S_OK;
}

// Counts decoded frames, including those still pending: after one stereo chunk of 4096 bytes it
// gives 1024, even if Fill has handed out fewer. The frame size is 0 until a stream was opened,
// hence the guard against dividing by it.
HRESULT CLumaviAudioPlayer::GetPosition(DWORD* frame) {
    if (!frame) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *frame = m_pcmFrameSize ? static_cast<DWORD>(m_decodedBytes / m_pcmFrameSize) : 0;
    return S_OK;
}

// The decoder reads the window through these: the key is undone by position, so any seek works.
// A failed read answers 0 with errno set, which the decoder takes as a read error.
size_t CLumaviAudioPlayer::InrRead(void* buffer, size_t size, size_t count, void* source) {
    auto* self = static_cast<CLumaviAudioPlayer*>(source);
    errno = 0;
    LONGLONG position = 0;
    if (size == 0 || count == 0) return 0;
    if (FAILED(self->m_file.Tell(&position))) {
        errno = EPERM;
        return 0;
    }
    // The request is cut to what the window still holds. At its end the answer is 0 with errno
    // still 0, which the decoder takes as the end of the data and not as an error.
    const ULONGLONG left =
        static_cast<ULONGLONG>(position) < self->m_windowSize ? self->m_windowSize - position : 0;
    count = std::min<size_t>({count, left / size, kMaxCallbackRead / size});
    const DWORD bytes = static_cast<DWORD>(count * size);
    if (bytes == 0) return 0;
    if (FAILED(self->m_file.Read(buffer, bytes))) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        errno = EPERM;
        return 0;
    }
    auto* p = static_cast<BYTE*>(buffer);
    // The key starts with the first byte after the header: with a data offset of 50, position 70
    // is byte 20 and uses key byte 4. The second modulo keeps the index in range for a position
    // before the data, where -3 becomes 13.
    const LONGLONG first = position - static_cast<LONGLONG>(self->m_header.dataOffset);
    for (DWORD i = 0; i < bytes; ++i) {
        const LONGLONG k = ((first + i) % LUMAVI_KEY_SIZE + LUMAVI_KEY_SIZE) % LUMAVI_KEY_SIZE;
        p[i] ^= self->m_header.key[k];
    }
    return count;
}

// Only an absolute offset needs the header added, as the decoder counts from the first Vorbis
// byte: its 0 is position 50 behind a 50-byte header. Offsets from the current place or from the
// end mean the same in both counts.
int CLumaviAudioPlayer::InrSeek(void* source, LONGLONG offset, int whence) {
    auto* self = static_cast<CLumaviAudioPlayer*>(source);
    DWORD method = FILE_BEGIN;
    if (whence == SEEK_SET) {
        offset += self->m_header.dataOffset;
    } else if (whence == SEEK_CUR) {
        method = FILE_CURRENT;
    } else if (whence == SEEK_END) {
        method = FILE_END;
    } else {
        errno = EPERM;
        return -1;
    }
    if (FAILED(self->m_file.SeekTo(offset, method))) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        errno = EPERM;
        return -1;
    }
    errno = 0;
    return 0;
}

int CLumaviAudioPlayer::InrClose(void*) {
    return 0;  // the player closes its window itself
}

// The inverse of the absolute seek. After a seek to the end it gives the length of the Vorbis data
// alone: 1000 for a window of 1050 bytes with a 50-byte header.
long CLumaviAudioPlayer::InrTell(void* source) {
    auto* self = static_cast<CLumaviAudioPlayer*>(source);
    LONGLONG position = 0;
    if (FAILED(self->m_file.Tell(&position))) {
        errno = EPERM;
        return -1;
    }
    errno = 0;
    return static_cast<long>(position - self->m_header.dataOffset);
}
