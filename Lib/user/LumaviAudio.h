// Lumavi audio streams: Ogg Vorbis behind a small CRC-checked header that gives the length and
// the loop points, with the Vorbis bytes scrambled by a 16-byte key of the stream. A stream is a
// loose file or an entry of a Lumavi sound pack. CLumaviAudioPlayer is the sound buffer that
// plays one stream, static or streamed, looping between its loop points.
//
// Format errors answer LUMAVI_E_CORRUPT, a missing pack entry LUMAVI_E_NOT_FOUND, Vorbis errors
// their mapped results (OvErrorToHresult); every failure is logged and leaves the player closed.
#pragma once

#include <memory>

#include "Lib/app/File.h"
#include "Lib/dx/DirectSound.h"

constexpr HRESULT LUMAVI_E_CORRUPT = MakeHr(0x8007049C);
constexpr HRESULT LUMAVI_E_NOT_FOUND = MakeHr(0x80070490);
// A looping stream asked for as a static sound with several copies.
constexpr HRESULT LUMAVI_E_COPIES = MakeHr(0x80070307);

constexpr DWORD LUMAVI_KEY_SIZE = 16;
constexpr DWORD LUMAVI_STREAM_HEADER_SIZE = 50;
constexpr DWORD LUMAVI_PACK_HEADER_SIZE = 24;
constexpr DWORD LUMAVI_PACK_ENTRY_SIZE = 6;

// Numbers of the header in sample frames; a loop end of 0 means none.
struct SLumaviHeader {
    DWORD loopStart;
    DWORD loopEnd;
    DWORD length;
    DWORD dataOffset;  // the file position after the header
    BYTE key[LUMAVI_KEY_SIZE];
};

// At the file's position. Wrong signature, tag, reserved word or CRC: LUMAVI_E_CORRUPT.
HRESULT ReadLumaviStreamHeader(IRFile* file, SLumaviHeader* header);
HRESULT ReadLumaviPackHeader(IRFile* file, WORD* count);
// One entry of the offset table at the file's position; 0 or a wrong CRC is LUMAVI_E_CORRUPT.
HRESULT ReadLumaviPackOffset(IRFile* file, DWORD* offset);
// Entry n of the pack as a window; an entry whose range lies outside the file, overlaps the
// table or runs backwards is LUMAVI_E_CORRUPT.
HRESULT OpenLumaviPackEntry(CPartialFile* window, const WCHAR* packPath, DWORD index);
HRESULT OvErrorToHresult(int code);
// The player must be a CLumaviAudioPlayer (else E_INVALIDARG).
HRESULT LoadLumaviFromPack(CDsBaseBuffer* player, const WCHAR* packPath, DWORD index, DWORD copies);

// Copy count: 0 streamed; n >= 1 static, with n duplicates when n >= 2. A stream with loop
// points is always streamed: 1 becomes 0, more is refused with LUMAVI_E_COPIES. A stream is
// refused when its loop end is not above its loop start or lies past its length, or when its
// loop start is at or past its length.
class CLumaviAudioPlayer : public CDsBaseBuffer {
public:
    CLumaviAudioPlayer();
    ~CLumaviAudioPlayer() override;

    HRESULT Fill(void* destination, DWORD bytes, bool loop) override;
    HRESULT Seek(DWORD frame) override;
    HRESULT GetPosition(DWORD* frame) override;

    HRESULT LoadFile(const WCHAR* path, DWORD copies);
    // The whole window, from its start.
    HRESULT OpenWindow(CPartialFile* window, DWORD copies);
    // size bytes from the handle's position; the player keeps its own handle.
    HRESULT OpenFile(HANDLE file, DWORD size, DWORD copies);
    HRESULT OpenStream(DWORD copies);
    // Closes the buffer, the decoder and the file.
    void Close();

    // Loaded and playable. A static sound keeps only its buffer: its decoder and file are closed
    // once the buffer is filled, so Fill and Seek then answer as for a closed player.
    bool IsOpen() const { return m_open; }
    const SLumaviHeader& GetHeader() const { return m_header; }

private:
    struct SVorbis;
    static size_t InrRead(void* buffer, size_t size, size_t count, void* source);
    static int InrSeek(void* source, LONGLONG offset, int whence);
    static int InrClose(void* source);
    static long InrTell(void* source);
    void InrReleaseDecoder();

    CPartialFile m_file;
    ULONGLONG m_windowSize = 0;
    SLumaviHeader m_header{};
    std::unique_ptr<SVorbis> m_vorbis;  // set while the decoder is open
    bool m_open = false;
    DWORD m_wordSize = 2;
    DWORD m_pcmFrameSize = 0;
    BYTE m_decode[4096];
    DWORD m_chunkLength = 0;
    DWORD m_pending = 0;
    // 64-bit: a long stream's byte counts pass 4 GiB.
    ULONGLONG m_decodedBytes = 0;
    ULONGLONG m_loopEndBytes = 0;
    bool m_atEnd = false;
};
