#include "OrvelCore/Foundation/Endpoints.hpp"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <set>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin::Endpoints {
namespace {

struct CurlURLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

// Adds every certificate of the PEM file to the handshake's trust store, beside the system roots.
CURLcode addTestAuthority(CURL*, void* sslContext, void* fileName) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(static_cast<const char*>(fileName), "r"), BIO_free);
    if (!file) return CURLE_SSL_CACERT_BADFILE;
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
        ++added;
    }
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

std::atomic<bool> offlineSwitch{false};

// Refuses every socket, so an offline transfer ends with "couldn't connect" and sends nothing.
curl_socket_t refuseSocket(void*, curlsocktype, struct curl_sockaddr*) { return CURL_SOCKET_BAD; }

} // namespace

void setOffline(bool offline) { offlineSwitch = offline; }
bool isOffline() { return offlineSwitch; }

std::optional<URLParts> parse(std::string_view url) {
    std::unique_ptr<CURLU, CurlURLDeleter> handle(curl_url());
    if (!handle) return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    URLParts parts;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    parts.scheme = asciiLowercased(*scheme);
    parts.host = asciiLowercased(*host);
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    if (auto port = part(handle.get(), CURLUPART_PORT)) parts.port = std::stoi(*port);
    parts.path = part(handle.get(), CURLUPART_PATH).value_or("/");
    parts.user = part(handle.get(), CURLUPART_USER);
    parts.password = part(handle.get(), CURLUPART_PASSWORD);
    return parts;
}

bool isLoopbackHost(std::string_view host) {
    const std::string name = asciiLowercased(std::string(host));
    if (name == "localhost" || name == "::1") return true;
    // 127.0.0.0/8, written as a dotted quad.
    if (name.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (const char character : name) {
        if (character == '.') {
            ++dots;
        } else if (!std::isdigit(static_cast<unsigned char>(character))) {
            return false;
        }
    }
    return dots == 3;
}

bool isPermitted(std::string_view url) {
    const auto parts = parse(url);
    if (!parts) return false;
    if (parts->scheme == "https") return true;
    return parts->scheme == "http" && isLoopbackHost(parts->host);
}

std::string resolve(std::string_view name, std::string_view builtIn, const Paths::Environment& environment) {
    const std::string variable = "TOVRIN_" + std::string(name) + "_URL";
    const auto override = environment(variable);
    if (!override || override->empty()) return std::string(builtIn);
    const auto parts = parse(*override);
    if (parts && isPermitted(*override) && isLoopbackHost(parts->host)) return *override;
    Log::warning(variable + " is ignored: only a loopback address may replace the built-in one");
    return std::string(builtIn);
}

std::string hostedService(const Paths::Environment& environment) {
    return resolve("SERVICE", TOVRIN_SERVICE_URL, environment);
}

void configureTransfer(CURL* handle, const Paths::Environment& environment) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (offlineSwitch) curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &refuseSocket);
    if (auto file = environment("TOVRIN_TEST_CA"); file && !file->empty()) {
        // The handle keeps a pointer to the name until it is cleaned up, on whatever thread
        // runs it: the names live for the whole process.
        static std::mutex mutex;
        static std::set<std::string> names;
        std::lock_guard lock(mutex);
        const std::string& name = *names.insert(*file).first;
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &addTestAuthority);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, name.c_str());
    }
}

} // namespace tovrin::Endpoints
