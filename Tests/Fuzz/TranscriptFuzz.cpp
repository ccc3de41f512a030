// transcript.md: the paragraph reader and the speaker marker reader skip what they do not
// accept and never fail.
#include <cmath>

#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    const std::string_view markdown = fuzz::text(data, size);
    for (const auto& paragraph : TranscriptDocument::paragraphs(markdown)) {
        if (!std::isfinite(paragraph.time)) fuzz::fail("a paragraph at no time");
    }
    TranscriptDocument::seconds(markdown);
    SpeakerLabels::markedSpeakers(markdown);
    SpeakerLabels::roster(markdown, true);
    SpeakerLabels::roster(markdown, false);
    return 0;
}
