// Writes scene files (.vgs) from a readable source, through the reader's own field-by-field
// serialisation of every element (Common/vgs), and the broken variants tests need.
//
// The source, UTF-8, one statement a line ('#' starts a comment line). An element starts at the
// line's start with its kind and its name (the rest of the line, may be empty); the indented lines
// after it set its fields:
//
//   background NAME     flags N | color R G B [X]
//   bloom NAME          flags N | blur N | add N | base N
//   light NAME          flags N | diffuse R G B A | specular R G B A | ambient R G B A | direction X Y Z
//   fog NAME            flags N | start F | end F | color R G B A
//   camera NAME         flags N | fov F | near F | far F | params F F F F
//   material NAME       flags N | stage N | diffuse R G B A | specular .. | ambient .. | emissive ..
//                       power F | alpharef N | texture0 NAME | texture1 NAME
//                       motion STAGE COMMAND TIME [P0 [P1 [P2 [P3 [P4 [P5]]]]]]
//   mesh NAME           flags N | vertex X Y Z NX NY NZ COLOR U0 V0 [U1 V1] | subset MATERIAL
//                       triangle A B C (vertex numbers of the mesh) | shape KIND SIZES... [options]
//   object NAME         flags N | mesh NAME | order N | position X Y Z | rotation X Y Z | scale X Y Z
//                       motion LIST COMMAND TIME [P0 [P1 [P2 [P3 [P4 [P5]]]]]]
//
// Numbers take C forms (0x1B, 1.5). COLOR is a Direct3D colour (0xAARRGGBB). A motion's COMMAND is
// a command name of the material or object table, or "#N" for the raw index N. P0 and P1 are
// integers, P2 to P5 floats. Shapes add their vertices and triangles to the current subset:
//   shape plane W D    a W x D floor at y 0, facing up
//   shape quad W H     a W x H panel in the xy plane, facing -z
//   shape box W H D    a box standing on y 0
// with options "at X Y Z" (the shape's centre at the bottom), "color 0xAARRGGBB" (default
// opaque white) and "uv U V" (the texture repeats U x V times). Normals point out of the faces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

class CVGSIO;

namespace Tools {

using Bytes = std::vector<BYTE>;

struct SVgsChunk {
    std::string tag;  // four characters
    Bytes data;       // one stored element, check value included
};

struct SVgsScene {
    std::vector<SVgsChunk> chunks;  // in source order
};

struct SVgsFaults {
    std::optional<size_t> truncate;    // the file cut to this many bytes
    std::optional<size_t> flipNameOf;  // one character of that chunk's element name changed
    bool dropObjects = false;          // no "STRC" chunk
};

// Where the chunks of a written file lie: each header's offset and its data's.
struct SVgsLayout {
    std::vector<size_t> headers;
    std::vector<size_t> data;
};

// The chunk of an element, serialised by its own Serialize.
SVgsChunk VgsElementChunk(const std::string& tag, CVGSIO& element);
// false with "line N: reason" on a statement that does not parse.
bool ParseVgsSource(const std::string& text, SVgsScene* out, std::string* error);
// Headers, data and pad bytes.
Bytes BuildVgsFile(const SVgsScene& scene, const SVgsFaults& faults = {}, SVgsLayout* layout = nullptr);
bool WriteVgsFile(const std::string& path, const std::string& sourceText, const SVgsFaults& faults,
                  std::string* error);

}  // namespace Tools
