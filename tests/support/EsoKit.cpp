#include "tests/support/EsoKit.h"

#include <gtest/gtest.h>

#include "Common/eso/EsoPlayer.h"
#include "Common/eso/EsoTexture.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace TestSupport {

Tools::Bytes EsoBytes(const std::string& source, const Tools::SEsoFaults& faults) {
    Tools::SEsoSource parsed;
    std::string error;
    EXPECT_TRUE(Tools::ParseEsoSource(source, &parsed, &error)) << error;
    return Tools::BuildEsoFile(parsed, faults);
}

INT ReadEsoBytes(const CTempDir& dir, const Tools::Bytes& bytes, CEsoFileImage* image, const WCHAR* component) {
    const auto path = dir.Write("anim.eso", std::string(bytes.begin(), bytes.end()));
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CPartialFile window;
    const HRESULT opened = window.OpenWindow(file, static_cast<DWORD>(bytes.size()));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (FAILED(opened)) return ESO_ERR_READ;
    CEsoFileReader reader;
    return reader.ReadFrom(&window, image, component);
}

INT ReadEsoSource(const CTempDir& dir, const std::string& source, CEsoFileImage* image, const WCHAR* component,
                  const Tools::SEsoFaults& faults) {
    return ReadEsoBytes(dir, EsoBytes(source, faults), image, component);
}

CEsoWorld::CEsoWorld(const std::string& dataFolder) : world(dataFolder) {
    EXPECT_EQ(EsoCreateTextures(), S_OK);
}

CEsoWorld::~CEsoWorld() {
    ShutdownEso();
}

}  // namespace TestSupport
