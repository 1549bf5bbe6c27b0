// Draws the sample game's pictures from a readable list of shapes, and writes them as PNG
// (through the engine's PNG writer) or JPEG (through libjpeg). No outside art: every picture is
// gradients, discs, rectangles, triangles, dots and small pixel-font labels.
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

// RGBA pixels, rows top to bottom.
struct SPicture {
    DWORD width = 0;
    DWORD height = 0;
    std::vector<BYTE> rgba;
};

// Draws a picture source (UTF-8), one item a line, each over what came before; colours are
// #rrggbb or #rrggbbaa (alpha blends over the picture):
//   # comment                         a whole line (blank lines too are skipped)
//   size W H                          first: the picture, transparent black (at most 4096²)
//   gradient TOP BOTTOM               fills the picture with a vertical gradient
//   rect X Y W H COLOUR               a rectangle
//   frame X Y W H T COLOUR            the border of a rectangle, T pixels thick
//   box X Y W H TOP BOTTOM            a rectangle filled with a vertical gradient
//   disc X Y R COLOUR                 a disc of radius R about (X, Y)
//   glow X Y R COLOUR                 a disc whose alpha falls to 0 at its edge
//   dots SEED COUNT COLOUR            COUNT single pixels at places chosen by SEED
//   text X Y W H COLOUR WORD          WORD centred in the box in a 5 x 7 pixel font of capitals,
//                                     digits and . / - * + : ; , @ [ ] ^ \ ('_' a space); it
//                                     must fit the box
//   label X Y W H COLOUR SIZE TEXT    TEXT (no blanks; '|' starts a line) centred in the box in the
//                                     system's Japanese gothic face of SIZE pixels; it must fit
//   tri X1 Y1 X2 Y2 X3 Y3 COLOUR      a filled triangle
bool DrawPicture(const std::string& utf8, SPicture* out, std::string* error = nullptr);

// The picture as an RGBA PNG in memory.
bool EncodePicturePng(const SPicture& picture, std::vector<BYTE>* bytes);

// By the path's extension: ".png" (RGBA) or ".jpg" (RGB, quality 92).
bool WritePicture(const std::string& path, const SPicture& picture, std::string* error = nullptr);
// The picture's alpha as a grey PNG, the alpha picture of a vyk image.
bool WriteAlphaPicture(const std::string& path, const SPicture& picture, std::string* error = nullptr);

}  // namespace Tools
