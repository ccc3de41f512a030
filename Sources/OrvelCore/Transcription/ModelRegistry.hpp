#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

// The fixed catalogue of on-device speech models. Its order is the order of the listing,
// and the recommended model is the first flagged entry.
namespace ModelRegistry {

const std::vector<TranscriptionModel>& models();

// The entry whose id equals `id` exactly (case matters, nothing is trimmed).
std::optional<TranscriptionModel> find(std::string_view id);

// The first flagged entry, else the first entry; none only for an empty catalogue.
std::optional<TranscriptionModel> recommended();
std::optional<TranscriptionModel> recommended(const std::vector<TranscriptionModel>& catalogue);

} // namespace ModelRegistry
} // namespace tovrin
