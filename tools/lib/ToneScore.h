// Renders a small text score of tones and noise into PCM: how the sample game's music and sound
// effects are made, with no recordings. One statement a line, a word that starts with '#' starts a comment;
// times are in seconds, pitches in Hz or as note names (A4 = 440 Hz, sharps '#', flats 'b'):
//   rate 44100                 channels 2 (1 or 2)        length 8.0 (pads with silence)
//   loop START END             loop points written into the stream (END 0: none)
//   tone START DURATION WAVE PITCH AMPLITUDE [options]
//   seq START STEP WAVE AMPLITUDE NOTE... [options]   one note a step; "-" rests, "C4*3" holds 3 steps
//   noise START DURATION AMPLITUDE [options]
// WAVE is sine, square, triangle or saw. Options (key=value): attack=S release=S decay=S (an
// exponential fall with that time constant), pan=-1..1, slide=PITCH (glides there over the
// note), vibrato=HZ (a 1% pitch wobble), lowpass=0..1 (noise only: smaller is darker).
#pragma once

#include <string>

#include "tools/lib/LumaviWriter.h"

namespace Tools {

struct SScoreLoop {
    DWORD start = 0;  // sample frames
    DWORD end = 0;
};

// The error names the line.
bool RenderScore(const std::string& text, SPcm* pcm, SScoreLoop* loop, std::string* error = nullptr);

}  // namespace Tools
