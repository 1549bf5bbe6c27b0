/*
 * Opens a container of pictures, finds the scrambled chunks of one image and hands out their
 * bytes, names, sizes or decoded pixels. Each opener ends in InrReadContainerHeader, which checks
 * the header and derives the index key; the data key set by SetKeyData is separate, outlives Close
 * and must be there before an image is read. The per-image calls start with InrScanImage, which
 * walks the image's chunks and records where they lie. For decoding, InrSetPayload sets the bounds
 * of one part and the PNG or JPEG loader pulls its bytes through SVykStream. Positions inside the
 * loader count from the start of the file, while scrambling counts from m_start.
 */
#include "Lib/user/vyk/VykLoader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Lib/user/vyk/PngWriter.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace {

// Size of the stack buffer through which InrSkipCrc reads the bytes it only needs for the CRC.
constexpr DWORD kCopyBlock = 4096;

// Packs four characters with the first in the lowest byte, so the result compares directly with
// Le32 of the stored bytes: "DSET" becomes 0x54455344. The array type makes a literal of another
// length fail to compile.
constexpr DWORD Tag(const char (&t)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(t[0])) | static_cast<DWORD>(static_cast<BYTE>(t[1])) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(t[2])) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(t[3])) << 24;
}

constexpr DWORD kTagSet = Tag("DSET");
constexpr DWORD kTagPicture = Tag("PICT");
constexpr DWORD kTagAlpha = Tag("EXAL");
constexpr DWORD kTagComment = Tag("CMNT");
constexpr DWORD kTagName = Tag("FTAG");
constexpr DWORD kTagMosaic = Tag("MOZ_");
constexpr BYTE kSignature[4] = {'V', 'Y', 'K', '@'};

// Builds the value byte by byte, so p needs no alignment.
DWORD Le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// The size field is set again after clearing because GetHeader copies the whole record, size
// included, to the caller.
void EmptyHeader(SPim004Header* header) {
    std::memset(header, 0, sizeof *header);
    header->size = sizeof *header;
}

// Bytes of one pixel of a DecodeImage sink (0 for a kind it does not take).
DWORD SinkPixelSize(const SImageTarget& sink) {
    // PrepareSink checks the pitch with this size and InrDispatchPixel steps by it, so it must
    // equal the bytes StorePixel covers for the same kind.
    switch (sink.kind) {
        case SINK_RGBA_BYTES:
        case SINK_RGB_BYTES4:
            return 4;
        case SINK_RGB_BYTES3:
            return 3;
        case SINK_RGBA_16:
        case SINK_RGB_16:
            return 2;
        case SINK_GREY:
        case SINK_ALPHA:
            return 1;
        case SINK_PACKED:
            return sink.bytesPerPixel;
        default:
            return 0;
    }
}

// Works out, for each channel mask, the right shift (drop) and left shift (position) that Pack
// applies. The order red, green, blue, alpha must stay the same in both functions.
void SinkShifts(SImageTarget& sink, DWORD bytesPerPixel) {
    const DWORD masks[4] = {sink.red, sink.green, sink.blue, sink.alpha};
    for (int c = 0; c < 4; ++c)
        ComputeMaskShifts(masks[c], bytesPerPixel, &sink.drop[c], &sink.position[c]);
}

// The checks of one DecodeImage sink, filling its computed fields.
DWORD PrepareSink(SImageTarget& sink, bool hasProgress) {
    // The caller's size field is tested first, so a record of another layout is refused before its
    // other fields are used.
    if (sink.size != sizeof(SImageTarget)) return PIM_ERR_RECORD_SIZE;
    // Without a progress callback, packed sinks are the only kind accepted.
    if (!hasProgress && sink.kind != SINK_PACKED) return PIM_ERR_TARGET;
    switch (sink.kind) {
        case SINK_RGBA_BYTES:
        case SINK_RGB_BYTES4:
            // For the byte kinds the channel fields are byte offsets within the pixel, not masks.
            // An offset past the pixel would make StorePixel write into a neighbour or beyond the
            // row.
            if (sink.red > 3 || sink.green > 3 || sink.blue > 3 || sink.alpha > 3) return PIM_ERR_TARGET;
            break;
        case SINK_RGB_BYTES3:
            if (sink.red > 2 || sink.green > 2 || sink.blue > 2) return PIM_ERR_TARGET;
            break;
        case SINK_RGBA_16:
        case SINK_RGB_16:
            // In the 16-bit kinds the channel fields are masks within a two-byte pixel.
            SinkShifts(sink, 2);
            break;
        case SINK_GREY:
        case SINK_ALPHA:
            break;
        case SINK_PACKED:
            // StoreLow takes its bytes from one DWORD, so a pixel of more than four bytes could
            // not be filled.
            if (sink.bytesPerPixel < 1 || sink.bytesPerPixel > 4) return PIM_ERR_TARGET;
            SinkShifts(sink, sink.bytesPerPixel);
            break;
        case DECODE_KIND_PALETTE:  // the decode-target kinds past 7 are no sinks
        case DECODE_KIND_REFUSED:
        case DECODE_KIND_INDICES:
            return PIM_ERR_TARGET_KIND;
        default:
            return PIM_ERR_TARGET;
    }
    // Every row of the largest image the sink holds fits its pitch.
    const long long row = static_cast<long long>(sink.width) * SinkPixelSize(sink);
    // A negative pitch is allowed and steps backwards through memory; only its magnitude matters
    // here. It is widened before negation because the lowest LONG has no positive counterpart. Ten
    // pixels of three bytes need a pitch of at least 30 or at most -30.
    const long long pitch = sink.pitch < 0 ? -static_cast<long long>(sink.pitch) : sink.pitch;
    if (!sink.bits || sink.pitch == 0 || row > pitch) return PIM_ERR_TARGET;
    return PIM_OK;
}

// Moves each 8-bit channel into its mask: with drop 3, position 11 and mask 0xF800, a red of 255
// becomes 31 and then 0xF800. SinkShifts must have filled the shifts before.
DWORD Pack(const SImageTarget& sink, const SDecodedPixel& p, bool withAlpha) {
    const DWORD v[4] = {p.red, p.green, p.blue, p.alpha};
    // Without alpha the mask is zero, which clears whatever the shifts yield for that channel.
    const DWORD masks[4] = {sink.red, sink.green, sink.blue, withAlpha ? sink.alpha : 0};
    DWORD out = 0;
    for (int c = 0; c < 4; ++c)
        out |= ((v[c] >> sink.drop[c]) << sink.position[c]) & masks[c];
    return out;
}

// Writes the lowest byte first, one byte at a time, so pixels of three bytes and unaligned rows
// work too.
void StoreLow(BYTE* at, DWORD value, DWORD bytes) {
    for (DWORD i = 0; i < bytes; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

// Relies on PrepareSink having accepted the sink: the offsets, shifts and kind are not checked
// again for each pixel.
void StorePixel(const SImageTarget& sink, BYTE* at, const SDecodedPixel& p) {
    switch (sink.kind) {
        case SINK_RGBA_BYTES:
            // Only this kind writes alpha; the colour bytes are then stored by the code shared
            // with the kinds that have none.
            at[sink.alpha] = p.alpha;
            [[fallthrough]];
        case SINK_RGB_BYTES4:
        case SINK_RGB_BYTES3:
            at[sink.red] = p.red;
            at[sink.green] = p.green;
            at[sink.blue] = p.blue;
            break;
        case SINK_RGBA_16:
            StoreLow(at, Pack(sink, p, true), 2);
            break;
        case SINK_RGB_16:
            StoreLow(at, Pack(sink, p, false), 2);
            break;
        case SINK_GREY:
            // The weights add up to 65536, so the shift brings the sum back to 0..255: white stays
            // 255 and pure red gives 255 * 19595 >> 16 = 76.
            at[0] = static_cast<BYTE>((p.red * 19595u + p.green * 38469u + p.blue * 7472u) >> 16);
            break;
        case SINK_ALPHA:
            at[0] = p.alpha;
            break;
        default:  // packed
            StoreLow(at, Pack(sink, p, true), sink.bytesPerPixel);
            break;
    }
}

// Stands in for a null callback so that InrDispatchPixel can call m_progress without testing it.
DWORD NoProgress(DWORD, DWORD, void*) {
    return 0;
}

}  // namespace

// The stream callbacks of the embedded loaders: the current part, descrambled as it is read,
// and never past the part's end.
struct SVykStream {
    // Used for PNG parts. The request is met in full or fails: one that crosses the end of the
    // part is an error, not a short read.
    static DWORD ReadExact(void* buffer, DWORD length, DWORD, void* user) {
        CPim004Loader& l = *static_cast<CPim004Loader*>(user);
        ULONGLONG at = 0;
        if (DWORD e = l.InrTell(&at)) return e;
        if (l.m_dataKey.empty()) return PimLogError(SRC_LOC, PIM_ERR_NO_KEY);
        // The first test keeps the subtraction in the second from wrapping when the position is
        // already past the end.
        if (at > l.m_payloadEnd || length > l.m_payloadEnd - at) return PimLogError(SRC_LOC, PIM_ERR_READ);
        if (DWORD e = l.InrRead(buffer, length)) return e;
        // Uses the position taken before the read, since InrRead has moved m_position on. It is
        // counted from m_start, so a container inside a larger file descrambles the same way.
        l.InrDescramble(buffer, length, at - l.m_start);
        return PIM_OK;
    }

    // Used for JPEG parts. size holds the wanted count on entry and the delivered count on return;
    // at the end of the part it becomes 0 and the call still succeeds. With 100 bytes left, a
    // request for 4096 yields at most 100.
    static DWORD ReadSome(void* buffer, DWORD* size, DWORD, void* user) {
        CPim004Loader& l = *static_cast<CPim004Loader*>(user);
        ULONGLONG at = 0;
        if (DWORD e = l.InrTell(&at)) return e;
        if (l.m_dataKey.empty()) return PimLogError(SRC_LOC, PIM_ERR_NO_KEY);
        const ULONGLONG left = at < l.m_payloadEnd ? l.m_payloadEnd - at : 0;
        const DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(*size, left));
        DWORD read = 0;
        if (n && !l.InrReadRaw(buffer, n, &read)) {
            *size = 0;
            // After a failed read the file pointer can't be relied on, so the next InrTell asks
            // the system again. In positional mode m_position is the loader's own and stays valid.
            l.m_positionKnown = l.m_positional;
            LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
            return PIM_ERR_READ;
        }
        // InrReadRaw leaves m_position alone, so the count really read is added here; it may be
        // less than n if the file ends early.
        l.m_position += read;
        l.InrDescramble(buffer, read, at - l.m_start);
        *size = read;
        return PIM_OK;
    }

    // Takes the decoder back to the first byte after the part head, as InrSetPayload recorded it.
    static DWORD Rewind(void* user) {
        CPim004Loader& l = *static_cast<CPim004Loader*>(user);
        return l.InrSeek(l.m_payloadStart);
    }
};

// The invalid handle makes IsOpen false, so Close does no harm on a loader that was never opened.
CPim004Loader::CPim004Loader() : m_file(INVALID_HANDLE_VALUE) {
    EmptyHeader(&m_header);
}

CPim004Loader::~CPim004Loader() {
    Close();
}

bool CPim004Loader::IsOpen() const {
    return IsValidFileHandle(m_file);
}

// Keeps a copy of the material, so the caller's buffer need not outlive the call. Refused
// arguments leave the current key in place; past that check the old key is dropped first, so a
// failed copy can't leave it in use.
DWORD CPim004Loader::SetKeyData(const void* material, DWORD length) {
    if (!material || length < 2) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    ClearKeyData();
    try {
        const BYTE* bytes = static_cast<const BYTE*>(material);
        m_dataKey.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
    }
    return PIM_OK;
}

void CPim004Loader::ClearKeyData() {
    // Swapping with an empty vector also gives up the storage, which clear() would keep. An empty
    // m_dataKey is what the readers take for "no key".
    std::vector<BYTE>().swap(m_dataKey);
}

// Returns the loader to its unopened state and may be called repeatedly. Only a handle that
// OpenFile created is closed; one passed in stays with its owner. m_dataKey is kept, so it serves
// the next container as well.
void CPim004Loader::Close() {
    if (m_ownsFile && IsOpen()) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_positionKnown = false;
    m_positional = false;
    m_ownsFile = false;
    m_start = 0;
    EmptyHeader(&m_header);
    std::vector<BYTE>().swap(m_indexKey);
    m_fillerBefore = 0;
    m_fillerAfter = 0;
}

// The container is taken to start where the file pointer stands now. The previous container is
// closed first, even when the new handle turns out to be invalid.
DWORD CPim004Loader::OpenHandle(HANDLE file, const void* keyMaterial, DWORD keyLength) {
    Close();
    if (!IsValidFileHandle(file)) return PimLogError(SRC_LOC, PIM_ERR_TARGET);
    m_file = file;
    m_ownsFile = false;
    m_positionKnown = false;
    ULONGLONG start = 0;
    // m_positionKnown is false here, so this asks the system for the pointer instead of using a
    // remembered value.
    DWORD e = InrTell(&start);
    if (e == PIM_OK) {
        m_start = start;
        e = InrReadContainerHeader(keyMaterial, keyLength);
    }
    if (e) {
        Close();
        return PimLogPassOn(SRC_LOC, e);
    }
    return PIM_OK;
}

// Reads at explicit offsets from here on: m_position alone says where the next read goes, and
// InrSeek makes no system call.
DWORD CPim004Loader::OpenHandleAt(HANDLE file, ULONGLONG start, const void* keyMaterial, DWORD keyLength) {
    Close();
    if (!IsValidFileHandle(file)) return PimLogError(SRC_LOC, PIM_ERR_TARGET);
    m_file = file;
    m_ownsFile = false;
    m_positional = true;
    m_start = start;
    m_position = start;
    // Stays true for as long as the container is open in this mode; InrTell would otherwise
    // replace m_position with the file pointer.
    m_positionKnown = true;
    const DWORD e = InrReadContainerHeader(keyMaterial, keyLength);
    if (e) {
        Close();
        return PimLogPassOn(SRC_LOC, e);
    }
    return PIM_OK;
}

DWORD CPim004Loader::OpenFile(const WCHAR* path, const void* keyMaterial, DWORD keyLength) {
    Close();
    if (!path) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    // Sharing for reading only lets others read the file meanwhile but keeps them from opening it
    // for writing.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return PimLogError(SRC_LOC, MapOpenError(GetLastError()));
    m_file = file;
    // Set before the header is read, so that the Close on a failed header also closes the handle.
    m_ownsFile = true;
    m_start = 0;
    const DWORD e = InrReadContainerHeader(keyMaterial, keyLength);
    if (e) {
        Close();
        return PimLogPassOn(SRC_LOC, e);
    }
    return PIM_OK;
}

// Reads the signature, version, owner, image count, first filler, index, second filler and CRC in
// that order. The CRC runs over all of it, so each byte must go through InrReadCrc or InrSkipCrc.
// The members describing the container are set only once the CRC has matched.
DWORD CPim004Loader::InrReadContainerHeader(const void* keyMaterial, DWORD keyLength) {
    if (!IsOpen()) return PimLogError(SRC_LOC, PIM_ERR_NOT_OPEN);
    if (DWORD e = InrSeek(m_start)) return e;
    WORD crc = Crc16Init();
    BYTE signature[4];
    if (DWORD e = InrReadCrc(signature, 4, &crc)) return e;
    if (std::memcmp(signature, kSignature, 4) != 0) return PimLogError(SRC_LOC, PIM_ERR_NOT_CONTAINER);
    BYTE version[2];
    if (DWORD e = InrReadCrc(version, 2, &crc)) return e;
    if ((version[0] | version[1] << 8) != VYK_VERSION) return PimLogError(SRC_LOC, PIM_ERR_CONTAINER_VERSION);
    // Comes after the signature and version tests, so a foreign file is reported as such even when
    // no key was given.
    if (!keyMaterial || keyLength == 0) return PimLogError(SRC_LOC, PIM_ERR_NO_KEY);
    BYTE owner[VYK_OWNER_SIZE];
    BYTE count[4];
    if (DWORD e = InrReadCrc(owner, sizeof owner, &crc)) return e;
    if (DWORD e = InrReadCrc(count, 4, &crc)) return e;
    const DWORD n = Le32(count);
    DWORD before = 0, after = 0;
    // The filler lengths come from the key, not from the file. A key that gives other lengths puts
    // the end of the header in the wrong place, and the CRC test below will normally fail.
    DeriveVykFillerLengths(keyMaterial, keyLength, &before, &after);
    // Computed in 64 bits because 4 * n can exceed 32 bits. With 3 images and fillers of 10 and 20
    // bytes it is 10 + 12 + 20 = 42.
    const ULONGLONG between = before + 4ull * n + after;
    // These bytes are read rather than jumped over because the CRC covers them.
    if (DWORD e = InrSkipCrc(between, &crc)) return e;
    BYTE stored[2];
    if (DWORD e = InrReadCrc(stored, 2, &crc)) return e;
    // Running the CRC over the data and then over its own stored value leaves 0 when both agree,
    // so no separate comparison is needed. The guarded heads, comments and names are checked the
    // same way.
    if (crc != 0) return PimLogError(SRC_LOC, PIM_ERR_NOT_CONTAINER);

    // The index was read whole, so its key is no larger than the file.
    try {
        m_indexKey.assign(static_cast<size_t>(n) * 4, 0);
    } catch (const std::bad_alloc&) {
        return PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
    }
    // The key has four bytes for each image, as many as the index itself, so the vector must have
    // its full size before this call.
    MakeVykIndexKey(keyMaterial, keyLength, n, m_indexKey.data());
    m_fillerBefore = before;
    m_fillerAfter = after;
    m_header.version = VYK_VERSION;
    m_header.imageCount = n;
    std::memcpy(m_header.owner, owner, sizeof owner);
    return PIM_OK;
}

// Gives 0 when nothing is open, so DecodeImage's index test refuses a closed loader too.
DWORD CPim004Loader::GetImageCount() {
    return IsOpen() ? m_header.imageCount : 0;
}

// The caller must set the size field beforehand. With nothing open this still succeeds and gives
// the empty header.
DWORD CPim004Loader::GetHeader(SPim004Header* out) {
    if (!out) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    if (out->size != sizeof(SPim004Header)) return PimLogError(SRC_LOC, PIM_ERR_RECORD_SIZE);
    *out = m_header;
    return PIM_OK;
}

// The position is asked of the file only when the loader has not set it itself: nobody else
// moves the file while the loader works, and the decoders read in many small pieces.
DWORD CPim004Loader::InrTell(ULONGLONG* position) {
    // Never entered in positional mode, where m_positionKnown stays true.
    if (!m_positionKnown) {
        LARGE_INTEGER zero{}, at{};
        if (!SetFilePointerEx(m_file, zero, &at, FILE_CURRENT) || at.QuadPart < 0)
            return PimLogError(SRC_LOC, PIM_ERR_SEEK);
        m_position = static_cast<ULONGLONG>(at.QuadPart);
        m_positionKnown = true;
    }
    *position = m_position;
    return PIM_OK;
}

// Takes a position from the start of the file, not of the container. One past the end of the file
// is not refused here; the next InrRead fails instead.
DWORD CPim004Loader::InrSeek(ULONGLONG position) {
    if (m_positional) {
        if (position > 0x7FFFFFFFFFFFFFFFull) return PimLogError(SRC_LOC, PIM_ERR_SEEK);
        m_position = position;
        return PIM_OK;
    }
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    // The range test comes first and short-circuits, so a value that turned negative in the cast
    // is never passed to the system.
    if (position > 0x7FFFFFFFFFFFFFFFull || !SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)) {
        m_positionKnown = false;
        return PimLogError(SRC_LOC, PIM_ERR_SEEK);
    }
    m_position = position;
    m_positionKnown = true;
    return PIM_OK;
}

// Does not advance m_position: the caller must add the count read, or later positions and
// descrambling go wrong.
BOOL CPim004Loader::InrReadRaw(void* buffer, DWORD length, DWORD* read) {
    if (m_positional) return ReadFileAt(m_file, buffer, length, read, m_position);
    return ReadFile(m_file, buffer, length, read, nullptr);
}

// Delivers exactly length bytes or fails, so callers never handle a short count.
DWORD CPim004Loader::InrRead(void* buffer, DWORD length) {
    DWORD read = 0;
    if (!InrReadRaw(buffer, length, &read)) {
        m_positionKnown = m_positional;
        LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
        return PIM_ERR_READ;
    }
    // Advanced before the length test, so m_position still matches the file pointer after a short
    // read.
    m_position += read;
    if (read != length) return PimLogError(SRC_LOC, PIM_ERR_READ);
    return PIM_OK;
}

// The CRC is defined over the stored bytes, so callers descramble only after this has run.
DWORD CPim004Loader::InrReadCrc(void* buffer, DWORD length, WORD* crc) {
    if (DWORD e = InrRead(buffer, length)) return e;
    Crc16Update(buffer, length, crc);
    return PIM_OK;
}

DWORD CPim004Loader::InrSkipCrc(ULONGLONG length, WORD* crc) {
    BYTE block[kCopyBlock];
    while (length) {
        // Goes block by block: 10000 bytes are read as 4096, 4096 and 1808.
        const DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(length, sizeof block));
        if (DWORD e = InrReadCrc(block, n, crc)) return e;
        length -= n;
    }
    return PIM_OK;
}

// position counts from the container's start and selects the place in the key, so the same bytes
// read from another offset come out wrong. Callers check beforehand that m_dataKey is not empty.
void CPim004Loader::InrDescramble(void* data, size_t length, ULONGLONG position) const {
    VykScramble(static_cast<BYTE*>(data), length, position, m_dataKey.data(), m_dataKey.size());
}

// Leaves the position at the image's set head, found through its index entry.
DWORD CPim004Loader::InrSeekToImage(DWORD index) {
    if (!IsOpen()) return PimLogError(SRC_LOC, PIM_ERR_NOT_OPEN);
    if (index >= m_header.imageCount) return PimLogError(SRC_LOC, PIM_ERR_INDEX);
    // Counted from the container's start, which is also the scramble position of the entry. With a
    // first filler of 10 bytes, entry 3 lies at VYK_HEADER_FIXED + 10 + 12.
    const ULONGLONG p = VYK_HEADER_FIXED + m_fillerBefore + 4ull * index;
    if (DWORD e = InrSeek(m_start + p)) return e;
    BYTE entry[4];
    if (DWORD e = InrRead(entry, 4)) return e;
    // The index has its own key, derived when the container was opened, so this step works without
    // the data key.
    VykScramble(entry, 4, p, m_indexKey.data(), m_indexKey.size());
    // The entry holds an offset from the container's start, hence the addition of m_start.
    return InrSeek(m_start + Le32(entry));
}

// length bytes at the current position that end in the CRC of the ones before it: the CRC is
// checked over the bytes as stored, then the guarded bytes are descrambled.
DWORD CPim004Loader::InrReadGuarded(BYTE* head, DWORD length) {
    ULONGLONG at = 0;
    if (DWORD e = InrTell(&at)) return e;
    WORD crc = Crc16Init();
    if (DWORD e = InrReadCrc(head, length, &crc)) return e;
    if (crc != 0) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
    // The last two bytes are the CRC, which is stored unscrambled and left as it is, so length
    // must be at least 2. The position is the one taken before the read.
    InrDescramble(head, length - 2, at - m_start);
    return PIM_OK;
}

// A set or chunk head: tag, a 32-bit value and the CRC of the two.
DWORD CPim004Loader::InrReadHead(DWORD* tag, DWORD* value) {
    BYTE head[VYK_CHUNK_HEAD];
    if (DWORD e = InrReadGuarded(head, sizeof head)) return e;
    *tag = Le32(head);
    *value = Le32(head + 4);
    return PIM_OK;
}

// Reads the flags at the start of a picture or alpha part, guarded by their own CRC.
DWORD CPim004Loader::InrReadPartHead(DWORD* flags) {
    BYTE head[VYK_PART_HEAD];
    if (DWORD e = InrReadGuarded(head, sizeof head)) return e;
    *flags = Le32(head);
    // The low 16 bits must be clear: 0x00010000 passes and 0x00010001 is refused.
    if (*flags & 0xFFFF) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
    return PIM_OK;
}

// Nothing is cached, so each per-image call walks the chunks again. The first picture, alpha,
// comment and mosaic chunk count, and up to VYK_MAX_NAMES names; repeats and unknown tags are
// skipped. A position of 0 means absent, which no real payload can have because heads come before
// it.
DWORD CPim004Loader::InrScanImage(DWORD index, SScan* scan) {
    m_imageIndex = index;
    if (DWORD e = InrSeekToImage(index)) return PimLogPassOn(SRC_LOC, e);
    // The set head is already scrambled with the data key, so the key is needed from here on.
    if (m_dataKey.empty()) return PimLogError(SRC_LOC, PIM_ERR_NO_KEY);
    DWORD tag = 0, count = 0;
    if (DWORD e = InrReadHead(&tag, &count)) return PimLogPassOn(SRC_LOC, e);
    // In the set head the value is the number of chunks; in the chunk heads below it is the
    // payload length.
    if (tag != kTagSet || count > VYK_MAX_CHUNK) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);

    std::memset(scan, 0, sizeof *scan);
    scan->pictureOrdinal = scan->alphaOrdinal = scan->mosaicOrdinal = -1;
    // Numbers only the recorded picture, alpha and mosaic chunks, in file order. For PICT, CMNT,
    // EXAL, MOZ_ they get 0, 1 and 2; the comment takes no number.
    INT ordinal = 0;
    for (DWORD i = 0; i < count; ++i) {
        DWORD length = 0;
        if (DWORD e = InrReadHead(&tag, &length)) return PimLogPassOn(SRC_LOC, e);
        if (length > VYK_MAX_CHUNK) return PimLogError(SRC_LOC, PIM_ERR_NOT_CONTAINER);
        ULONGLONG payload = 0;
        if (DWORD e = InrTell(&payload)) return e;
        const bool picture = tag == kTagPicture && !scan->picture;
        const bool alpha = tag == kTagAlpha && !scan->alpha;
        if (picture || alpha) {
            // Shorter than its own head: the part has no room for its flags.
            if (length < VYK_PART_HEAD) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
            DWORD flags = 0;
            // The recorded position and length still include this head, so users of the scan add
            // or subtract VYK_PART_HEAD themselves.
            if (DWORD e = InrReadPartHead(&flags)) return e;
            (picture ? scan->picture : scan->alpha) = payload;
            (picture ? scan->pictureLength : scan->alphaLength) = length;
            (picture ? scan->pictureFlags : scan->alphaFlags) = flags;
            (picture ? scan->pictureOrdinal : scan->alphaOrdinal) = ordinal++;
        } else if (tag == kTagComment && !scan->comment) {
            // The text ends in a two-byte CRC, so a length of 2 is an empty comment. ReadComment
            // subtracts 2 on the strength of this test.
            if (length < 2) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
            scan->comment = payload;
            scan->commentLength = length;
        } else if (tag == kTagMosaic && !scan->mosaic) {
            scan->mosaic = payload;
            scan->mosaicLength = length;
            scan->mosaicOrdinal = ordinal++;
        } else if (tag == kTagName && scan->nameCount < VYK_MAX_NAMES) {
            // The first test keeps length - 2 from wrapping. The upper limit is what lets
            // ReadImageName use fixed buffers.
            if (length < 2 || length - 2 > VYK_MAX_NAME_BYTES) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
            scan->name[scan->nameCount] = payload;
            scan->nameLength[scan->nameCount] = length;
            ++scan->nameCount;
        }
        // Goes by the payload's start and not by the current position, since some branches have
        // read a part head and others nothing.
        if (DWORD e = InrSeek(payload + length)) return e;
    }
    return PIM_OK;
}

// The end is exclusive. The stream callbacks read within these bounds, so they must be set before
// a decoder is started.
void CPim004Loader::InrSetPayload(ULONGLONG position, DWORD length) {
    m_payloadStart = position;
    m_payloadEnd = position + length;
}

// Reads only the header of the embedded picture to learn its size. It uses the same decoder
// objects and payload bounds as decoding, so a decode that follows has to set them up anew.
DWORD CPim004Loader::InrProbePart(ULONGLONG position, DWORD length, SPim004PartInfo* info) {
    std::memset(info, 0, sizeof *info);
    // An absent part is no error: the record stays all zero.
    if (position == 0 || length < VYK_PART_HEAD) return PIM_OK;
    if (DWORD e = InrSeek(position)) return e;
    DWORD flags = 0;
    if (DWORD e = InrReadPartHead(&flags)) return e;
    InrSetPayload(position + VYK_PART_HEAD, length - VYK_PART_HEAD);
    switch (VykPartEncoding(flags)) {
        case VYK_ENCODING_PNG: {
            DWORD e = m_png.Init(SVykStream::ReadExact, SVykStream::Rewind, 0, 0, this);
            if (e == PIM_OK) e = m_png.ReadHeader();
            if (e) return PimLogPassOn(SRC_LOC, e);
            // This bit comes from the PNG itself, so the flags reported here can differ from the
            // stored ones in the layout.
            if (m_png.HasAlpha()) flags |= VYK_PART_HAS_ALPHA;
            info->width = m_png.GetWidth();
            info->height = m_png.GetHeight();
            info->colour = m_png.GetColorType();
            break;
        }
        case VYK_ENCODING_JPEG: {
            DWORD e = m_jpeg.Init(SVykStream::ReadSome, SVykStream::Rewind, 0, 0, this);
            if (e == PIM_OK) e = m_jpeg.ReadHeader();
            if (e) return PimLogPassOn(SRC_LOC, e);
            info->width = m_jpeg.GetWidth();
            info->height = m_jpeg.GetHeight();
            info->colour = m_jpeg.GetColorSpace();
            break;
        }
        default:
            return PimLogError(SRC_LOC, PIM_ERR_IMAGE_KIND);
    }
    info->encodedSize = length - VYK_PART_HEAD;
    info->flags = flags;
    return PIM_OK;
}

DWORD CPim004Loader::GetImageInfo(DWORD index, SPim004ImageInfo* out) {
    if (!out) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    if (!IsOpen()) return PimLogError(SRC_LOC, PIM_ERR_NOT_OPEN);
    if (index >= m_header.imageCount) return PimLogError(SRC_LOC, PIM_ERR_ABSENT);
    // Tested before the record is cleared, since the clearing wipes the size that the caller
    // filled in.
    if (out->size != sizeof(SPim004ImageInfo)) return PimLogError(SRC_LOC, PIM_ERR_RECORD_SIZE);
    std::memset(out, 0, sizeof *out);
    out->size = sizeof *out;
    SScan scan;
    if (DWORD e = InrScanImage(index, &scan)) return PimLogPassOn(SRC_LOC, e);
    // Layout positions are 32-bit: a chunk beyond that cannot be named to callers.
    const ULONGLONG positions[] = {scan.picture, scan.alpha,   scan.comment, scan.mosaic,
                                   scan.name[0], scan.name[1], scan.name[2]};
    // A position of 0x100000000 would be cut to 0 by the casts below and read as an absent chunk.
    // The list spells out three name slots, so it must be kept in step with VYK_MAX_NAMES; unused
    // slots are 0 and pass.
    for (const ULONGLONG p : positions) {
        if (p > 0xFFFFFFFFull) return PimLogError(SRC_LOC, PIM_ERR_SEEK);
    }
    out->index = index;
    if (DWORD e = InrProbePart(scan.picture, scan.pictureLength, &out->picture))
        return PimLogPassOn(SRC_LOC, e);
    if (DWORD e = InrProbePart(scan.alpha, scan.alphaLength, &out->alpha)) return PimLogPassOn(SRC_LOC, e);
    // Positions count from the start of the file, as SeekAbsolute expects. Lengths are the stored
    // ones, including part heads and the CRCs of comments and names.
    SPim004ImageLayout& l = out->layout;
    l.picturePosition = static_cast<DWORD>(scan.picture);
    l.pictureLength = scan.pictureLength;
    l.alphaPosition = static_cast<DWORD>(scan.alpha);
    l.alphaLength = scan.alphaLength;
    l.commentPosition = static_cast<DWORD>(scan.comment);
    l.commentLength = scan.commentLength;
    l.mosaicPosition = static_cast<DWORD>(scan.mosaic);
    l.mosaicLength = scan.mosaicLength;
    for (DWORD i = 0; i < VYK_MAX_NAMES; ++i) {
        l.names[i].position = static_cast<DWORD>(scan.name[i]);
        l.names[i].length = scan.nameLength[i];
    }
    l.nameCount = scan.nameCount;
    l.pictureOrdinal = scan.pictureOrdinal;
    l.alphaOrdinal = scan.alphaOrdinal;
    l.mosaicOrdinal = scan.mosaicOrdinal;
    l.pictureFlags = scan.pictureFlags;
    l.alphaFlags = scan.alphaFlags;
    return PIM_OK;
}

// Gives the comment's bytes as they are, without conversion or terminator. size must cover the
// stored length less the CRC: a chunk of 12 bytes needs a buffer of 10.
DWORD CPim004Loader::ReadComment(DWORD index, void* buffer, DWORD size) {
    if (!buffer) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    SScan scan;
    if (DWORD e = InrScanImage(index, &scan)) return PimLogPassOn(SRC_LOC, e);
    if (!scan.comment) return PimLogError(SRC_LOC, PIM_ERR_ABSENT);
    const DWORD text = scan.commentLength - 2;
    if (size < text) return PimLogError(SRC_LOC, PIM_ERR_BUFFER_SMALL);
    if (DWORD e = InrSeek(scan.comment)) return e;
    WORD crc = Crc16Init();
    BYTE stored[2];
    if (DWORD e = InrReadCrc(buffer, text, &crc)) return e;
    if (DWORD e = InrReadCrc(stored, 2, &crc)) return e;
    // The text went straight into the caller's buffer, so after this error the buffer holds bytes
    // that are still scrambled.
    if (crc != 0) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
    InrDescramble(buffer, text, scan.comment - m_start);
    return PIM_OK;
}

// nameIndex counts the image's recorded names in file order. The stored bytes are cp932 and come
// out as UTF-16.
DWORD CPim004Loader::ReadImageName(DWORD index, DWORD nameIndex, WCHAR* buffer, DWORD size) {
    if (!buffer) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    SScan scan;
    if (DWORD e = InrScanImage(index, &scan)) return PimLogPassOn(SRC_LOC, e);
    if (nameIndex >= scan.nameCount) return PimLogError(SRC_LOC, PIM_ERR_INDEX);
    const DWORD text = scan.nameLength[nameIndex] - 2;  // at most 1024, as the scan checked
    if (size < text + 1) return PimLogError(SRC_LOC, PIM_ERR_BUFFER_SMALL);
    if (DWORD e = InrSeek(scan.name[nameIndex])) return e;
    char bytes[VYK_MAX_NAME_BYTES];
    WORD crc = Crc16Init();
    if (DWORD e = InrReadCrc(bytes, text, &crc)) return e;
    // May run before the stored CRC is read because the text has already been added to the CRC in
    // its scrambled form.
    InrDescramble(bytes, text, scan.name[nameIndex] - m_start);
    BYTE stored[2];
    if (DWORD e = InrReadCrc(stored, 2, &crc)) return e;
    if (crc != 0) return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
    // One slot more than the longest text, because CpToWide1024 clears that many.
    WCHAR wide[VYK_MAX_NAME_BYTES + 1];
    CpToWide1024(wide, bytes, static_cast<INT>(text));
    // A cp932 character takes at least one byte, so the text's characters fit in text slots.
    std::copy(wide, wide + text, buffer);
    return PIM_OK;
}

// Descrambles without checking a CRC: mosaic and part data are handed out as read. Nothing is
// written when the buffer is too small.
DWORD CPim004Loader::InrReadPayload(ULONGLONG position, DWORD length, void* buffer, DWORD size) {
    if (size < length) return PimLogError(SRC_LOC, PIM_ERR_BUFFER_SMALL);
    if (DWORD e = InrSeek(position)) return e;
    if (DWORD e = InrRead(buffer, length)) return e;
    InrDescramble(buffer, length, position - m_start);
    return PIM_OK;
}

// The payload of the image's recorded chunk of that tag; a part's without its head.
DWORD CPim004Loader::InrReadChunk(DWORD index, DWORD tag, void* buffer, DWORD size) {
    if (!buffer) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    if (!IsOpen()) return PimLogError(SRC_LOC, PIM_ERR_NOT_OPEN);
    SScan scan;
    if (DWORD e = InrScanImage(index, &scan)) return PimLogPassOn(SRC_LOC, e);
    // Starts with the mosaic, which has no part head; a tag that is neither mosaic nor picture is
    // taken as alpha.
    ULONGLONG position = scan.mosaic;
    DWORD length = scan.mosaicLength;
    if (tag != kTagMosaic) {
        position = tag == kTagPicture ? scan.picture : scan.alpha;
        length = (tag == kTagPicture ? scan.pictureLength : scan.alphaLength) - VYK_PART_HEAD;
    }
    // Must come before the position is moved past the head, or an absent part would no longer be
    // 0. It also returns before the length of an absent part, which has wrapped below zero, can be
    // used.
    if (!position) return PimLogError(SRC_LOC, PIM_ERR_ABSENT);
    if (tag != kTagMosaic) position += VYK_PART_HEAD;
    return InrReadPayload(position, length, buffer, size);
}

DWORD CPim004Loader::ReadMosaicData(DWORD index, void* buffer, DWORD size) {
    return InrReadChunk(index, kTagMosaic, buffer, size);
}

DWORD CPim004Loader::ReadPictData(DWORD index, void* buffer, DWORD size) {
    return InrReadChunk(index, kTagPicture, buffer, size);
}

DWORD CPim004Loader::ReadAlphaData(DWORD index, void* buffer, DWORD size) {
    return InrReadChunk(index, kTagAlpha, buffer, size);
}

// Called by the decoder for each pixel. It relies on each row coming left to right from x = 0,
// because the cursors are set there and then only stepped.
void CPim004Loader::InrDispatchPixel(const SDecodedPixel* pixel, void* user) {
    CPim004Loader& l = *static_cast<CPim004Loader*>(user);
    if (pixel->x == 0) {
        if (pixel->y == 0) {
            for (DWORD i = 0; i < l.m_sinkCount; ++i) {
                const SImageTarget& s = l.m_sinks[i];
                // Once set, the flag drops all further pixels, so nothing is written to any sink;
                // DecodeImage turns it into an error afterwards.
                if (pixel->width > s.width || pixel->height > s.height) l.m_sinkOverflow = true;
            }
        }
        if (l.m_sinkOverflow) return;
        for (DWORD i = 0; i < l.m_sinkCount; ++i) {
            SImageTarget& s = l.m_sinks[i];
            // With a negative pitch, bits points at the top row and later rows lie below it in
            // memory: a pitch of -64 puts row 2 at bits - 128.
            s.cursor = s.bits + static_cast<long long>(pixel->y) * s.pitch;
        }
    }
    if (l.m_sinkOverflow) return;
    // Reported once per row, just before its last pixel is stored. The callback's result is not
    // used, so it can't stop the decoding.
    if (pixel->x + 1 == pixel->width) l.m_progress(pixel->y, pixel->height, l.m_user);
    for (DWORD i = 0; i < l.m_sinkCount; ++i) {
        SImageTarget& s = l.m_sinks[i];
        StorePixel(s, s.cursor, *pixel);
        s.cursor += SinkPixelSize(s);
    }
}

// Decodes the picture part alone; an alpha chunk is left unread. The caller's sinks are working
// storage: their shifts and cursors are filled in here, so the array must stay in place until the
// call returns.
DWORD CPim004Loader::DecodeImage(DWORD index, SImageTarget* sinks, DWORD count, VykProgressCallback progress,
                                 void* user) {
    if (!sinks || index >= GetImageCount() || count == 0) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    SScan scan;
    if (DWORD e = InrScanImage(index, &scan)) return PimLogPassOn(SRC_LOC, e);
    if (!scan.picture) return PimLogError(SRC_LOC, PIM_ERR_ABSENT);
    for (DWORD i = 0; i < count; ++i) {
        // All sinks are checked before any decoding, so one bad sink leaves the others' pixels
        // untouched.
        if (DWORD e = PrepareSink(sinks[i], progress != nullptr)) return PimLogError(SRC_LOC, e);
    }
    // A picture larger than a sink is refused before it is decoded; the pixel dispatch guards
    // the sinks as well.
    SPim004PartInfo picture;
    if (DWORD e = InrProbePart(scan.picture, scan.pictureLength, &picture)) return PimLogPassOn(SRC_LOC, e);
    for (DWORD i = 0; i < count; ++i) {
        if (picture.width > sinks[i].width || picture.height > sinks[i].height)
            return PimLogError(SRC_LOC, PIM_ERR_TARGET);
    }
    InrSetPayload(scan.picture + VYK_PART_HEAD, scan.pictureLength - VYK_PART_HEAD);
    m_sinks = sinks;
    m_sinkCount = count;
    m_progress = progress ? progress : NoProgress;
    m_user = user;
    m_sinkOverflow = false;
    DWORD e = PIM_OK;
    switch (VykPartEncoding(scan.pictureFlags)) {
        case VYK_ENCODING_PNG:
            e = m_png.Init(SVykStream::ReadExact, SVykStream::Rewind, 0, 0, this);
            if (e == PIM_OK) e = m_png.Decode(InrDispatchPixel, this);
            break;
        case VYK_ENCODING_JPEG:
            e = m_jpeg.Init(SVykStream::ReadSome, SVykStream::Rewind, 0, 0, this);
            if (e == PIM_OK) e = m_jpeg.Decode(InrDispatchPixel, this);
            break;
        default:
            e = PimLogError(SRC_LOC, PIM_ERR_IMAGE_KIND);
            break;
    }
    // The pixel callback returns nothing, so an overflow can only be reported once the decoder has
    // finished. A decoder's own error takes precedence.
    if (e == PIM_OK && m_sinkOverflow) e = PimLogError(SRC_LOC, PIM_ERR_TARGET);
    // The caller's pointers are valid only during the call, and each path through the switch comes
    // by here.
    m_sinks = nullptr;
    m_sinkCount = 0;
    m_progress = nullptr;
    m_user = nullptr;
    return e ? PimLogPassOn(SRC_LOC, e) : PIM_OK;
}

// Calls m_cancel without a null test, so it may be used only inside DecodeImageWithAlpha, which
// puts PimNeverCancel in place of a null callback.
DWORD CPim004Loader::InrCancelCheck() const {
    return m_cancel(m_user) ? PimLogCancel(SRC_LOC) : PIM_OK;
}

// Decodes the part whose bounds InrSetPayload set last, so flags must belong to that same part.
// Just one of the two loader pointers is set.
DWORD CPim004Loader::InrDecodePartToTargets(DWORD flags, SDecodeTarget* targets, DWORD count) {
    IPngLoader* png = nullptr;
    IJpegLoader* jpeg = nullptr;
    DWORD e = PIM_OK;
    switch (VykPartEncoding(flags)) {
        case VYK_ENCODING_PNG:
            png = &m_png;
            e = m_png.Init(SVykStream::ReadExact, SVykStream::Rewind, 0, 0, this);
            break;
        case VYK_ENCODING_JPEG:
            jpeg = &m_jpeg;
            e = m_jpeg.Init(SVykStream::ReadSome, SVykStream::Rewind, 0, 0, this);
            break;
        default:
            return PimLogError(SRC_LOC, PIM_ERR_IMAGE_KIND);
    }
    if (e) return PimLogPassOn(SRC_LOC, e);
    if (DWORD c = InrCancelCheck()) return c;
    e = png ? png->DecodeToTargets(targets, count, m_cancel, m_user)
            : jpeg->DecodeToTargets(targets, count, m_cancel, m_user);
    // Cancelling is logged on its own path, apart from real failures.
    if (e == PIM_ERR_CANCELLED) return PimLogCancel(SRC_LOC);
    return e ? PimLogPassOn(SRC_LOC, e) : PIM_OK;
}

// Works in up to two passes over the same pixels: the picture for the colours, then the alpha
// chunk for the alpha bits. Packed sinks are the only kind taken. A count of 0 is allowed and only
// scans the image.
DWORD CPim004Loader::DecodeImageWithAlpha(DWORD index, SImageTarget* sinks, DWORD count,
                                          DecodeCancelCallback cancel, void* user) {
    m_cancel = cancel ? cancel : PimNeverCancel;
    m_user = user;
    // Clears the callback and its argument on every return path, of which there are many below.
    struct SReset {
        CPim004Loader& l;
        ~SReset() {
            l.m_cancel = nullptr;
            l.m_user = nullptr;
        }
    } reset{*this};
    if (!sinks && count != 0) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    std::vector<SDecodeTarget> pictureTargets, alphaTargets;
    try {
        // Each sink adds at most one target to each list, so after this the push_back calls never
        // allocate and can't throw outside the try block.
        pictureTargets.reserve(count);
        alphaTargets.reserve(count);
    } catch (const std::bad_alloc&) {
        return PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
    }
    for (DWORD i = 0; i < count; ++i) {
        if (sinks[i].size != sizeof(SImageTarget)) return PimLogError(SRC_LOC, PIM_ERR_RECORD_SIZE);
        if (sinks[i].kind != SINK_PACKED) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    }
    m_imageIndex = index;
    if (DWORD c = InrCancelCheck()) return c;
    SScan scan;
    if (DWORD e = InrScanImage(index, &scan)) return PimLogPassOn(SRC_LOC, e);
    if (DWORD c = InrCancelCheck()) return c;
    if (!scan.picture) return PimLogError(SRC_LOC, PIM_ERR_ABSENT);

    const bool hasAlpha = scan.alphaLength != 0;
    for (DWORD i = 0; i < count; ++i) {
        const SImageTarget& s = sinks[i];
        const bool ownAlpha = (s.flags & IMAGE_SINK_KEEP_OWN_ALPHA) != 0;
        // With an alpha chunk, a sink with all four masks joins both lists and one with only an
        // alpha mask joins just the alpha list. With IMAGE_SINK_KEEP_OWN_ALPHA, or when the image
        // has no alpha chunk, a sink goes to the picture list alone.
        const bool alphaOnly = hasAlpha && !ownAlpha && s.red == 0 && s.green == 0 && s.blue == 0;
        if (!alphaOnly) {
            const DWORD masks[4] = {s.red, s.green, s.blue, s.alpha};
            pictureTargets.push_back(MakeDecodeTarget(s.bits, s.pitch, s.width, s.height, DECODE_KIND_PIXELS,
                                                      s.bytesPerPixel, masks, -1));
        }
        if (hasAlpha && !ownAlpha && s.alpha != 0) {
            // The colour masks are zero so that this pass concerns only the alpha bits.
            const DWORD masks[4] = {0, 0, 0, s.alpha};
            alphaTargets.push_back(MakeDecodeTarget(s.bits, s.pitch, s.width, s.height, DECODE_KIND_PIXELS,
                                                    s.bytesPerPixel, masks, 0));
        }
    }

    // An alpha picture of another size than its picture would leave pixels without alpha or
    // reach past them: the image is refused before anything is written.
    if (!alphaTargets.empty()) {
        SPim004PartInfo picture, alpha;
        if (DWORD e = InrProbePart(scan.picture, scan.pictureLength, &picture))
            return PimLogPassOn(SRC_LOC, e);
        if (DWORD e = InrProbePart(scan.alpha, scan.alphaLength, &alpha)) return PimLogPassOn(SRC_LOC, e);
        if (picture.width != alpha.width || picture.height != alpha.height)
            return PimLogError(SRC_LOC, PIM_ERR_CORRUPT);
    }

    if (!pictureTargets.empty()) {
        // The size check above may have left the bounds on the alpha part, so they must be set
        // back to the picture.
        InrSetPayload(scan.picture + VYK_PART_HEAD, scan.pictureLength - VYK_PART_HEAD);
        if (DWORD c = InrCancelCheck()) return c;
        const DWORD e = InrDecodePartToTargets(scan.pictureFlags, pictureTargets.data(),
                                               static_cast<DWORD>(pictureTargets.size()));
        if (e) return e;
    }
    // Runs after the picture, whose targets carry the alpha mask too, so that the alpha chunk's
    // values are the ones that remain. If this pass fails or is cancelled, the sinks already hold
    // the picture.
    if (hasAlpha) {
        if (DWORD c = InrCancelCheck()) return c;
        if (!alphaTargets.empty()) {
            InrSetPayload(scan.alpha + VYK_PART_HEAD, scan.alphaLength - VYK_PART_HEAD);
            const DWORD e = InrDecodePartToTargets(scan.alphaFlags, alphaTargets.data(),
                                                   static_cast<DWORD>(alphaTargets.size()));
            if (e) return e;
        }
    }
    return PIM_OK;
}

// Counts from the start of the file and not of the container, matching the positions in the image
// layout.
DWORD CPim004Loader::SeekAbsolute(DWORD position) {
    if (!IsOpen()) return PimLogError(SRC_LOC, PIM_ERR_NOT_OPEN);
    return InrSeek(position);
}

// Reads and descrambles at the current position without regard to chunk bounds. Either CRC pointer
// may be null; the others are running values that the caller initialises and may carry over
// several calls.
DWORD CPim004Loader::ReadScrambled(void* buffer, DWORD length, WORD* crcOfStored, WORD* crcOfPlain) {
    if (!buffer) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    if (!IsOpen()) return PimLogError(SRC_LOC, PIM_ERR_NOT_OPEN);
    if (!m_positional) m_positionKnown = false;  // reads where the file stands, whoever put it there
    ULONGLONG at = 0;
    if (DWORD e = InrTell(&at)) return e;
    if (m_dataKey.empty()) return PimLogError(SRC_LOC, PIM_ERR_NO_KEY);
    if (DWORD e = InrRead(buffer, length)) return e;
    // Must come before descrambling, which works in place and replaces the stored bytes.
    if (crcOfStored) Crc16Update(buffer, length, crcOfStored);
    InrDescramble(buffer, length, at - m_start);
    if (crcOfPlain) Crc16Update(buffer, length, crcOfPlain);
    return PIM_OK;
}

SImageTarget MakeImageTarget(void* bits, LONG pitch, DWORD width, DWORD height, DWORD kind,
                             DWORD bytesPerPixel, const DWORD (&masks)[4], DWORD flags) {
    // Everything not set below, such as the shifts and the cursor, starts at zero; PrepareSink and
    // the pixel dispatch fill those in. For the byte kinds, masks carries byte offsets instead.
    SImageTarget s{};
    s.size = sizeof s;
    s.kind = kind;
    s.flags = flags;
    s.pitch = pitch;
    s.width = width;
    s.height = height;
    s.red = masks[0];
    s.green = masks[1];
    s.blue = masks[2];
    s.alpha = masks[3];
    s.bytesPerPixel = bytesPerPixel;
    s.bits = static_cast<BYTE*>(bits);
    return s;
}

// The new loader has neither a file nor a data key; the caller opens and keys it. When memory runs
// out, *out is null.
DWORD CreatePim004Loader(DWORD interfaceVersion, IPim004Loader** out) {
    if (DWORD e = CheckCodecFactoryArgs(interfaceVersion, out)) return e;
    *out = new (std::nothrow) CPim004Loader;
    if (!*out) return PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
    return PIM_OK;
}

// Only these three causes are told apart; others, such as a missing directory, become
// PIM_ERR_OPEN.
DWORD MapOpenError(DWORD systemError) {
    switch (systemError) {
        case ERROR_FILE_NOT_FOUND:
            return PIM_ERR_FILE_NOT_FOUND;
        case ERROR_ACCESS_DENIED:
            return PIM_ERR_ACCESS_DENIED;
        case ERROR_SHARING_VIOLATION:
            return PIM_ERR_SHARING;
        default:
            return PIM_ERR_OPEN;
    }
}

// out must have VYK_MAX_NAME_BYTES + 1 slots, whatever the length of the text. All are cleared
// first and the conversion may fill all but the last, so the result ends in a zero although
// MultiByteToWideChar adds none for a counted text. Null or empty text gives an empty string.
WCHAR* CpToWide1024(WCHAR* out, const char* text, INT length) {
    std::fill(out, out + VYK_MAX_NAME_BYTES + 1, u'\0');
    if (text && length != 0) MultiByteToWideChar(932, 0, text, length, out, VYK_MAX_NAME_BYTES);
    return out;
}
