// recording.json: a record either decodes or is refused with a DecodingError, and what
// decodes is written and read back to the same record.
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
    if (RecordingInfo::fromJson(record.toJson()) != record) fuzz::fail("the record changed on a second read");
    return 0;
}
