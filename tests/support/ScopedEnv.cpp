/*
 * Swaps an environment variable and restores what it found, so nested scopes must end in reverse
 * order.
 */
#include "tests/support/ScopedEnv.h"

#include <stdlib.h>

namespace TestSupport {

CScopedEnv::CScopedEnv(std::string name, const char* value) : m_name(std::move(name)) {
    // An m_old without a value means unset, which differs from an empty string.
    if (const char* old = ::getenv(m_name.c_str())) m_old = old;
    if (value) {
        ::setenv(m_name.c_str(), value, 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

CScopedEnv::~CScopedEnv() {
    if (m_old) {
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace TestSupport
