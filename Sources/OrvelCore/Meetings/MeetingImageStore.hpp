#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"
#include "OrvelCore/Platform/ImageProbe.hpp"

namespace tovrin {

// Finds the picture of a meeting badge: a person's avatar or a company's icon, fetched from
// the avatar and favicon services, checked to be a small raster picture, and kept in memory
// (found for 30 days, not found for an hour) and on disk (files named by digest, 0600 in a
// 0700 folder, at most 256). Its state is touched only on its own queue; downloads run on up to
// four fetch queues beside it, so a slow picture holds up no other key, while requests for a
// key being fetched wait for that one download. `image` completes on the main queue.
class MeetingImageStore {
public:
    using Bytes = std::string;
    // One download: the bytes of a usable answer, or none. Blocks; runs on the store's queue.
    using Fetch = std::function<std::optional<Bytes>(const std::string& url)>;

    static constexpr std::size_t largestPicture = 262'144;
    static constexpr int largestSide = 1'024;
    static constexpr int mostFrames = 16;
    static constexpr std::size_t entryLimit = 256;

    MeetingImageStore(std::filesystem::path root, MainQueue& mainQueue, Clock& clock, ImageProbe& probe, Fetch fetch);
    ~MeetingImageStore();

    // The application's one store, which badges ask by themselves once they show; none until
    // the application sets it, and again once that store goes. Main thread only.
    static MeetingImageStore* shared();
    static void setShared(MeetingImageStore* store);

    // The picture of `key`, or none; never fails.
    void image(const MeetingIdentity::ImageKey& key, std::function<void(std::optional<Bytes>)> completion);

    // While set, the only source of pictures (for sample pictures that never touch the network).
    void setPreview(std::optional<std::map<MeetingIdentity::ImageKey, Bytes>> preview);

    // Whether `bytes` are a picture of at most 262,144 bytes, 1 to 16 frames, 1 to 1,024 pixels a side.
    static bool isUsableImage(std::string_view bytes, ImageProbe& probe);
    // The file name of a key's picture: the SHA-256 of "<kind>:<value>".
    static std::string fileName(const MeetingIdentity::ImageKey& key);
    // Keeps the 256 newest files of `root`.
    static void prune(const std::filesystem::path& root);
    // Whether a download may follow a redirect to `url`: https, one of the services' hosts,
    // no user or password.
    static bool allowsRedirect(std::string_view url);
    // The default fetch: a GET over libcurl with the picture types accepted, 6 s a request and
    // 8 s in all, every redirect put to `allowsRedirect`, the size capped while it arrives.
    static std::optional<Bytes> download(const std::string& url, ImageProbe& probe);

private:
    struct Entry {
        std::optional<Bytes> data;
        Date until;
    };
    using Completion = std::function<void(std::optional<Bytes>)>;
    // On the queue: answers from the preview, memory or a fresh file, joins a running fetch,
    // or starts one.
    void lookUp(const MeetingIdentity::ImageKey& key, Completion completion);
    // On the queue: the end of a key's fetch.
    void finish(const MeetingIdentity::ImageKey& key, std::optional<Bytes> fetched, std::optional<Bytes> fallback,
                Completion starter);
    void deliver(Completion completion, std::optional<Bytes> bytes);
    void remember(const MeetingIdentity::ImageKey& key, Entry entry);

    std::filesystem::path m_root;
    MainQueue& m_mainQueue;
    Clock& m_clock;
    ImageProbe& m_probe;
    Fetch m_fetch;
    std::map<MeetingIdentity::ImageKey, Entry> m_memory;                     // on the queue only
    std::optional<std::map<MeetingIdentity::ImageKey, Bytes>> m_preview;     // on the queue only
    std::map<MeetingIdentity::ImageKey, std::vector<Completion>> m_pending;  // on the queue only: who waits
    std::size_t m_nextFetcher = 0;                                           // on the queue only
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    SerialQueue m_queue{"tovrin.meeting-images"};
    // Last: they go first, and what they hand back still finds the queue and the state.
    std::array<SerialQueue, 4> m_fetchers{SerialQueue("tovrin.meeting-images.fetch"),
                                          SerialQueue("tovrin.meeting-images.fetch"),
                                          SerialQueue("tovrin.meeting-images.fetch"),
                                          SerialQueue("tovrin.meeting-images.fetch")};
};

} // namespace tovrin
