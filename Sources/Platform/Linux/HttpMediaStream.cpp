#include "Platform/Linux/HttpMediaStream.hpp"

#include "Platform/Linux/StreamedMedia.hpp"

#include <curl/curl.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/mem.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "Platform/Linux/FFmpegHandles.hpp"

namespace tovrin {
namespace {

constexpr long connectSeconds = 15;
// A range that moves no byte for this long has failed: playback pauses instead of hanging.
constexpr long idleSeconds = 20;

// The host and the last segment of the path: enough to tell streams apart in a log.
std::string logName(const Endpoints::URLParts& parts) {
    const auto slash = parts.path.find_last_of('/');
    const std::string last = slash == std::string::npos ? parts.path : parts.path.substr(slash + 1);
    return parts.host + "/…/" + last;
}

struct Transfer {
    std::string body;
    std::size_t limit = 0;
    bool overLimit = false;
    std::optional<std::int64_t> total; // from Content-Range
    const std::atomic<bool>* cancelled = nullptr;
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // A server that ignores the range sends the whole object: it is not taken in whole.
    if (transfer.body.size() + bytes > transfer.limit) {
        transfer.overLimit = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // A new status line (after a 100 Continue) starts the headers afresh.
    if (lower.starts_with("http/")) transfer.total.reset();
    if (lower.starts_with("content-range:")) {
        const auto slash = line.find('/');
        if (slash != std::string::npos) {
            long long total = -1;
            if (std::sscanf(line.c_str() + slash + 1, "%lld", &total) == 1 && total >= 0) transfer.total = total;
        }
    }
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.cancelled->load() ? 1 : 0;
}

} // namespace

std::unique_ptr<HttpMediaInput> HttpMediaInput::make(const std::string& url,
                                                     std::shared_ptr<std::atomic<bool>> cancelled,
                                                     std::string& problem, std::int64_t rangeSize) {
    const auto parts = Endpoints::parse(url);
    if (!parts || (parts->scheme != "https" && parts->scheme != "http")) {
        problem = "not a web address";
        return nullptr;
    }
    if (!Endpoints::isPermitted(url)) {
        problem = "plain http is only allowed to this computer";
        return nullptr;
    }
    if (parts->user || parts->password) {
        problem = "an address with a user name is refused";
        return nullptr;
    }
    auto input = std::unique_ptr<HttpMediaInput>(new HttpMediaInput(url, logName(*parts), std::move(cancelled), std::max<std::int64_t>(rangeSize, 1)));
    if (input->m_curl == nullptr) {
        problem = "no transfer could be made";
        return nullptr;
    }
    return input;
}

HttpMediaInput::HttpMediaInput(std::string url, std::string name, std::shared_ptr<std::atomic<bool>> cancelled,
                               std::int64_t rangeSize)
    : m_url(std::move(url))
    , m_name(std::move(name))
    , m_cancelled(std::move(cancelled))
    , m_rangeSize(rangeSize)
    , m_curl(curl_easy_init()) {
    if (m_curl == nullptr) return;
    CURL* curl = static_cast<CURL*>(m_curl);
    Endpoints::configureTransfer(curl);
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &receiveHeader);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

HttpMediaInput::~HttpMediaInput() {
    if (m_curl != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

bool HttpMediaInput::fail(std::string problem) {
    m_failed = true;
    ++m_failures;
    m_problem = std::move(problem);
    if (!m_failureLogged) Log::warning("cannot stream " + m_name + ": " + m_problem);
    m_failureLogged = true;
    return false;
}

bool HttpMediaInput::fetch(std::int64_t from) {
    std::int64_t last = from + m_rangeSize - 1;
    if (m_size) last = std::min(last, *m_size - 1);
    Transfer transfer;
    transfer.limit = static_cast<std::size_t>(m_rangeSize);
    transfer.cancelled = m_cancelled.get();
    transfer.body.reserve(static_cast<std::size_t>(last - from + 1));
    CURL* curl = static_cast<CURL*>(m_curl);
    const std::string range = std::to_string(from) + "-" + std::to_string(last);
    curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (m_cancelled->load()) return fail("stopped");
    if (status >= 300 && status < 400) return fail("the server answered with a redirect, which is not followed");
    if (code == CURLE_WRITE_ERROR && transfer.overLimit) return fail("the server does not serve parts of the media");
    if (code != CURLE_OK) return fail(curl_easy_strerror(code));
    if (status == 416 && m_size && from >= *m_size) {
        m_buffer.clear();
        m_bufferStart = from;
        return true;
    }
    if (status == 200 && from == 0) {
        // The whole object in one answer, small enough to hold.
        m_size = static_cast<std::int64_t>(transfer.body.size());
    } else if (status != 206) {
        return fail("HTTP " + std::to_string(status));
    } else if (transfer.total) {
        m_size = *transfer.total;
    }
    m_buffer = std::move(transfer.body);
    m_bufferStart = from;
    m_failed = false;
    m_problem.clear();
    return true;
}

int HttpMediaInput::read(std::uint8_t* buffer, int size) {
    m_failed = false;
    if (m_cancelled->load()) {
        fail("stopped");
        return AVERROR_EXIT;
    }
    if (size <= 0) return 0;
    if (m_size && m_position >= *m_size) return AVERROR_EOF;
    const bool buffered =
        m_position >= m_bufferStart && m_position < m_bufferStart + static_cast<std::int64_t>(m_buffer.size());
    if (!buffered) {
        if (!fetch(m_position)) return AVERROR(EIO);
        if (m_buffer.empty()) return AVERROR_EOF;
    }
    const auto offset = static_cast<std::size_t>(m_position - m_bufferStart);
    const std::size_t count = std::min(static_cast<std::size_t>(size), m_buffer.size() - offset);
    std::memcpy(buffer, m_buffer.data() + offset, count);
    m_position += static_cast<std::int64_t>(count);
    return static_cast<int>(count);
}

std::int64_t HttpMediaInput::seek(std::int64_t offset, int whence) {
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        if (!m_size && !fetch(0)) return -1;
        return m_size.value_or(-1);
    }
    std::int64_t target = offset;
    if (whence == SEEK_CUR) target = m_position + offset;
    else if (whence == SEEK_END) {
        if (!m_size && !fetch(0)) return -1;
        if (!m_size) return -1;
        target = *m_size + offset;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    if (target < 0) return -1;
    m_position = target;
    return target;
}

StreamIO::~StreamIO() {
    if (context == nullptr) return;
    av_freep(&context->buffer);
    avio_context_free(&context);
}

namespace {

int readStreamPacket(void* opaque, std::uint8_t* buffer, int size) {
    return static_cast<StreamIO*>(opaque)->input->read(buffer, size);
}

std::int64_t seekStream(void* opaque, std::int64_t offset, int whence) {
    return static_cast<StreamIO*>(opaque)->input->seek(offset, whence);
}

constexpr int streamBufferSize = 64 * 1024;

} // namespace

FFmpeg::FormatPointer openStreamedMPEG4(StreamIO& io) {
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(streamBufferSize));
    if (buffer == nullptr) return nullptr;
    io.context = avio_alloc_context(buffer, streamBufferSize, 0, &io, &readStreamPacket, nullptr, &seekStream);
    if (io.context == nullptr) {
        av_free(buffer);
        return nullptr;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) return nullptr;
    context->pb = io.context;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->format_whitelist = av_strdup(FFmpeg::mpeg4Containers);
    context->protocol_whitelist = av_strdup("none");
    const std::string name = io.input->name();
    const int opened = avformat_open_input(&context, name.c_str(), av_find_input_format("mov"), nullptr);
    if (opened < 0) {
        Log::warning("cannot play " + name + ": " + FFmpeg::errorText(opened));
        return nullptr;
    }
    FFmpeg::FormatPointer format(context);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        Log::warning("cannot play " + name + ": its tracks cannot be read");
        return nullptr;
    }
    return format;
}

namespace {

// Opens the FFmpeg player off the main thread and stands in for it until it is there.
class StreamingMediaPlayer final : public MediaPlayer {
public:
    StreamingMediaPlayer(std::unique_ptr<HttpMediaInput> input, std::shared_ptr<std::atomic<bool>> cancelled,
                         MainQueue& mainQueue)
        : m_cancelled(std::move(cancelled))
        , m_self(std::make_shared<StreamingMediaPlayer*>(this)) {
        std::weak_ptr<StreamingMediaPlayer*> weak = m_self;
        m_opener = std::jthread([weak, input = std::move(input), &mainQueue]() mutable {
            const std::string name = input->name();
            std::shared_ptr<MediaPlayer> player = openFFmpegMediaPlayer(std::move(input), mainQueue);
            mainQueue.post([weak, player, name]() mutable {
                if (const auto self = weak.lock()) (*self)->adopt(std::move(player), name);
            });
        });
    }

    ~StreamingMediaPlayer() override {
        *m_cancelled = true;
        m_self.reset();
        if (m_opener.joinable()) m_opener.join();
    }

    void play() override {
        if (m_inner) return m_inner->play();
        m_wantPlaying = true;
        if (!m_failed) m_status = PlaybackStatus::waiting;
    }
    void pause() override {
        if (m_inner) return m_inner->pause();
        m_wantPlaying = false;
        m_status = PlaybackStatus::paused;
    }
    void seek(double seconds, bool exact) override {
        if (m_inner) return m_inner->seek(seconds, exact);
        m_seek = std::pair(std::max(0.0, seconds), exact);
        m_position = std::max(0.0, seconds);
    }
    double position() const override { return m_inner ? m_inner->position() : m_position; }
    // Known once the stream has opened.
    std::optional<double> length() const override { return m_inner ? m_inner->length() : std::nullopt; }
    PlaybackStatus status() const override { return m_inner ? m_inner->status() : m_status; }
    void setVolume(double level) override {
        m_volume = level;
        if (m_inner) m_inner->setVolume(level);
    }

private:
    void adopt(std::shared_ptr<MediaPlayer> player, const std::string& name) {
        if (!player) {
            m_failed = true;
            m_status = PlaybackStatus::paused;
            Log::warning("cannot play the streamed media " + name);
            // Tells an owner that was waiting for it to play.
            if (m_wantPlaying && onTick) onTick(m_position);
            return;
        }
        m_inner = std::move(player);
        m_inner->onTick = [this](double position) {
            if (onTick) onTick(position);
        };
        m_inner->onEnd = [this] {
            if (onEnd) onEnd();
        };
        m_inner->onFrame = [this](const MediaReader::Picture& picture) {
            if (onFrame) onFrame(picture);
        };
        m_inner->setVolume(m_volume);
        if (m_seek) m_inner->seek(m_seek->first, m_seek->second);
        if (m_wantPlaying) m_inner->play();
    }

    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::shared_ptr<MediaPlayer> m_inner;
    bool m_wantPlaying = false;
    bool m_failed = false;
    std::optional<std::pair<double, bool>> m_seek;
    double m_position = 0;
    double m_volume = 1;
    PlaybackStatus m_status = PlaybackStatus::paused;
    std::shared_ptr<StreamingMediaPlayer*> m_self;
    std::jthread m_opener;
};

} // namespace

std::unique_ptr<MediaPlayer> openStreamingMediaPlayer(const std::string& url, MainQueue& mainQueue) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::string problem;
    auto input = HttpMediaInput::make(url, cancelled, problem);
    if (!input) {
        Log::warning("cannot stream media: " + problem);
        return nullptr;
    }
    return std::make_unique<StreamingMediaPlayer>(std::move(input), std::move(cancelled), mainQueue);
}

} // namespace tovrin
