/*
 * Plays one movie: each decoded picture goes into a system-memory texture and from there to the
 * default-pool texture the caller draws, while decoded sound goes into a looping sound buffer used
 * as a ring. Open makes the textures and the buffer, Play decodes the first picture and starts the
 * clock, and Update then shows what is due and tops up the ring. Pictures follow milliseconds
 * since Play, held in m_ClockStart while playing and in m_Elapsed while stopped; sound follows the
 * buffer's own play cursor. A silent movie is one whose m_pSound is null.
 */
#include "Platform/movie/DsMovie.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Platform/movie/MovieDecoder.h"
#include "Platform/movie/MovieTestHooks.h"
#include "Platform/snd/DSound.h"
#include "Platform/win/WinTime.h"

namespace {

constexpr DWORD kSoundBytesPerFrame = 4;  // 16-bit stereo
constexpr DWORD kRingFrames = Platform::MOVIE_SOUND_RATE;       // one second
// Half the ring, so that writing ahead does not run round into frames the cursor has yet to play.
constexpr LONGLONG kLeadFrames = Platform::MOVIE_SOUND_RATE / 2;  // written ahead of the cursor

// -1 until a playing movie's first Update and again once it stops. LONGLONG keeps -1 apart from
// every DWORD time.
std::atomic<LONGLONG> g_PlayingTime{-1};

// Smallest power of two that holds both dimensions: 640x480 gives 1024, 512x512 stays at 512.
DWORD InrSide(DWORD width, DWORD height) {
    DWORD side = 1;
    while (side < std::max(width, height)) side <<= 1;
    return side;
}

// The kept formats must be ones CMovieDecoder::ConvertFrame can write, or each picture would fail
// to convert.
D3DFORMAT InrTextureFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
            return format;
        default:
            return D3DFMT_X8R8G8B8;
    }
}

class CDsMovie final : public DsMovie {
public:
    ~CDsMovie() {
        ReleaseSound();
        if (m_pVideo) m_pVideo->Release();
        if (m_pSystem) m_pSystem->Release();
        if (m_pDevice) m_pDevice->Release();
    }

    // There is no reference count: the first call deletes the movie, playing or not. The shared
    // time is cleared only if this movie was playing.
    ULONG Release() override {
        if (m_Playing) g_PlayingTime = -1;
        delete this;
        return 0;
    }

    HRESULT Open(IDirect3DDevice9* device, D3DFORMAT format, const WCHAR* path, DWORD flags) override {
        if (!device || !path) return Fail(E_INVALIDARG, u"no device or no path");
        if (m_Opened) return Fail(E_UNEXPECTED, u"the movie is already open");
        // Set before anything can fail, so a failed Open also uses up the object and another try
        // needs a new movie.
        m_Opened = true;
        HRESULT hr = m_Decoder.OpenFile(path);
        if (FAILED(hr)) return Fail(hr, m_Decoder.ErrorText());
        const Platform::SMovieInfo& info = m_Decoder.Info();
        m_pDevice = device;
        m_pDevice->AddRef();
        m_Format = InrTextureFormat(format);
        m_Side = InrSide(info.width, info.height);
        hr = m_pDevice->CreateTexture(m_Side, m_Side, 1, 0, m_Format, D3DPOOL_SYSTEMMEM, &m_pSystem, nullptr);
        if (FAILED(hr)) return Fail(hr, u"the picture's system texture can't be made");
        hr = MakeVideoTexture();
        if (FAILED(hr)) return hr;
        // A failure in OpenSound isn't reported: m_pSound stays null and the movie plays silent.
        if ((flags & 1) && info.hasSound) OpenSound();
        return S_OK;
    }

    HRESULT Play() override {
        if (!m_pSystem) return Fail(E_PENDING, u"the movie is not open");
        if (m_Playing) return S_OK;
        if (!m_Started) {
            LONGLONG first = 0;
            const HRESULT hr = m_Decoder.NextFrame(&first);
            // S_FALSE, the decoder's answer for no more pictures, is a success code and needs
            // turning into an error here.
            if (hr != S_OK)
                return Fail(FAILED(hr) ? hr : HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
                            FAILED(hr) ? m_Decoder.ErrorText() : std::u16string(u"the movie has no picture"));
            m_Started = true;
            m_NextTime = first;
            m_HaveNext = true;
            m_Elapsed = 0;
            // The first picture shows from the start, whatever its time.
            ShowDueFrames(std::max<LONGLONG>(first, 0));
            // Fills the ring before the buffer starts, so that the cursor meets sound from its
            // first frame.
            FeedSound();
        }
        // Sets the start back by the time already played: with 3000 ms elapsed and timeGetTime at
        // 10000 the start is 7000, and Now gives 3000.
        m_ClockStart = timeGetTime() - m_Elapsed;
        m_Playing = true;
        if (m_pSound) m_pSound->Play(0, 0, DSBPLAY_LOOPING);
        return S_OK;
    }

    void Stop() override {
        if (!m_Playing) return;
        m_Elapsed = Now();
        m_Playing = false;
        g_PlayingTime = -1;
        if (m_pSound) m_pSound->Stop();
    }

    // Waits for the later of the two ends. A last picture at 960 ms lasting 40 ends at 1000;
    // decoded sound of 2.5 times the rate ends at 2500. The flags read here change only in Play
    // and Update, so polling this without Update never reaches the end.
    bool IsFinished() override {
        if (!m_Started) return false;
        if (m_HaveNext) return false;
        const LONGLONG now = m_Playing ? Now() : m_Elapsed;
        if (now < m_PictureEnd) return false;
        if (m_pSound && !m_SoundEnded) return false;
        return !m_pSound || now >= m_SoundEndFrames * 1000 / static_cast<LONGLONG>(Platform::MOVIE_SOUND_RATE);
    }

    void SetVolume(LONG volume) override {
        m_Volume = std::clamp<LONG>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX);
        if (m_pSound) m_pSound->SetVolume(m_Volume);
    }

    void Update() override {
        if (!m_Playing) return;
        const DWORD now = Now();
        g_PlayingTime = now;
        ShowDueFrames(now);
        FeedSound();
    }

    // The system-memory texture survives a device reset, so it stays and OnResetDevice can upload
    // the current picture from it.
    HRESULT OnLostDevice() override {
        if (m_pVideo) m_pVideo->Release();
        m_pVideo = nullptr;
        return S_OK;
    }

    HRESULT OnResetDevice() override {
        if (!m_pDevice || m_pVideo) return S_OK;
        return MakeVideoTexture();
    }

    HRESULT GetFrameInfo(SDsmvFrameInfo* info) override {
        if (!info) return E_INVALIDARG;
        if (!m_Started) return E_PENDING;
        const Platform::SMovieInfo& movie = m_Decoder.Info();
        *info = {m_Side, movie.width, movie.height, m_Playing ? Now() : m_Elapsed};
        return S_OK;
    }

    HRESULT GetFrameTexture(IDirect3DTexture9** texture) override {
        if (!texture) return E_INVALIDARG;
        *texture = nullptr;
        if (!m_Started || !m_pVideo) return E_PENDING;
        m_pVideo->AddRef();
        *texture = m_pVideo;
        return S_OK;
    }

    const std::u16string& GetErrorText() override { return m_Error; }

    IDirectSoundBuffer* SoundBuffer() const { return m_pSound; }

private:
    HRESULT Fail(HRESULT hr, std::u16string_view what) {
        m_Error = what;
        return hr;
    }

    // Unsigned subtraction stays right when timeGetTime wraps: a start of 0xFFFFFF00 and a reading
    // of 0x100 give 0x200, 512 ms.
    DWORD Now() const { return timeGetTime() - m_ClockStart; }

    HRESULT MakeVideoTexture() {
        const HRESULT hr =
            m_pDevice->CreateTexture(m_Side, m_Side, 1, 0, m_Format, D3DPOOL_DEFAULT, &m_pVideo, nullptr);
        if (FAILED(hr)) {
            m_pVideo = nullptr;
            return Fail(hr, u"the picture's texture can't be made");
        }
        // The whole picture again: a new texture starts empty.
        m_pSystem->AddDirtyRect(nullptr);
        return Upload();
    }

    HRESULT Upload() {
        // While the device is lost pictures still go into m_pSystem; MakeVideoTexture uploads the
        // last of them later.
        if (!m_pVideo) return S_OK;
        const HRESULT hr = m_pDevice->UpdateTexture(m_pSystem, m_pVideo);
        return FAILED(hr) ? Fail(hr, u"the picture can't be uploaded") : S_OK;
    }

    // Brings the texture to the last picture whose time has come.
    void ShowDueFrames(LONGLONG now) {
        bool changed = false;
        while (m_HaveNext && m_NextTime <= now) {
            // Each due picture is converted, since the decoder holds just one and the next one's
            // time is known only after decoding it. At 100 ms with pictures at 0, 40, 80 and 120,
            // three are converted and one upload follows.
            if (SUCCEEDED(ConvertHeldPicture())) changed = true;
            m_PictureEnd = m_NextTime + m_Decoder.Info().frameMs;
            LONGLONG next = 0;
            const HRESULT hr = m_Decoder.NextFrame(&next);
            // The end of the stream and a decoding error both stop the pictures here; only the
            // error leaves a text.
            m_HaveNext = hr == S_OK;
            if (FAILED(hr)) m_Error = m_Decoder.ErrorText();
            if (m_HaveNext) m_NextTime = next;
        }
        if (changed) Upload();
    }

    HRESULT ConvertHeldPicture() {
        const Platform::SMovieInfo& info = m_Decoder.Info();
        const RECT area{0, 0, static_cast<LONG>(info.width), static_cast<LONG>(info.height)};
        D3DLOCKED_RECT locked{};
        // Locking just the picture's area also marks it dirty, and UpdateTexture copies only dirty
        // parts.
        HRESULT hr = m_pSystem->LockRect(0, &locked, &area, 0);
        if (FAILED(hr)) return Fail(hr, u"the picture's system texture can't be locked");
        hr = m_Decoder.ConvertFrame(static_cast<BYTE*>(locked.pBits), locked.Pitch, m_Format);
        m_pSystem->UnlockRect(0);
        if (FAILED(hr)) m_Error = m_Decoder.ErrorText();
        return hr;
    }

    void OpenSound() {
        if (FAILED(DirectSoundCreate(nullptr, &m_pDirectSound, nullptr))) {
            m_pDirectSound = nullptr;
            return;
        }
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, Platform::MOVIE_SOUND_RATE,
                            Platform::MOVIE_SOUND_RATE * kSoundBytesPerFrame, kSoundBytesPerFrame, 16, 0};
        // Global focus keeps the sound going while another window is active, as the movie's clock
        // does too.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS,
                          kRingFrames * kSoundBytesPerFrame, 0, &format};
        if (FAILED(m_pDirectSound->CreateSoundBuffer(&desc, &m_pSound, nullptr))) {
            m_pSound = nullptr;
            ReleaseSound();
            return;
        }
        m_pSound->SetVolume(m_Volume);
    }

    void ReleaseSound() {
        if (m_pSound) {
            m_pSound->Stop();
            m_pSound->Release();
        }
        m_pSound = nullptr;
        if (m_pDirectSound) m_pDirectSound->Release();
        m_pDirectSound = nullptr;
    }

    // Keeps kLeadFrames written ahead of the play cursor; after the end of the sound, silence.
    void FeedSound() {
        if (!m_pSound) return;
        DWORD cursor = 0;
        DWORD writeCursor = 0;
        if (FAILED(m_pSound->GetCurrentPosition(&cursor, &writeCursor))) return;
        const DWORD ringBytes = kRingFrames * kSoundBytesPerFrame;
        // Adding the ring before the remainder handles the wrap: from nine tenths of the ring to
        // one tenth is (1 + 10 - 9) % 10, two tenths played. A full lap looks like no movement, so
        // calls must come less than a second apart.
        m_Played += ((cursor + ringBytes - m_LastCursor) % ringBytes) / kSoundBytesPerFrame;
        m_LastCursor = cursor;
        // A stall longer than the ring: go on from where the cursor is.
        if (m_Written < m_Played) m_Written = m_Played;
        // Tops up what was played since the last full fill: after 30 ms of play it asks for 30 ms
        // of frames.
        const LONGLONG want = kLeadFrames - (m_Written - m_Played);
        if (want <= 0) return;
        std::vector<SHORT> samples(static_cast<size_t>(want) * 2, 0);
        size_t got = 0;
        if (!m_SoundEnded) {
            got = m_Decoder.ReadSound(samples.data(), static_cast<size_t>(want));
            // Counts decoded frames without the silence, so that IsFinished doesn't wait for
            // padding.
            m_SoundEndFrames += static_cast<LONGLONG>(got);
            if (m_Decoder.IsSoundEnded()) m_SoundEnded = true;
        }
        // Only silence after the end is written beyond what was decoded; a sound still coming
        // waits for the next update.
        const LONGLONG frames = m_SoundEnded ? want : static_cast<LONGLONG>(got);
        if (frames <= 0) return;
        const DWORD offset = static_cast<DWORD>((m_Written % kRingFrames) * kSoundBytesPerFrame);
        void* first = nullptr;
        void* second = nullptr;
        DWORD firstBytes = 0;
        DWORD secondBytes = 0;
        const DWORD bytes = static_cast<DWORD>(frames) * kSoundBytesPerFrame;
        if (FAILED(m_pSound->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0))) return;
        const auto* source = reinterpret_cast<const BYTE*>(samples.data());
        // A write across the ring's end comes back as two parts: 300 frames starting 100 before
        // the end are 400 bytes here and 800 at the ring's start.
        std::memcpy(first, source, firstBytes);
        if (second) std::memcpy(second, source + firstBytes, secondBytes);
        m_pSound->Unlock(first, firstBytes, second, secondBytes);
        m_Written += frames;
    }

    Platform::CMovieDecoder m_Decoder;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DTexture9* m_pSystem = nullptr;
    IDirect3DTexture9* m_pVideo = nullptr;
    D3DFORMAT m_Format = D3DFMT_X8R8G8B8;
    DWORD m_Side = 0;
    IDirectSound* m_pDirectSound = nullptr;
    IDirectSoundBuffer* m_pSound = nullptr;
    LONG m_Volume = DSBVOLUME_MAX;
    bool m_Opened = false;
    bool m_Started = false;
    bool m_Playing = false;
    bool m_HaveNext = false;
    // Start of the picture the decoder holds but that isn't shown yet; valid only while m_HaveNext
    // is true.
    LONGLONG m_NextTime = 0;
    LONGLONG m_PictureEnd = 0;
    DWORD m_ClockStart = 0;
    DWORD m_Elapsed = 0;
    bool m_SoundEnded = false;
    LONGLONG m_SoundEndFrames = 0;  // sound frames decoded
    LONGLONG m_Written = 0;         // frames written into the ring, silence included
    // Frames the cursor has passed, on the same running count as m_Written; their difference is
    // the sound still ahead.
    LONGLONG m_Played = 0;
    DWORD m_LastCursor = 0;
    std::u16string m_Error;
};

}  // namespace

HRESULT CreateDsMovie(DWORD version, DsMovie** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (version != DSMV_INTERFACE_VERSION) return E_NOINTERFACE;
    auto* movie = new (std::nothrow) CDsMovie;
    if (!movie) return E_OUTOFMEMORY;
    *out = movie;
    return S_OK;
}

namespace Platform {

bool DsmvTestPlayingTime(DWORD* ms) {
    const LONGLONG time = g_PlayingTime;
    if (time < 0) return false;
    if (ms) *ms = static_cast<DWORD>(time);
    return true;
}

// Null for a null movie or a silent one. No reference is added, so the pointer must not outlive
// the movie.
IDirectSoundBuffer* DsmvTestSoundBuffer(DsMovie* movie) {
    auto* player = dynamic_cast<CDsMovie*>(movie);
    return player ? player->SoundBuffer() : nullptr;
}

}  // namespace Platform
