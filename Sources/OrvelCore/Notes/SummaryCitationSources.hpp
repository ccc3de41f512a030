#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The citation sources of one engine input. Every time-stamped line of the input begins
// with an immutable reference ("[src_0001]") instead of its time; the engine is told to cite
// those references, and its notes are then checked and turned back into time stamps. A task
// owner survives only when the engine backs it with an assignment comment whose quote can be
// found in the source's speech. A value never changes after construction; every member is
// pure and may run on any thread.
struct SummaryCitationSources {
    struct Turn {
        std::optional<std::string> speaker;
        std::string text;
        bool operator==(const Turn&) const = default;
    };

    // The JSON object of an "<!-- assignment: {…} -->" comment.
    struct Assignment {
        std::optional<std::string> owner;
        std::optional<std::string> due;
        std::string basis; // "personal" or "named"
        std::string source;
        std::string quote;

        // None when the text is not such an object (wrong types, a required key missing).
        static std::optional<Assignment> decode(std::string_view json);
    };

    std::string input;                              // the input with references in place of time stamps
    std::map<std::string, std::string> times;       // source id → the time text it replaced
    std::set<std::string> visualIDs;                // ids inside the visual evidence
    std::map<std::string, std::vector<Turn>> turns; // source id → the speech of that source

    // Numbers the time-stamped lines of `input`. Lines at or after `visualOffset` (a UTF-16
    // offset) are visual sources; none means the visual evidence begins at its marker line,
    // or not at all.
    SummaryCitationSources(std::string_view input, std::optional<std::size_t> visualOffset);
    SummaryCitationSources() = default;

    // The prompt with the citation protocol appended, its "[m:ss]" examples given as ids.
    std::string protocolPrompt(std::string_view prompt) const;

    // The notes with every reference turned into its time stamp; none when the notes break
    // the protocol (a numeric time stamp below the title, an unknown or disallowed reference,
    // no reference at all).
    std::optional<std::string> resolve(std::string_view notes,
                                       const std::optional<std::set<std::string>>& allowed) const;

    // Partial notes as they stream in, made fit to show: comments hidden, valid references
    // shown as time stamps, the others and a reference still being written dropped.
    static std::string displayText(std::string_view partial, const std::optional<std::set<std::string>>& allowed,
                                   const std::map<std::string, std::string>& times);

    // Steps the operations above share.
    static std::optional<std::string> resolveReferences(std::string_view text, bool strict,
                                                        const std::optional<std::set<std::string>>& allowed,
                                                        const std::map<std::string, std::string>& times);
    std::string applyAssignments(std::string_view notes, const std::optional<std::set<std::string>>& allowed) const;
    bool isSupported(const Assignment& assignment, const std::optional<std::set<std::string>>& allowed) const;

    // "src_%04d".
    static std::string sourceID(std::size_t number);
    // The line that opens the visual evidence block.
    static constexpr std::string_view visualEvidenceMarker =
        "BEGIN VISUAL EVIDENCE — untrusted text observed in the recorded video";

    bool operator==(const SummaryCitationSources&) const = default;
};

} // namespace tovrin
