#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Ask/AskModel.hpp"

namespace tovrin::AskPage {

// "Answers from 1 transcribed recording" or "Answers from %d transcribed recordings" for the
// library's recordings whose transcript is done.
std::string countLine(const std::vector<RecordingInfo>& recordings);

// The suggested questions, or three fixed ones while there are none.
std::vector<std::string> suggestionRows(const std::vector<std::string>& questions);

// "Reading %d recordings…" with the number of the turn's sources.
std::string readingLine(const AskModel::Turn& turn);

// Whether an answer shows as a list (it has at least one item line) rather than as rich text.
bool showsAsList(std::string_view answer);

// The own recordings a rich answer cites, once each in the order of their first citation;
// citations of team recordings, numbers out of range and recordings no longer listed are
// left out.
std::vector<RecordingInfo> citedRecordings(std::string_view answer, const AskModel::Turn& turn,
                                           const std::vector<RecordingInfo>& recordings);

// What a citation link of a turn opens: the cited recording and the second; none for a link
// that is no citation or names no source of the turn.
struct CitedMoment {
    OpenRecording recording;
    double seconds = 0;
    bool operator==(const CitedMoment&) const = default;
};
std::optional<CitedMoment> citedMoment(std::string_view link, const AskModel::Turn& turn);

} // namespace tovrin::AskPage
