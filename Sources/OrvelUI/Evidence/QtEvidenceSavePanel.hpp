#pragma once

#include "OrvelCore/Evidence/EvidenceController.hpp"

namespace tovrin {

// The desktop's save dialog, free-standing, with the suggested name filled in and new
// folders allowed.
class QtEvidenceSavePanel final : public EvidenceSavePanel {
public:
    void choose(const std::string& suggestedName, std::function<void(std::filesystem::path)> chosen) override;
};

} // namespace tovrin
