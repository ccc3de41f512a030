#include "Support/MotoServerProcess.hpp"

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "Support/ChildProcess.hpp"
#include "Support/LoopbackPort.hpp"

namespace tovrin {
namespace {

// An unchecked IAM call (moto reads the caller from any Authorization header).
std::string iamCall(const std::string& endpoint, const std::string& form) {
    const auto result = ChildProcess::run(
        "/usr/bin/curl", {"-s", "-X", "POST", endpoint + "/", "-d", form + "&Version=2010-05-08", "-H",
                          "Authorization: AWS4-HMAC-SHA256 Credential=setup/20260101/us-east-1/iam/aws4_request, "
                          "SignedHeaders=host, Signature=0"});
    return result.output;
}

std::string element(const std::string& text, const std::string& name) {
    const std::regex pattern("<" + name + ">([^<]*)</" + name + ">");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : "";
}

} // namespace

std::optional<std::filesystem::path> MotoServerProcess::program() {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    std::string folder;
    while (std::getline(path, folder, ':')) {
        const auto candidate = std::filesystem::path(folder) / "moto_server";
        if (!folder.empty() && std::filesystem::exists(candidate)) return candidate;
    }
    return std::nullopt;
}

MotoServerProcess::MotoServerProcess(const std::filesystem::path& folder) {
    const auto moto = program();
    if (!moto) return;
    std::filesystem::create_directories(folder);
    m_port = freeLoopbackPort();
    m_process = std::make_unique<BackgroundProcess>(
        *moto, std::vector<std::string>{"-H", "127.0.0.1", "-p", std::to_string(m_port)},
        BackgroundProcess::Environment{{"INITIAL_NO_AUTH_ACTION_COUNT", "3"}}, folder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (loopbackPortAnswers(m_port)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    iamCall(endpoint(), "Action=CreateUser&UserName=tester");
    iamCall(endpoint(), "Action=PutUserPolicy&UserName=tester&PolicyName=all&PolicyDocument="
                        "%7B%22Version%22%3A%222012-10-17%22%2C%22Statement%22%3A%5B%7B%22Effect%22%3A%22Allow%22"
                        "%2C%22Action%22%3A%22*%22%2C%22Resource%22%3A%22*%22%7D%5D%7D");
    const std::string key = iamCall(endpoint(), "Action=CreateAccessKey&UserName=tester");
    m_accessKey = element(key, "AccessKeyId");
    m_secretKey = element(key, "SecretAccessKey");
    m_running = !m_accessKey.empty() && !m_secretKey.empty();
}

} // namespace tovrin
