// Scenes for tests: sources written by the scene tool's library, parsed from a file of a test
// folder, and texture packs of known pictures. Free of GoogleTest, except that a source that
// does not parse fails the test.
#pragma once

#include <string>
#include <vector>

#include "Common/vgs/VGScene.h"
#include "tests/support/TempDir.h"
#include "tools/lib/VgsWriter.h"
#include "tools/lib/VykWriter.h"

namespace TestSupport {

Tools::SVgsScene VgsScene(const std::string& source);
Tools::Bytes VgsBytes(const std::string& source, const Tools::SVgsFaults& faults = {},
                      Tools::SVgsLayout* layout = nullptr);
// Writes the bytes as "scene.vgs" of the folder and parses the whole file.
HRESULT ParseVgsBytes(const CTempDir& dir, const Tools::Bytes& bytes, CVGScene* scene);
// A pack of side x side pictures (CImageLoadWorld::KnownPng) under the names given.
Tools::SVykContainer VgsPack(const std::vector<std::string>& names, DWORD side = 8);

}  // namespace TestSupport
