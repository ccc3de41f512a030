#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tovrin {

class AskModel;
class ManualMainQueue;

// An Ask model over an empty library in `folder` whose engine never answers: each question
// it passes on is added to `questions`, and the model stays answering after the first.
std::shared_ptr<AskModel> quietAskModel(const std::filesystem::path& folder, ManualMainQueue& clock,
                                        std::vector<std::string>& questions);

} // namespace tovrin
