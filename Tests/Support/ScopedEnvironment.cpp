#include "Support/ScopedEnvironment.hpp"

#include <cstdlib>

namespace tovrin {

ScopedEnvironment::ScopedEnvironment(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        const char* former = std::getenv(name.c_str());
        m_former[name] = former ? std::optional<std::string>(former) : std::nullopt;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, former] : m_former) {
        if (former) {
            ::setenv(name.c_str(), former->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

} // namespace tovrin
