#pragma once

#include <string_view>

namespace tovrin {

// The record's `summaryFailureCode` for notes that were not written, where the stage is skipped
// or the engine's own reason is known: the chosen engine cannot be used here (the hosted AI
// without a session or without a service in this build), the agent is signed out or not
// installed, notes are turned off, or there is no transcript to write them from (then
// `summaryFailure` holds why the transcript failed).
inline constexpr std::string_view engineUnavailableCode = "engine_unavailable";
inline constexpr std::string_view engineSignedOutCode = "engine_signed_out";
inline constexpr std::string_view engineNotFoundCode = "engine_not_found";
inline constexpr std::string_view notesOffCode = "notes_off";
inline constexpr std::string_view noTranscriptCode = "no_transcript";

} // namespace tovrin
