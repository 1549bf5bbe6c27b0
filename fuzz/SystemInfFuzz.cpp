// The system-settings file "TalvonexSys.bin": the settings record, the key assignment and the
// analog settings. What reads back is written again and must read back once more.
#include <cstdint>

#include "Common/SystemOption/SystemInfFile.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("sys.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    CSystemInf record;
    CKeyAssignInfo keys;
    CAnalogKeySettingPack analog;
    DWORD read = 0;
    if (FAILED(ReadSystemInfFile(path.c_str(), &record, &keys, &analog, &read))) return 0;

    const std::u16string again = FuzzSupport::WriteInput("sys2.bin", "");
    DWORD written = 0;
    if (FAILED(WriteSystemInfFile(again.c_str(), &record, &keys, &analog, &written))) __builtin_trap();
    CSystemInf record2;
    CKeyAssignInfo keys2;
    CAnalogKeySettingPack analog2;
    DWORD reread = 0;
    if (FAILED(ReadSystemInfFile(again.c_str(), &record2, &keys2, &analog2, &reread)) || reread != written)
        __builtin_trap();
    return 0;
}
