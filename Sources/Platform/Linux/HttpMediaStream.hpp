#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Platform/AudioPlayer.hpp"
#include "Platform/Linux/FFmpegMediaPlayer.hpp"

namespace tovrin {

class MainQueue;

// A media object read over HTTP in ranges of a megabyte, one ranged GET at a time on one
// libcurl handle (its connection kept between them), as FFmpeg asks for bytes. Transfers are
// set up by `Endpoints::configureTransfer`: TLS checked, the test authority trusted, and a
// redirect is a failure, as is a status other than 200 or 206. Nothing of the address but
// its host and last path segment reaches a log line: a presigned address is a credential.
class HttpMediaInput final : public MediaInput {
public:
    static constexpr std::int64_t defaultRangeSize = 1 << 20;

    // None, with the reason, for an address other than https (or http to this computer).
    // Makes no request. `cancelled` is shared with whoever may stop the reads from elsewhere.
    static std::unique_ptr<HttpMediaInput> make(const std::string& url, std::shared_ptr<std::atomic<bool>> cancelled,
                                                std::string& problem, std::int64_t rangeSize = defaultRangeSize);
    ~HttpMediaInput() override;
    HttpMediaInput(const HttpMediaInput&) = delete;
    HttpMediaInput& operator=(const HttpMediaInput&) = delete;

    int read(std::uint8_t* buffer, int size) override;
    std::int64_t seek(std::int64_t offset, int whence) override;
    bool failed() const override { return m_failed; }
    std::uint64_t failures() const override { return m_failures; }
    void cancel() override { *m_cancelled = true; }
    std::string name() const override { return m_name; }

    // The size the server gave, once a range came; none before.
    std::optional<std::int64_t> size() const { return m_size; }
    // Why the last read failed; empty after a read that worked.
    const std::string& problem() const { return m_problem; }

private:
    HttpMediaInput(std::string url, std::string name, std::shared_ptr<std::atomic<bool>> cancelled,
                   std::int64_t rangeSize);
    // Reads the range that starts at `from` into the buffer; false on a failure.
    bool fetch(std::int64_t from);
    bool fail(std::string problem);

    std::string m_url;
    std::string m_name;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::int64_t m_rangeSize;
    void* m_curl = nullptr;
    std::optional<std::int64_t> m_size;
    std::int64_t m_position = 0;
    std::string m_buffer;
    std::int64_t m_bufferStart = 0;
    bool m_failed = false;
    std::uint64_t m_failures = 0;
    bool m_failureLogged = false;
    std::string m_problem;
};

// The player of media streamed from `url`: it opens on a thread of its own, so the main
// thread never waits for the network, and takes play, pause and seek meanwhile (waiting while
// asked to play). A stream that cannot be opened leaves it paused with one log line, told
// to the owner by a tick. None for an address that is not https (or http to this computer).
std::unique_ptr<MediaPlayer> openStreamingMediaPlayer(const std::string& url, MainQueue& mainQueue);

} // namespace tovrin
