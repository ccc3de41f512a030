#include "OrvelCore/Transcription/ModelRegistry.hpp"

namespace tovrin::ModelRegistry {

const std::vector<TranscriptionModel>& models() {
    static const std::vector<TranscriptionModel> catalogue{
        {.id = "whisper-base.en",
         .displayName = "Whisper Base (English)",
         .engine = Engine::whisper,
         .engineID = "openai_whisper-base.en",
         .sizeMB = 145,
         .languages = {"en"},
         .recommended = true},
        {.id = "whisper-large-v3-turbo",
         .displayName = "Whisper Large v3 Turbo",
         .engine = Engine::whisper,
         .engineID = "openai_whisper-large-v3-v20240930_turbo",
         .sizeMB = 1620,
         .languages = {"multi"},
         .recommended = false},
        {.id = "whisper-small.en",
         .displayName = "Whisper Small (English)",
         .engine = Engine::whisper,
         .engineID = "openai_whisper-small.en",
         .sizeMB = 488,
         .languages = {"en"},
         .recommended = false},
        {.id = "whisper-small",
         .displayName = "Whisper Small",
         .engine = Engine::whisper,
         .engineID = "openai_whisper-small",
         .sizeMB = 490,
         .languages = {"multi"},
         .recommended = false},
    };
    return catalogue;
}

std::optional<TranscriptionModel> find(std::string_view id) {
    for (const TranscriptionModel& model : models()) {
        if (model.id == id) return model;
    }
    return std::nullopt;
}

std::optional<TranscriptionModel> recommended(const std::vector<TranscriptionModel>& catalogue) {
    for (const TranscriptionModel& model : catalogue) {
        if (model.recommended) return model;
    }
    if (catalogue.empty()) return std::nullopt;
    return catalogue.front();
}

std::optional<TranscriptionModel> recommended() {
    return recommended(models());
}

} // namespace tovrin::ModelRegistry
