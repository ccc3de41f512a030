#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

class ModelHubError final : public std::runtime_error, public UserFacingError {
public:
    enum class Case { transfer, httpStatus, badListing, missingFile, sizeMismatch, checksumMismatch };

    ModelHubError(Case errorCase, const std::string& message)
        : std::runtime_error(message)
        , m_case(errorCase) {}

    Case errorCase() const { return m_case; }
    std::string userMessage() const override { return what(); }

private:
    Case m_case;
};

// The client of the public model hub: a repository's file listing at a revision, and
// resumable downloads of one file of that revision. HTTPS only (plain http only for a
// loopback test hub), no redirect to another scheme, time-outs on connecting and on a
// stalled transfer. Every call blocks the calling thread; one client may serve several
// threads at once.
class ModelHubClient {
public:
    struct Options {
        std::chrono::seconds connectTimeout{30};
        // A transfer slower than `lowSpeedBytesPerSecond` for `lowSpeedTime` is abandoned.
        std::chrono::seconds lowSpeedTime{60};
        long lowSpeedBytesPerSecond = 1024;
    };

    struct File {
        std::string name;
        std::int64_t size = 0;
        std::string sha256; // lower-case hexadecimal
    };
    struct Listing {
        std::string revision; // the commit id that `revision` names
        std::vector<File> files;
        const File* find(const std::string& name) const;
    };

    // Reports bytes present so far and the whole size.
    using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

    // The hub's address: TOVRIN_MODELHUB_URL when it names a loopback host, else the built-in one.
    explicit ModelHubClient(const Paths::Environment& environment = Paths::processEnvironment);
    ModelHubClient(std::string baseURL, Options options,
                   const Paths::Environment& environment = Paths::processEnvironment);

    const std::string& baseURL() const { return m_baseURL; }

    // The files of `repository` (owner/name) at `revision` (a branch or commit).
    Listing listing(const std::string& repository, const std::string& revision, const std::stop_token& stop = {}) const;

    // Downloads `file` of `repository` at the commit `revision` into `destination`, going on
    // from the bytes already there. Returns when the file has `file.size` bytes; checking its
    // contents is the caller's. Throws ModelHubError, CancellationError when `stop` is
    // requested, or the file system's error.
    void download(const std::string& repository, const std::string& revision, const File& file,
                  const std::filesystem::path& destination, const Progress& progress = {},
                  const std::stop_token& stop = {}) const;

private:
    std::string m_baseURL;
    Options m_options;
    Paths::Environment m_environment;
};

} // namespace tovrin
