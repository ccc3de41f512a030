#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Platform/Workspace.hpp"

namespace tovrin {

// The user's web browser in a sign-in: `openURL` visits the address on a thread of its own
// (trusting `authority`), and, when `returns`, follows the provider's redirect to the program's
// listener. Before that it may visit `strays` on the listener, each a path and query in which
// "{state}" stands for the flow's state, as another page or a forged link would.
class FakeBrowser final : public Workspace {
public:
    explicit FakeBrowser(std::filesystem::path authority)
        : m_authority(std::move(authority)) {}
    ~FakeBrowser() override;

    bool openURL(const std::string& url) override;
    void reveal(const std::filesystem::path&) override {}
    bool isInstalled(const std::string&) override { return false; }
    void copyText(const std::string&) override {}
    void copyFile(const std::filesystem::path&) override {}

    struct Visit {
        std::string url;
        long status = 0; // 0 when nothing answered
        std::string body;
    };
    std::vector<Visit> visits() const;
    std::vector<std::string> opened() const;
    // Waits until the browser has finished what it was doing.
    void settle();

    bool opens = true; // false: nothing could open the address
    bool returns = true;
    std::vector<std::string> strays;

private:
    Visit get(const std::string& url) const;

    std::filesystem::path m_authority;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_opened;
    std::vector<Visit> m_visits;
    std::vector<std::thread> m_threads;
};

} // namespace tovrin
