// settings.json: a document either decodes or is refused with a DecodingError, and what
// decodes is written and read back to the same settings.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Foundation/Settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    Settings settings;
    try {
        settings = Settings::decode(fuzz::text(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    if (Settings::decode(settings.encoded()) != settings) fuzz::fail("settings changed on a second read");
    return 0;
}
