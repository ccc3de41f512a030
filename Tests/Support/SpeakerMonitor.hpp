#pragma once

#include <csignal>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Support/BackgroundProcess.hpp"

namespace tovrin {

// The loudest sample of raw 32-bit float audio.
float loudestSample(const std::string& raw);

// How loud the monitor of the test session's speaker ("ci_speaker") was while `during` ran,
// heard through parec; its output lands in `folder`.
template <class During>
float heardWhile(const std::filesystem::path& folder, During during) {
    BackgroundProcess listener("/usr/bin/parec", {"-d", "ci_speaker.monitor", "--format=float32le", "--rate=16000",
                                                  "--channels=1", "--raw", "--latency-msec=50"},
                               {}, folder);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the monitor stream connects
    during();
    listener.signal(SIGTERM);
    listener.wait();
    return loudestSample(listener.output());
}

} // namespace tovrin
