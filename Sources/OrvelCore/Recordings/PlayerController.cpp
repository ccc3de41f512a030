#include "OrvelCore/Recordings/PlayerController.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/MediaLength.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

namespace {

// Nearest-pixel scaling is enough for a still that is shown smaller than it is anyway.
MediaReader::Picture fittedPoster(const MediaReader::Picture& picture, int maximumSide) {
    if (picture.width <= maximumSide && picture.height <= maximumSide) return picture;
    const double scale = std::min(static_cast<double>(maximumSide) / picture.width,
                                  static_cast<double>(maximumSide) / picture.height);
    MediaReader::Picture fitted;
    fitted.width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
    fitted.height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
    fitted.pixels.resize(static_cast<std::size_t>(fitted.width) * fitted.height * 4);
    for (int y = 0; y < fitted.height; ++y) {
        const int sourceY = std::min(picture.height - 1, static_cast<int>(y / scale));
        for (int x = 0; x < fitted.width; ++x) {
            const int sourceX = std::min(picture.width - 1, static_cast<int>(x / scale));
            const auto from = picture.pixels.begin() + (static_cast<std::ptrdiff_t>(sourceY) * picture.width + sourceX) * 4;
            std::copy(from, from + 4, fitted.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * fitted.width + x) * 4);
        }
    }
    return fitted;
}

} // namespace

struct MediaPlayerController::Rendering {
    std::optional<std::filesystem::path> url;
    std::optional<std::string> stream; // when there is no file
    double requested = 0;
    double frameTime = 0;
    std::optional<double> length; // as the file says, when it could be read
    std::optional<MediaReader::Picture> picture;
};

MediaPlayerController::MediaPlayerController(MainQueue& mainQueue, SerialQueue& renderQueue, MediaReader& reader,
                                             AudioPlayers& players)
    : m_mainQueue(mainQueue)
    , m_renderQueue(renderQueue)
    , m_reader(reader)
    , m_players(players)
    , m_self(std::make_shared<MediaPlayerController*>(this)) {}

MediaPlayerController::~MediaPlayerController() {
    if (m_player) {
        m_player->onTick = nullptr;
        m_player->onEnd = nullptr;
        m_player->onFrame = nullptr;
    }
}

void MediaPlayerController::setTime(double seconds) {
    m_time = seconds;
    changed.emit();
}

void MediaPlayerController::setPlaying(bool playing) {
    m_playing = playing;
    changed.emit();
}

void MediaPlayerController::setVolume(double level) {
    m_volume = std::clamp(level, 0.0, 1.0);
    applyVolume();
    changed.emit();
}

void MediaPlayerController::setMuted(bool muted) {
    m_muted = muted;
    applyVolume();
    changed.emit();
}

void MediaPlayerController::applyVolume() {
    if (m_player) m_player->setVolume(m_muted ? 0.0 : m_volume);
}

void MediaPlayerController::pausePlayer() {
    if (m_player) m_player->pause();
}

void MediaPlayerController::seekPlayer(double seconds) {
    if (m_player) m_player->seek(seconds, true);
}

double MediaPlayerController::posterFrameTime(std::optional<double> length, double requested) {
    if (!length || std::isnan(*length)) return requested;
    return std::max(0.0, std::min(*length - 0.1, requested));
}

void MediaPlayerController::preparePoster() {
    if (!hasMedia() || m_player) return;
    m_time = m_posterTime;
    m_poster.reset();
    changed.emit();

    Rendering rendering{.url = m_url, .stream = m_url ? std::nullopt : m_stream, .requested = m_posterTime};
    std::weak_ptr<MediaPlayerController*> weak = m_self;
    MainQueue& mainQueue = m_mainQueue;
    MediaReader& reader = m_reader;
    m_renderQueue.post([rendering, weak, &mainQueue, &reader]() mutable {
        if (!rendering.url) {
            // A stream is not probed: the picture is looked for where it was asked for.
            rendering.frameTime = rendering.requested;
            try {
                const double times[] = {rendering.frameTime};
                reader.readStreamPictures(*rendering.stream, times, posterTolerance,
                                          [&](double, const MediaReader::Picture& picture) {
                                              rendering.picture = fittedPoster(picture, posterMaximumSide);
                                          });
            } catch (const MediaReaderError& error) {
                Log::warning(std::string("no poster for the shared media: ") + error.what());
            }
            mainQueue.post([rendering = std::move(rendering), weak] {
                if (const auto self = weak.lock()) (*self)->applyRendering(rendering);
            });
            return;
        }
        std::optional<double> length = rendering.requested;
        try {
            length = reader.probe(*rendering.url).duration;
            if (length && std::isfinite(*length) && *length > 0) rendering.length = heldMediaLength(*length);
        } catch (const MediaReaderError&) {
            // Taken as the requested time; a file that cannot be read at all says so below.
        }
        rendering.frameTime = posterFrameTime(length, rendering.requested);
        try {
            const double times[] = {rendering.frameTime};
            reader.readPictures(*rendering.url, times, posterTolerance, [&](double, const MediaReader::Picture& picture) {
                rendering.picture = fittedPoster(picture, posterMaximumSide);
            });
        } catch (const MediaReaderError& error) {
            Log::warning("no poster for " + rendering.url->filename().string() + ": " + error.what());
        }
        mainQueue.post([rendering = std::move(rendering), weak] {
            if (const auto self = weak.lock()) (*self)->applyRendering(rendering);
        });
    });
}

void MediaPlayerController::applyRendering(const Rendering& rendering) {
    // The owner may have started playback, moved the poster time or changed the file while
    // the frame rendered: only the latest request may show.
    bool moved = false;
    if (rendering.length && m_url && m_url == rendering.url && m_length != rendering.length) {
        m_length = rendering.length;
        moved = true;
    }
    if (rendering.frameTime != rendering.requested && m_posterTime == rendering.requested && !m_player) {
        m_posterTime = rendering.frameTime;
        m_time = rendering.frameTime;
        moved = true;
    }
    const bool current = !m_player && m_posterTime == rendering.frameTime && m_url == rendering.url &&
                         (m_url || m_stream == rendering.stream);
    if (current && rendering.picture) {
        m_poster = rendering.picture;
        moved = true;
    }
    if (moved) changed.emit();
}

void MediaPlayerController::play(std::optional<double> seconds) {
    if (!hasMedia()) return;
    bool created = false;
    if (!m_player) {
        std::unique_ptr<MediaPlayer> player = m_url ? m_players.openMedia(*m_url) : m_players.openStream(*m_stream);
        if (!player) {
            // The address of a stream is a credential of its own: it stays out of the log.
            Log::warning("Cannot play " + (m_url ? m_url->filename().string() : std::string("the shared media")));
            return;
        }
        player->onTick = [this](double position) { onTick(position); };
        player->onEnd = [this] { onEnd(); };
        player->onFrame = [this](const MediaReader::Picture& picture) {
            m_frame = picture;
            ++m_frameCount;
            changed.emit();
        };
        m_player = std::move(player);
        if (const auto length = m_player->length()) m_length = length;
        applyVolume();
        created = true;
        if (!seconds) seconds = m_posterTime;
    }
    if (created || seconds) {
        // Where the player lands: a time beyond the media (a record's absurd length on the
        // scrubber) is its end.
        m_time = seekableTime(*seconds, m_length);
        m_player->seek(*seconds, true);
    }
    m_player->play();
    m_playing = true;
    changed.emit();
}

void MediaPlayerController::onTick(double position) {
    m_time = position;
    // A streamed player opens after it is made and only then knows the media's length: the
    // length a teammate's entry claims gives way to it with the first tick.
    if (const auto length = m_player->length(); length && length != m_length) m_length = length;
    m_playing = m_player->status() != PlaybackStatus::paused;
    changed.emit();
}

void MediaPlayerController::onEnd() {
    m_playing = false;
    m_time = 0;
    m_player->seek(0, false);
    changed.emit();
}

double playerSurfaceAspect(std::optional<int> width, std::optional<int> height) {
    if (!width || !height || *width < 1 || *height <= 0) return 1.6;
    return static_cast<double>(*width) / *height;
}

} // namespace tovrin
