#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

class LiveCallFrames;
class LiveMeeting;

// The live meeting of a recording as the post-recording queue uses it after the stop: the
// notes written live, its call-frame reader, and ending it. Main thread.
class LiveMeetingNotes {
public:
    struct Notes {
        std::string markdown;
        double reach = 0; // seconds of the recording the notes cover
    };

    virtual ~LiveMeetingNotes() = default;

    virtual std::optional<std::string> notes() const = 0;
    virtual std::shared_ptr<LiveCallFrames> frames() const = 0;
    // Ends the live notes at once (a pass still running is cancelled) and gives the notes
    // written live when they cover more than the first moment; the completion runs once, on
    // the main queue.
    virtual void finishNotes(Completion<std::optional<Notes>> completion) = 0;
    virtual void stop() = 0;
};

std::shared_ptr<LiveMeetingNotes> liveMeetingNotes(std::shared_ptr<LiveMeeting> meeting,
                                                   std::shared_ptr<LiveCallFrames> frames);

} // namespace tovrin
