// Eso animation files for tests: sources written by the animation tool's library and read back
// from a file of a test folder. Free of GoogleTest, except that a source that does not parse
// fails the test.
#pragma once

#include <string>

#include <vector>

#include "Common/eso/EsoFile.h"
#include "Common/eso/EsoObject.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/TempDir.h"
#include "tools/lib/EsoWriter.h"

namespace TestSupport {

Tools::Bytes EsoBytes(const std::string& source, const Tools::SEsoFaults& faults = {});
// Writes the bytes as "anim.eso" of the folder and reads the whole file, selecting the component.
INT ReadEsoBytes(const CTempDir& dir, const Tools::Bytes& bytes, CEsoFileImage* image, const WCHAR* component);
// The two together.
INT ReadEsoSource(const CTempDir& dir, const std::string& source, CEsoFileImage* image, const WCHAR* component,
                  const Tools::SEsoFaults& faults = {});

// The shared eso state over an image-loading world (data folder, the program's device object
// made headless, the job worker): texture and object pools made, freed again at the end.
class CEsoWorld {
public:
    // dataFolder: as CImageLoadWorld takes it (empty: a fresh one).
    explicit CEsoWorld(const std::string& dataFolder = {});
    ~CEsoWorld();
    CEsoWorld(const CEsoWorld&) = delete;
    CEsoWorld& operator=(const CEsoWorld&) = delete;

    // A new pool object linked last under the parent in both trees (null: the scene root), visible.
    CTest3DObject* Object(CTest3DObject* parent = nullptr);
    // A screen-plane rectangle of one opaque colour (0xRRGGBB) in pixels from the screen's centre
    // (y up): left, top, right, bottom.
    CTest3DObject* Rect(CTest3DObject* parent, DWORD rgb, float left, float top, float right, float bottom);
    // Updates the tree and draws both groups over a black frame; the back buffer's pixels.
    std::vector<DWORD> Draw();

    CImageLoadWorld world;
};

// Writes the animation source as "ef/<name>" of the world's data folder, where the players read
// it once the effect archive is selected (SetEsoArchive("ef.arc", "ef")).
void WriteEffectFile(const CEsoWorld& eso, const std::string& name, const std::string& source);
// A version-1 file of one part "p" of the length and an 800 x 600 canvas, with the command lines.
std::string EsoPart(float seconds, const std::string& commands);

// The pixel at (x, y) of an 800-wide frame as 0xRRGGBB.
inline DWORD PixelRgb(const std::vector<DWORD>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
}

}  // namespace TestSupport
