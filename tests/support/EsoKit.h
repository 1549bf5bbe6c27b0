// Eso animation files for tests: sources written by the animation tool's library and read back
// from a file of a test folder. Free of GoogleTest, except that a source that does not parse
// fails the test.
#pragma once

#include <string>

#include "Common/eso/EsoFile.h"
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
// made headless, the job worker): the texture pool made, freed again at the end.
class CEsoWorld {
public:
    // dataFolder: as CImageLoadWorld takes it (empty: a fresh one).
    explicit CEsoWorld(const std::string& dataFolder = {});
    ~CEsoWorld();
    CEsoWorld(const CEsoWorld&) = delete;
    CEsoWorld& operator=(const CEsoWorld&) = delete;

    CImageLoadWorld world;
};

}  // namespace TestSupport
