// Writes the game's movies: Matroska files of FFV1 pictures (YUV 4:2:0, lossless after the
// colour conversion) and 16-bit PCM sound, which Debian's FFmpeg both writes and reads. A movie
// is described in a readable text, one statement a line, '#' starting a comment:
//   size W H              the picture (2 to 4096 each, even)
//   rate FPS              pictures a second (1 to 120)
//   length SECONDS        how long; the picture count is SECONDS × FPS rounded
//   card FRAME #rrggbb    from that picture on, a card of one colour
//   picture FRAME FILE    from that picture on, a picture drawn by the picgen form
//                         (tools/lib/PictureDraw.h) of the movie's size
//   sound FILE            the sound: a tone score (tools/lib/ToneScore.h)
// FILEs are relative to the description's folder. Pictures before the first card or picture
// are black.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/LumaviWriter.h"
#include "tools/lib/PictureDraw.h"

namespace Tools {

struct SMovieScene {
    DWORD firstFrame = 0;
    SPicture picture;  // RGBA of the movie's size
};

struct SMovieDesc {
    DWORD width = 0;
    DWORD height = 0;
    DWORD rate = 0;
    DWORD frames = 0;
    std::vector<SMovieScene> scenes;  // by first frame
    SPcm sound;                       // no samples: no sound stream
};

// A picture of one colour (0xRRGGBB) of the size.
SPicture ColourCard(DWORD width, DWORD height, DWORD rgb);

// The error names the line.
bool ParseMovieDesc(const std::string& text, const std::string& folder, SMovieDesc* desc,
                    std::string* error = nullptr);

// What a movie file is made into: the whole file, or the variants tests and seeds need: the
// container's header and a few bytes of the first picture (opens, but has no picture), or no
// bytes at all.
enum class EMovieVariant { Whole, Truncated, Empty };

bool WriteMovie(const SMovieDesc& desc, EMovieVariant variant, std::vector<BYTE>* bytes,
                std::string* error = nullptr);

}  // namespace Tools
