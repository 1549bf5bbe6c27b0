// The movie player in the place of the sibling movie library: one movie file played on the
// Direct3D stand-in with its sound on the DirectSound stand-in. Movies are ordinary video files
// (CMovieDecoder reads them).
//
// What a caller may rely on:
// - The movie's time runs on timeGetTime from Play to Stop, and again from the next Play; Update
//   brings the frame texture to the last picture whose start time has been reached and keeps the
//   sound buffer filled ahead of its play cursor. The sound starts with the clock, so picture and
//   sound keep in step.
// - The frame texture is a default-pool texture of a power-of-two side holding the picture in its
//   top-left corner; OnLostDevice releases it and OnResetDevice makes it again with the current
//   picture (a lost device must be reset with no movie texture alive).
// - Without a sound device, or with a sound stream that can't be decoded, the movie plays silent.
// - Main thread only; the player makes no threads of its own.
#pragma once

#include <string>

#include "Platform/gfx/D3D9.h"

constexpr DWORD DSMV_INTERFACE_VERSION = 0x1000000;

// What the frame drawing needs of the current picture.
struct SDsmvFrameInfo {
    DWORD textureSide;  // of the frame texture
    DWORD width;        // of the picture
    DWORD height;
    DWORD time;         // ms of movie time reached
};

class DsMovie {
public:
    virtual ULONG Release() = 0;
    // Opens the file for drawing on the device. The texture format is the device's default
    // one; formats the player can't write (alpha formats other than A8R8G8B8) give an X8R8G8B8
    // texture. flags: 1 plays the sound. A missing file: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // not a movie: HRESULT_FROM_WIN32(ERROR_INVALID_DATA). A second Open: E_UNEXPECTED.
    virtual HRESULT Open(IDirect3DDevice9* device, D3DFORMAT format, const WCHAR* path, DWORD flags) = 0;
    // Starts or continues. The first Play decodes the first picture: a movie without one fails
    // with HRESULT_FROM_WIN32(ERROR_INVALID_DATA). E_PENDING before Open.
    virtual HRESULT Play() = 0;
    virtual void Stop() = 0;
    // The last picture and the sound have been played to their ends (a broken stream ends there).
    virtual bool IsFinished() = 0;
    // Hundredths of a decibel, DSBVOLUME_MIN (silent) to 0.
    virtual void SetVolume(LONG volume) = 0;
    virtual void Update() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
    // E_PENDING before the first picture.
    virtual HRESULT GetFrameInfo(SDsmvFrameInfo* info) = 0;
    // The frame texture with a reference the caller releases; E_PENDING before the first picture
    // or while the device is lost.
    virtual HRESULT GetFrameTexture(IDirect3DTexture9** texture) = 0;
    // What failed last, in words (empty when nothing has).
    virtual const std::u16string& GetErrorText() = 0;

protected:
    ~DsMovie() = default;
};

// The library's one entry: E_NOINTERFACE for another version, E_INVALIDARG without out.
HRESULT CreateDsMovie(DWORD version, DsMovie** out);
