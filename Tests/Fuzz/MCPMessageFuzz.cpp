// MCP messages as a server sends them: the stdio inbox takes the bytes in uneven chunks, the
// HTTP transport reads the same bytes as an event stream. The inbox never holds more than its
// limits (beyond them only the awaited reply and the newest message stay), and whatever is
// decoded copies and prints, which recurses once per level of nesting.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"
#include "OrvelCore/Tasks/MCPStdioTransport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    const std::string_view text = fuzz::text(data, size);
    // Small limits, so that the fuzzer reaches them too; a short string counts as long here.
    MCPStdioTransport::Inbox inbox({.line = 64 * 1024, .count = 8, .bytes = 4096});
    inbox.await(1);
    std::size_t offset = 0;
    for (std::size_t step = 1; offset < text.size(); step = step * 3 % 97 + 1) {
        const auto chunk = text.substr(offset, step);
        offset += chunk.size();
        inbox.receive(chunk);
        // Past the limits only the awaited reply and the newest message may stay.
        const bool withinLimits = inbox.heldMessages() <= 8 && inbox.heldBytes() <= 4096;
        if (!withinLimits && inbox.heldMessages() > 2) fuzz::fail("more unclaimed messages or bytes than the limits");
        inbox.takeOverflow();
    }
    while (auto reply = inbox.claim(1)) {
        const Json copy = *reply;
        copy.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    for (const Json& object : MCPHTTPTransport::parseEventStream(text)) {
        if (!object.is_object()) fuzz::fail("an event that is no object");
        const Json copy = object;
        copy.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    const Json decoded = MCPClient::decodeMessage(text, 16);
    if (!decoded.is_discarded() && decoded != MCPClient::decodeMessage(text)) fuzz::fail("long strings decoded otherwise");
    return 0;
}
