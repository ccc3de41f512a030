#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Support/BackgroundProcess.hpp"

namespace tovrin {

// moto_server on a free loopback port with request signatures checked: its first three
// requests go unchecked, and they make an IAM user allowed everything and its key pair.
class MotoServerProcess {
public:
    explicit MotoServerProcess(const std::filesystem::path& folder);

    // The moto_server program, when the machine has one.
    static std::optional<std::filesystem::path> program();

    bool running() const { return m_running; }
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    const std::string& accessKey() const { return m_accessKey; }
    const std::string& secretKey() const { return m_secretKey; }
    std::string log() const { return m_process ? m_process->output() + m_process->error() : ""; }

private:
    int m_port = 0;
    bool m_running = false;
    std::string m_accessKey;
    std::string m_secretKey;
    std::unique_ptr<BackgroundProcess> m_process;
};

} // namespace tovrin
