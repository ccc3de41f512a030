#include "Support/S3rverProcess.hpp"

#include "Support/LoopbackPort.hpp"

#include <chrono>
#include <thread>

namespace tovrin {
namespace {

std::filesystem::path program(const std::filesystem::path& sourceDir) {
    return sourceDir / "Tests/Support/s3rver/node_modules/s3rver/bin/s3rver.js";
}

} // namespace

bool S3rverProcess::available(const std::filesystem::path& sourceDir) {
    return std::filesystem::exists(program(sourceDir)) && std::filesystem::exists("/usr/bin/node");
}

S3rverProcess::S3rverProcess(const std::filesystem::path& sourceDir, const std::filesystem::path& folder,
                             const std::string& bucket) {
    if (!available(sourceDir)) return;
    std::filesystem::create_directories(folder / "data");
    m_port = freeLoopbackPort();
    // Node 20's OpenSSL refuses the cipher s3rver makes its page tokens with, unless the
    // legacy provider is loaded.
    m_process = std::make_unique<BackgroundProcess>(
        "/usr/bin/node",
        std::vector<std::string>{program(sourceDir).string(), "-d", (folder / "data").string(), "-a", "127.0.0.1",
                                 "-p", std::to_string(m_port), "--silent", "--configure-bucket", bucket},
        BackgroundProcess::Environment{{"NODE_OPTIONS", "--openssl-legacy-provider"}}, folder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (loopbackPortAnswers(m_port)) {
            m_running = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string S3rverProcess::log() const {
    return m_process ? m_process->output() + m_process->error() : "";
}

S3Client S3rverProcess::client(HttpSession& session, const Clock& clock, const std::string& bucket) const {
    TeamSettings settings;
    settings.endpoint = endpoint();
    settings.bucket = bucket;
    return *S3Client::make(settings, {accessKey, secretKey}, session, clock);
}

} // namespace tovrin
