#include "Support/LogCapture.hpp"

namespace tovrin {

LogCapture::LogCapture() {
    m_previous = Log::setWriter([this](std::string_view line) {
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    });
}

LogCapture::~LogCapture() {
    Log::setWriter(std::move(m_previous));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool LogCapture::contains(const std::string& fragment) const {
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

} // namespace tovrin
