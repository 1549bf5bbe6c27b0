// The screen-effect save blocks ("VIBB", "SHAK", "FCSL", "SMTH", "EFCT"), each read from the input
// after its first byte, which chooses the reader. A block that reads must write back to the bytes
// it was read from.
#include <cstdint>
#include <string>

#include "Common/EffectControl/EffectSaveBlock.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

namespace {

template <class T>
void ReadAndRewrite(HANDLE file, const std::string& input, DWORD size, HRESULT (*reader)(HANDLE, T*),
                    HRESULT (*writer)(HANDLE, const T*)) {
    T record{};
    if (FAILED(reader(file, &record))) return;
    const std::string again = FuzzSupport::WrittenBytes("again.bin", [&](HANDLE out) { return writer(out, &record); });
    if (again.size() != size || input.compare(0, size, again) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    FuzzSupport::CInputReader input(data, size);
    const BYTE reader = input.Byte();
    const std::string bytes(input.Rest());
    const std::u16string path = FuzzSupport::WriteInput("block.bin", bytes);
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    const HANDLE handle = file.GetHandle();
    switch (reader % 5) {
        case 0:
            ReadAndRewrite(handle, bytes, VIBRATE_BLOCK_SIZE, ReadVibrateParam, WriteVibrateParam);
            break;
        case 1:
            ReadAndRewrite(handle, bytes, SHAKE_BLOCK_SIZE, ReadShakeParam, WriteShakeParam);
            break;
        case 2:
            ReadAndRewrite(handle, bytes, FOCUS_LINE_BLOCK_SIZE, ReadFocusLineParam, WriteFocusLineParam);
            break;
        case 3:
            ReadAndRewrite(handle, bytes, SMOOTH_BLOCK_SIZE, ReadSmoothParam, WriteSmoothParam);
            break;
        default:
            ReadAndRewrite(handle, bytes, ESO_EFFECT_BLOCK_SIZE, ReadEsoEffectParam, WriteEsoEffectParam);
            break;
    }
    return 0;
}
