#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tovrin {

// SHA-256 of data that arrives in pieces, as lower-case hexadecimal.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    std::string hexDigest(); // ends the digest

    // The digest of a whole file, read in large pieces; throws the file system's error, or
    // CancellationError when `stop` is requested meanwhile.
    static std::string ofFile(const std::filesystem::path& file, const std::stop_token& stop = {});

private:
    struct State;
    State* m_state;
};

} // namespace tovrin
