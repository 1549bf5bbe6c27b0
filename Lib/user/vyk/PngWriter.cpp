/*
 * Pulls pixels from a caller's callback, packs them into one row buffer and passes each finished
 * row to libpng, whose output goes straight to the caller's write callback. Init has to succeed
 * before Write, which checks its arguments, builds the libpng structures, lets Rows do the
 * encoding and then releases everything through InrEndWrite. A libpng error jumps back into Rows,
 * so whatever needs releasing is held in the writer's members, where InrEndWrite still finds it.
 * The codec factory checks and the matching delete are here too.
 */
#include "Lib/user/vyk/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>

#include "Lib/app/Log.h"

// As in the loader: libpng leaves a failed call by longjmp to the recovery point of Write,
// across frames that hold no objects with destructors.

namespace {

constexpr size_t kMessageBuffer = 256;

// Bytes per pixel of the colour types the writer takes; 0 for any other.
DWORD BytesOfColourType(DWORD colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
            return 1;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 0;
    }
}

void DebugLine(const char* format, const char* message) {
    char line[kMessageBuffer];
    std::snprintf(line, sizeof line, format, message ? message : "(null)");
    CodecDebugOutputA(line);
}

}  // namespace

struct SPngWriterState {
    // Valid once Rows has called png_set_write_fn, which stores the writer as libpng's I/O
    // pointer.
    static CPngWriter& Writer(png_structp png) { return *static_cast<CPngWriter*>(png_get_io_ptr(png)); }

    [[noreturn]] static void Error(png_structp png, png_const_charp message) {
        DebugLine("CPngWriter : PngError : \"%s\"\n", message);
        // libpng requires that an error handler not return; this lands at the setjmp in Rows.
        png_longjmp(png, 1);
    }

    static void Warning(png_structp, png_const_charp message) {
        DebugLine("CPngWriter : PngWarning : \"%s\"\n", message);
    }

    // A failed write stops the file here rather than finishing a file that is already broken.
    static void WriteHook(png_structp png, png_bytep data, size_t length) {
        CPngWriter& w = Writer(png);
        // The callback takes a 32-bit length, so a larger block counts as a failed write instead
        // of being cut short.
        const DWORD r = length > 0xFFFFFFFFu
                            ? static_cast<DWORD>(PIM_ERR_WRITE)
                            : w.m_write(data, static_cast<DWORD>(length), w.m_mode, w.m_user);
        if (r != 0) {
            // Set before png_error, which does not come back; Rows reads it to tell PIM_ERR_WRITE
            // from PIM_ERR_PNG.
            w.m_writeFailed = true;
            png_error(png, "Write Error");
        }
    }

    static void FlushHook(png_structp png) {
        CPngWriter& w = Writer(png);
        w.m_flush(w.m_user);
    }

    static DWORD Rows(CPngWriter& w, const RECT& rect, DWORD width, DWORD height, DWORD colourType,
                      DWORD bytesPerPixel, EncodePixelCallback callback, void* user) {
        png_structp png = static_cast<png_structp>(w.m_png);
        png_infop info = static_cast<png_infop>(w.m_info);
        // Has to precede the libpng calls below, since an error in one of them returns here a
        // second time with a non-zero value.
        if (setjmp(png_jmpbuf(png)))
            return PimLogError(SRC_LOC, w.m_writeFailed ? PIM_ERR_WRITE : PIM_ERR_PNG);
        png_set_write_fn(png, &w, WriteHook, FlushHook);
        png_set_IHDR(png, info, width, height, 8, static_cast<int>(colourType), PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Computed in 64 bits: a width of 0x40000000 at 4 bytes per pixel would wrap to 0 in 32.
        const unsigned long long rowBytes = static_cast<unsigned long long>(width) * bytesPerPixel;
        // png_malloc_warn gives null where png_malloc would jump, so lack of memory gets its own
        // code, before any output has been written.
        w.m_row = static_cast<BYTE*>(png_malloc_warn(png, static_cast<png_alloc_size_t>(rowBytes)));
        if (!w.m_row) return PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
        png_write_info(png, info);
        // x and y count from 0 inside the rectangle, whose left and top travel along for absolute
        // positions. The colour fields are not cleared between pixels, so a channel the callback
        // leaves alone keeps its previous value.
        SEncodePixel pixel{width, height, 0, 0, rect.left, rect.top, 0, 0, 0, 0};
        for (DWORD y = 0; y < height; ++y) {
            pixel.y = y;
            BYTE* out = w.m_row;
            for (DWORD x = 0; x < width; ++x) {
                pixel.x = x;
                callback(&pixel, user);
                // Each case must store exactly bytesPerPixel bytes, or the row buffer is overrun
                // or left partly stale. The default is RGBA, as Write has already refused other
                // types.
                switch (colourType) {
                    case PNG_COLOR_TYPE_GRAY:
                        *out++ = pixel.red;
                        break;
                    case PNG_COLOR_TYPE_GRAY_ALPHA:
                        *out++ = pixel.red;
                        *out++ = pixel.green;
                        break;
                    case PNG_COLOR_TYPE_RGB:
                        *out++ = pixel.red;
                        *out++ = pixel.green;
                        *out++ = pixel.blue;
                        break;
                    default:
                        *out++ = pixel.red;
                        *out++ = pixel.green;
                        *out++ = pixel.blue;
                        *out++ = pixel.alpha;
                        break;
                }
            }
            png_write_row(png, w.m_row);
        }
        png_write_end(png, nullptr);
        return PIM_OK;
    }
};

CPngWriter::~CPngWriter() {
    InrEndWrite();
}

DWORD CPngWriter::Init(PngWriteCallback write, PngFlushCallback flush, DWORD reserved1, DWORD reserved2,
                       void* user) {
    if (!write || !flush) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    m_write = write;
    m_flush = flush;
    m_reserved1 = reserved1;
    m_reserved2 = reserved2;
    m_user = user;
    return PIM_OK;
}

// Does nothing without a libpng structure, so it can be called repeatedly. The row goes first
// because png_free needs the structure that is destroyed next.
void CPngWriter::InrEndWrite() {
    if (!m_png) return;
    png_structp png = static_cast<png_structp>(m_png);
    png_infop info = static_cast<png_infop>(m_info);
    if (m_row) png_free(png, m_row);
    m_row = nullptr;
    png_destroy_write_struct(&png, info ? &info : nullptr);
    m_png = nullptr;
    m_info = nullptr;
}

DWORD CPngWriter::Write(const RECT* rect, EncodePixelCallback pixelCallback, void* user, DWORD colourType) {
    if (!m_write || !m_flush) return PimLogError(SRC_LOC, PIM_ERR_NO_STREAM);
    if (!pixelCallback || !rect) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    const DWORD bytesPerPixel = BytesOfColourType(colourType);
    if (bytesPerPixel == 0) return PimLogError(SRC_LOC, PIM_ERR_UNSUPPORTED);
    // Also keeps the subtractions below positive; a reversed rectangle would otherwise turn into a
    // huge unsigned size.
    if (rect->left >= rect->right || rect->top >= rect->bottom)
        return PimLogError(SRC_LOC, PIM_ERR_EMPTY_RECT);
    // Both differences fit 32 unsigned bits; libpng refuses sizes beyond its limits itself.
    const DWORD width = static_cast<DWORD>(static_cast<long long>(rect->right) - rect->left);
    // Widening first avoids signed overflow: top -2147483648 with bottom 2147483647 gives
    // 4294967295.
    const DWORD height = static_cast<DWORD>(static_cast<long long>(rect->bottom) - rect->top);
    InrEndWrite();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, SPngWriterState::Error,
                                              SPngWriterState::Warning);
    if (!png) return PimLogError(SRC_LOC, PIM_ERR_PNG_WRITE_STRUCT);
    png_infop info = png_create_info_struct(png);
    // The members are not set yet, so InrEndWrite would not find this structure and it is
    // destroyed directly.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return PimLogError(SRC_LOC, PIM_ERR_PNG_INFO_STRUCT);
    }
    m_png = png;
    m_info = info;
    // Cleared for each run, so that an earlier write failure does not mislabel a later libpng
    // error.
    m_writeFailed = false;
    const DWORD e =
        SPngWriterState::Rows(*this, *rect, width, height, colourType, bytesPerPixel, pixelCallback, user);
    // Reached after failures as well, because Rows turns a libpng jump into an ordinary return.
    InrEndWrite();
    return e;
}

DWORD CheckCodecFactoryArgs(DWORD interfaceVersion, const void* out) {
    if (interfaceVersion < 0xB0000 || interfaceVersion > 0xBFFFF)
        return PimLogError(SRC_LOC, PIM_ERR_VERSION);
    // The lowest byte is ignored: 0xB0005 passes, while 0xB0100 is in range but fails here.
    if (interfaceVersion & 0xFF00) return PimLogError(SRC_LOC, PIM_ERR_VERSION_MINOR);
    if (!out) return PimLogError(SRC_LOC, PIM_ERR_TARGET);
    return PIM_OK;
}

DWORD CreatePngWriter(DWORD interfaceVersion, IPngWriter** out) {
    // When a check fails, *out is left as it was.
    const DWORD e = CheckCodecFactoryArgs(interfaceVersion, out);
    if (e) return e;
    *out = new (std::nothrow) CPngWriter;
    return *out ? PIM_OK : PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
}

// Deleting through the base works because its destructor is virtual, so a writer's own destructor
// runs.
void DestroyCodecObject(ICodecObject* object) {
    delete object;
}
