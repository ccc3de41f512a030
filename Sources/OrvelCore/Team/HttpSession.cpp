#include "OrvelCore/Team/HttpSession.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <system_error>

#include "OrvelCore/Foundation/Endpoints.hpp"

namespace tovrin {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

std::chrono::seconds HttpRequest::deadlineFor(std::uintmax_t bytes) {
    constexpr std::uintmax_t bytesPerSecond = 64 * 1024;
    return std::chrono::seconds(60) + std::chrono::seconds((bytes + bytesPerSecond - 1) / bytesPerSecond);
}

std::chrono::seconds HttpRequest::deadlineFor(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return deadlineFor(error ? std::uintmax_t{0} : size);
}

HttpBodyTooLargeError::HttpBodyTooLargeError(std::size_t limit)
    : HttpTransferError("The reply is longer than " + std::to_string(limit) + " bytes.") {}

struct HttpSession::Transfer {
    HttpRequest request;
    std::function<void(Result<HttpReply>)> completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::size_t sent = 0;
    std::string received;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
    std::exception_ptr setupError;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        if (length > transfer->request.maxBodyBytes - transfer->received.size()) {
            transfer->tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer->received.append(data, length);
        return length;
    }

    static std::size_t supply(char* buffer, std::size_t size, std::size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t room = size * count;
        if (transfer->file) return std::fread(buffer, 1, room, transfer->file.get());
        const std::string& body = transfer->request.body;
        const std::size_t length = std::min(room, body.size() - transfer->sent);
        std::copy_n(body.data() + transfer->sent, length, buffer);
        transfer->sent += length;
        return length;
    }

    // Sets the handle up; an unreadable body file is kept as the transfer's error.
    void prepare() {
        easy = curl_easy_init();
        Endpoints::configureTransfer(easy);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "tovrin");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        const long idle = static_cast<long>(request.idleTimeout.count());
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, idle);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idle);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(request.deadline.count()));
        // A declared length over the limit is refused before any of the body is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
        // Signed paths go as signed: curl would otherwise fold "." and ".." segments away.
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);

        const bool sendsBody = request.method == "PUT" || request.method == "POST" || request.method == "PATCH";
        if (sendsBody) {
            curl_off_t size = static_cast<curl_off_t>(request.body.size());
            if (request.bodyFile) {
                std::error_code error;
                const auto fileSize = std::filesystem::file_size(*request.bodyFile, error);
                file.reset(error ? nullptr : std::fopen(request.bodyFile->c_str(), "rb"));
                if (!file) {
                    if (!error) error = std::error_code(errno, std::generic_category());
                    setupError = std::make_exception_ptr(
                        std::filesystem::filesystem_error("cannot read the file", *request.bodyFile, error));
                    return;
                }
                size = static_cast<curl_off_t>(fileSize);
            }
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::supply);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, size);
            // Without its size a POST read through the callback goes chunked, which some servers
            // and proxies refuse (411).
            if (request.method == "POST") curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
            // A signed request goes whole; waiting for "100 Continue" only slows it.
            headers = curl_slist_append(headers, "Expect:");
        }
        if (request.method != "GET" && request.method != "PUT")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        for (const auto& [name, value] : request.headers) {
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            headers = curl_slist_append(headers, line.c_str());
        }
        if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        if (request.method == "POST") curl_easy_setopt(easy, CURLOPT_POST, 1L);
    }

    Result<HttpReply> outcome(CURLcode code) {
        if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return Result<HttpReply>::failure(std::make_exception_ptr(HttpBodyTooLargeError(request.maxBodyBytes)));
        if (code != CURLE_OK) {
            const std::string detail = errorText[0] ? errorText : curl_easy_strerror(code);
            return Result<HttpReply>::failure(std::make_exception_ptr(HttpTransferError(detail)));
        }
        HttpReply reply;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
        reply.body = std::move(received);
        return Result<HttpReply>::success(std::move(reply));
    }
};

HttpSession::HttpSession(MainQueue& mainQueue)
    : m_mainQueue(mainQueue) {
    initialiseCurlOnce();
    m_multi = curl_multi_init();
    // Transfers beyond this wait for a connection to the host instead of opening hundreds at
    // once, which small servers answer by resetting them.
    curl_multi_setopt(static_cast<CURLM*>(m_multi), CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maxHostConnections));
    // Idle connections are kept for the next transfers, however few are running meanwhile:
    // by default curl keeps four per running transfer, so each lone request between two
    // bursts (a listing page between two refreshes) closed one of the connections the first
    // burst opened, and the next burst paid for new ones (over TLS, a handshake each).
    curl_multi_setopt(static_cast<CURLM*>(m_multi), CURLMOPT_MAXCONNECTS, static_cast<long>(keptConnections));
    m_worker = std::jthread([this](std::stop_token stop) { run(stop); });
}

HttpSession::~HttpSession() {
    m_worker.request_stop();
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    if (m_worker.joinable()) m_worker.join();
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HttpSession::send(HttpRequest request, std::function<void(Result<HttpReply>)> completion) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    {
        std::lock_guard lock(m_mutex);
        m_incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

HttpSession::Counts HttpSession::counts() const {
    Counts counts{m_transfers.load(), m_connections.load(), m_bytesSent.load(), m_bytesReceived.load()};
    std::lock_guard lock(m_inFlightMutex);
    counts.inFlight = m_inFlight;
    counts.inFlight[std::min(m_inFlightNow, counts.inFlight.size() - 1)] +=
        std::chrono::steady_clock::now() - m_inFlightSince;
    return counts;
}

void HttpSession::setRunning(std::size_t running) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_inFlightMutex);
    m_inFlight[std::min(m_inFlightNow, m_inFlight.size() - 1)] += now - m_inFlightSince;
    m_inFlightSince = now;
    m_inFlightNow = running;
}

void HttpSession::run(std::stop_token stop) {
    auto* multi = static_cast<CURLM*>(m_multi);
    auto count = [this](CURL* easy) {
        long connects = 0;
        long requestBytes = 0;
        long headerBytes = 0;
        curl_off_t uploaded = 0;
        curl_off_t downloaded = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
        curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headerBytes);
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
        ++m_transfers;
        m_connections += static_cast<std::uint64_t>(connects);
        m_bytesSent += static_cast<std::uint64_t>(requestBytes) + static_cast<std::uint64_t>(uploaded);
        m_bytesReceived += static_cast<std::uint64_t>(headerBytes) + static_cast<std::uint64_t>(downloaded);
    };
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    // The lanes with transfers running or waiting: how many run, and those that wait.
    struct LaneState {
        int running = 0;
        std::deque<std::unique_ptr<Transfer>> waiting;
    };
    std::map<const HttpLane*, LaneState> lanes;
    auto finish = [&](std::unique_ptr<Transfer> transfer, Result<HttpReply> result) {
        auto completion = std::move(transfer->completion);
        m_mainQueue.post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    };
    // Puts the transfer on the multi handle; one that cannot be set up fails at once and gives
    // its lane's turn to the next.
    std::function<void(std::unique_ptr<Transfer>)> start;
    auto release = [&](const HttpLane* lane) {
        auto found = lanes.find(lane);
        if (found == lanes.end()) return;
        LaneState& state = found->second;
        --state.running;
        if (!state.waiting.empty()) {
            auto next = std::move(state.waiting.front());
            state.waiting.pop_front();
            ++state.running;
            return start(std::move(next));
        }
        if (state.running == 0) lanes.erase(found);
    };
    start = [&](std::unique_ptr<Transfer> transfer) {
        transfer->prepare();
        if (auto error = transfer->setupError) {
            const auto lane = transfer->request.lane;
            finish(std::move(transfer), Result<HttpReply>::failure(std::move(error)));
            if (lane) release(lane.get());
            return;
        }
        curl_multi_add_handle(multi, transfer->easy);
        CURL* easy = transfer->easy;
        running.emplace(easy, std::move(transfer));
    };
    while (!stop.stop_requested()) {
        std::deque<std::unique_ptr<Transfer>> incoming;
        {
            std::lock_guard lock(m_mutex);
            incoming.swap(m_incoming);
        }
        for (auto& transfer : incoming) {
            if (const HttpLane* lane = transfer->request.lane.get()) {
                LaneState& state = lanes[lane];
                if (state.running >= std::max(lane->limit, 1)) {
                    state.waiting.push_back(std::move(transfer));
                    continue;
                }
                ++state.running;
            }
            start(std::move(transfer));
        }
        if (!incoming.empty()) setRunning(running.size());

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, easy);
            auto found = running.find(easy);
            if (found == running.end()) continue;
            auto transfer = std::move(found->second);
            running.erase(found);
            count(easy);
            const auto lane = transfer->request.lane;
            auto result = transfer->outcome(code);
            finish(std::move(transfer), std::move(result));
            // The lane's next transfer goes out now, before the answer is even read.
            if (lane) release(lane.get());
            setRunning(running.size());
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : running)
        curl_multi_remove_handle(multi, easy);
}

} // namespace tovrin
