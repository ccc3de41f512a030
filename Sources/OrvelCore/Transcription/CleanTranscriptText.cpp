#include "OrvelCore/Transcription/CleanTranscriptText.hpp"

#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {

std::string cleanTranscriptText(std::string_view text) {
    static const Regex bracketed(R"(\[[^\]]*\])");
    static const Regex parenthesised(R"(\([^)]*\))");
    static const Regex specialToken(R"(<\|[^|]*\|>)");
    static const Regex asterisks(R"(\*[^*]*\*)");
    static const Regex whiteSpace(R"(\s+)");
    std::string result(text);
    for (const Regex* annotation : {&bracketed, &parenthesised, &specialToken, &asterisks})
        result = annotation->replaceAll(result, " ");
    return trimmed(whiteSpace.replaceAll(result, " "));
}

} // namespace tovrin
