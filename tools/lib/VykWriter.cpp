/*
 * Lays out an image container byte by byte in memory, and turns a text manifest into the structure
 * that is laid out. ParseVykManifest fills an SVykContainer, WriteVykContainer gives it a key name
 * if it has none, and BuildVykContainer makes the bytes, which then go to disk in one write. Two
 * keys are at work: the key name sizes the fillers and scrambles the index, the owner text
 * scrambles the image records. Scrambling takes the position in the container, so data is appended
 * at its final place, and stored CRCs cover the scrambled bytes.
 */
#include "tools/lib/VykWriter.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "Lib/app/CRC.h"
#include "Lib/user/vyk/JpegLoader.h"
#include "Lib/user/vyk/PngLoader.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Lib/user/vyk/VykLoader.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinString.h"
#include "tools/lib/FileBytes.h"

namespace Tools {
namespace {

// Low byte first: 0x1234 becomes 34 12. CRCs do not go through here, as PutCrc stores them the
// other way round.
void PutU16(Bytes& out, WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void PutU32(Bytes& out, DWORD v) {
    PutU16(out, static_cast<WORD>(v));
    PutU16(out, static_cast<WORD>(v >> 16));
}

// The CRC of out[from..] as stored, high byte first (or swapped, for a broken file).
void PutCrc(Bytes& out, size_t from, bool swapped = false) {
    // The CRC covers the bytes as they stand in out, so a scrambled field must be scrambled before
    // this call, and the caller notes its start before appending it. A CRC of 0xABCD is stored as
    // AB CD.
    const DWORD crc = Crc16Update(out.data() + from, static_cast<DWORD>(out.size() - from), nullptr);
    const BYTE hi = static_cast<BYTE>(crc >> 8), lo = static_cast<BYTE>(crc);
    out.push_back(swapped ? lo : hi);
    out.push_back(swapped ? hi : lo);
}

// Appends bytes scrambled with the key at their container positions.
void PutScrambled(Bytes& out, const BYTE* data, size_t length, const Bytes& key) {
    // Taken before the insert, because it is both where the bytes land and the position handed to
    // VykScramble. For that reason out must be the container from its first byte, not a separate
    // piece joined on later.
    const size_t at = out.size();
    out.insert(out.end(), data, data + length);
    VykScramble(out.data() + at, length, at, key.data(), key.size());
}

// The result is false in every case, so callers can return it directly; a null error just drops
// the reason.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A chunk: its head (tag and length scrambled, their CRC as stored) and its payload by form.
void PutChunk(Bytes& out, const SVykChunk& c, const Bytes& key, size_t* payloadAt) {
    // The stored length counts everything after the chunk head, not the data alone: a Text of 5
    // bytes stores 7 for its CRC, a Plain one of 5 bytes stores 5, and a Part adds room for its
    // flags and their CRC.
    DWORD length = static_cast<DWORD>(c.data.size());
    if (c.form == SVykChunk::EForm::Part) length += VYK_PART_HEAD;
    if (c.form == SVykChunk::EForm::Text) length += 2;
    Bytes head;
    head.insert(head.end(), c.tag.begin(), c.tag.end());
    // A storedLength changes this number only; the payload below is still written in full.
    PutU32(head, c.storedLength.value_or(length));
    const size_t start = out.size();
    PutScrambled(out, head.data(), head.size(), key);
    PutCrc(out, start);
    *payloadAt = out.size();
    // payloadAt was taken just before this, so for a Part it points at the flags and not at the
    // encoded picture.
    if (c.form == SVykChunk::EForm::Part) {
        Bytes flags;
        PutU32(flags, c.partFlags);
        const size_t at = out.size();
        PutScrambled(out, flags.data(), 4, key);
        PutCrc(out, at);
    }
    const size_t text = out.size();
    PutScrambled(out, c.data.data(), c.data.size(), key);
    // Only a Text ends in a CRC of its data. A Part's CRC covers its four flag bytes alone, and
    // Plain data has none.
    if (c.form == SVykChunk::EForm::Text) PutCrc(out, text);
}

// An encoded picture as the loaders' stream.
struct SMemoryStream {
    // Borrowed, so the vector must outlive the stream. Both read functions keep pos at or below
    // its size, which keeps size minus pos from wrapping.
    const Bytes* bytes;
    size_t pos = 0;

    // All or nothing: asked for 12 bytes with 10 left, it returns the error and leaves pos where
    // it was.
    static DWORD ReadExact(void* buffer, DWORD length, DWORD, void* user) {
        auto& in = *static_cast<SMemoryStream*>(user);
        if (length > in.bytes->size() - in.pos) return PIM_ERR_READ;
        std::copy_n(in.bytes->data() + in.pos, length, static_cast<BYTE*>(buffer));
        in.pos += length;
        return 0;
    }
    // Gives what there is and reports the count through size: 100 asked with 30 left yields 30,
    // and at the end 0, still with a success result.
    static DWORD ReadSome(void* buffer, DWORD* size, DWORD, void* user) {
        auto& in = *static_cast<SMemoryStream*>(user);
        const size_t n = std::min<size_t>(*size, in.bytes->size() - in.pos);
        std::copy_n(in.bytes->data() + in.pos, n, static_cast<BYTE*>(buffer));
        in.pos += n;
        *size = static_cast<DWORD>(n);
        return 0;
    }
    static DWORD Rewind(void* user) {
        static_cast<SMemoryStream*>(user)->pos = 0;
        return 0;
    }
};

// The picture's size as the reader's loaders read its header; false when they can't.
bool PictureSize(const Bytes& encoded, DWORD* width, DWORD* height) {
    SMemoryStream stream{&encoded};
    // The loader is picked by the same test that sets the stored part flags, so the size is read
    // in the encoding the chunk will claim.
    if (VykPartEncoding(VykPartFlags(encoded)) == VYK_ENCODING_JPEG) {
        CJpegLoader jpeg;
        // A nonzero result means failure in both calls, and the header is read only once Init has
        // succeeded.
        if (jpeg.Init(SMemoryStream::ReadSome, SMemoryStream::Rewind, 0, 0, &stream) || jpeg.ReadHeader())
            return false;
        *width = jpeg.GetWidth();
        *height = jpeg.GetHeight();
        return true;
    }
    CPngLoader png;
    if (png.Init(SMemoryStream::ReadExact, SMemoryStream::Rewind, 0, 0, &stream) || png.ReadHeader()) return false;
    *width = png.GetWidth();
    *height = png.GetHeight();
    return true;
}

}  // namespace

DWORD VykPartFlags(const Bytes& encoded) {
    // FF D8 opens a JPEG stream. The size test comes first so that empty or one-byte input is not
    // indexed.
    const bool jpeg = encoded.size() >= 2 && encoded[0] == 0xFF && encoded[1] == 0xD8;
    return (jpeg ? VYK_ENCODING_JPEG : VYK_ENCODING_PNG) << 16;
}

SVykChunk VykPictureChunk(const Bytes& encoded) {
    return {"PICT", SVykChunk::EForm::Part, VykPartFlags(encoded), encoded, {}};
}

SVykChunk VykAlphaChunk(const Bytes& encoded) {
    return {"EXAL", SVykChunk::EForm::Part, VykPartFlags(encoded), encoded, {}};
}

SVykChunk VykCommentChunk(const std::string& cp932) {
    return {"CMNT", SVykChunk::EForm::Text, 0, Bytes(cp932.begin(), cp932.end()), {}};
}

SVykChunk VykNameChunk(const std::string& cp932) {
    return {"FTAG", SVykChunk::EForm::Text, 0, Bytes(cp932.begin(), cp932.end()), {}};
}

SVykChunk VykMosaicChunk(const Bytes& block) {
    return {"MOZ_", SVykChunk::EForm::Plain, 0, block, {}};
}

SVykChunk VykRawChunk(const std::string& tag, const Bytes& data) {
    return {tag, SVykChunk::EForm::Plain, 0, data, {}};
}

// Works on a copy. This CRC is taken over the plain bytes, because the record becomes part of the
// picture data and is scrambled with it later in PutChunk. Negative coordinates keep their two's
// complement form: -1 is stored as FF FF FF FF.
Bytes VykWithOrigin(const Bytes& encoded, INT x, INT y) {
    Bytes out = encoded;
    const size_t at = out.size();
    out.insert(out.end(), {'O', 'R', 'G', 'N'});
    PutU32(out, static_cast<DWORD>(x));
    PutU32(out, static_cast<DWORD>(y));
    PutCrc(out, at);
    return out;
}

bool BuildVykContainer(const SVykContainer& c, Bytes* out, SVykLayout* layout, std::string* error) {
    if (c.keyName.empty()) return Fail(error, "no key name");
    if (c.owner.empty() || c.owner.size() >= VYK_OWNER_SIZE)
        return Fail(error, "the owner text needs 1 to 63 bytes");
    for (const SVykImage& image : c.images) {
        for (const SVykChunk& chunk : image.chunks) {
            // Checked before out is touched, since PutChunk copies the tag as it is and a
            // different length would shift all that follows it.
            if (chunk.tag.size() != 4) return Fail(error, "a chunk tag is not four characters: " + chunk.tag);
        }
    }
    SVykLayout local;
    SVykLayout& l = layout ? *layout : local;
    // Clears offsets left from an earlier call, as the lists below are only appended to.
    l = {};
    const Bytes material = VykKeyBlock(c.keyName.c_str());
    const Bytes dataKey = VykKeyBlock(c.owner.c_str());
    const DWORD count = static_cast<DWORD>(c.images.size());
    DWORD before = 0, after = 0;
    // The filler lengths are not written anywhere in the file; they follow from the key name, and
    // without it the index cannot be located.
    DeriveVykFillerLengths(material.data(), static_cast<DWORD>(material.size()), &before, &after);

    // The header first, with room for the index; the index is filled in once the records
    // have their offsets, and the header's CRC taken last.
    Bytes& o = *out;
    o.clear();
    const std::string signature = c.faults.signature.value_or("VYK@");
    o.insert(o.end(), signature.begin(), signature.end());
    PutU16(o, c.faults.version.value_or(VYK_VERSION));
    Bytes owner(VYK_OWNER_SIZE, 0);
    std::copy(c.owner.begin(), c.owner.end(), owner.begin());
    o.insert(o.end(), owner.begin(), owner.end());
    PutU32(o, count);
    // Fillers hold bytes of the key material: their content is never read.
    l.fillerBefore = o.size();
    l.fillerBeforeLength = before;
    for (DWORD i = 0; i < before; ++i)
        o.push_back(material[(i * 7) % material.size()]);
    l.index = o.size();
    o.resize(o.size() + 4ull * count);
    l.fillerAfter = o.size();
    l.fillerAfterLength = after;
    for (DWORD i = 0; i < after; ++i)
        o.push_back(material[(i * 13 + 5) % material.size()]);
    const size_t crcAt = o.size();
    o.resize(o.size() + 2);
    // The first image record, if there is one, starts exactly here.
    l.headerEnd = o.size();

    for (const SVykImage& image : c.images) {
        l.images.push_back(o.size());
        l.chunks.emplace_back();
        l.payloads.emplace_back();
        Bytes set = {'D', 'S', 'E', 'T'};
        // A chunkCount replaces just this number; the chunks written below stay the same.
        PutU32(set, image.chunkCount.value_or(static_cast<DWORD>(image.chunks.size())));
        const size_t start = o.size();
        PutScrambled(o, set.data(), set.size(), dataKey);
        PutCrc(o, start);
        for (const SVykChunk& chunk : image.chunks) {
            l.chunks.back().push_back(o.size());
            size_t payload = 0;
            PutChunk(o, chunk, dataKey, &payload);
            l.payloads.back().push_back(payload);
        }
    }
    // Must come before the index, whose entries hold offsets in 32 bits. By now out is already
    // filled, so callers have to go by the result.
    if (o.size() > 0xFFFFFFFFull) return Fail(error, "the container is larger than 4 GiB");

    Bytes indexKey(4ull * count);
    MakeVykIndexKey(material.data(), static_cast<DWORD>(material.size()), count, indexKey.data());
    for (DWORD i = 0; i < count; ++i) {
        const size_t at = l.index + 4ull * i;
        const DWORD offset = static_cast<DWORD>(l.images[i]);
        for (int b = 0; b < 4; ++b)
            o[at + b] = static_cast<BYTE>(offset >> (8 * b));
        // Each entry is scrambled at its own file position: entry 2 lies at the index start plus
        // 8. An offset of 0x1234 is 34 12 00 00 before this step.
        VykScramble(o.data() + at, 4, at, indexKey.data(), indexKey.size());
    }
    // Covers the file from its first byte up to the CRC, fillers and scrambled index included, so
    // nothing before crcAt may change after this except on purpose.
    const DWORD crc = Crc16Update(o.data(), static_cast<DWORD>(crcAt), nullptr);
    o[crcAt] = static_cast<BYTE>(c.faults.swapHeaderCrc ? crc : crc >> 8);
    o[crcAt + 1] = static_cast<BYTE>(c.faults.swapHeaderCrc ? crc >> 8 : crc);

    // Done after the CRCs are stored, so that they no longer fit the flipped byte. The range check
    // uses the full size, before any cut.
    if (c.faults.flipByte) {
        if (*c.faults.flipByte >= o.size()) return Fail(error, "the byte to flip is past the end");
        o[*c.faults.flipByte] ^= 0x01;
    }
    // A cut beyond the end changes nothing, and the layout keeps describing the uncut container.
    if (c.faults.truncate && *c.faults.truncate < o.size()) o.resize(*c.faults.truncate);
    return true;
}

std::string VykKeyNameOfPath(const std::string& utf8Path) {
    // Either slash ends a directory: "a/b\Pic.VYK" gives "pic.vyk".
    const size_t slash = utf8Path.find_last_of("/\\");
    std::u16string name = Platform::Utf8ToUtf16(slash == std::string::npos ? utf8Path : utf8Path.substr(slash + 1));
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    return Platform::Utf16ToCp932(name);
}

bool WriteVykContainer(const std::string& path, SVykContainer container, std::string* error) {
    // The container was passed by value, so the caller's stays without a key name. A file renamed
    // later no longer matches a key made from its new name.
    if (container.keyName.empty()) container.keyName = VykKeyNameOfPath(path);
    Bytes bytes;
    if (!BuildVykContainer(container, &bytes, nullptr, error)) return false;
    return WriteFileBytes(path, bytes, error);
}

bool ParseVykManifest(const std::string& utf8, const std::string& base, SVykContainer* out,
                      std::string* error) {
    *out = {};
    std::istringstream in(utf8);
    std::string line;
    int number = 0;
    SVykImage* image = nullptr;
    std::string pictureFile, alphaFile;  // the current image's, as written
    std::vector<SMozShape> shapes;
    size_t mosaicChunk = 0;
    // Fills the chunk that the image's first mosaic line reserved. It has to run before image
    // moves on, and once more after the last line. The chunk is kept by index because the chunk
    // list may grow in between.
    auto flushMosaic = [&] {
        if (image && !shapes.empty()) image->chunks[mosaicChunk].data = BuildMosaicBlock(shapes);
        shapes.clear();
    };
    auto fail = [&](const std::string& why) {
        return Fail(error, "line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // Splits the line in two: "  origin 10 -4" gives the word "origin" and the rest "10 -4". A
        // line with just a word has an empty rest.
        const size_t gap = line.find_first_of(" \t", first);
        const std::string word =
            line.substr(first, gap == std::string::npos ? std::string::npos : gap - first);
        const size_t from = gap == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", gap);
        const std::string rest = from == std::string::npos ? std::string() : line.substr(from);
        const std::string cp932 = Platform::Utf16ToCp932(Platform::Utf8ToUtf16(rest));
        if (word == "owner") {
            out->owner = cp932;
            continue;
        }
        if (word == "image") {
            flushMosaic();
            out->images.emplace_back();
            // Taken anew after each emplace_back, which may move the images and leave the old
            // pointer dangling.
            image = &out->images.back();
            pictureFile.clear();
            alphaFile.clear();
            continue;
        }
        if (!image) return fail("'" + word + "' before the first 'image'");
        if (word == "picture" || word == "alpha") {
            Bytes encoded;
            const std::string file = (std::filesystem::path(base) / std::filesystem::path(rest)).string();
            // An empty name is refused first, since joined to base it would name the directory
            // itself.
            if (rest.empty() || !ReadFileBytes(file, &encoded)) return fail("cannot read " + file);
            image->chunks.push_back(word == "picture" ? VykPictureChunk(encoded) : VykAlphaChunk(encoded));
            (word == "picture" ? pictureFile : alphaFile) = rest;
            if (!pictureFile.empty() && !alphaFile.empty()) {
                // The reader refuses an alpha picture that does not cover its picture pixel for pixel.
                const auto part = [&](const char* tag) {
                    return std::find_if(image->chunks.begin(), image->chunks.end(),
                                        [&](const SVykChunk& ch) { return ch.tag == tag; });
                };
                DWORD pw = 0, ph = 0, aw = 0, ah = 0;
                // The search result is used without an end check because both file names are set
                // only after their chunks were added.
                if (!PictureSize(part("PICT")->data, &pw, &ph)) return fail("cannot read the size of " + pictureFile);
                if (!PictureSize(part("EXAL")->data, &aw, &ah)) return fail("cannot read the size of " + alphaFile);
                if (pw != aw || ph != ah)
                    return fail("the alpha picture " + alphaFile + " is " + std::to_string(aw) + "x" +
                                std::to_string(ah) + ", its picture " + pictureFile + " is " + std::to_string(pw) +
                                "x" + std::to_string(ph) + ": an alpha picture has its picture's size");
            }
        } else if (word == "origin") {
            std::istringstream numbers(rest);
            long long x = 0, y = 0;
            auto picture = std::find_if(image->chunks.begin(), image->chunks.end(),
                                        [](const SVykChunk& ch) { return ch.tag == "PICT"; });
            // Read as long long so that a value such as 3000000000 parses and is then refused by
            // the range test.
            if (!(numbers >> x >> y) || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
                return fail("expected: origin X Y");
            if (picture == image->chunks.end()) return fail("an origin needs a picture before it");
            picture->data = VykWithOrigin(picture->data, static_cast<INT>(x), static_cast<INT>(y));
        } else if (word == "name" || word == "comment") {
            // The limit counts cp932 bytes, so a double-byte character takes two.
            if (word == "name" && cp932.size() > VYK_MAX_NAME_BYTES)
                return fail("a name of more than 1024 bytes");
            image->chunks.push_back(word == "name" ? VykNameChunk(cp932) : VykCommentChunk(cp932));
        } else if (word == "mosaic") {
            SMozShape shape;
            std::string why;
            if (!ParseMosaicShape(rest, &shape, &why)) return fail(why);
            // The first shape reserves an empty chunk to fix its place among the others; later
            // shapes only join the list.
            if (shapes.empty()) {
                mosaicChunk = image->chunks.size();
                image->chunks.push_back(VykMosaicChunk({}));
            }
            shapes.push_back(shape);
        } else {
            return fail("unknown item '" + word + "'");
        }
    }
    flushMosaic();
    return true;
}

}  // namespace Tools
