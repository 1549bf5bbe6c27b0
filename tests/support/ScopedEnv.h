// Sets (or removes) an environment variable for the life of the object and puts the old
// value back afterwards.
#pragma once

#include <optional>
#include <string>

namespace TestSupport {

class CScopedEnv {
public:
    // A null value removes the variable.
    CScopedEnv(std::string name, const char* value);
    CScopedEnv(std::string name, const std::string& value) : CScopedEnv(std::move(name), value.c_str()) {}
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace TestSupport
