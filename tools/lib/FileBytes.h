// Whole files read and written by the tools; the error text names the path.
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

bool ReadFileBytes(const std::string& path, std::vector<BYTE>* data, std::string* error = nullptr);
bool ReadFileText(const std::string& path, std::string* text, std::string* error = nullptr);
// Fails as well when the bytes cannot all be flushed to the file.
bool WriteFileBytes(const std::string& path, const std::vector<BYTE>& data, std::string* error = nullptr);

}  // namespace Tools
