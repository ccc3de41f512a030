#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "OrvelCore/Platform/TextRecognizer.hpp"

namespace tesseract {
class TessBaseAPI;
}

namespace tovrin {

// Text lines recognised by Tesseract's LSTM engine with the English and Spanish data. One
// engine per dictionary setting, made on first use; calls are serialised, since an engine
// serves one picture at a time.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    explicit TesseractTextRecognizer(std::string languages = "eng+spa");
    ~TesseractTextRecognizer() override;

    std::vector<Observation> recognize(const GreyImage& image, const Options& options) override;

private:
    tesseract::TessBaseAPI& engine(bool languageCorrection);

    std::string m_languages;
    std::mutex m_mutex;
    std::unique_ptr<tesseract::TessBaseAPI> m_plain;     // dictionaries off
    std::unique_ptr<tesseract::TessBaseAPI> m_corrected; // dictionaries on
};

} // namespace tovrin
