// Compiled command data: load a file, look up every name, and walk every command with its
// parameters as the scenario player would, calls and returns included.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Common/cdreader/ParamAccess3.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// The reader takes a file handle, as an archive entry gives it.
HANDLE OpenInput(const uint8_t* data, size_t size) {
    const std::u16string path =
        FuzzSupport::WriteInput("commands.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCdReader3Factor reader;
    // The reader gets the input's length along with the handle; a file it refuses ends the run
    // here.
    if (FAILED(reader.Read(OpenInput(data, size), static_cast<DWORD>(size)))) return 0;

    std::array<DWORD, 50> globals{};
    std::array<DWORD, 500> locals{};
    CParamAccess3 access;
    access.SetReaders(&reader);
    // The counts must match the two arrays above, since they are all that tells the accessor where
    // each array ends.
    access.SetVariables(globals.data(), 50, 0x8000, locals.data(), 500);

    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        const auto table = static_cast<ECdNameTable>(t);
        for (DWORD i = 0; i < reader.GetNameCount(table); ++i) {
            // A name record starts with a four-byte stream offset, then the name's length in bytes
            // at offset 4; the CP932 text follows the header.
            const BYTE* record = reader.GetNameIndex(table)[i];
            const std::u16string name = Platform::Cp932ToUtf16(std::string(
                reinterpret_cast<const char*>(record) + CD_NAME_RECORD_HEADER, CdGetU32(record + 4)));
            if (reader.FindOffset(table, name.c_str()) >= 0) access.SeekOffset(CdGetU32(record));
        }
    }

    // The name lookups above may have left the cursor at any name's offset, so the walk starts
    // again from the beginning.
    access.SeekOffset(0);
    // Calls and returns can move the cursor backwards, so the walk is bounded by a step count and
    // not by position: a stream of ten records gets at most ten steps, even if it loops.
    const DWORD steps = reader.GetStreamSize() / CD_RECORD_SIZE;
    for (DWORD step = 0; step < steps; ++step) {
        CCdReader31& cursor = access.GetCursor();
        // With 16 levels saved, or when the push fails, a call is handled like any other command
        // and its parameters are read.
        if (cursor.GetCommandId() == SCMD_CALL_FUNCTION && access.GetParamStack().size() < 16) {
            if (SUCCEEDED(access.PushParamStack())) {
                cursor.Next();
                continue;
            }
        } else if (cursor.GetCommandId() == SCMD_RETURN && !access.GetParamStack().empty()) {
            access.PopParamStack();
        }
        CParamCtrl3 params(&access);
        if (SUCCEEDED(params.Setup(cursor.GetParamCount()))) {
            for (DWORD i = 0; i < params.GetCount(); ++i) {
                // Writing through the reference checks that it names real storage; the unsigned
                // add wraps.
                if (DWORD* slot = params.GetVarRef(i)) *slot += 1;
                if (params.GetType(i) != PARAM_TYPE_STRING) params.GetInt(i);
            }
        }
        cursor.Next();
    }
    return 0;
}
