// Plain Ogg Vorbis sound effects (those of sprite animations): a file, or a window of one such as
// an archive entry, decoded whole into one static buffer at the stream's own rate; and a list of
// a few copies of one effect played round robin, so that it can overlap with itself.
//
// Decoding goes through vorbisfile with the window callbacks below. A stream whose total length
// is unknown, empty or larger than a buffer can hold is refused, as is one that fails to decode;
// a refused sound holds nothing.
#pragma once

#include <memory>

#include "Lib/dx/Wave2.h"

// The decoder's data source: size bytes of the handle's file from start on.
struct SOVSource {
    HANDLE handle = INVALID_HANDLE_VALUE;
    LONGLONG start = 0;
    LONGLONG size = 0;
    bool closeHandle = false;  // the close callback closes the handle
};

// The vorbisfile callbacks over an SOVSource. Reads stop at the window's end (and give nothing
// from outside it); seeks go from the window's start (0), the position (1) or its end (2) and
// refuse a target outside the window; tell answers the position in the window. A read that
// fails sets errno, so that the decoder does not take it for the end of the data.
size_t OVSourceRead(void* buffer, size_t size, size_t count, void* source);
int OVSourceSeek(void* source, LONGLONG offset, int whence);
int OVSourceClose(void* source);
long OVSourceTell(void* source);

class COVStatic : public CWave2 {
public:
    COVStatic();
    ~COVStatic() override;

    // Also frees the decoded data and forgets the source window (closing a handle it owns).
    void Release() override;

    // 0, or -1 for a null path, a file that does not open or a stream that is refused.
    int LoadFile(const WCHAR* path);
    // The window is size bytes from the handle's position. keepHandle: the caller keeps the
    // handle; otherwise the sound closes it. 0 or -1.
    int LoadFromHandle(HANDLE file, DWORD size, bool keepHandle);
    int OpenOgg(bool keepHandle);

    bool IsPlaying();
    // Stops and rewinds.
    void StopLocked();
    // The format of the last stream opened.
    const WAVEFORMATEX& GetFormat() const { return m_Format; }

private:
    struct SVorbis;
    int InrFail(const WCHAR* text);
    int CopyPlayBuffer();

    SOVSource m_Source;
    std::unique_ptr<SVorbis> m_pVorbis;
    std::unique_ptr<BYTE[]> m_pDecode;
    DWORD m_DecodeLength = 0;
    DWORD m_Decoded = 0;
    BYTE m_Silence = 0;
    WAVEFORMATEX m_Format{};
};

class COVlist {
public:
    COVlist() = default;
    // Stops every sound, releases them (last first) and frees them.
    ~COVlist();
    COVlist(const COVlist&) = delete;
    COVlist& operator=(const COVlist&) = delete;

    // n new empty sounds in place of any held; false for 0 or no memory.
    bool Create(DWORD n);
    // Sounds 1 and up become duplicates of sound 0; the first failure empties the list (false).
    bool Duplicate();
    // One sound that plays already is left alone. Otherwise the next sound in turn is stopped and
    // rewound when it plays, takes the volume (hundredths of a decibel) and plays. False for an
    // empty list.
    bool Play(LONG volume, bool loop);
    // Stops and rewinds every sound that plays.
    bool StopAll();

    COVStatic* Get(DWORD index) { return index < m_Count ? &m_pSounds[index] : nullptr; }
    DWORD GetCount() const { return m_Count; }

private:
    void InrFree();

    std::unique_ptr<COVStatic[]> m_pSounds;
    DWORD m_Next = 0;
    DWORD m_Count = 0;
};
