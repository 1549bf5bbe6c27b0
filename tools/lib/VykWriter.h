// Writes vyk image containers for tests and the sample game, with the keys of the reader
// (Lib/user/vyk/VykKeys.h), and on request the broken variants the reader must refuse. Also the
// manifest form that vykpack reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Lib/user/vyk/VykKeys.h"
#include "Platform/win/WinTypes.h"
#include "tools/lib/MosaicWriter.h"

namespace Tools {

using Bytes = std::vector<BYTE>;

// One chunk of an image record. Its payload is laid out by form: a part (flags, their CRC, the
// data), a text (the data, its CRC) or plain data.
struct SVykChunk {
    enum class EForm { Part, Text, Plain };
    std::string tag;  // four characters
    EForm form = EForm::Plain;
    DWORD partFlags = 0;  // Part: as stored
    Bytes data;
    std::optional<DWORD> storedLength;  // a length other than the payload's, for broken variants
};

// A picture or alpha part of an encoded PNG or JPEG stream, its encoding taken from the
// stream's signature (anything else is stored as PNG).
SVykChunk VykPictureChunk(const Bytes& encoded);
SVykChunk VykAlphaChunk(const Bytes& encoded);
SVykChunk VykCommentChunk(const std::string& cp932);
SVykChunk VykNameChunk(const std::string& cp932);
SVykChunk VykMosaicChunk(const Bytes& block);
// A chunk of any tag with plain data (passed over by the reader unless its tag is known).
SVykChunk VykRawChunk(const std::string& tag, const Bytes& data);
// The picture with the 14-byte "ORGN" record of an origin point appended.
Bytes VykWithOrigin(const Bytes& encoded, INT x, INT y);
// The part flags the reader expects of an encoded stream: the encoding in bits 16-19.
DWORD VykPartFlags(const Bytes& encoded);

struct SVykImage {
    std::vector<SVykChunk> chunks;
    std::optional<DWORD> chunkCount;  // another count in the set head
};

struct SVykFaults {
    std::optional<std::string> signature;  // another 4-byte signature
    std::optional<WORD> version;           // another version
    bool swapHeaderCrc = false;            // the header CRC stored little-endian
    std::optional<size_t> flipByte;        // bit 0 of the byte at that file offset flipped
    std::optional<size_t> truncate;        // the file cut to this many bytes
};

struct SVykContainer {
    std::string owner = VYK_OWNER_TEXTS[0];  // cp932, at most 63 bytes; the data key is made from it
    std::string keyName;                     // cp932 text of the open-time key (the file name, lower-cased)
    std::vector<SVykImage> images;
    SVykFaults faults;
};

// Where the parts of a written container lie (file offsets).
struct SVykLayout {
    size_t fillerBefore = 0, fillerBeforeLength = 0;
    size_t index = 0;
    size_t fillerAfter = 0, fillerAfterLength = 0;
    size_t headerEnd = 0;                     // after the header's CRC
    std::vector<size_t> images;               // each image record
    std::vector<std::vector<size_t>> chunks;  // each chunk's head
    std::vector<std::vector<size_t>> payloads;
};

// The container's bytes, or false with the reason (no key name, an owner text too long, a tag
// not of four characters, a container beyond 4 GiB).
bool BuildVykContainer(const SVykContainer& container, Bytes* out, SVykLayout* layout = nullptr,
                       std::string* error = nullptr);
// Writes the container; without a key name the key is made from the path's file name.
bool WriteVykContainer(const std::string& path, SVykContainer container, std::string* error = nullptr);

// The open-time key text of a path (UTF-8): its last component, lower-cased as the reader does
// (CharLowerBuffW), in cp932.
std::string VykKeyNameOfPath(const std::string& utf8Path);

// Reads a manifest (UTF-8), one item a line; file names are taken relative to base:
//   # comment                 (blank lines too are skipped)
//   owner TEXT                the container's owner text
//   image                     starts an image; the lines below add its chunks in their order
//   picture FILE              a PNG or JPEG picture
//   alpha FILE                its alpha picture (the first channel is the alpha)
//   origin X Y                an origin record at the end of the picture
//   name TEXT                 a name (up to three count)
//   comment TEXT              the comment
//   mosaic centre X Y HW HH   a mosaic shape (or: mosaic rect X Y W H); an image's shapes
//                             make one mosaic chunk, where its first shape line stands
bool ParseVykManifest(const std::string& utf8, const std::string& base, SVykContainer* out,
                      std::string* error = nullptr);

}  // namespace Tools
