#include "Support/NamedPipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace tovrin {

NamedPipe::NamedPipe(std::filesystem::path path, std::chrono::milliseconds bound)
    : m_path(std::move(path)) {
    if (::mkfifo(m_path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a named pipe at " + m_path.string());
    m_watch = std::thread([this, bound] {
        std::unique_lock lock(m_lock);
        if (m_changed.wait_for(lock, bound, [this] { return m_ending; })) return;
        // A reader waits in open() until a writer comes, then reads the end of the file
        // once the writer closes; a reader that opens the pipe again is let go again.
        while (!m_ending) {
            const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                m_released = true;
                ::close(writer);
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_ending; });
        }
    });
}

NamedPipe::~NamedPipe() {
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    m_watch.join();
}

} // namespace tovrin
