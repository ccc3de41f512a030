#include "Platform/Linux/SignalPipe.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <QSocketNotifier>

namespace tovrin {
namespace {

std::atomic<int> writeEnd{-1};

void forward(int signalNumber) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const int descriptor = writeEnd.load();
    if (descriptor >= 0) [[maybe_unused]]
        auto written = ::write(descriptor, &byte, 1);
    errno = saved;
}

} // namespace

struct SignalPipe::Parts {
    int ends[2] = {-1, -1};
    std::vector<std::pair<int, struct sigaction>> previous;
    std::unique_ptr<QSocketNotifier> notifier;
};

SignalPipe::SignalPipe(std::vector<int> signalNumbers, std::function<void(int)> onSignal)
    : m_parts(std::make_unique<Parts>()) {
    if (::pipe2(m_parts->ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("signal pipe: no pipe");
    writeEnd = m_parts->ends[1];
    m_parts->notifier = std::make_unique<QSocketNotifier>(m_parts->ends[0], QSocketNotifier::Read);
    QObject::connect(m_parts->notifier.get(), &QSocketNotifier::activated, m_parts->notifier.get(),
                     [readEnd = m_parts->ends[0], onSignal = std::move(onSignal)] {
                         unsigned char byte = 0;
                         while (::read(readEnd, &byte, 1) == 1)
                             onSignal(byte);
                     });
    for (const int signalNumber : signalNumbers) {
        struct sigaction action {};
        action.sa_handler = &forward;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction former {};
        if (::sigaction(signalNumber, &action, &former) == 0) m_parts->previous.emplace_back(signalNumber, former);
    }
}

SignalPipe::~SignalPipe() {
    for (const auto& [signalNumber, former] : m_parts->previous)
        ::sigaction(signalNumber, &former, nullptr);
    writeEnd = -1;
    m_parts->notifier.reset();
    ::close(m_parts->ends[0]);
    ::close(m_parts->ends[1]);
}

} // namespace tovrin
