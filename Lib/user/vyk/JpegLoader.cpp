#include "Lib/user/vyk/JpegLoader.h"

// jpeglib.h needs FILE and size_t declared before it, and jerror.h comes after it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <string>

#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"

// libjpeg leaves a failed call by longjmp from error_exit to the recovery point of the
// running operation. The decompressor lives in the caller of the function that sets the
// recovery point, which destroys it on every path; nothing with a destructor lives in the
// frames a jump crosses.

namespace {

constexpr size_t kMaxMessage = 1024;
// The source buffer: whole blocks of the read callback.
constexpr size_t kSourceBuffer = 16 * JPEG_READ_BLOCK;
// Start's layout for rows that libjpeg writes as A8R8G8B8 itself; no converter takes it.
constexpr DWORD kRowLibraryBgra = ROW_LAYOUT_COUNT;

struct SJpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// One call's libjpeg state, outside the frame that holds its recovery point.
struct SJpegCall {
    jpeg_decompress_struct cinfo;
    SJpegErrorManager error;
};

// One target of whole A8R8G8B8 pixels, on a machine where such a pixel is its bytes in blue,
// green, red, alpha order: libjpeg writes that layout itself (alpha 255) straight into the
// target's rows, with the same samples as its RGB rows, and no row is converted afterwards.
bool TakesLibraryBgra(const SDecodeTarget* targets, DWORD count) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (count != 1) return false;
    const SDecodeTarget& t = targets[0];
    return t.kind == DECODE_KIND_PIXELS && t.bytesPerPixel == 4 && t.channel == -1 &&
           t.mask[0] == 0x00FF0000 && t.mask[1] == 0x0000FF00 && t.mask[2] == 0x000000FF &&
           t.mask[3] == 0xFF000000;
}

}  // namespace

// The loader's libjpeg hooks and the bodies of its calls that run under a recovery point.
struct SJpegLoaderState {
    struct SSource {
        jpeg_source_mgr pub;
        JOCTET* buffer;    // kSourceBuffer bytes
        size_t delivered;  // since the stream was (re)started
        bool ended;        // the stream ran out: the buffer holds the stand-in end-of-image marker
        CJpegLoader* loader;
    };

    static void OutputMessage(j_common_ptr cinfo) {
        char text[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, text);
        std::u16string wide = Platform::Cp932ToUtf16(text);
        if (wide.size() > kMaxMessage) wide.resize(kMaxMessage);
        wide += u'\n';
        OutputDebugStringW(u"libjpeg : ");
        OutputDebugStringW(wide.c_str());
    }

    [[noreturn]] static void ErrorExit(j_common_ptr cinfo) {
        (*cinfo->err->output_message)(cinfo);
        longjmp(reinterpret_cast<SJpegErrorManager*>(cinfo->err)->jump, 1);
    }

    static SSource& Source(j_decompress_ptr cinfo) { return *reinterpret_cast<SSource*>(cinfo->src); }

    static void InitSource(j_decompress_ptr cinfo) {
        SSource& src = Source(cinfo);
        src.delivered = 0;
        src.ended = false;
        const DWORD r = src.loader->m_rewind(src.loader->m_user);
        if (r != 0) {
            PimLogPassOn(SRC_LOC, r);
            ERREXIT(cinfo, JERR_FILE_READ);
        }
    }

    // One block while the header is read, so that a header costs one block; while decoding,
    // blocks are gathered until a short one, since libjpeg's fast Huffman path needs several
    // kilobytes ahead of it in the buffer.
    static boolean FillInputBuffer(j_decompress_ptr cinfo) {
        SSource& src = Source(cinfo);
        CJpegLoader& l = *src.loader;
        const size_t capacity = l.m_headerFlag ? JPEG_READ_BLOCK : kSourceBuffer;
        size_t filled = 0;
        while (filled < capacity) {
            DWORD size = JPEG_READ_BLOCK;
            const DWORD r = l.m_read(src.buffer + filled, &size, l.m_headerFlag, l.m_user);
            if (r != 0) {
                PimLogPassOn(SRC_LOC, r);
                ERREXIT(cinfo, JERR_FILE_READ);
            }
            if (size > JPEG_READ_BLOCK) {  // more than the block holds: nothing it says can be trusted
                PimLogError(SRC_LOC, PIM_ERR_READ);
                ERREXIT(cinfo, JERR_FILE_READ);
            }
            filled += size;
            if (size < JPEG_READ_BLOCK) break;
        }
        if (filled == 0) {
            if (src.delivered == 0) {
                PimLogError(SRC_LOC, PIM_ERR_JPEG);
                ERREXIT(cinfo, JERR_INPUT_EMPTY);
            }
            // A stream cut short ends as if its end-of-image marker had come.
            WARNMS(cinfo, JWRN_JPEG_EOF);
            src.ended = true;
            src.buffer[0] = 0xFF;
            src.buffer[1] = JPEG_EOI;
            filled = 2;
        }
        src.pub.next_input_byte = src.buffer;
        src.pub.bytes_in_buffer = filled;
        src.delivered += filled;
        return TRUE;
    }

    static void SkipInputData(j_decompress_ptr cinfo, long n) {
        if (n <= 0) return;
        SSource& src = Source(cinfo);
        while (n > static_cast<long>(src.pub.bytes_in_buffer)) {
            n -= static_cast<long>(src.pub.bytes_in_buffer);
            FillInputBuffer(cinfo);
            // Past the end there is only the stand-in marker, which is kept: skipping it two bytes
            // a fill took a read for every two bytes a cut segment claimed.
            if (src.ended) return;
        }
        src.pub.next_input_byte += n;
        src.pub.bytes_in_buffer -= static_cast<size_t>(n);
    }

    static void TermSource(j_decompress_ptr) {}

    static bool InstallSource(j_decompress_ptr cinfo, CJpegLoader& l) {
        if (!cinfo || cinfo->src) return false;
        auto* src = static_cast<SSource*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                     JPOOL_PERMANENT, sizeof(SSource)));
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                      JPOOL_PERMANENT, kSourceBuffer));
        src->delivered = 0;
        src->ended = false;
        src->loader = &l;
        src->pub.init_source = InitSource;
        src->pub.fill_input_buffer = FillInputBuffer;
        src->pub.skip_input_data = SkipInputData;
        src->pub.resync_to_restart = jpeg_resync_to_restart;
        src->pub.term_source = TermSource;
        src->pub.bytes_in_buffer = 0;
        src->pub.next_input_byte = nullptr;
        cinfo->src = &src->pub;
        return true;
    }

    // Everything of the common frame after the recovery point: the decompressor, its source
    // and the header.
    static DWORD Open(SJpegCall& call, CJpegLoader& l) {
        jpeg_create_decompress(&call.cinfo);
        if (!InstallSource(&call.cinfo, l)) return PimLogError(SRC_LOC, PIM_ERR_JPEG);
        jpeg_read_header(&call.cinfo, TRUE);
        return PIM_OK;
    }

    static DWORD Header(SJpegCall& call, CJpegLoader& l) {
        if (setjmp(call.error.jump)) return PimLogError(SRC_LOC, PIM_ERR_JPEG);
        l.m_headerFlag = 1;
        const DWORD e = Open(call, l);
        l.m_headerFlag = 0;
        if (e) return e;
        l.m_width = call.cinfo.image_width;
        l.m_height = call.cinfo.image_height;
        l.m_colorSpace = static_cast<DWORD>(call.cinfo.out_color_space);
        l.m_progressive = call.cinfo.progressive_mode ? 1 : 0;
        return PIM_OK;
    }

    // Starts decompression and gives the row buffer and the row layout of the output.
    static DWORD Start(SJpegCall& call, CJpegLoader& l, JSAMPARRAY* row, DWORD* layout) {
        j_decompress_ptr cinfo = &call.cinfo;
        jpeg_start_decompress(cinfo);
        const unsigned long long rowBytes = static_cast<unsigned long long>(cinfo->output_width) *
                                            static_cast<unsigned>(cinfo->output_components);
        *row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                           static_cast<JDIMENSION>(rowBytes), 1);
        if (!*row) return PimLogError(SRC_LOC, PIM_ERR_NO_MEMORY);
        l.m_width = cinfo->image_width;
        l.m_height = cinfo->image_height;
        if (cinfo->out_color_space == JCS_GRAYSCALE && cinfo->output_components == 1) {
            *layout = ROW_GRAY;
        } else if (cinfo->out_color_space == JCS_RGB && cinfo->output_components == 3) {
            *layout = ROW_RGB;
        } else if (cinfo->out_color_space == JCS_EXT_BGRA && cinfo->output_components == 4) {
            *layout = kRowLibraryBgra;
        } else {
            return PimLogError(SRC_LOC, PIM_ERR_IMAGE_KIND);
        }
        return PIM_OK;
    }

    static DWORD Pixels(SJpegCall& call, CJpegLoader& l, DecodedPixelCallback callback, void* user) {
        if (setjmp(call.error.jump)) return PimLogError(SRC_LOC, PIM_ERR_JPEG);
        DWORD e = Open(call, l);
        if (e) return e;
        JSAMPARRAY row = nullptr;
        DWORD layout = 0;
        e = Start(call, l, &row, &layout);
        if (e) return e;
        j_decompress_ptr cinfo = &call.cinfo;
        const DWORD width = cinfo->output_width;
        SDecodedPixel pixel{l.m_width, l.m_height, 0, 0, 0, 0, 0, 255};
        while (cinfo->output_scanline < cinfo->output_height) {
            pixel.y = cinfo->output_scanline;
            jpeg_read_scanlines(cinfo, row, 1);
            const JSAMPLE* s = row[0];
            for (DWORD x = 0; x < width; ++x) {
                pixel.x = x;
                if (layout == ROW_GRAY) {
                    pixel.red = pixel.green = pixel.blue = *s++;
                } else {
                    pixel.red = s[0];
                    pixel.green = s[1];
                    pixel.blue = s[2];
                    s += 3;
                }
                callback(&pixel, user);
            }
        }
        jpeg_finish_decompress(cinfo);
        return PIM_OK;
    }

    static DWORD Targets(SJpegCall& call, CJpegLoader& l, SDecodeTarget* targets, DWORD count,
                         DecodeCancelCallback cancel, void* user) {
        if (setjmp(call.error.jump)) return PimLogError(SRC_LOC, PIM_ERR_JPEG);
        DWORD e = Open(call, l);
        if (e) return e;
        if (cancel(user)) return PimLogCancel(SRC_LOC);
        j_decompress_ptr cinfo = &call.cinfo;
        if (cinfo->out_color_space == JCS_RGB && TakesLibraryBgra(targets, count))
            cinfo->out_color_space = JCS_EXT_BGRA;
        JSAMPARRAY row = nullptr;
        DWORD layout = 0;
        e = Start(call, l, &row, &layout);
        if (e) return e;
        const DWORD width = cinfo->output_width;
        e = CheckTargetLimits(targets, count, width, cinfo->output_height, 0);
        if (e) return PimLogError(SRC_LOC, e);
        for (DWORD y = 0; cinfo->output_scanline < cinfo->output_height; ++y) {
            if (cancel(user)) return PimLogCancel(SRC_LOC);
            if (layout == kRowLibraryBgra) {
                JSAMPROW out = targets[0].bits + static_cast<std::ptrdiff_t>(y) * targets[0].pitch;
                jpeg_read_scanlines(cinfo, &out, 1);
                continue;
            }
            jpeg_read_scanlines(cinfo, row, 1);
            for (DWORD i = 0; i < count; ++i) {
                e = ConvertRow(targets[i], layout, row[0], y, width, nullptr);
                if (e) return PimLogPassOn(SRC_LOC, e);
            }
        }
        jpeg_finish_decompress(cinfo);
        return PIM_OK;
    }

    // Sets up the error manager and runs one operation; the decompressor is destroyed on
    // every path.
    template <class F>
    static DWORD Run(CJpegLoader& l, F&& body) {
        SJpegCall call;
        std::memset(&call, 0, sizeof call);
        call.cinfo.err = jpeg_std_error(&call.error.pub);
        if (!call.cinfo.err) return PimLogError(SRC_LOC, PIM_ERR_JPEG);
        call.error.pub.output_message = OutputMessage;
        call.error.pub.error_exit = ErrorExit;
        const DWORD e = body(call);
        // Safe at any stage: a decompressor that never got its memory manager has nothing to free.
        jpeg_destroy_decompress(&call.cinfo);
        l.m_headerFlag = 0;
        return e;
    }
};

DWORD CJpegLoader::Init(JpegReadCallback read, JpegRewindCallback rewind, DWORD reserved1, DWORD reserved2,
                        void* user) {
    if (!read || !rewind) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    m_read = read;
    m_rewind = rewind;
    m_reserved1 = reserved1;
    m_reserved2 = reserved2;
    m_user = user;
    return PIM_OK;
}

DWORD CJpegLoader::ReadHeader() {
    if (!m_read || !m_rewind) return PimLogError(SRC_LOC, PIM_ERR_NO_STREAM);
    return SJpegLoaderState::Run(*this,
                                 [this](SJpegCall& call) { return SJpegLoaderState::Header(call, *this); });
}

DWORD CJpegLoader::Decode(DecodedPixelCallback pixelCallback, void* user) {
    if (!m_read || !m_rewind) return PimLogError(SRC_LOC, PIM_ERR_NO_STREAM);
    if (!pixelCallback) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    return SJpegLoaderState::Run(
        *this, [&](SJpegCall& call) { return SJpegLoaderState::Pixels(call, *this, pixelCallback, user); });
}

DWORD CJpegLoader::DecodeToTargets(SDecodeTarget* targets, DWORD count, DecodeCancelCallback cancel,
                                   void* user) {
    if (!cancel) cancel = PimNeverCancel;
    if (!m_read || !m_rewind) return PimLogError(SRC_LOC, PIM_ERR_NO_STREAM);
    if (!targets && count != 0) return PimLogError(SRC_LOC, PIM_ERR_ARGUMENT);
    DWORD e = PrepareDecodeTargets(targets, count, DECODE_KINDS_JPEG);
    if (e) return PimLogPassOn(SRC_LOC, e);
    return SJpegLoaderState::Run(*this, [&](SJpegCall& call) {
        return SJpegLoaderState::Targets(call, *this, targets, count, cancel, user);
    });
}
