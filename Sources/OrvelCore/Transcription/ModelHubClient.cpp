#include "OrvelCore/Transcription/ModelHubClient.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

#include "OrvelCore/Foundation/CurlHandles.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {
namespace {

constexpr std::string_view builtInHub = "https://huggingface.co";
constexpr std::size_t listingLimit = 16 * 1024 * 1024;

CurlHandle makeHandle() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle handle(curl_easy_init());
    if (!handle)
        throw ModelHubError(ModelHubError::Case::transfer, localized("the model hub cannot be reached: no transfer handle"));
    return handle;
}

// Repository names and revisions go into the request path: only the characters they are made of.
bool isSafePathPart(std::string_view text) {
    if (text.empty() || text.find("..") != std::string_view::npos) return false;
    for (const char character : text) {
        const bool safe = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                          (character >= '0' && character <= '9') || character == '-' || character == '_' ||
                          character == '.' || character == '/';
        if (!safe) return false;
    }
    return text.front() != '/' && text.back() != '/';
}

bool isHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (const char character : text) {
        if (!((character >= '0' && character <= '9') || (character >= 'a' && character <= 'f'))) return false;
    }
    return true;
}

enum class PathPart { repository, revision };

void requireSafe(std::string_view text, PathPart part) {
    if (isSafePathPart(text)) return;
    const char* format = part == PathPart::repository ? "not a valid model hub repository: %@"
                                                      : "not a valid model hub revision: %@";
    throw ModelHubError(ModelHubError::Case::badListing, localizedFormat(format, {text}));
}

struct TransferState {
    CURL* handle = nullptr;
    const std::stop_token* stop = nullptr;
    // Listing: the body, up to its limit.
    std::string body;
    bool tooLarge = false;
    // Download: the open file, what it held before this request and what it may reach.
    int descriptor = -1;
    std::int64_t existing = 0;
    std::int64_t written = 0;
    std::int64_t total = 0;
    bool decided = false;  // whether the first body bytes told us to append or start over
    bool discard = false;  // an error answer: its body is not the file
    bool oversize = false; // the hub sent more than the listing said
    int writeError = 0;
    const ModelHubClient::Progress* progress = nullptr;
};

long responseCode(CURL* handle) {
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    if (state.body.size() + bytes > listingLimit) {
        state.tooLarge = true;
        return 0;
    }
    state.body.append(data, bytes);
    return bytes;
}

size_t writeFileBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    if (!state.decided) {
        state.decided = true;
        const long code = responseCode(state.handle);
        if (code == 200 && state.existing > 0) {
            // The hub ignored the range: the whole file comes again.
            if (::ftruncate(state.descriptor, 0) != 0) {
                state.writeError = errno;
                return 0;
            }
            state.existing = 0;
        } else if (code != 200 && code != 206) {
            state.discard = true;
        }
    }
    if (state.discard) return bytes;
    if (state.existing + state.written + static_cast<std::int64_t>(bytes) > state.total) {
        state.oversize = true;
        return 0;
    }
    size_t done = 0;
    while (done < bytes) {
        const ssize_t result = ::write(state.descriptor, data + done, bytes - done);
        if (result < 0) {
            if (errno == EINTR) continue;
            state.writeError = errno;
            return 0;
        }
        done += static_cast<size_t>(result);
    }
    state.written += static_cast<std::int64_t>(bytes);
    return bytes;
}

int reportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& state = *static_cast<TransferState*>(user);
    if (state.stop && state.stop->stop_requested()) return 1;
    if (state.progress && *state.progress && !state.discard)
        (*state.progress)(state.existing + state.written, state.total);
    return 0;
}

void configure(CURL* handle, const std::string& url, const ModelHubClient::Options& options,
               const Paths::Environment& environment, TransferState& state) {
    Endpoints::configureTransfer(handle, environment);
    // The hub sends file bodies from a content host: follow it, but only over https.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "tovrin");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
    state.handle = handle;
}


} // namespace

const ModelHubClient::File* ModelHubClient::Listing::find(const std::string& name) const {
    for (const File& file : files) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

ModelHubClient::ModelHubClient(const Paths::Environment& environment)
    : ModelHubClient(Endpoints::resolve("MODELHUB", builtInHub, environment), Options{}, environment) {}

ModelHubClient::ModelHubClient(std::string baseURL, Options options, const Paths::Environment& environment)
    : m_baseURL(std::move(baseURL))
    , m_options(options)
    , m_environment(environment) {
    while (!m_baseURL.empty() && m_baseURL.back() == '/')
        m_baseURL.pop_back();
}

ModelHubClient::Listing ModelHubClient::listing(const std::string& repository, const std::string& revision,
                                                const std::stop_token& stop) const {
    requireSafe(repository, PathPart::repository);
    requireSafe(revision, PathPart::revision);
    if (!Endpoints::isPermitted(m_baseURL)) {
        throw ModelHubError(ModelHubError::Case::transfer, localizedFormat("the model hub address is not https: %@", {m_baseURL}));
    }
    const std::string url = m_baseURL + "/api/models/" + repository + "/revision/" + revision + "?blobs=true";
    CurlHandle handle = makeHandle();
    TransferState state;
    state.stop = &stop;
    char errorText[CURL_ERROR_SIZE] = {};
    configure(handle.get(), url, m_options, m_environment, state);
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &state);
    const CURLcode result = curl_easy_perform(handle.get());
    if (result == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) throw CancellationError();
    if (state.tooLarge)
        throw ModelHubError(ModelHubError::Case::badListing, localized("the model hub’s file listing is too large"));
    if (result != CURLE_OK) throw ModelHubError(ModelHubError::Case::transfer,
                            localizedFormat("the model hub cannot be reached: %@", {transferFailureText(result, errorText)}));
    const long code = responseCode(handle.get());
    if (code != 200) {
        throw ModelHubError(ModelHubError::Case::httpStatus,
                            localizedFormat("the model hub answered %@ for the files of %@", {std::to_string(code), repository}));
    }

    Listing listing;
    try {
        const Json document = json::parse(state.body);
        if (!document.is_object()) throw DecodingError("expected an object");
        listing.revision = json::decode<std::string>(document.value("sha", Json()), "sha");
        const Json siblings = document.value("siblings", Json::array());
        for (const Json& entry : json::decode<std::vector<Json>>(siblings, "siblings")) {
            if (!entry.is_object()) throw DecodingError("expected an object for \"siblings\"");
            File file;
            file.name = json::decode<std::string>(entry.value("rfilename", Json()), "rfilename");
            json::read(entry, "size", file.size);
            if (const auto lfs = entry.find("lfs"); lfs != entry.end() && lfs->is_object()) {
                json::read(*lfs, "sha256", file.sha256);
                json::read(*lfs, "size", file.size);
            }
            listing.files.push_back(std::move(file));
        }
    } catch (const DecodingError& error) {
        throw ModelHubError(ModelHubError::Case::badListing,
                            localizedFormat("the model hub’s file listing is not readable: %@", {error.what()}));
    }
    if (!isHex(listing.revision, 40)) {
        throw ModelHubError(ModelHubError::Case::badListing, localized("the model hub’s file listing names no commit"));
    }
    return listing;
}

void ModelHubClient::download(const std::string& repository, const std::string& revision, const File& file,
                              const std::filesystem::path& destination, const Progress& progress,
                              const std::stop_token& stop) const {
    requireSafe(repository, PathPart::repository);
    requireSafe(revision, PathPart::revision);
    if (!Paths::isSingleComponent(file.name) || !isSafePathPart(file.name)) {
        throw ModelHubError(ModelHubError::Case::badListing, localizedFormat("not a valid model hub file name: %@", {file.name}));
    }
    if (!Endpoints::isPermitted(m_baseURL)) {
        throw ModelHubError(ModelHubError::Case::transfer, localizedFormat("the model hub address is not https: %@", {m_baseURL}));
    }
    const int descriptor = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::filesystem::filesystem_error("cannot write the download", destination,
                                                std::error_code(errno, std::generic_category()));
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    const std::string url = m_baseURL + "/" + repository + "/resolve/" + revision + "/" + file.name;
    // A second round only when the hub refuses the range of what is already here.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat info {};
        if (::fstat(descriptor, &info) != 0) {
            throw std::filesystem::filesystem_error("cannot inspect the download", destination,
                                                    std::error_code(errno, std::generic_category()));
        }
        std::int64_t existing = info.st_size;
        if (existing > file.size) {
            if (::ftruncate(descriptor, 0) != 0) {
                throw std::filesystem::filesystem_error("cannot restart the download", destination,
                                                        std::error_code(errno, std::generic_category()));
            }
            existing = 0;
        }
        if (existing == file.size) {
            if (progress) progress(existing, file.size);
            return;
        }

        CurlHandle handle = makeHandle();
        TransferState state;
        state.stop = &stop;
        state.descriptor = descriptor;
        state.existing = existing;
        state.total = file.size;
        state.progress = &progress;
        char errorText[CURL_ERROR_SIZE] = {};
        configure(handle.get(), url, m_options, m_environment, state);
        curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &writeFileBody);
        curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &state);
        const std::string range = std::to_string(existing) + "-";
        if (existing > 0) curl_easy_setopt(handle.get(), CURLOPT_RANGE, range.c_str());

        const CURLcode result = curl_easy_perform(handle.get());
        if (result == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) throw CancellationError();
        if (state.writeError != 0) {
            throw std::filesystem::filesystem_error("cannot write the download", destination,
                                                    std::error_code(state.writeError, std::generic_category()));
        }
        if (state.oversize) {
            throw ModelHubError(ModelHubError::Case::sizeMismatch, localizedFormat("the model hub sent more than the %@ bytes of %@",
                                                                {std::to_string(file.size), file.name}));
        }
        if (result != CURLE_OK) throw ModelHubError(ModelHubError::Case::transfer, localizedFormat("the download of %@ stopped: %@",
                                                                              {file.name, transferFailureText(result, errorText)}));
        const long code = responseCode(handle.get());
        if (code == 416 && attempt == 0) {
            // The range lies beyond what the hub holds: start over from nothing.
            if (::ftruncate(descriptor, 0) != 0) {
                throw std::filesystem::filesystem_error("cannot restart the download", destination,
                                                        std::error_code(errno, std::generic_category()));
            }
            continue;
        }
        if (code != 200 && code != 206) {
            throw ModelHubError(ModelHubError::Case::httpStatus,
                                localizedFormat("the model hub answered %@ for %@", {std::to_string(code), file.name}));
        }
        if (state.existing + state.written != file.size) {
            throw ModelHubError(ModelHubError::Case::sizeMismatch, localizedFormat("the download of %@ ended after %@ of %@ bytes",
                                                                {file.name, std::to_string(state.existing + state.written),
                                                                 std::to_string(file.size)}));
        }
        return;
    }
    throw ModelHubError(ModelHubError::Case::httpStatus, localizedFormat("the model hub refused every range of %@", {file.name}));
}

} // namespace tovrin
