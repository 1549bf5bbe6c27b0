#include "tests/support/StoredFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace TestSupport {

std::string StoredFixture(const std::string& relative) {
    // The test environment sets it to the source tree's tests/data.
    const char* root = std::getenv("TALVONEX_TEST_DATA");
    if (!root) return {};
    std::ifstream in(std::string(root) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace TestSupport
