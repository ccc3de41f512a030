#pragma once

#include "OrvelCore/Platform/ImageProbe.hpp"

namespace tovrin {

// Qt's image readers (with the formats plugins: WebP, ICO and the rest) over bytes in memory.
class QtImageProbe final : public ImageProbe {
public:
    std::optional<Facts> probe(std::string_view bytes) override;
};

} // namespace tovrin
