#include "OrvelCore/Foundation/Log.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <utility>

#include "OrvelCore/Foundation/Regex.hpp"

namespace tovrin {
namespace {

struct RedactionRule {
    Regex pattern;
    std::string replacement;
};

// Built once, on first use; compiled patterns are immutable and shared between threads.
const std::array<RedactionRule, 6>& redactionRules() {
    static const std::array<RedactionRule, 6> rules = {{
        // A URL whose query is signed (S3 presigned links, signed downloads): the whole query goes.
        {Regex(
             R"((https?://[^\s?#"'<>]+)\?[^\s#"'<>]*\b(?:X-Amz-Signature|X-Amz-Credential|X-Goog-Signature|Signature|sig)=[^\s#"'<>]*)",
             static_cast<unsigned>(Regex::Option::caseInsensitive)),
         "$1?<redacted>"},
        // Authorization header values and other bearer credentials.
        {Regex(R"(\b(Bearer)\s+[A-Za-z0-9._~+/\-]{8,}=*)", static_cast<unsigned>(Regex::Option::caseInsensitive)),
         "$1 <redacted>"},
        // Access and session tokens of the hosted service, which all begin with "tovrin_".
        {Regex(R"(\btovrin_[A-Za-z0-9_\-]{8,})"), "tovrin_<redacted>"},
        // Linear personal API keys and OAuth tokens.
        {Regex(R"(\blin_(api|oauth)_[A-Za-z0-9]{8,})"), "lin_$1_<redacted>"},
        // Team invite links and beta codes.
        {Regex(R"((/join/|[?&](?:invite|invite_code|beta|beta_code)=)[A-Za-z0-9_\-]{4,})",
               static_cast<unsigned>(Regex::Option::caseInsensitive)),
         "$1<redacted>"},
        // Secrets named in a query or a key=value pair.
        {Regex(
             R"(\b((?:access_token|refresh_token|id_token|client_secret|code_verifier|token|secret|password|passwd|api_key|apikey|key|code|signature)=)[^\s&"',;]+)",
             static_cast<unsigned>(Regex::Option::caseInsensitive)),
         "$1<redacted>"},
    }};
    return rules;
}

std::mutex& writerMutex() {
    static std::mutex mutex;
    return mutex;
}

Log::Writer& currentWriter() {
    static Log::Writer writer;
    return writer;
}

void writeToStandardError(std::string_view line) {
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void emit(std::string_view text) {
    std::string line;
    try {
        line = Log::redact(text);
    } catch (...) {
        line = "<log line could not be redacted>";
    }
    line += '\n';
    std::lock_guard lock(writerMutex());
    if (currentWriter()) {
        try {
            currentWriter()(line);
        } catch (...) {
        }
        return;
    }
    writeToStandardError(line);
}

} // namespace

std::string Log::redact(std::string_view text) {
    std::string result(text);
    for (const RedactionRule& rule : redactionRules())
        result = rule.pattern.replaceAll(result, rule.replacement);
    return result;
}

void Log::info(std::string_view text) {
    emit(text);
}

void Log::warning(std::string_view text) {
    std::string line = "warning: ";
    line += text;
    emit(line);
}

void Log::error(std::string_view text) {
    emit(text);
}

Log::Writer Log::setWriter(Writer writer) {
    std::lock_guard lock(writerMutex());
    return std::exchange(currentWriter(), std::move(writer));
}

} // namespace tovrin
