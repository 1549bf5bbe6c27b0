/*
 * Turns scene source text into a parsed scene by way of a real file: source to description,
 * description to bytes, bytes to disk, then the scene's own parser on a file handle.
 */
#include "tests/support/VgsKit.h"

#include <gtest/gtest.h>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/ImageLoadKit.h"

namespace TestSupport {

Tools::SVgsScene VgsScene(const std::string& source) {
    Tools::SVgsScene scene;
    std::string error;
    // The expectation does not stop the test: after a parse error the caller still gets the scene
    // as far as it was filled.
    EXPECT_TRUE(Tools::ParseVgsSource(source, &scene, &error)) << error;
    return scene;
}

Tools::Bytes VgsBytes(const std::string& source, const Tools::SVgsFaults& faults, Tools::SVgsLayout* layout) {
    return Tools::BuildVgsFile(VgsScene(source), faults, layout);
}

HRESULT ParseVgsBytes(const CTempDir& dir, const Tools::Bytes& bytes, CVGScene* scene) {
    const auto path = dir.Write("scene.vgs", std::string(bytes.begin(), bytes.end()));
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HRESULT hr = scene->Parse(file, static_cast<LONGLONG>(bytes.size()));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return hr;
}

Tools::SVykContainer VgsPack(const std::vector<std::string>& names, DWORD side) {
    // The picture is encoded once and copied for each name, so the entries differ by name alone.
    std::vector<Bytes> pictures(names.size(), CImageLoadWorld::KnownPng(side, side));
    return CImageLoadWorld::Container(pictures, names);
}

}  // namespace TestSupport
