// Eso animation files for tests: sources written by the animation tool's library and read back
// from a file of a test folder. Free of GoogleTest, except that a source that does not parse
// fails the test.
#pragma once

#include <string>

#include "Common/eso/EsoFile.h"
#include "tests/support/TempDir.h"
#include "tools/lib/EsoWriter.h"

namespace TestSupport {

Tools::Bytes EsoBytes(const std::string& source, const Tools::SEsoFaults& faults = {});
// Writes the bytes as "anim.eso" of the folder and reads the whole file, selecting the component.
INT ReadEsoBytes(const CTempDir& dir, const Tools::Bytes& bytes, CEsoFileImage* image, const WCHAR* component);
// The two together.
INT ReadEsoSource(const CTempDir& dir, const std::string& source, CEsoFileImage* image, const WCHAR* component,
                  const Tools::SEsoFaults& faults = {});

}  // namespace TestSupport
