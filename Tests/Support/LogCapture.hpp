#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

// Collects the lines written through `Log` while it lives (without their line feeds).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    Log::Writer m_previous;
};

} // namespace tovrin
