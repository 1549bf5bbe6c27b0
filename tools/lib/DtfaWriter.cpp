/*
 * Turns cp932 definition text into the binary DTFA form. CompileDefinitionText pulls statements
 * one at a time from CDefStatementReader and hands them to a CCompiler, which writes the header
 * first and then a record per statement, its arguments following the record head. Header, record
 * head, argument head and argument text are closed by separate CRCs. The bytes gather in a local
 * vector and reach the caller only on success. DefinitionTextFromUtf8 prepares the cp932 input
 * when the source is UTF-8.
 */
#include "tools/lib/DtfaWriter.h"

#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/user/DefFileStatements.h"
#include "Platform/win/CodePage.h"

namespace Tools {
namespace {

constexpr BYTE kRecordTag[4] = {'S', 'T', 'M', 'T'};

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

void PutU16(std::vector<BYTE>& out, DWORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}
void PutU32(std::vector<BYTE>& out, DWORD v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
// The CRC of the bytes from `from` to the end, big-endian.
void PutCrc(std::vector<BYTE>& out, size_t from, bool spoil = false) {
    WORD crc =
        static_cast<WORD>(Crc16Update(out.data() + from, static_cast<DWORD>(out.size() - from), nullptr));
    if (spoil) crc ^= 1;
    out.push_back(static_cast<BYTE>(crc >> 8));
    out.push_back(static_cast<BYTE>(crc));
}

// Later messages are dropped, so the caller reports the first problem met. `user` must point to
// the u16string handed to the CDefReporter.
int KeepMessage(const SSrcLoc*, const WCHAR* message, void* user) {
    auto* kept = static_cast<std::u16string*>(user);
    if (kept->empty()) *kept = message;
    return 0;
}

class CCompiler {
public:
    explicit CCompiler(const SDtfaFaults& faults) : m_faults(faults) {}

    void Header(std::vector<BYTE>& out) const {
        const std::string magic = m_faults.magic.value_or(std::string(DTFA_MAGIC, DTFA_MAGIC + 4));
        out.insert(out.end(), magic.begin(), magic.end());
        PutU32(out, m_faults.version.value_or(DTFA_VERSION));
        // The CRC starts at offset 0, so Header has to run while `out` is still empty. It is taken
        // after the magic and version are replaced, which keeps it right for those two faults.
        PutCrc(out, 0, m_faults.badHeaderCrc);
    }

    void Record(std::vector<BYTE>& out, DWORD kind, const SDefArgs& args) {
        const size_t head = out.size();
        out.insert(out.end(), kRecordTag, kRecordTag + 4);
        PutU32(out, kind);
        PutU16(out, args.Count());
        // Covers tag, kind and count, 4 + 4 + 2 = 10 bytes; the arguments carry CRCs of their own.
        PutCrc(out, head);
        for (DWORD i = 0; i < args.Count(); ++i)
            Argument(out, i, Platform::Utf16ToCp932(args.At(i)), args.TypeAt(i));
    }

    // Whether every fault asked for found an argument to break.
    bool AllFaultsPlaced() const {
        return m_placed || !(m_faults.flipTextByte || m_faults.badArgumentCrc || m_faults.longText);
    }

private:
    void Argument(std::vector<BYTE>& out, DWORD index, std::string text, DWORD type) {
        // The argument faults aim at the first argument with text, in whichever record it stands;
        // m_placed then keeps later arguments whole.
        const bool first = !m_placed && !text.empty();
        // Done before the length and both CRCs are written, so those agree with the new size.
        if (first && m_faults.longText) text.resize(DEF_MAX_TOKEN_BYTES + 1, 'A');
        const size_t head = out.size();
        PutU16(out, index);
        PutU16(out, static_cast<DWORD>(text.size()));
        PutU32(out, type);
        PutCrc(out, head, first && m_faults.badArgumentCrc);
        const size_t body = out.size();
        for (char c : text)
            out.push_back(static_cast<BYTE>(c) ^ DTFA_TEXT_XOR);
        PutCrc(out, body);
        // Flipped after the CRC was taken over the stored, XORed bytes, so the two no longer
        // match. out[body] exists because `first` requires text.
        if (first && m_faults.flipTextByte) out[body] ^= 0x01;
        m_placed = m_placed || first;
    }

    const SDtfaFaults& m_faults;
    bool m_placed = false;
};

}  // namespace

bool CompileDefinitionText(std::string_view cp932, const SDtfaFaults& faults, std::vector<BYTE>* out,
                           std::string* error) {
    if (cp932.size() > 0xFFFFFFFFu) return Fail(error, "text too large");
    std::u16string message;
    CDefByteSource source(reinterpret_cast<const BYTE*>(cp932.data()), static_cast<DWORD>(cp932.size()));
    CDefReporter reporter(KeepMessage, &message);
    CDefStatementReader reader(&source, false, &reporter);
    CCompiler compiler(faults);
    std::vector<BYTE> bytes;
    compiler.Header(bytes);
    SDefArgs args;
    for (;;) {
        DWORD kind = 0;
        const HRESULT hr = faults.unchecked ? reader.NextAsWritten(&args, &kind) : reader.Next(&args, &kind);
        if (FAILED(hr))
            return Fail(error, message.empty() ? std::string("cannot read the text")
                                               : Platform::Utf16ToUtf8(message));
        // The loop leaves without recording the end marker, so the noEndRecord fault alone decides
        // whether it is written below.
        if (kind == DEF_END_OF_DATA) break;
        compiler.Record(bytes, kind, args);
    }
    if (!faults.noEndRecord) compiler.Record(bytes, DEF_END_OF_DATA, SDefArgs());
    // Without this a requested fault that hit nothing would pass off an intact file as a broken
    // one.
    if (!compiler.AllFaultsPlaced()) return Fail(error, "no argument text to break");
    *out = std::move(bytes);
    return true;
}

bool DefinitionTextFromUtf8(std::string_view utf8, std::string* cp932, std::string* error) {
    const std::u16string wide = Platform::Utf8ToUtf16(utf8);
    std::string bytes = Platform::Utf16ToCp932(wide);
    // Two round trips: the first finds characters that cp932 cannot give back, the second finds
    // input that was not well-formed UTF-8.
    if (Platform::Cp932ToUtf16(bytes) != wide || Platform::Utf16ToUtf8(wide) != utf8)
        return Fail(error, "the text is not UTF-8 with a cp932 form");
    *cp932 = std::move(bytes);
    return true;
}

}  // namespace Tools
