#pragma once

#include <QImage>

#include <functional>
#include <optional>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/HandoffActions/CardCache.hpp"

namespace tovrin {

// The cards kept for the life of the process. Main thread only.
CardCache<QImage>& sharedCardCache();

// The card of a task's moment: the kept one at once, else drawn off the main thread and kept;
// none, on the main queue, when drawing fails or gives no picture (nothing is kept then, so
// the next popover tries again).
void cardImage(const EvidenceExporter& exporter, const EvidenceItem& item, MainQueue& mainQueue,
               std::function<void(std::optional<QImage>)> done);

} // namespace tovrin
