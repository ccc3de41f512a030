#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tovrin {

// A named pipe made where a test wants a file, for code that must refuse it rather than wait
// on it. Nothing ever writes to it, so an open or a read that waits would wait for good; after
// `bound` the pipe opens itself for writing again and again to let such a reader go, so a fault
// fails its test (`releasedAReader`) instead of hanging the run.
class NamedPipe {
public:
    explicit NamedPipe(std::filesystem::path path, std::chrono::milliseconds bound = std::chrono::seconds(5));
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // True once a reader had to be let go: the code under test waited on the pipe.
    bool releasedAReader() const { return m_released; }

private:
    std::filesystem::path m_path;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ending = false;
    std::atomic<bool> m_released = false;
    std::thread m_watch;
};

} // namespace tovrin
