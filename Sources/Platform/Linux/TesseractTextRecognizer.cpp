#include "Platform/Linux/TesseractTextRecognizer.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>

namespace tovrin {
namespace {

std::string trimmedLine(const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    const auto start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(std::string languages)
    : m_languages(std::move(languages)) {}

TesseractTextRecognizer::~TesseractTextRecognizer() {
    // A reading still running on a worker when the program quits finishes first: ending the
    // engines under it trips Tesseract's own assertions.
    std::lock_guard lock(m_mutex);
    if (m_plain) m_plain->End();
    if (m_corrected) m_corrected->End();
}

tesseract::TessBaseAPI& TesseractTextRecognizer::engine(bool languageCorrection) {
    auto& slot = languageCorrection ? m_corrected : m_plain;
    if (slot) return *slot;
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (!languageCorrection) {
        // Readings as they stand: no word lists pull them towards dictionary words.
        names = {"load_system_dawg", "load_freq_dawg"};
        values = {"0", "0"};
    }
    if (api->Init(nullptr, m_languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
        throw TextRecognitionError("Tesseract has no data for " + m_languages);
    }
    api->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    slot = std::move(api);
    return *slot;
}

std::vector<TextRecognizer::Observation> TesseractTextRecognizer::recognize(const GreyImage& image,
                                                                            const Options& options) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
        return {};
    }
    const Region& region = options.regionOfInterest;
    const int left = std::clamp(static_cast<int>(std::lround(region.x * image.width)), 0, image.width);
    const int top = std::clamp(static_cast<int>(std::lround(region.y * image.height)), 0, image.height);
    const int width = std::clamp(static_cast<int>(std::lround(region.width * image.width)), 0, image.width - left);
    const int height = std::clamp(static_cast<int>(std::lround(region.height * image.height)), 0, image.height - top);
    if (width == 0 || height == 0) return {};
    // The region is cut out rather than given to Tesseract as a rectangle: its page layout
    // analysis finds far fewer lines inside a rectangle of a larger picture.
    std::vector<std::uint8_t> cut(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const auto* source = image.pixels.data() + static_cast<std::size_t>(top + row) * image.width + left;
        std::copy(source, source + width, cut.data() + static_cast<std::size_t>(row) * width);
    }

    std::lock_guard lock(m_mutex);
    tesseract::TessBaseAPI& api = engine(options.languageCorrection);
    api.SetImage(cut.data(), width, height, 1, width);
    api.SetSourceResolution(96);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw TextRecognitionError("Tesseract could not recognise the picture");
    }

    std::vector<Observation> observations;
    std::unique_ptr<tesseract::ResultIterator> lines(api.GetIterator());
    constexpr auto level = tesseract::RIL_TEXTLINE;
    if (lines && !lines->Empty(level)) {
        do {
            std::unique_ptr<char[]> text(lines->GetUTF8Text(level));
            std::string line = trimmedLine(text.get());
            if (line.empty()) continue;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            lines->BoundingBox(level, &x1, &y1, &x2, &y2);
            Observation observation;
            observation.text = std::move(line);
            observation.confidence = std::clamp(lines->Confidence(level) / 100.0f, 0.0f, 1.0f);
            observation.box = {double(x1 + left) / image.width, double(y1 + top) / image.height,
                               double(x2 - x1) / image.width, double(y2 - y1) / image.height};
            observations.push_back(std::move(observation));
        } while (lines->Next(level));
    }
    api.Clear();
    return observations;
}

} // namespace tovrin
