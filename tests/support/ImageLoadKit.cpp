/*
 * Sets up the program's global state for image-loading tests, makes their input files and reads
 * textures back. The constructor puts a device on g_Graphics, resets the engine state, writes and
 * reads a registry file, then starts the worker thread; the destructor stops the worker before it
 * resets the state again. Pictures follow a fixed formula, so a test can work out the pixel it
 * expects at a position.
 */
#include "tests/support/ImageLoadKit.h"

#include "Common/DirectGraphics/Texture.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/main/EngineState.h"
#include "Platform/win/CodePage.h"
#include "tests/support/RegistryText.h"

namespace TestSupport {

namespace {

SGfxGraphicsOptions ProgramDevice() {
    SGfxGraphicsOptions options;
    options.target = &g_Graphics;
    return options;
}

}  // namespace

CImageLoadWorld::CImageLoadWorld(const std::string& dataFolder)
    : gfx(ProgramDevice()), m_Registry("TALVONEX_REGISTRY", dir.File("registry.reg").string()) {
    ResetEngineState();
    const std::string folder = dir.Path().string() + "/";
    // With no data folder given, the test's own folder serves as one.
    const std::string data = dataFolder.empty() ? folder : dataFolder;
    // The file must be in place before ReadRegistrySettings runs.
    dir.Write("registry.reg", ProgramRegistryText(folder, data, folder));
    EXPECT_TRUE(ReadRegistrySettings());
    EXPECT_EQ(g_ThreadWorker.Start(nullptr, 0), TJ_OK);
}

CImageLoadWorld::~CImageLoadWorld() {
    g_ThreadWorker.Stop();
    ResetEngineState();
}

Bytes CImageLoadWorld::KnownPng(DWORD width, DWORD height) {
    return ArgbPng(width, height, KnownArgb);
}

DWORD CImageLoadWorld::KnownArgb(DWORD x, DWORD y) {
    // At (10, 20) red is 10, green 20 and blue 70 + 60 = 130, which gives 0xFF0A1482. The pattern
    // repeats every 256 pixels in both directions.
    return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x * 7 + y * 3) & 0xFF);
}

Tools::SVykContainer CImageLoadWorld::Container(const std::vector<Bytes>& pictures,
                                                const std::vector<std::string>& names) {
    Tools::SVykContainer container;
    for (size_t i = 0; i < pictures.size(); ++i) {
        Tools::SVykImage image;
        // The list of names may be shorter than the pictures or hold empty entries; those images
        // get no name chunk.
        if (i < names.size() && !names[i].empty()) {
            image.chunks.push_back(
                Tools::VykNameChunk(Platform::Utf16ToCp932(Platform::Utf8ToUtf16(names[i]))));
        }
        image.chunks.push_back(Tools::VykPictureChunk(pictures[i]));
        container.images.push_back(image);
    }
    return container;
}

std::u16string CImageLoadWorld::Write(const std::string& name, const Bytes& bytes) {
    // Building the string from a range keeps zero bytes.
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    return dir.U16() + u"/" + Platform::Utf8ToUtf16(name);
}

std::u16string CImageLoadWorld::WriteVyk(const std::string& name, const Tools::SVykContainer& container) {
    return TestSupport::WriteVyk(dir, name, container);
}

std::vector<DWORD> CImageLoadWorld::Pixels(CTexture& texture) {
    const UINT size = texture.GetSize();
    // Assumes a square texture with 32-bit pixels. The result is packed tight whatever the pitch,
    // and empty when the lock fails.
    std::vector<DWORD> pixels(static_cast<size_t>(size) * size);
    void* bits = nullptr;
    INT pitch = 0;
    if (FAILED(texture.LockRect(0, nullptr, D3DLOCK_READONLY, &bits, &pitch))) return {};
    for (UINT y = 0; y < size; ++y) {
        const auto* row =
            reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * pitch);
        std::copy(row, row + size, pixels.begin() + static_cast<size_t>(y) * size);
    }
    texture.UnlockRect(0);
    return pixels;
}

}  // namespace TestSupport
