// A world for the image loading utilities: a fresh data folder (through a registry file), the
// program's device object made headless, the engine's state reset at both ends (the calling
// thread as the main thread) and the job worker running. Pictures are RGBA PNGs whose every pixel is known.
#pragma once

#include <string>

#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/VykKit.h"

class CTexture;

namespace TestSupport {

class CImageLoadWorld {
public:
    // dataFolder: a folder of the caller's instead of a fresh one (UTF-8, ending with '/').
    explicit CImageLoadWorld(const std::string& dataFolder = {});
    ~CImageLoadWorld();
    CImageLoadWorld(const CImageLoadWorld&) = delete;
    CImageLoadWorld& operator=(const CImageLoadWorld&) = delete;

    // An RGBA PNG of width x height whose pixel (x, y) is KnownArgb(x, y).
    static Bytes KnownPng(DWORD width, DWORD height);
    static DWORD KnownArgb(DWORD x, DWORD y);
    // A container of one image per picture (each with the name given, when not empty).
    static Tools::SVykContainer Container(const std::vector<Bytes>& pictures,
                                          const std::vector<std::string>& names = {});
    // Writes a file of the data folder; answers its full path as the program names it.
    std::u16string Write(const std::string& name, const Bytes& bytes);
    std::u16string WriteVyk(const std::string& name, const Tools::SVykContainer& container);
    // Level 0 of a 32-bit system texture, row by row.
    static std::vector<DWORD> Pixels(CTexture& texture);

    CTempDir dir;
    LogCapture log;
    CGfxTestGraphics gfx;

private:
    CScopedEnv m_Registry;
};

}  // namespace TestSupport
