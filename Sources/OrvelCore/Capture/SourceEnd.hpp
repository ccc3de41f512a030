#pragma once

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

namespace SourceEnd {
// What a recorder decided about a picked source that may have ended: the recording ends,
// capture resumed, there was nothing to settle, or the recorder could not tell.
enum class Decision { end, resume, ignore, failed };
} // namespace SourceEnd

template <>
struct RawValues<SourceEnd::Decision> {
    static constexpr std::array cases{
        std::pair{SourceEnd::Decision::end, std::string_view("end")},
        std::pair{SourceEnd::Decision::resume, std::string_view("resume")},
        std::pair{SourceEnd::Decision::ignore, std::string_view("ignore")},
        std::pair{SourceEnd::Decision::failed, std::string_view("failed")},
    };
};

} // namespace tovrin
