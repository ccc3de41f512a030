#pragma once

#include <map>
#include <optional>
#include <string>

namespace tovrin {

// Sets environment variables of this process for one test and puts the former values back
// when it goes. Only for tests that run no other threads reading the environment.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::string>& values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> m_former;
};

} // namespace tovrin
