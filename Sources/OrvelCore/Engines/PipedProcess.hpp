#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// One outside program started with pipes on its standard input and output, in a process
// group of its own, with no shell between us and it.
//
// Threading: each child has one I/O thread of its own that writes the queued input, reads
// the output and notices the exit (through a pidfd, so nothing depends on SIGCHLD). The
// output handler and the exit handler run on that thread, the exit handler exactly once,
// after the output that was left in the pipe at the exit has been read. Every member may be
// called from any thread.
//
// Signals go to the whole process group, and only while the child has not been reaped: an
// unreaped child keeps its process id (and so its group's id) reserved, so a signal can never
// reach an unrelated process that was given a reused id.
class PipedProcess : public std::enable_shared_from_this<PipedProcess> {
public:
    enum class StandardError { discard, mergeWithOutput };

    struct Launch {
        std::filesystem::path executable;               // run as it is; never looked up through PATH
        std::vector<std::string> arguments;             // after the executable, passed as they are
        std::filesystem::path directory;                // the child's current directory
        std::map<std::string, std::string> environment; // the child's whole environment
        StandardError standardError = StandardError::discard;
    };

    using OutputHandler = std::function<void(std::string_view chunk)>;
    using ExitHandler = std::function<void(int status)>; // exit status, or the signal that ended it

    // Starts the child. Throws std::system_error when it cannot be started (no such file, not
    // executable, no such folder); nothing is left running then.
    static std::shared_ptr<PipedProcess> start(const Launch& launch, OutputHandler onOutput, ExitHandler onExit);

    // How many children are still served by their own threads, which outlive the objects that
    // started them until the child has exited; whoever ends the program waits for none.
    static std::size_t runningServers();

    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Queues bytes for the child's standard input; they are written without ever blocking the
    // caller. Bytes queued after `closeInput`, or after the child stopped reading, are dropped.
    void write(std::string_view bytes);
    // Closes standard input once the queued bytes are written.
    void closeInput();

    // Sends the signal to the child's process group; false once the child has been reaped.
    bool signal(int signalNumber);
    // True until the exit has been handled.
    bool isRunning() const;

    // SIGTERM to the group now and, when the child still runs after `grace`, SIGKILL. The
    // delay is timed by the queue, which makes it testable on a virtual clock. Returns the
    // timer of the second step (none when the child had already ended).
    std::optional<MainQueue::TimerID> terminateThenKill(MainQueue& queue,
                                                        std::chrono::nanoseconds grace = std::chrono::seconds(2));

    pid_t pid() const { return m_pid; }

private:
    PipedProcess() = default;
    void serve();
    void wake();

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_input = -1;  // our end of the child's standard input (non-blocking)
    int m_output = -1; // our end of the child's standard output (non-blocking)
    int m_wake = -1;   // eventfd that tells the I/O thread about new input

    OutputHandler m_onOutput;
    ExitHandler m_onExit;

    mutable std::mutex m_mutex;
    std::string m_pendingInput;
    std::size_t m_pendingWritten = 0; // of `m_pendingInput`, the bytes the child has been given
    bool m_closeRequested = false;
    bool m_inputClosed = false;
    bool m_reaped = false;
};

} // namespace tovrin
