// The Codex app-server's JSON-RPC lines: the conversation takes any line the server writes,
// and every message it answers with is one JSON object without a line break.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Engines/CodexAppServerProtocol.hpp"
#include "OrvelCore/Foundation/Json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    CodexAppServerProtocol protocol;
    protocol.prompt = "Write the notes.";
    protocol.input = "The transcript.";
    protocol.effort = "medium";
    protocol.directory = "/tmp";
    std::string_view rest = fuzz::text(data, size);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        for (const auto& event : protocol.handle(line)) {
            for (const std::string& message : event.messages) {
                if (message.find('\n') != std::string::npos) fuzz::fail("a message with a line break");
                if (!Json::parse(message, nullptr, false).is_object()) fuzz::fail("a message that is no object");
            }
        }
    }
    return 0;
}
