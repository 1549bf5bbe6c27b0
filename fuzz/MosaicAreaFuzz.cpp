// Mosaic blocks over arbitrary bytes: the block read from memory, its shapes placed on a screen,
// moved and transformed with numbers taken from the input's first bytes.
#include <cstdint>
#include <cstring>

#include "Lib/app/MosaicAreaEs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    CMosaicArea image;
    if (image.LoadFromMemory(data, static_cast<DWORD>(size)) != MOSAIC_OK) return 0;
    CEsMosaicArea screen, frame;
    screen.Create(100, 800, 600);
    frame.Create(8, 800, 600);
    const RECT clip{0, 0, 400, 300};
    screen.SetFromMosaic(&image, nullptr);
    screen.AppendMosaic(&image, &clip);
    // Transform numbers from the block's first bytes, so they vary with the input.
    float numbers[5] = {1, 1, 0, 0, 0};
    std::memcpy(numbers, data, size < sizeof numbers ? size : sizeof numbers);
    EsMosaicAddTranslated(&frame, &screen, &clip, static_cast<INT>(size), -static_cast<INT>(size));
    EsMosaicAddTransformed(&frame, &screen, nullptr, 400, 300, numbers[0], numbers[1], numbers[2], numbers[3],
                           numbers[4]);
    frame.CopyFrom(&screen, &clip);
    return 0;
}
