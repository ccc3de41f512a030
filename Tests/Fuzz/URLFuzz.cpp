// The program's links (from the command line, the desktop and other launches) and the
// endpoint addresses read from the environment: any text is parsed or refused.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/App/RecordingURLHandler.hpp"
#include "OrvelCore/App/URLComponents.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    const std::string_view text = fuzz::text(data, size);
    if (const auto url = URLComponents::parse(text)) {
        url->lastPathComponent();
        RecordingURLHandler::isAcceptedScheme(url->scheme);
        RecordingURLHandler::parseRecordingLink(*url);
        RecordingURLHandler::isJoinURL(*url);
        RecordingURLHandler::isUpdateURL(*url);
        RecordingURLHandler::command(*url);
    }
    RecordingURLHandler::command(text);
    if (const auto parts = Endpoints::parse(text)) Endpoints::isLoopbackHost(parts->host);
    return 0;
}
