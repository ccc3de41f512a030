#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Foundation/Dates.hpp"

namespace tovrin {

class RecordingDetail;

// What the detail screen says of a recording under its title and in its facts block: when and
// how long, where it comes from, who made it and who can see it.
struct DetailFacts {
    Date date{};
    double duration = 0;
    std::optional<std::string> sourceName;
    std::optional<std::string> sourceBundle;
    bool audio = false;
    std::string author;     // the name on the avatar
    std::string ownerLabel; // "Me", or the member who shared it
    bool shared = false;    // visible to the team

    // `me` is the name of the person at this computer when the team settings name nobody.
    static DetailFacts of(const RecordingDetail& detail, Date now, const std::string& me);

    // "Tue 3 Mar · 14:05 · 12 min".
    std::string metaLine() const;
    // The source's name, else "Microphone" or "Full screen".
    std::string sourceText() const;
};

// A length as the subtitle gives it: whole seconds below a minute, else whole minutes, halves
// rounded away from zero; one at the longest a recording is taken to last as the lists' clock
// text (99:59:59).
std::string lengthText(double seconds);

} // namespace tovrin
