#include "OrvelCore/Ask/AskPage.hpp"

#include <algorithm>
#include <charconv>

#include "OrvelCore/Ask/AnswerText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin::AskPage {

std::string countLine(const std::vector<RecordingInfo>& recordings) {
    const auto count = std::count_if(recordings.begin(), recordings.end(), &AskModel::reads);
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

std::string tooLongLine() {
    return localized("This answer is too long to show.");
}

FailureNote failureNote(const AskModel::Turn& turn) {
    if (turn.failure) return {*turn.failure, localized("Open Settings")};
    return {localized("No answer. Check your selected AI in Settings and make sure there is a transcribed recording."),
            std::nullopt};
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
    if (!citation || citation->source < 1 || static_cast<std::uint64_t>(citation->source) > turn.sources.size())
        return std::nullopt;
    return CitedMoment{turn.sources[static_cast<std::size_t>(citation->source - 1)], citation->seconds};
}

std::string SourceDescription::detail() const {
    const std::string day = dayLabel(date);
    return owner ? *owner + " \u00B7 " + day : day;
}

std::optional<SourceDescription> describe(const OpenRecording& source, const std::vector<RecordingInfo>& recordings,
                                          const std::vector<SharedEntry>& shared) {
    if (source.team) {
        const auto found = std::find_if(shared.begin(), shared.end(),
                                        [&](const SharedEntry& entry) { return entry.id() == source.id; });
        if (found == shared.end()) return std::nullopt;
        return SourceDescription{found->sourceBundleID, found->title, found->createdAt, found->member, std::nullopt};
    }
    const auto found = std::find_if(recordings.begin(), recordings.end(),
                                    [&](const RecordingInfo& record) { return record.id == source.id; });
    if (found == recordings.end()) return std::nullopt;
    return SourceDescription{found->sourceBundleID, found->displayTitle(), found->createdAt, std::nullopt,
                             found->meetingIdentity};
}

std::vector<ListEntry> answerList(const std::vector<AskAnswer::AnswerLine>& lines, const AskModel::Turn& turn,
                                  const std::vector<RecordingInfo>& recordings, const std::vector<SharedEntry>& shared,
                                  const TaskLookup& taskItem) {
    std::vector<ListEntry> entries;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const AskAnswer::AnswerLine& line = lines[index];
        ListEntry entry;
        entry.isItem = line.isItem;
        entry.text = line.text;
        if (!line.isItem) {
            entries.push_back(std::move(entry));
            continue;
        }
        if (line.source && *line.source >= 1 && static_cast<std::uint64_t>(*line.source) <= turn.sources.size())
            entry.source = turn.sources[static_cast<std::size_t>(*line.source - 1)];
        const AskAnswer::AnswerLine* before = index > 0 ? &lines[index - 1] : nullptr;
        const bool continues = before && before->isItem && before->source == line.source;
        if (!continues && entry.source) {
            entry.header = describe(*entry.source, recordings, shared);
            entry.spaceAboveHeader = index > 0;
        }
        entry.time = line.time;
        if (entry.source && !entry.source->team && taskItem) {
            const auto record = std::find_if(recordings.begin(), recordings.end(),
                                             [&](const RecordingInfo& info) { return info.id == entry.source->id; });
            if (record != recordings.end()) {
                if (const auto item = taskItem(record->id, line.time)) {
                    entry.linked = true;
                    entry.text = item->text;
                    entry.time = item->time;
                    entry.done = std::find(record->doneChanges.begin(), record->doneChanges.end(), item->text) !=
                                 record->doneChanges.end();
                    entry.recordingID = record->id;
                    if (const auto sent = record->sentTasks.find(item->text); sent != record->sentTasks.end())
                        entry.sent = sent->second;
                }
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace tovrin::AskPage
