// The teva compiler's script source, UTF-8 or cp932. A script it accepts makes compiled data the
// program's reader loads, and a line map that places the first command.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/cdreader/CdReader3.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "fuzz/support/FuzzInput.h"
#include "tools/lib/TevaCompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    static const std::vector<Tools::SVarInput> variables = {{3, u"nBoot"}, {0x8000, u"rv"}, {0x8001, u"名前"}};
    Tools::STevaImage image;
    std::vector<Tools::STevaLine> lines;
    std::string error;
    if (!Tools::CompileTeva("fuzz.teva", std::string(reinterpret_cast<const char*>(data), size), variables, &image,
                            &error, &lines))
        return 0;
    std::vector<BYTE> bytes;
    if (!Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) return 0;  // past the format's sizes

    const std::u16string path = FuzzSupport::WriteInput("fuzz.bin", std::string(bytes.begin(), bytes.end()));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    CCdReader3Factor reader;
    if (reader.Read(file, static_cast<DWORD>(bytes.size())) != S_OK) __builtin_trap();  // closes the file
    std::string where;
    if (!Tools::LocateTevaOffset(Tools::TevaLineMap("fuzz.teva", image, lines), 0, &where, &error))
        __builtin_trap();
    return 0;
}
