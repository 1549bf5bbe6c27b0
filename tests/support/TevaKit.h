// Compiled scripts for tests: compile a source, store an image as a file and load it into a
// reader through a file handle, as the scenario loader hands an archive entry over.
#pragma once

#include <string>
#include <vector>

#include "Common/cdreader/CdReader3.h"
#include "tools/lib/TevaCompiler.h"

namespace TestSupport {

// Compiles the source; a compile error fails the calling test and gives an empty image.
Tools::STevaImage CompileScript(const std::string& source,
                                const std::vector<Tools::SVarInput>& variables = {});

// Loads the bytes from a temporary file; `size` is what the reader is told the file holds
// (the bytes' count when -1). When `handle` is given it receives the handle the reader got.
HRESULT LoadScriptBytes(const std::vector<BYTE>& bytes, CCdReader3Factor* reader, DWORD size = 0xFFFFFFFF,
                        HANDLE* handle = nullptr);
// Builds the file (failing the test when the writer refuses) and loads it.
HRESULT LoadScriptImage(const Tools::STevaImage& image, CCdReader3Factor* reader,
                        const Tools::STevaFaults& faults = {});

}  // namespace TestSupport
