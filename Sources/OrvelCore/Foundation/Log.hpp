#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tovrin {

// The one diagnostic facility. Each call writes one line to standard error in one write:
// the text after the redaction rules, then a line feed. No time stamps, levels or rotation;
// a line starts with its area in lower case and a colon ("recording: "), detail lines are
// indented two spaces. Safe from any thread; never fails.
class Log {
public:
    static void info(std::string_view text);
    static void warning(std::string_view text); // "warning: " + text
    static void error(std::string_view text);   // the same line as `info`

    // The redaction rules, in order: signed URL queries, bearer credentials, the hosted
    // service's access tokens, Linear's access tokens, invite and beta codes, and named
    // secrets in queries or key=value pairs. The feedback log copy applies them to a whole text.
    static std::string redact(std::string_view text);

    // Where lines go instead of standard error while a test captures them; an empty function
    // restores standard error. Returns the previous writer.
    using Writer = std::function<void(std::string_view line)>;
    static Writer setWriter(Writer writer);
};

} // namespace tovrin
