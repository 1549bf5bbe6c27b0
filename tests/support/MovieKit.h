// Movie fixtures made by the movie tool's writer: colour cards of one colour a picture, with or
// without a tone, written as the game's numbered movie files or kept in memory.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/lib/MovieWriter.h"

namespace TestSupport {

// The colour (0xRRGGBB) of picture k of the card movies: each picture its own.
DWORD MovieCardColour(DWORD k);

// A movie of width x height at rate pictures a second, picture k a card of MovieCardColour(k);
// with toneHz, a square tone of that pitch and amplitude (0..1) as long as the pictures.
Tools::SMovieDesc CardMovie(DWORD width, DWORD height, DWORD rate, DWORD frames, DWORD toneHz = 0,
                            double amplitude = 0.5);

std::vector<BYTE> MovieBytes(const Tools::SMovieDesc& desc,
                             Tools::EMovieVariant variant = Tools::EMovieVariant::Whole);

// "mv%04u.bin" in the folder.
void WriteMovieFile(const std::filesystem::path& folder, DWORD number, const Tools::SMovieDesc& desc,
                    Tools::EMovieVariant variant = Tools::EMovieVariant::Whole);

// Each channel of the two colours (0xRRGGBB) within the tolerance: the pictures pass through
// 4:2:0 colour on the way.
bool NearColour(DWORD actual, DWORD expected, int tolerance = 12);

}  // namespace TestSupport
