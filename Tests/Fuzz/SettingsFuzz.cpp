// settings.json: a document either decodes or is refused with a DecodingError, and once
// written it reads back as the same settings.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    Settings settings;
    try {
        settings = Settings::decode(fuzz::text(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    const Settings written = Settings::decode(settings.encoded());
    if (Settings::decode(written.encoded()) != written) fuzz::fail("written settings read back changed");
    return 0;
}
