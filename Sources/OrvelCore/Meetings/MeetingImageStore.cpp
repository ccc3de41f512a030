#include "OrvelCore/Meetings/MeetingImageStore.hpp"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/CurlHandles.hpp"
#include "OrvelCore/Transcription/FileDigest.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

constexpr auto freshFor = std::chrono::seconds(2'592'000);
constexpr auto missingFor = std::chrono::seconds(3'600);
constexpr long requestTimeoutMilliseconds = 6'000;
constexpr long downloadTimeoutMilliseconds = 8'000;
constexpr int mostRedirects = 5;

constexpr std::array<std::string_view, 5> redirectHosts{
    "www.gravatar.com", "secure.gravatar.com", "en.gravatar.com", "icons.duckduckgo.com", "external-content.duckduckgo.com",
};

struct Transfer {
    std::string body;
    bool tooLarge = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > MeetingImageStore::largestPicture) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::optional<Date> modified(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) return std::nullopt;
    return Date{} + std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
}

MeetingImageStore* sharedStore = nullptr;

} // namespace

MeetingImageStore::MeetingImageStore(std::filesystem::path root, MainQueue& mainQueue, Clock& clock,
                                     ImageProbe& probe, Fetch fetch)
    : m_root(std::move(root))
    , m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_probe(probe)
    , m_fetch(std::move(fetch)) {
    if (!m_fetch) m_fetch = [this](const std::string& url) { return download(url, m_probe); };
}

MeetingImageStore::~MeetingImageStore() {
    if (sharedStore == this) sharedStore = nullptr;
    m_alive.reset();
}

MeetingImageStore* MeetingImageStore::shared() {
    return sharedStore;
}

void MeetingImageStore::setShared(MeetingImageStore* store) {
    sharedStore = store;
}

void MeetingImageStore::image(const MeetingIdentity::ImageKey& key,
                              std::function<void(std::optional<Bytes>)> completion) {
    m_queue.post([this, key, completion = std::move(completion)]() mutable { lookUp(key, std::move(completion)); });
}

void MeetingImageStore::setPreview(std::optional<std::map<MeetingIdentity::ImageKey, Bytes>> preview) {
    m_queue.post([this, preview = std::move(preview)]() mutable { m_preview = std::move(preview); });
}

void MeetingImageStore::deliver(Completion completion, std::optional<Bytes> bytes) {
    m_mainQueue.post([alive = std::weak_ptr<int>(m_alive), bytes = std::move(bytes),
                      completion = std::move(completion)]() mutable {
        if (!alive.expired()) completion(std::move(bytes));
    });
}

void MeetingImageStore::lookUp(const MeetingIdentity::ImageKey& key, Completion completion) {
    if (m_preview) {
        const auto found = m_preview->find(key);
        deliver(std::move(completion), found == m_preview->end() ? std::nullopt : std::optional(found->second));
        return;
    }
    const Date now = m_clock.now();
    if (const auto found = m_memory.find(key); found != m_memory.end() && found->second.until > now) {
        deliver(std::move(completion), found->second.data);
        return;
    }
    if (const auto running = m_pending.find(key); running != m_pending.end()) {
        running->second.push_back(std::move(completion)); // the running fetch answers it
        return;
    }
    const auto url = key.url();
    if (!url) {
        deliver(std::move(completion), std::nullopt);
        return;
    }

    const std::filesystem::path file = m_root / fileName(key);
    std::optional<Bytes> fallback;
    try {
        fallback = readFile(file, {.followLinks = false, .largest = largestPicture});
    } catch (const std::exception&) {
    }
    if (fallback && isUsableImage(*fallback, m_probe)) {
        const auto date = modified(file);
        if (date && now - *date < freshFor) {
            m_memory[key] = {fallback, *date + freshFor}; // a fresh file: no eviction for it
            deliver(std::move(completion), fallback);
            return;
        }
    } else {
        fallback.reset();
    }

    m_pending[key];
    SerialQueue& fetcher = m_fetchers[m_nextFetcher++ % m_fetchers.size()];
    fetcher.post([this, key, url = *url, fallback = std::move(fallback), completion = std::move(completion)]() mutable {
        std::optional<Bytes> fetched = m_fetch(url);
        if (fetched && !isUsableImage(*fetched, m_probe)) fetched.reset();
        m_queue.post([this, key, fetched = std::move(fetched), fallback = std::move(fallback),
                      completion = std::move(completion)]() mutable {
            finish(key, std::move(fetched), std::move(fallback), std::move(completion));
        });
    });
}

void MeetingImageStore::finish(const MeetingIdentity::ImageKey& key, std::optional<Bytes> fetched,
                               std::optional<Bytes> fallback, Completion starter) {
    std::vector<Completion> joined;
    if (const auto running = m_pending.find(key); running != m_pending.end()) {
        joined = std::move(running->second);
        m_pending.erase(running);
    }
    const Date now = m_clock.now();
    const std::optional<Bytes> result = fetched ? fetched : fallback;
    remember(key, {result, now + (result ? std::chrono::duration_cast<Date::duration>(freshFor)
                                         : std::chrono::duration_cast<Date::duration>(missingFor))});
    if (fetched) {
        try {
            Paths::prepareDirectory(m_root);
            writeFileInFolder(m_root, fileName(key), *fetched, 0600);
            prune(m_root);
        } catch (const std::exception&) {
            // the picture stays in memory; the next run fetches it again
        }
    }
    // The fallback goes only to the request that found it; the ones that joined get the download's.
    deliver(std::move(starter), result);
    for (auto& completion : joined)
        deliver(std::move(completion), fetched);
}

void MeetingImageStore::remember(const MeetingIdentity::ImageKey& key, Entry entry) {
    if (m_memory.size() >= entryLimit && !m_memory.contains(key)) m_memory.erase(m_memory.begin());
    m_memory[key] = std::move(entry);
}

bool MeetingImageStore::isUsableImage(std::string_view bytes, ImageProbe& probe) {
    if (bytes.empty() || bytes.size() > largestPicture) return false;
    const auto facts = probe.probe(bytes);
    if (!facts) return false;
    if (facts->frames < 1 || facts->frames > mostFrames) return false;
    return facts->width >= 1 && facts->width <= largestSide && facts->height >= 1 && facts->height <= largestSide;
}

std::string MeetingImageStore::fileName(const MeetingIdentity::ImageKey& key) {
    Sha256 digest;
    digest.update(key.kind == MeetingIdentity::ImageKey::Kind::person ? "person:" : "company:");
    digest.update(key.value);
    return digest.hexDigest();
}

void MeetingImageStore::prune(const std::filesystem::path& root) {
    std::error_code error;
    std::vector<std::pair<Date, std::filesystem::path>> entries;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        entries.emplace_back(modified(entry.path()).value_or(Date::min()), entry.path());
    }
    if (error || entries.size() <= entryLimit) return;
    std::sort(entries.begin(), entries.end());
    for (std::size_t index = 0; index < entries.size() - entryLimit; ++index)
        std::filesystem::remove(entries[index].second, error);
}

bool MeetingImageStore::allowsRedirect(std::string_view url) {
    const auto parts = Endpoints::parse(url);
    if (!parts || parts->scheme != "https" || parts->user || parts->password) return false;
    if (std::find(redirectHosts.begin(), redirectHosts.end(), parts->host) != redirectHosts.end()) return true;
    // A test server that stands in for the services through their overrides.
    for (const char* service : {"AVATAR", "FAVICON"}) {
        const auto configured = Endpoints::parse(Endpoints::resolve(service, ""));
        if (configured && configured->host == parts->host && configured->port == parts->port) return true;
    }
    return false;
}

std::optional<MeetingImageStore::Bytes> MeetingImageStore::download(const std::string& url, ImageProbe& probe) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::string next = url;
    const auto started = std::chrono::steady_clock::now();
    for (int redirects = 0; redirects <= mostRedirects; ++redirects) {
        CurlHandle handle(curl_easy_init());
        if (!handle) return std::nullopt;
        CURL* curl = handle.get();
        HeaderList headers(curl_slist_append(
            nullptr, "Accept: image/png,image/jpeg,image/webp,image/x-icon,image/vnd.microsoft.icon"));
        Transfer transfer;
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        const long left = downloadTimeoutMilliseconds - static_cast<long>(spent);
        if (left <= 0) return std::nullopt;
        Endpoints::configureTransfer(curl); // peer checks on, no redirects followed by curl itself
        curl_easy_setopt(curl, CURLOPT_URL, next.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::min(requestTimeoutMilliseconds, left));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(largestPicture));
        const CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK || transfer.tooLarge) return std::nullopt;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400) {
            char* location = nullptr;
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
            if (!location || !allowsRedirect(location)) return std::nullopt;
            next = location;
            continue;
        }
        if (status != 200) return std::nullopt;
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (!type) return std::nullopt;
        const std::string mime = asciiLowercased(std::string_view(type).substr(0, std::string_view(type).find(';')));
        if (!mime.starts_with("image/") || mime == "image/svg+xml") return std::nullopt;
        if (!isUsableImage(transfer.body, probe)) return std::nullopt;
        return transfer.body;
    }
    return std::nullopt;
}

} // namespace tovrin
