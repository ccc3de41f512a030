#include "OrvelCore/Capture/CaptureWatchdog.hpp"

namespace tovrin::CaptureWatchdog {

Verdict assess(Expect expect, const CaptureFlow& flow, double elapsed) {
    const bool noFrame = flow.videoFrames <= 0;
    const bool videoStalled = !noFrame && (!flow.sinceFrame || *flow.sinceFrame > videoStallAge);
    const bool noAudio = !flow.sinceAudio;
    const bool audioStalled = !noAudio && *flow.sinceAudio > audioStallAge;
    const bool inGrace = elapsed < gracePeriod;

    if (expect.video && expect.audio) {
        if (noFrame) {
            if (inGrace) return Verdict::waiting();
            return Verdict::notStarted(noAudio ? Missing::both : Missing::video);
        }
        if (noAudio) return inGrace ? Verdict::waiting() : Verdict::notStarted(Missing::audio);
        if (videoStalled && audioStalled) return Verdict::stalled(Missing::both);
        if (videoStalled) return Verdict::stalled(Missing::video);
        if (audioStalled) return Verdict::stalled(Missing::audio);
        return Verdict::ok();
    }
    if (expect.video) {
        if (noFrame) return inGrace ? Verdict::waiting() : Verdict::notStarted(Missing::video);
        return videoStalled ? Verdict::stalled(Missing::video) : Verdict::ok();
    }
    if (expect.audio) {
        if (noAudio) return inGrace ? Verdict::waiting() : Verdict::notStarted(Missing::audio);
        return audioStalled ? Verdict::stalled(Missing::audio) : Verdict::ok();
    }
    return Verdict::ok();
}

std::string_view text(Missing missing) {
    switch (missing) {
    case Missing::video: return "video";
    case Missing::audio: return "audio";
    case Missing::both: return "video or audio";
    }
    return "video or audio";
}

} // namespace tovrin::CaptureWatchdog
