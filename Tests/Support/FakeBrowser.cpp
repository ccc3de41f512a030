#include "Support/FakeBrowser.hpp"

#include <curl/curl.h>

#include "OrvelCore/Foundation/CurlHandles.hpp"

namespace tovrin {
namespace {

std::size_t keep(char* data, std::size_t size, std::size_t count, void* context) {
    static_cast<std::string*>(context)->append(data, size * count);
    return size * count;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The value of one query item, as written.
std::string queryValue(const std::string& url, const std::string& name) {
    for (const std::string& prefix : {"?" + name + "=", "&" + name + "="}) {
        const auto at = url.find(prefix);
        if (at == std::string::npos) continue;
        const auto start = at + prefix.size();
        return url.substr(start, url.find('&', start) - start);
    }
    return {};
}

} // namespace

FakeBrowser::~FakeBrowser() {
    settle();
}

FakeBrowser::Visit FakeBrowser::get(const std::string& url) const {
    Visit visit{url, 0, {}};
    CurlHandle handle(curl_easy_init());
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, m_authority.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &visit.body);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &visit.status);
        char* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (location) visit.body = location; // a redirect keeps where it leads
    }
    return visit;
}

bool FakeBrowser::openURL(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_opened.push_back(url);
    if (!opens) return false;
    const bool follow = returns;
    const auto strayPaths = strays;
    m_threads.emplace_back([this, url, follow, strayPaths] {
        const Visit provider = get(url);
        {
            std::lock_guard visitLock(m_mutex);
            m_visits.push_back(provider);
        }
        if (provider.status != 302) return;
        const std::string& location = provider.body;
        const auto authority = location.find("://");
        const std::string base = location.substr(0, location.find('/', authority + 3));
        const std::string state = queryValue(location, "state");
        for (std::string stray : strayPaths) {
            replaceAll(stray, "{state}", state);
            const Visit visit = get(base + stray);
            std::lock_guard visitLock(m_mutex);
            m_visits.push_back(visit);
        }
        if (!follow) return;
        const Visit back = get(location);
        std::lock_guard visitLock(m_mutex);
        m_visits.push_back(back);
    });
    return true;
}

std::vector<FakeBrowser::Visit> FakeBrowser::visits() const {
    std::lock_guard lock(m_mutex);
    return m_visits;
}

std::vector<std::string> FakeBrowser::opened() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

void FakeBrowser::settle() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& thread : threads)
        thread.join();
}

} // namespace tovrin
