// Test hooks of the movie player: what the end-to-end hook and the tests read of a playing movie.
#pragma once

#include "Platform/movie/DsMovie.h"
#include "Platform/snd/DSound.h"

namespace Platform {

// The movie time of the movie that Update last moved while it plays; false when none plays.
bool DsmvTestPlayingTime(DWORD* ms);

// The movie's sound buffer (null for a silent movie or another object).
IDirectSoundBuffer* DsmvTestSoundBuffer(DsMovie* movie);

}  // namespace Platform
