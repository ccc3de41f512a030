// recording.json: a record either decodes or is refused with a DecodingError, and once
// written (dates keep whole seconds) it reads back as the same record.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    RecordingInfo record;
    try {
        record = RecordingInfo::decode(tovrin::fuzz::text(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    const RecordingInfo written = RecordingInfo::fromJson(record.toJson());
    if (RecordingInfo::fromJson(written.toJson()) != written) fuzz::fail("a written record reads back changed");
    return 0;
}
