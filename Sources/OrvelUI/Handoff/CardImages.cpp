#include "OrvelUI/Handoff/CardImages.hpp"

#include <memory>
#include <thread>

namespace tovrin {

CardCache<QImage>& sharedCardCache() {
    static CardCache<QImage> cache;
    return cache;
}

void cardImage(const EvidenceExporter& exporter, const EvidenceItem& item, MainQueue& mainQueue,
               std::function<void(std::optional<QImage>)> done) {
    const std::string key = CardCache<QImage>::key(exporter.info, item);
    if (const QImage* kept = sharedCardCache().find(key)) {
        done(*kept);
        return;
    }
    auto copy = std::make_shared<EvidenceExporter>(exporter);
    // Drawing blocks (an audio card waits for the main queue to hand it the waveform).
    std::thread([copy, item, &mainQueue, key, done = std::move(done)]() mutable {
        std::optional<std::string> png;
        try {
            png = copy->card(item.text, item.time);
        } catch (const std::exception&) {
            png.reset(); // the popover shows its failure mark; nothing is logged
        }
        mainQueue.post([png = std::move(png), key, done = std::move(done)] {
            if (!png) return done(std::nullopt);
            QImage image;
            if (!image.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<int>(png->size()), "PNG"))
                return done(std::nullopt);
            sharedCardCache().store(key, image);
            done(image);
        });
    }).detach();
}

} // namespace tovrin
