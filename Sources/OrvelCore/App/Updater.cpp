#include "OrvelCore/App/Updater.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include "OrvelCore/App/UpdateInstaller.hpp"
#include "OrvelCore/App/UpdateSignature.hpp"
#include "OrvelCore/Foundation/CurlHandles.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {
namespace {

class TransferError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Body {
    std::string text;
    std::size_t limit = 0;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<Body*>(user);
    const std::size_t bytes = size * count;
    if (body.text.size() + bytes > body.limit) return 0;
    body.text.append(data, bytes);
    return bytes;
}

// The body of a GET of `url` (https, or http on a loopback host), at most `limit` bytes.
std::string fetch(const std::string& url, std::size_t limit, const Paths::Environment& environment) {
    if (!Endpoints::isPermitted(url)) throw TransferError("refusing to fetch " + url + " (not https)");
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle handle(curl_easy_init());
    if (!handle) throw TransferError("no transfer handle");
    Body body{.limit = limit};
    char errorText[CURL_ERROR_SIZE] = {};
    Endpoints::configureTransfer(handle.get(), environment);
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, "tovrin");
    curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(handle.get(), CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(handle.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle.get());
    if (result != CURLE_OK) {
        if (result == CURLE_WRITE_ERROR) throw TransferError(url + " is larger than expected");
        throw TransferError(url + ": " + (errorText[0] ? errorText : curl_easy_strerror(result)));
    }
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) throw TransferError(url + " answered " + std::to_string(status));
    return std::move(body.text);
}

} // namespace

Updater::Updater(Services services)
    : m_services(std::move(services)) {}

Updater::~Updater() {
    m_alive.reset();
    if (m_timer) m_services.mainQueue.cancel(*m_timer);
}

bool Updater::start() {
    if (m_running) return true;
    if (const auto reason = m_services.configuration.disabledReason()) {
        Log::info("updates off: " + *reason);
        return false;
    }
    m_feed = Endpoints::resolve("UPDATE", m_services.configuration.feed, m_services.environment);
    m_publicKey = *m_services.configuration.publicKeyBytes();
    m_running = true;
    m_services.mainQueue.after(firstCheckDelay, [this, alive = std::weak_ptr(m_alive)] {
        if (!alive.expired()) check();
    });
    m_timer = m_services.mainQueue.every(checkInterval, [this, alive = std::weak_ptr(m_alive)] {
        if (!alive.expired()) check();
    });
    Log::info("updates on: checking " + (m_feed.empty() ? std::string("?") : m_feed) + " every " +
              std::to_string(std::chrono::duration_cast<std::chrono::hours>(checkInterval).count()) + "h");
    return true;
}

void Updater::checkNow() {
    if (m_running) check();
}

void Updater::check() {
    if (m_checking) return;
    m_checking = true;
    m_queue.post([this, alive = std::weak_ptr(m_alive), feed = m_feed, environment = m_services.environment] {
        auto outcome = Result<std::optional<UpdateFeed::Item>>::capture(
            [&] { return UpdateFeed::parse(fetch(feed, feedLimit, environment)).newest(); });
        m_services.mainQueue.post([this, alive, outcome = std::move(outcome)]() mutable {
            if (alive.expired()) return;
            if (!outcome.ok()) return failed(describeError(outcome.error()));
            const auto& item = outcome.value();
            const std::string& running = m_services.configuration.bundleVersion;
            if (!item || compareVersions(running, item->version) >= 0) {
                m_checking = false;
                m_services.status.apply(UpdateEvent::of(UpdateEvent::Kind::notFound));
                return;
            }
            found(*item);
        });
    });
}

void Updater::found(UpdateFeed::Item item) {
    const std::string running = m_services.configuration.bundleVersion;
    m_services.status.apply(UpdateEvent::found(item.version, running));
    if (m_downloaded && m_downloaded->version == item.version) {
        m_checking = false;
        return;
    }
    const auto folder = m_services.downloadFolder;
    m_queue.post(
        [this, alive = std::weak_ptr(m_alive), item, folder, key = m_publicKey, environment = m_services.environment] {
            std::string signatureBytes;
            auto outcome = Result<std::filesystem::path>::capture([&] {
                if (item.length && (*item.length <= 0 || *item.length > archiveLimit))
                    throw TransferError("the update " + item.version + " has an unlikely size");
                const auto signature = UpdateSignature::decodeBase64(item.signature);
                if (!signature) throw TransferError("the update " + item.version + " has no readable signature");
                signatureBytes = *signature;
                const std::string bytes =
                    fetch(item.url, item.length ? static_cast<std::size_t>(*item.length) : archiveLimit, environment);
                if (item.length && static_cast<std::int64_t>(bytes.size()) != *item.length)
                    throw TransferError("the download of " + item.version + " is incomplete");
                // Nothing unsigned is ever kept, unpacked or run.
                if (!UpdateSignature::verify(key, bytes, *signature))
                    throw TransferError("the download of " + item.version +
                                        " is not signed with this build's key; it was deleted");
                Paths::prepareDirectory(folder);
                const auto archive = folder / "update.zip";
                writeFileAtomically(archive, bytes, 0600);
                return archive;
            });
            m_services.mainQueue.post([this, alive, item, signatureBytes, outcome = std::move(outcome)]() mutable {
                if (alive.expired()) return;
                if (!outcome.ok()) return failed(describeError(outcome.error()));
                m_checking = false;
                m_downloaded = Downloaded{item.version, outcome.value(), signatureBytes};
                m_services.status.apply(UpdateEvent::downloaded(item.version, m_services.configuration.bundleVersion));
                Log::info("updates: " + item.version + " downloaded, ready to install");
            });
        });
}

void Updater::failed(const std::string& description) {
    m_checking = false;
    Log::warning("updates: " + description);
    m_services.status.apply(UpdateEvent::of(UpdateEvent::Kind::aborted));
}

void Updater::installReady(bool ask) {
    const UpdateState state = m_services.status.state();
    switch (state.kind) {
    case UpdateState::Kind::none:
    case UpdateState::Kind::installing: return;
    case UpdateState::Kind::available: checkNow(); return;
    case UpdateState::Kind::ready: break;
    }
    if (m_services.status.busy()) return;
    // An archive that failed its install was deleted or cannot be trusted any more: fetch and
    // check it again, so that "Restart to Update" can work once more.
    if (!m_downloaded) {
        checkNow();
        return;
    }
    if (ask) {
        if (!m_services.confirmRestart || !m_services.confirmRestart(state.version)) return;
        if (m_services.status.state() != state || m_services.status.busy()) return;
    }
    m_services.status.apply(UpdateEvent::of(UpdateEvent::Kind::installing));
    Log::info("updates: installing " + (state.version.empty() ? std::string("?") : state.version) + " and relaunching");
    install();
}

void Updater::install() {
    const Downloaded downloaded = *m_downloaded;
    const auto tree = m_services.installedTree;
    m_queue.post([this, alive = std::weak_ptr(m_alive), downloaded, tree, key = m_publicKey] {
        auto outcome = Result<void>::capture([&] {
            if (!tree) throw UpdateInstallError("this program does not run from an installed tree");
            // The archive waited in a folder of the user's; it must still be the one that was signed.
            const auto bytes = readFile(downloaded.archive, {.largest = archiveLimit});
            if (!bytes || !UpdateSignature::verify(key, *bytes, downloaded.signature)) {
                std::filesystem::remove(downloaded.archive);
                throw UpdateInstallError("the downloaded update changed since it was checked; it was deleted");
            }
            UpdateInstaller::install(downloaded.archive, *tree);
        });
        m_services.mainQueue.post([this, alive, outcome = std::move(outcome)] {
            if (alive.expired()) return;
            if (!outcome.ok()) {
                Log::warning("updates: couldn't install: " + describeError(outcome.error()));
                m_downloaded.reset();
                m_services.status.apply(UpdateEvent::of(UpdateEvent::Kind::aborted));
                return;
            }
            if (m_services.relaunch) m_services.relaunch();
        });
    });
}

} // namespace tovrin
