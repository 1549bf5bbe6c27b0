// The Lumavi audio player: decodes the program's Lumavi streams (Ogg Vorbis inside signature
// blocks) for the sound buffers. One global player.
//
// The streams are not built yet: the player holds nothing.
#pragma once

class CLumaviAudioPlayer {
public:
    CLumaviAudioPlayer() = default;
    virtual ~CLumaviAudioPlayer() = default;
    CLumaviAudioPlayer(const CLumaviAudioPlayer&) = delete;
    CLumaviAudioPlayer& operator=(const CLumaviAudioPlayer&) = delete;
};
