// Files that tests keep under tests/data: bytes written by an earlier build of a writer, which
// the current readers must read and the current writers must write again unchanged.
#pragma once

#include <string>

namespace TestSupport {

// The whole file tests/data/<relative>, or empty when it cannot be read.
std::string StoredFixture(const std::string& relative);

}  // namespace TestSupport
