// The hosted AI's event stream: the line reader takes the bytes one by one as they come from
// the network, and each event it completes is decoded; both fail only with their own errors.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Engines/IncludedAIClient.hpp"
#include "OrvelCore/Engines/IncludedAIError.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    IncludedAIClient::EventReader reader;
    reader.limit = 4096; // small, so that the fuzzer reaches the limit too
    try {
        for (std::size_t index = 0; index < size; ++index) {
            const auto event = reader.feed(static_cast<char>(data[index]));
            if (!event) continue;
            if (event->size() > reader.limit) fuzz::fail("an event longer than the reader's limit");
            try {
                IncludedAIClient::Event::decode(*event);
            } catch (const DecodingError&) {
            }
        }
    } catch (const IncludedAIError&) {
    }
    return 0;
}
