// A teammate's shared entry: a document either decodes or is refused with a DecodingError, and
// once written it reads back as the same entry.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    SharedEntry entry;
    try {
        entry = SharedEntry::fromJson(json::parse(fuzz::text(data, size)));
    } catch (const DecodingError&) {
        return 0;
    }
    const SharedEntry written = SharedEntry::fromJson(entry.toJson());
    if (SharedEntry::fromJson(written.toJson()) != written) fuzz::fail("a written entry read back changed");
    return 0;
}
