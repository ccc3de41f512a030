#include "OrvelCore/Engines/PipedProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <atomic>
#include <thread>

namespace tovrin {
namespace {

std::atomic<std::size_t>& servers() {
    static std::atomic<std::size_t> count{0};
    return count;
}

} // namespace

namespace {

constexpr std::size_t readSize = 65536;

// The pidfd calls, made directly: this C library's header declares them without C linkage.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}
int sendThroughPidfd(int pidfd, int signalNumber) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0));
}

std::system_error systemError(int code, const char* what) {
    return std::system_error(code, std::generic_category(), what);
}

void closeQuietly(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

bool setNonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Owns the spawn attributes and file actions for the length of one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
    return -1;
}

} // namespace

std::shared_ptr<PipedProcess> PipedProcess::start(const Launch& launch, OutputHandler onOutput, ExitHandler onExit) {
    std::shared_ptr<PipedProcess> child(new PipedProcess);
    child->m_onOutput = std::move(onOutput);
    child->m_onExit = std::move(onExit);

    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw systemError(errno, "pipe");
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(input[0]);
        ::close(input[1]);
        throw systemError(error, "pipe");
    }

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, output[1], STDOUT_FILENO);
    if (launch.standardError == StandardError::mergeWithOutput) {
        posix_spawn_file_actions_adddup2(&setup.actions, output[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const std::string directory = launch.directory.string();
    posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());
    // Descriptors that other parts of the program opened without close-on-exec stay ours.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    // Its own process group, so that a time-out reaches whatever the tool started; an empty
    // signal mask and default dispositions, whatever this process blocks or ignores.
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int number : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, number);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &emptyMask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);

    const std::string executable = launch.executable.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : launch.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    variables.reserve(launch.environment.size());
    for (const auto& [name, value] : launch.environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(input[1]);
        ::close(output[0]);
        throw systemError(spawned, "cannot start the tool");
    }
    child->m_pid = pid;
    child->m_input = input[1];
    child->m_output = output[0];

    auto abandon = [&](int error, const char* what) {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        child->m_reaped = true;
        return systemError(error, what);
    };
    child->m_pidfd = openPidfd(pid);
    if (child->m_pidfd < 0) throw abandon(errno, "pidfd_open");
    child->m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (child->m_wake < 0) throw abandon(errno, "eventfd");
    if (!setNonBlocking(child->m_input) || !setNonBlocking(child->m_output)) throw abandon(errno, "fcntl");
    try {
        servers().fetch_add(1);
        std::thread([child] {
            child->serve();
            servers().fetch_sub(1);
        }).detach();
    } catch (const std::system_error& error) {
        throw abandon(error.code().value(), "thread");
    }
    return child;
}

std::size_t PipedProcess::runningServers() { return servers().load(); }

PipedProcess::~PipedProcess() {
    closeQuietly(m_input);
    closeQuietly(m_output);
    closeQuietly(m_pidfd);
    closeQuietly(m_wake);
}

void PipedProcess::write(std::string_view bytes) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(m_mutex);
        if (m_closeRequested || m_inputClosed) return;
        m_pendingInput.append(bytes);
    }
    wake();
}

void PipedProcess::closeInput() {
    {
        std::lock_guard lock(m_mutex);
        m_closeRequested = true;
    }
    wake();
}

void PipedProcess::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

bool PipedProcess::signal(int signalNumber) {
    std::lock_guard lock(m_mutex);
    if (m_reaped) return false;
    ::kill(-m_pid, signalNumber);
    // A tool that left our group for one of its own is still reached, through its pidfd.
    if (::getpgid(m_pid) != m_pid) sendThroughPidfd(m_pidfd, signalNumber);
    return true;
}

bool PipedProcess::isRunning() const {
    std::lock_guard lock(m_mutex);
    return !m_reaped;
}

std::optional<MainQueue::TimerID> PipedProcess::terminateThenKill(MainQueue& queue, std::chrono::nanoseconds grace) {
    if (!signal(SIGTERM)) return std::nullopt;
    return queue.after(grace, [weak = weak_from_this()] {
        if (auto child = weak.lock()) child->signal(SIGKILL);
    });
}

void PipedProcess::serve() {
    // A child that stops reading its input makes our write fail with EPIPE; the signal that
    // comes with it must not end the program, so this thread keeps it blocked and drops it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto dropPipeSignal = [&] {
        const timespec zero{};
        while (::sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
        }
    };
    const auto closeInputLocked = [&] {
        if (!m_inputClosed) ::close(m_input);
        m_input = -1;
        m_inputClosed = true;
        m_pendingInput.clear();
        m_pendingWritten = 0;
    };

    std::vector<char> buffer(readSize);
    bool outputOpen = true;
    const auto readOnce = [&] {
        const ssize_t count = ::read(m_output, buffer.data(), buffer.size());
        if (count > 0) {
            if (m_onOutput) m_onOutput(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            return true;
        }
        if (count == 0 || (errno != EAGAIN && errno != EINTR)) outputOpen = false;
        return false;
    };

    for (;;) {
        std::array<pollfd, 4> descriptors{};
        std::size_t used = 0;
        descriptors[used++] = {m_wake, POLLIN, 0};
        descriptors[used++] = {m_pidfd, POLLIN, 0};
        std::size_t outputIndex = descriptors.size();
        std::size_t inputIndex = descriptors.size();
        if (outputOpen) {
            outputIndex = used;
            descriptors[used++] = {m_output, POLLIN, 0};
        }
        {
            std::lock_guard lock(m_mutex);
            if (!m_inputClosed && m_pendingWritten < m_pendingInput.size()) {
                inputIndex = used;
                descriptors[used++] = {m_input, POLLOUT, 0};
            } else if (!m_inputClosed && m_closeRequested) {
                closeInputLocked();
            }
        }
        if (::poll(descriptors.data(), used, -1) < 0) {
            if (errno == EINTR) continue;
            break; // cannot happen with valid descriptors; the exit below still reaps the child
        }
        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(m_wake, &count, sizeof count);
        }
        if (outputIndex < used && (descriptors[outputIndex].revents & (POLLIN | POLLHUP | POLLERR))) readOnce();
        if (inputIndex < used && (descriptors[inputIndex].revents & (POLLOUT | POLLHUP | POLLERR))) {
            std::lock_guard lock(m_mutex);
            const ssize_t written =
                ::write(m_input, m_pendingInput.data() + m_pendingWritten, m_pendingInput.size() - m_pendingWritten);
            if (written > 0) {
                // What was written is dropped once it is all written, or once it is most of the
                // buffer: dropping it after each pipe-full moved megabytes of input again and again.
                m_pendingWritten += static_cast<std::size_t>(written);
                if (m_pendingWritten == m_pendingInput.size()) {
                    m_pendingInput.clear();
                    m_pendingWritten = 0;
                } else if (m_pendingWritten > m_pendingInput.size() / 2) {
                    m_pendingInput.erase(0, m_pendingWritten);
                    m_pendingWritten = 0;
                }
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                closeInputLocked(); // the tool closed its input early: the rest is dropped
                dropPipeSignal();
            }
        }
        if (descriptors[1].revents & POLLIN) break;
    }

    // The child has ended: take what it left in the pipe without waiting for writers it may
    // have passed the pipe on to.
    while (outputOpen && readOnce()) {
    }
    int waitStatus = 0;
    {
        std::lock_guard lock(m_mutex);
        closeInputLocked();
        while (::waitpid(m_pid, &waitStatus, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
    dropPipeSignal();
    if (m_onExit) m_onExit(exitStatusOf(waitStatus));
    // Drop the handlers now: they may own state that refers back to this child.
    m_onOutput = nullptr;
    m_onExit = nullptr;
}

} // namespace tovrin
