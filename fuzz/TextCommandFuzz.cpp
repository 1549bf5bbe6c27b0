// A compiled text command with its lines and ruby records: the input is a u32 stream size, the
// command stream and the data block, made into a script file; every record is then read as a
// text command, as the text command handler reads the one under the cursor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Common/cdreader/ParamAccess3.h"
#include "Game/AdvPart/TextCommands.h"
#include "Platform/win/WinFile.h"
#include "fuzz/support/FuzzInput.h"
#include "tools/lib/TevaWriter.h"

namespace {

HANDLE OpenInput(const std::vector<BYTE>& bytes) {
    const std::u16string path = FuzzSupport::WriteInput(
        "text.bin", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    size_t streamSize = CdGetU32(data);
    if (streamSize > size - 4) streamSize = size - 4;
    streamSize -= streamSize % CD_RECORD_SIZE;
    if (streamSize == 0) return 0;
    Tools::STevaImage image;
    image.stream.assign(data + 4, data + 4 + streamSize);
    image.data.assign(data + 4 + streamSize, data + size);
    Tools::STevaFaults faults;
    faults.unchecked = true;
    std::vector<BYTE> file;
    if (!Tools::BuildTevaFile(image, faults, &file)) return 0;
    CCdReader3Factor reader;
    if (FAILED(reader.Read(OpenInput(file), static_cast<DWORD>(file.size())))) return 0;

    DWORD globals[50] = {};
    DWORD locals[500] = {};
    CParamAccess3 access;
    access.SetReaders(&reader);
    access.SetVariables(globals, 50, 0x8000, locals, 500);
    for (DWORD offset = 0; offset < streamSize; offset += CD_RECORD_SIZE) {
        if (!access.SeekOffset(offset)) continue;
        CQavWork_Text work;
        if (SUCCEEDED(ReadTextCommand(&access, &work))) {
            // What the wait works read of it.
            work.m_Stream.GetRecordCount();
            for (size_t i = 0; i < work.m_Ruby.GetCount(); ++i)
                work.m_Ruby.GetEntry(i);
        }
    }
    return 0;
}
