/*
 * Takes a script from source to a loaded reader: CompileScript gives an image, LoadScriptImage
 * turns it into file bytes, and LoadScriptBytes puts those through a real file and handle.
 */
#include "tests/support/TevaKit.h"

#include <gtest/gtest.h>

#include "Platform/win/WinFile.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

Tools::STevaImage CompileScript(const std::string& source, const std::vector<Tools::SVarInput>& variables) {
    Tools::STevaImage image;
    std::string error;
    EXPECT_TRUE(Tools::CompileTeva("test.teva", source, variables, &image, &error)) << error;
    return image;
}

HRESULT LoadScriptBytes(const std::vector<BYTE>& bytes, CCdReader3Factor* reader, DWORD size,
                        HANDLE* handle) {
    CTempDir dir;
    dir.Write("script.bin", std::string(bytes.begin(), bytes.end()));
    const HANDLE file = CreateFileW((dir.U16() + u"/script.bin").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    // Handed out before the read, so the caller has it even when Read fails.
    if (handle) *handle = file;
    // Only 0xFFFFFFFF means the real count; other values, 0 included, go through as given. For 100
    // bytes, size 40 tells the reader 40.
    return reader->Read(file, size == 0xFFFFFFFF ? static_cast<DWORD>(bytes.size()) : size);
}

HRESULT LoadScriptImage(const Tools::STevaImage& image, CCdReader3Factor* reader,
                        const Tools::STevaFaults& faults) {
    std::vector<BYTE> bytes;
    std::string error;
    EXPECT_TRUE(Tools::BuildTevaFile(image, faults, &bytes, nullptr, &error)) << error;
    return LoadScriptBytes(bytes, reader);
}

}  // namespace TestSupport
