#pragma once

#include <chrono>

#include "Support/ManualMainQueue.hpp"

namespace tovrin {

// Runs the main queue's posted tasks until no serial queue of the process has work left and
// nothing more is posted, so a test can end without a worker still using what it tears
// down. Virtual time stands still. Fails the test after `limit`.
void settleBackgroundWork(ManualMainQueue& queue, std::chrono::milliseconds limit = std::chrono::seconds(20));

} // namespace tovrin
