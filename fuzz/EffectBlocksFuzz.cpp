// The screen-effect save blocks ("VIBB", "SHAK", "FCSL", "SMTH", "EFCT"), each read from the input
// after its first byte, which chooses the reader. A block that reads must write back to the bytes
// it was read from. The focus lines and the smooth restart from their blocks: a focus-line record
// that reads is set up in an emitter that then runs a few frames, a smooth record sets up a blur.
#include <cstdint>
#include <string>

#include "Common/EffectControl/EffectSaveBlock.h"
#include "Common/EffectControl/FocusLine.h"
#include "Common/EffectControl/Smooth.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"
#include "Platform/win/Random.h"

namespace {

// The record read, or nothing when the reader refused the block.
template <class T>
bool ReadAndRewrite(HANDLE file, const std::string& input, DWORD size, HRESULT (*reader)(HANDLE, T*),
                    HRESULT (*writer)(HANDLE, const T*), T* record = nullptr) {
    T read{};
    if (FAILED(reader(file, &read))) return false;
    const std::string again = FuzzSupport::WrittenBytes([&](HANDLE out) { return writer(out, &read); });
    if (again.size() != size || input.compare(0, size, again) != 0) __builtin_trap();
    if (record) *record = read;
    return true;
}

// Frames of the longest game step, then a move of the focus point and a drain.
void RunFocusLines(const SFocusLineParam& param) {
    Platform::srand(1);
    CFocusLine lines;
    if (FAILED(SetupFocusLine(&lines, &param))) return;
    for (int i = 0; i < 4; ++i)
        lines.Update(100);
    const D3DXVECTOR2 moved(static_cast<float>(param.centreY), static_cast<float>(param.centreX));
    lines.SetCentre(&moved);
    lines.SetEmitting(false);
    lines.Update(16);
    lines.Update(1000);
    if (!lines.GetLines().empty()) __builtin_trap();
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
        case 2: {
            SFocusLineParam param{};
            if (ReadAndRewrite(handle, bytes, FOCUS_LINE_BLOCK_SIZE, ReadFocusLineParam, WriteFocusLineParam, &param))
                RunFocusLines(param);
            break;
        }
        case 3: {
            SSmoothParam param{};
            CSmooth smooth;
            if (ReadAndRewrite(handle, bytes, SMOOTH_BLOCK_SIZE, ReadSmoothParam, WriteSmoothParam, &param) &&
                SUCCEEDED(smooth.Setup(param.steps)) && smooth.GetSteps() != param.steps)
                __builtin_trap();
            break;
        }
        default:
            ReadAndRewrite(handle, bytes, ESO_EFFECT_BLOCK_SIZE, ReadEsoEffectParam, WriteEsoEffectParam);
            break;
    }
    return 0;
}
