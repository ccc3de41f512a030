#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Platform/GreyImage.hpp"

namespace tovrin {

// Recognition of the text lines in a picture (screen text for the notes, names on call
// tiles). Regions are fractions of the picture's width and height, measured from its top
// left corner.
//
// Threading: safe to call from any thread; calls may be serialised inside. A call blocks
// while it recognises, so it runs off the main thread.
class TextRecognizer {
public:
    struct Region {
        double x = 0;
        double y = 0;
        double width = 1;
        double height = 1;
        double midY() const { return y + height / 2; }
        bool operator==(const Region&) const = default;
    };

    // One recognised line: its best reading, how sure the recogniser is (0 to 1) and where it is.
    struct Observation {
        std::string text;
        float confidence = 0;
        Region box;
        bool operator==(const Observation&) const = default;
    };

    struct Options {
        Region regionOfInterest;         // only text inside is read
        bool languageCorrection = false; // let dictionaries correct the readings
    };

    virtual ~TextRecognizer() = default;
    // Throws TextRecognitionError when recognition cannot run.
    virtual std::vector<Observation> recognize(const GreyImage& image, const Options& options) = 0;
};

class TextRecognitionError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
