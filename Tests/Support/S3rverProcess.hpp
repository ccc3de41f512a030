#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "OrvelCore/Team/S3Client.hpp"
#include "Support/BackgroundProcess.hpp"

namespace tovrin {

// The S3-compatible test server s3rver (installed from Tests/Support/s3rver by
// scripts/install-deps) on a free loopback port, with one empty bucket and its data in
// `folder`. It accepts the key pair S3RVER / S3RVER.
class S3rverProcess {
public:
    // `sourceDir` is the source tree. Check `available()` first: without the server the
    // constructor leaves nothing running.
    S3rverProcess(const std::filesystem::path& sourceDir, const std::filesystem::path& folder,
                  const std::string& bucket = "team");

    static bool available(const std::filesystem::path& sourceDir);

    // True once the server answers on its port.
    bool running() const { return m_running; }
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int port() const { return m_port; }
    // The server's process, for a benchmark that reads what it spends.
    pid_t pid() const { return m_process ? m_process->pid() : -1; }
    std::string log() const;

    // A client of `bucket` on this server with its key pair, as a teammate's program has one.
    S3Client client(HttpSession& session, const Clock& clock, const std::string& bucket = "team") const;

    static constexpr const char* accessKey = "S3RVER";
    static constexpr const char* secretKey = "S3RVER";

private:
    int m_port = 0;
    bool m_running = false;
    std::unique_ptr<BackgroundProcess> m_process;
};

} // namespace tovrin
