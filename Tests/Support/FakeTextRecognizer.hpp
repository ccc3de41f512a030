#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "OrvelCore/Platform/TextRecognizer.hpp"

namespace tovrin {

// Recognises what a test says a picture holds; counts its calls and keeps the options it got.
class FakeTextRecognizer final : public TextRecognizer {
public:
    std::function<std::vector<Observation>(const GreyImage&)> reading = [](const GreyImage&) {
        return std::vector<Observation>{};
    };
    bool fails = false;

    std::vector<Observation> recognize(const GreyImage& image, const Options& options) override {
        std::lock_guard lock(m_mutex);
        ++calls;
        lastOptions = options;
        if (fails) throw TextRecognitionError("recognition failed");
        return reading(image);
    }

    int calls = 0;
    Options lastOptions;

private:
    std::mutex m_mutex;
};

} // namespace tovrin
