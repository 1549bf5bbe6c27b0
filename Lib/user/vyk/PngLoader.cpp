/*
 * Decodes PNG images through libpng from a caller's read and rewind callbacks: the header alone,
 * one callback per pixel, or rows converted into targets. Each of these calls clears the stored
 * error, opens fresh libpng state with InrStartRead, runs its body in SPngLoaderState under a
 * setjmp recovery point and then releases everything with InrEndRead, whether the body succeeded
 * or not. A libpng error reaches the Error callback, which stores a result number in the loader
 * and jumps back to the body. Row buffer, palette and header values live in the loader too, so it
 * serves one call at a time.
 */
#include "Lib/user/vyk/PngLoader.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

// libpng leaves a failed call by longjmp to the recovery point of the running operation. The
// functions between a recovery point and the calls that may jump hold no objects with
// destructors, and every value read after a jump lives in the loader, not in a local.

namespace {

// text must be lower case, because it is searched for in a lower-cased message.
struct SPngErrorPattern {
    const char* text;
    DWORD number;
};

// Searched in order in the lower-cased message. Today's zlib names an oversubscribed code
// by the set it builds, and today's libpng a chunk length beyond 31 bits as an integer out of
// range; those texts stand beside the older ones of the same failures.
constexpr SPngErrorPattern kPngErrorTable[] = {
    {"oversubscribed", PIM_ERR_CORRUPT},
    {"invalid code lengths set", PIM_ERR_CORRUPT},
    {"invalid literal/lengths set", PIM_ERR_CORRUPT},
    {"invalid distances set", PIM_ERR_CORRUPT},
    {"crc error", PIM_ERR_CORRUPT},
    {"not a png file", PIM_ERR_CORRUPT},
    {"invalid chunk length", PIM_ERR_CORRUPT},
    {"png unsigned integer out of range", PIM_ERR_CORRUPT},
    {"incorrect data check", PIM_ERR_CORRUPT},
    {"read error", PIM_ERR_READ},
    {"write error", PIM_ERR_WRITE},
};

// The first two limits count characters without a terminator, the first in bytes and the second in
// UTF-16 units; the warning buffer's size includes its terminator.
constexpr size_t kMaxMessageCopy = 1023;
constexpr size_t kMaxLoggedMessage = 1024;
constexpr size_t kWarningBuffer = 256;

// Samples per pixel of each colour type once rows are 8-bit; 0 for a type not decoded.
DWORD ChannelsOf(DWORD colorType, DWORD* layout) {
    // An unknown type leaves *layout untouched, so the caller must test for 0 before using it.
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            *layout = ROW_GRAY;
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            *layout = ROW_GRAY_ALPHA;
            return 2;
        case PNG_COLOR_TYPE_RGB:
            *layout = ROW_RGB;
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            *layout = ROW_RGBA;
            return 4;
        // One channel, because the indices are not expanded to RGB here; that lets an index target
        // receive them raw while pixel targets look them up.
        case PNG_COLOR_TYPE_PALETTE:
            *layout = ROW_PALETTE_INDEX;
            return 1;
        default:
            return 0;
    }
}

// The string built here is destroyed before Error jumps, so the longjmp passes over no destructor.
void LogPngError(const char* message) {
    Log(SRC_LOC, LOG_ERROR, u"error");
    if (!message) {
        Log(SRC_LOC, LOG_ERROR, u"CPngLoader : PngError : \"%s\"", static_cast<const WCHAR*>(nullptr));
        return;
    }
    std::u16string wide = Platform::Cp932ToUtf16(message);
    if (wide.size() > kMaxLoggedMessage) wide.resize(kMaxLoggedMessage);
    Log(SRC_LOC, LOG_ERROR, u"CPngLoader : PngError : \"%s\"", wide);
}

}  // namespace

// The first table entry found anywhere in the message wins, so chunk prefixes do no harm: "IDAT:
// CRC error" becomes "idat: crc error" and gives 9. Text beyond 1023 bytes is not searched, and a
// message that matches nothing gives 18.
DWORD PngErrorNumber(const char* message) {
    if (!message) return PIM_ERR_PNG;
    char lower[kMaxMessageCopy + 1];
    const size_t n = strnlen(message, kMaxMessageCopy);
    for (size_t i = 0; i < n; ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[i])));
    lower[n] = '\0';
    for (const auto& pattern : kPngErrorTable) {
        if (std::strstr(lower, pattern.text)) return pattern.number;
    }
    return PIM_ERR_PNG;
}

// The loader's libpng callbacks and the bodies of its calls that run under a recovery point.
struct SPngLoaderState {
    static CPngLoader& Loader(png_structp png) { return *static_cast<CPngLoader*>(png_get_error_ptr(png)); }

    // libpng requires that an error handler does not return. The number has to be stored before
    // the jump, since Recovered reads it from the loader afterwards.
    [[noreturn]] static void Error(png_structp png, png_const_charp message) {
        Loader(png).m_lastError = PngErrorNumber(message);
        LogPngError(message);
        png_longjmp(png, 1);
    }

    // Returns normally, so the decode goes on after a warning. snprintf cuts a long message to
    // fit, in which case the closing quote and line break are lost.
    static void Warning(png_structp, png_const_charp message) {
        char line[kWarningBuffer];
        std::snprintf(line, sizeof line, "CPngLoader : PngWarning : \"%s\"\n", message ? message : "(null)");
        CodecDebugOutputA(line);
    }

    // A failed read stops the decode: the bytes were never delivered.
    static void Read(png_structp png, png_bytep data, size_t length) {
        CPngLoader& l = *static_cast<CPngLoader*>(png_get_io_ptr(png));
        // A length that does not fit a DWORD counts as a read failure without calling the
        // callback, as the cast would ask for too few bytes.
        const DWORD r = length > 0xFFFFFFFFu ? static_cast<DWORD>(PIM_ERR_READ)
                                             : l.m_read(data, static_cast<DWORD>(length), l.m_mode, l.m_user);
        if (r != 0) {
            PimLogPassOn(SRC_LOC, r);
            // This text is what PngErrorNumber matches as "read error", so the caller gets 10
            // whatever number the callback returned; the callback's own number appears only in the
            // log.
            png_error(png, "Read Error");
        }
    }

    // Falls back to 18 when no number was stored, so a jump cannot be mistaken for success.
    static DWORD Recovered(const CPngLoader& l) { return l.m_lastError ? l.m_lastError : PIM_ERR_PNG; }

    // Must run under the caller's recovery point, since png_read_info may jump. The loader's
    // fields are set after it returns, so a failure there leaves the values of the previous image.
    static void ReadInfo(CPngLoader& l, png_structp png, png_infop info) {
        png_set_read_fn(png, &l, Read);
        png_read_info(png, info);
        png_uint_32 width = 0, height = 0;
        int depth = 0, color = 0, interlace = 0, compression = 0, filter = 0;
        png_get_IHDR(png, info, &width, &height, &depth, &color, &interlace, &compression, &filter);
        l.m_width = width;
        l.m_height = height;
        l.m_bitDepth = static_cast<DWORD>(depth);
        l.m_colorType = static_cast<DWORD>(color);
        l.m_interlaceType = static_cast<DWORD>(interlace);
        l.m_compressionType = static_cast<DWORD>(compression);
        l.m_filterType = static_cast<DWORD>(filter);
    }

    // Asks for 8-bit rows of the layout's size, checks that libpng will deliver exactly
    // that, and makes the row buffer and the 256-entry palette.
    static DWORD SetUpRows(CPngLoader& l, png_structp png, png_infop info, DWORD* layout) {
        // The decode loops read each row once, from top to bottom, which does not work for
        // interlaced passes.
        if (l.m_interlaceType != PNG_INTERLACE_NONE) return PimLogError(SRC_LOC, PIM_ERR_UNSUPPORTED);
        const DWORD channels = ChannelsOf(l.m_colorType, layout);
        if (channels == 0) return PimLogError(SRC_LOC, PIM_ERR_UNSUPPORTED);
        // Acts on 16-bit samples only and keeps their high byte: 0xABCD becomes 0xAB.
        png_set_strip_16(png);
        // Grey samples are scaled to the full range, so a 2-bit 3 becomes 255. Palette indices are
        // only unpacked to a byte each, because scaling would make them point at other entries.
        if (l.m_bitDepth < 8) {
            if (l.m_colorType == PNG_COLOR_TYPE_GRAY)
                png_set_expand_gray_1_2_4_to_8(png);
            else
                png_set_packing(png);
        }
        // Has to follow the transformation requests: from here on the info getters describe the
        // transformed rows, which the check below depends on.
        png_read_update_info(png, info);
        // Computed in 64 bits so that the product cannot wrap; the buffer is made only if libpng
        // reports exactly this row size, so png_read_row stays inside it.
        const unsigned long long rowBytes = static_cast<unsigned long long>(l.m_width) * channels;
        if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != channels ||
            png_get_rowbytes(png, info) != rowBytes)
            return PimLogError(SRC_LOC, PIM_ERR_UNSUPPORTED);
        // png_malloc_warn returns null instead of jumping, so running out of memory gets its own
        // number. The buffer is kept in the loader for InrEndRead to free, after a jump as well.
        l.m_row =
            static_cast<BYTE*>(png_malloc_warn(png, static_cast<png_alloc_size_t>(rowBytes ? rowBytes : 1)));
        if (!l.m_row) return PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
        // Clears what an earlier image left behind; an index beyond the palette's end then reads
        // as black.
        std::memset(l.m_palette, 0, sizeof l.m_palette);
        l.m_paletteCount = 0;
        // An RGB image may carry a suggested palette; it is not read, so the count stays 0 and
        // palette targets get nothing.
        if (l.m_colorType & PNG_COLOR_MASK_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &palette, &count) && palette && count > 0) {
                l.m_paletteCount = static_cast<DWORD>(std::min(count, 256));
                for (DWORD i = 0; i < l.m_paletteCount; ++i) {
                    l.m_palette[i * 3] = palette[i].red;
                    l.m_palette[i * 3 + 1] = palette[i].green;
                    l.m_palette[i * 3 + 2] = palette[i].blue;
                }
            }
        }
        return PIM_OK;
    }

    static DWORD Header(CPngLoader& l) {
        png_structp png = static_cast<png_structp>(l.m_png);
        png_infop info = static_cast<png_infop>(l.m_info);
        // A libpng error in ReadInfo returns to this point with a non-zero value. The mode is then
        // still that of the header, until InrEndRead resets it.
        if (setjmp(png_jmpbuf(png))) return Recovered(l);
        l.m_mode = PNG_MODE_HEADER;
        ReadInfo(l, png, info);
        l.m_mode = PNG_MODE_IDLE;
        return PIM_OK;
    }

    static DWORD Targets(CPngLoader& l, SDecodeTarget* targets, DWORD count, DecodeCancelCallback cancel,
                         void* user) {
        png_structp png = static_cast<png_structp>(l.m_png);
        png_infop info = static_cast<png_infop>(l.m_info);
        if (setjmp(png_jmpbuf(png))) return Recovered(l);
        // Cancelling is an ordinary return, without a jump; DecodeToTargets then frees the libpng
        // state. Rows already converted stay in the targets.
        if (cancel(user)) return PimLogCancel(SRC_LOC);
        l.m_mode = PNG_MODE_DECODE;
        ReadInfo(l, png, info);
        if (cancel(user)) return PimLogCancel(SRC_LOC);
        DWORD layout = 0;
        DWORD e = SetUpRows(l, png, info, &layout);
        if (e) return e;
        // The image's size and palette count are known only after SetUpRows, and nothing has been
        // written to a target yet.
        e = CheckTargetLimits(targets, count, l.m_width, l.m_height, l.m_paletteCount);
        if (e) return PimLogError(SRC_LOC, e);
        if (cancel(user)) return PimLogCancel(SRC_LOC);
        for (DWORD i = 0; i < count; ++i) {
            SDecodeTarget& t = targets[i];
            if (t.kind == DECODE_KIND_PALETTE) {
                // Column 0 keeps the target out of the rows; the palette goes by its width.
                e = RowConverterTable[ROW_PALETTE_ENTRIES * TARGET_COLUMN_COUNT + t.bytesPerPixel](
                    t, l.m_palette, 0, l.m_paletteCount, nullptr);
                if (e) return PimLogPassOn(SRC_LOC, e);
            } else if (t.kind == DECODE_KIND_REFUSED) {
                // Targets are handled in list order, so palette targets ahead of this one have
                // already been written.
                return PimLogError(SRC_LOC, PIM_ERR_TARGET_KIND);
            }
        }
        if (cancel(user)) return PimLogCancel(SRC_LOC);
        // Each row is decoded once and offered to every target; those in column 0 ignore it. An
        // index target for an image without a palette ends the decode here at row 0.
        for (DWORD y = 0; y < l.m_height; ++y) {
            if (cancel(user)) return PimLogCancel(SRC_LOC);
            png_read_row(png, l.m_row, nullptr);
            for (DWORD i = 0; i < count; ++i) {
                e = ConvertRow(targets[i], layout, l.m_row, y, l.m_width, l.m_palette);
                if (e) return PimLogPassOn(SRC_LOC, e);
            }
        }
        if (cancel(user)) return PimLogCancel(SRC_LOC);
        // Reads the chunks after the image data; an error there fails the call although every row
        // is already in the targets.
        png_read_end(png, nullptr);
        return PIM_OK;
    }

    static DWORD Pixels(CPngLoader& l, DecodedPixelCallback callback, void* user) {
        png_structp png = static_cast<png_structp>(l.m_png);
        png_infop info = static_cast<png_infop>(l.m_info);
        if (setjmp(png_jmpbuf(png))) return Recovered(l);
        l.m_mode = PNG_MODE_DECODE;
        ReadInfo(l, png, info);
        DWORD layout = 0;
        const DWORD e = SetUpRows(l, png, info, &layout);
        if (e) return e;
        // One record is reused for all pixels, so a callback that wants to keep a pixel must copy
        // it.
        SDecodedPixel pixel{l.m_width, l.m_height, 0, 0, 0, 0, 0, 255};
        for (DWORD y = 0; y < l.m_height; ++y) {
            png_read_row(png, l.m_row, nullptr);
            pixel.y = y;
            const BYTE* s = l.m_row;
            for (DWORD x = 0; x < l.m_width; ++x) {
                pixel.x = x;
                switch (layout) {
                    case ROW_GRAY:
                        pixel.red = pixel.green = pixel.blue = s[0];
                        pixel.alpha = 255;
                        s += 1;
                        break;
                    case ROW_GRAY_ALPHA:
                        pixel.red = pixel.green = pixel.blue = s[0];
                        pixel.alpha = s[1];
                        s += 2;
                        break;
                    case ROW_RGB:
                        pixel.red = s[0];
                        pixel.green = s[1];
                        pixel.blue = s[2];
                        pixel.alpha = 255;
                        s += 3;
                        break;
                    case ROW_RGBA:
                        pixel.red = s[0];
                        pixel.green = s[1];
                        pixel.blue = s[2];
                        pixel.alpha = s[3];
                        s += 4;
                        break;
                    // SetUpRows yields only the layouts 0 to 4, so what remains here is
                    // ROW_PALETTE_INDEX.
                    default: {  // palette index
                        const BYTE* entry = l.m_palette + s[0] * 3;
                        pixel.red = entry[0];
                        pixel.green = entry[1];
                        pixel.blue = entry[2];
                        pixel.alpha = 255;
                        s += 1;
                        break;
                    }
                }
                callback(&pixel, user);
            }
        }
        png_read_end(png, nullptr);
        return PIM_OK;
    }
};

CPngLoader::CPngLoader() {
    std::memset(m_palette, 0, sizeof m_palette);
}

CPngLoader::~CPngLoader() {
    InrEndRead();
}

DWORD CPngLoader::Init(PngReadCallback read, PngRewindCallback rewind, DWORD reserved1, DWORD reserved2,
                       void* user) {
    // A refused call leaves the callbacks of an earlier Init in place.
    if (!read || !rewind) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    m_read = read;
    m_rewind = rewind;
    m_reserved1 = reserved1;
    m_reserved2 = reserved2;
    m_user = user;
    return PIM_OK;
}

DWORD CPngLoader::InrStartRead() {
    // Releases anything still open first, so m_png is not overwritten while it owns a decoder.
    InrEndRead();
    m_rewind(m_user);
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, this, SPngLoaderState::Error, SPngLoaderState::Warning);
    if (!png) return PimLogError(SRC_LOC, PIM_ERR_PNG_READ_STRUCT);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        // The loader does not own png yet, so InrEndRead could not free it.
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PimLogError(SRC_LOC, PIM_ERR_PNG_INFO_STRUCT);
    }
    m_png = png;
    m_info = info;
    return PIM_OK;
}

// Can be called repeatedly, as a null m_png means nothing is open. The row goes first because
// png_free needs the struct that is destroyed next.
void CPngLoader::InrEndRead() {
    m_mode = PNG_MODE_IDLE;
    if (!m_png) return;
    png_structp png = static_cast<png_structp>(m_png);
    png_infop info = static_cast<png_infop>(m_info);
    if (m_row) png_free(png, m_row);
    m_row = nullptr;
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    m_png = nullptr;
    m_info = nullptr;
}

DWORD CPngLoader::ReadHeader() {
    // Without this, Recovered could return the number of an earlier call.
    m_lastError = 0;
    if (!m_read || !m_rewind) return PimLogError(SRC_LOC, PIM_ERR_NO_STREAM);
    DWORD e = InrStartRead();
    if (e) return e;
    e = SPngLoaderState::Header(*this);
    InrEndRead();
    return e;
}

DWORD CPngLoader::Decode(DecodedPixelCallback pixelCallback, void* user) {
    if (!m_read || !m_rewind) return PimLogError(SRC_LOC, PIM_ERR_NO_STREAM);
    if (!pixelCallback) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    m_lastError = 0;
    DWORD e = InrStartRead();
    if (e) return e;
    e = SPngLoaderState::Pixels(*this, pixelCallback, user);
    InrEndRead();
    return e;
}

DWORD CPngLoader::DecodeToTargets(SDecodeTarget* targets, DWORD count, DecodeCancelCallback cancel,
                                  void* user) {
    if (!cancel) cancel = PimNeverCancel;
    if (!targets || count == 0) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    if (!m_read || !m_rewind) return PimLogError(SRC_LOC, PIM_ERR_NO_STREAM);
    // Runs before the stream is touched, so a bad target costs no reading; it also fills the
    // column and shifts that the converters use.
    DWORD e = PrepareDecodeTargets(targets, count, DECODE_KINDS_PNG);
    if (e) return PimLogPassOn(SRC_LOC, e);
    m_lastError = 0;
    e = InrStartRead();
    if (e) return e;
    e = SPngLoaderState::Targets(*this, targets, count, cancel, user);
    InrEndRead();
    return e;
}

DWORD PngFileRead(void* buffer, DWORD length, DWORD, void* user) {
    const SPngFileStream* stream = static_cast<const SPngFileStream*>(user);
    DWORD read = 0;
    // ReadFile reports success at the end of a file with fewer bytes than asked, so the count is
    // compared too; libpng needs every byte it requested.
    if (!ReadFile(stream->file, buffer, length, &read, nullptr) || read != length)
        return PimLogError(SRC_LOC, PIM_ERR_READ);
    return PIM_OK;
}

DWORD PngFileRewind(void* user) {
    const SPngFileStream* stream = static_cast<const SPngFileStream*>(user);
    // INVALID_SET_FILE_POINTER can also be a valid low half of a position, so only the last error
    // tells a failure apart; it is cleared first to keep an older error from counting.
    SetLastError(ERROR_SUCCESS);
    if (SetFilePointer(stream->file, stream->start, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
        return PimLogError(SRC_LOC, PIM_ERR_SEEK);
    return PIM_OK;
}
