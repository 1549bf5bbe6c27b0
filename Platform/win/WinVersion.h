// The version resource of the executable. Linux executables carry none: the program's own
// module path (GetModuleFileNameW) answers with a resource made from the build's version
// (the CMake project version), language 0x0411 and code page 1200; other files have none.
#pragma once

#include "Platform/win/WinError.h"

// 0 with ERROR_RESOURCE_TYPE_NOT_FOUND for a file without a version resource.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, void* data);
// Knows "\VarFileInfo\Translation" (pairs of WORD language, WORD code page) and
// "\StringFileInfo\<language><code page>\FileVersion" (a terminated text; length in characters).
// The answer points into the block.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);
