#include "OrvelCore/Ask/AskPage.hpp"

#include <algorithm>
#include <charconv>

#include "OrvelCore/Ask/AnswerText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Regex.hpp"

namespace tovrin::AskPage {

std::string countLine(const std::vector<RecordingInfo>& recordings) {
    const auto count = std::count_if(recordings.begin(), recordings.end(),
                                     [](const RecordingInfo& record) { return record.transcript == RecordingInfo::Stage::done; });
    if (count == 1) return localized("Answers from 1 transcribed recording");
    return localizedFormat("Answers from %d transcribed recordings", {std::to_string(count)});
}

std::vector<std::string> suggestionRows(const std::vector<std::string>& questions) {
    if (!questions.empty()) return questions;
    return {localized("What tasks came up this week?"), localized("What\u2019s still undecided?"),
            localized("Sum up what was said about onboarding")};
}

std::string readingLine(const AskModel::Turn& turn) {
    return localizedFormat("Reading %d recordings\u2026", {std::to_string(turn.sources.size())});
}

bool showsAsList(std::string_view answer) {
    const auto lines = AskAnswer::answerLines(answer);
    return std::any_of(lines.begin(), lines.end(), [](const AskAnswer::AnswerLine& line) { return line.isItem; });
}

std::vector<RecordingInfo> citedRecordings(std::string_view answer, const AskModel::Turn& turn,
                                           const std::vector<RecordingInfo>& recordings) {
    static const Regex citation(R"(\[R(\d+) )");
    std::vector<std::int64_t> numbers;
    for (const Regex::Match& match : citation.allMatches(answer)) {
        const std::string& digits = *match.groups.at(1);
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size()) number = 0;
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
    }
    std::vector<RecordingInfo> cited;
    for (const std::int64_t number : numbers) {
        if (number < 1 || static_cast<std::uint64_t>(number) > turn.sources.size()) continue;
        const OpenRecording& source = turn.sources[static_cast<std::size_t>(number - 1)];
        if (source.team) continue;
        const auto found = std::find_if(recordings.begin(), recordings.end(),
                                        [&](const RecordingInfo& record) { return record.id == source.id; });
        if (found != recordings.end()) cited.push_back(*found);
    }
    return cited;
}

std::optional<CitedMoment> citedMoment(std::string_view link, const AskModel::Turn& turn) {
    const auto citation = AskAnswer::parseCitationLink(link);
    if (!citation || citation->source < 1 || static_cast<std::uint64_t>(citation->source) > turn.sources.size()) return std::nullopt;
    return CitedMoment{turn.sources[static_cast<std::size_t>(citation->source - 1)], static_cast<double>(citation->seconds)};
}

} // namespace tovrin::AskPage
