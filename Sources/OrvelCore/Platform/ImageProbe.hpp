#pragma once

#include <optional>
#include <string_view>

namespace tovrin {

// What the platform's image reader sees in some bytes: the first picture's size and how many
// pictures the data holds. Threading: any thread.
class ImageProbe {
public:
    struct Facts {
        int width = 0;
        int height = 0;
        int frames = 0;
    };
    virtual ~ImageProbe() = default;
    // None when the bytes are no picture the reader knows.
    virtual std::optional<Facts> probe(std::string_view bytes) = 0;
};

} // namespace tovrin
