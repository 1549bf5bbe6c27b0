// Binary text streams ("QBTS") as a saved message keeps them: read a block; whatever reads is
// used as the message text does (appends, records, character counts), written and read back to
// the same records.
#include <cstdint>
#include <vector>

#include "Lib/app/File.h"
#include "Lib/user/QbtsStream.h"
#include "fuzz/support/FuzzInput.h"

namespace {

std::vector<std::vector<BYTE>> Records(const CQbtsStream& stream) {
    std::vector<std::vector<BYTE>> records;
    for (DWORD i = 0; i < stream.GetRecordCount(); ++i) {
        const int length = stream.GetRecord(0, i, nullptr, 0);
        if (length < 0) __builtin_trap();
        std::vector<BYTE> bytes(static_cast<size_t>(length));
        if (stream.GetRecord(0, i, bytes.data(), static_cast<DWORD>(bytes.size())) != length)
            __builtin_trap();
        CountQbtsChars(bytes.data(), static_cast<DWORD>(bytes.size()));
        records.push_back(std::move(bytes));
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x400000) return 0;
    FuzzSupport::Quiet();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string path = FuzzSupport::WriteInput("text.bin", bytes);
    CRWFile input;
    if (FAILED(input.Open(path.c_str(), true, false, false))) return 0;
    CQbtsStream stream(1024);
    if (FAILED(stream.Read(input.GetHandle()))) return 0;
    const auto read = Records(stream);

    const std::u16string againPath = FuzzSupport::WriteInput("again.bin", {});
    CRWFile out;
    if (FAILED(out.Open(againPath.c_str(), true, true, true))) return 0;
    if (FAILED(stream.Write(out.GetHandle()))) __builtin_trap();
    out.SeekTo(0, FILE_BEGIN);
    CQbtsStream again;
    if (FAILED(again.Read(out.GetHandle())) || Records(again) != read) __builtin_trap();

    // The message text's use: append after the mark, then roll back to it.
    const std::string text(bytes.substr(0, 64));
    stream.AppendText(text.c_str());
    stream.AppendRecords(1, data, size);
    Records(stream);
    if (FAILED(stream.Rollback()) || Records(stream) != read) __builtin_trap();
    return 0;
}
