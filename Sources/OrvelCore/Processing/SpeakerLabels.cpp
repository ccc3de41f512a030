#include "OrvelCore/Processing/SpeakerLabels.hpp"

#include <algorithm>
#include <set>

#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin::SpeakerLabels {
namespace {

constexpr std::string_view markerStart = "<!-- speakers:";
constexpr std::string_view markerEnd = "-->";
constexpr std::size_t markerLines = 6;
constexpr std::size_t longestLabel = 40;
constexpr std::string_view speakerPrefix = "Speaker ";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Resolves unknown segments from their neighbours: the previous known speaker, else the
// next one.
std::vector<Who> resolved(const std::vector<Who>& whos) {
    std::vector<Who> result;
    result.reserve(whos.size());
    for (std::size_t index = 0; index < whos.size(); ++index) {
        Who who = whos[index];
        if (who.kind == Who::Kind::unknown) {
            if (!result.empty() && result.back().kind != Who::Kind::unknown) {
                who = result.back();
            } else {
                const auto next = std::find_if(whos.begin() + static_cast<std::ptrdiff_t>(index) + 1, whos.end(),
                                               [](const Who& later) { return later.kind != Who::Kind::unknown; });
                if (next != whos.end()) who = *next;
            }
        }
        result.push_back(who);
    }
    return result;
}

} // namespace

std::optional<SpeakerRoster> markedSpeakers(std::string_view markdown) {
    const std::vector<std::string> lines = Unicode::split(markdown, "\n");
    for (std::size_t index = 0; index < std::min(markerLines, lines.size()); ++index) {
        const std::string line = Unicode::trimmedWhitespace(lines[index]);
        if (!startsWith(line, markerStart) || !endsWith(line, markerEnd) ||
            line.size() < markerStart.size() + markerEnd.size())
            continue;
        const std::string_view inside =
            std::string_view(line).substr(markerStart.size(), line.size() - markerStart.size() - markerEnd.size());
        SpeakerRoster roster;
        for (const std::string& raw : Unicode::split(inside, ";")) {
            const std::string piece = Unicode::trimmedWhitespace(raw);
            if (piece.empty()) continue;
            if (startsWith(piece, "me=")) {
                std::string me = Unicode::trimmedWhitespace(std::string_view(piece).substr(3));
                if (!me.empty()) roster.me = std::move(me);
                continue;
            }
            roster.others.push_back(piece);
        }
        if (!roster.me && roster.others.empty()) return std::nullopt;
        return roster;
    }
    return std::nullopt;
}

std::map<std::string, double> speechAmounts(std::string_view markdown) {
    std::map<std::string, double> totals;
    double sum = 0;
    for (const TranscriptDocument::Paragraph& paragraph : TranscriptDocument::paragraphs(markdown)) {
        if (!paragraph.speaker) continue;
        const auto words = static_cast<double>(Unicode::words(paragraph.text).size());
        totals[*paragraph.speaker] += words;
        sum += words;
    }
    if (sum < 1) return {};
    for (auto& [speaker, total] : totals)
        total /= sum;
    return totals;
}

std::optional<SpeakerRoster> roster(std::string_view markdown, bool callApplication) {
    const std::optional<SpeakerRoster> marked = markedSpeakers(markdown);
    if (!marked) return std::nullopt;
    return SpeakerRoster::build(speechAmounts(markdown), callApplication, *marked);
}

Assignment assign(const std::vector<Who>& whos, const std::vector<RecordingTranscript::Segment>& segments,
                  const std::string& ownerLabel, bool loneVoice, const std::map<int, std::string>& voiceNames) {
    if (whos.size() != segments.size()) return {segments, std::nullopt};
    const std::vector<Who> whose = resolved(whos);

    std::vector<int> voices;
    bool recorderSpeaks = false;
    for (const Who& who : whose) {
        if (who.kind == Who::Kind::me) recorderSpeaks = true;
        if (who.kind == Who::Kind::other && std::find(voices.begin(), voices.end(), who.voice) == voices.end())
            voices.push_back(who.voice);
    }

    const SpeakerRoster recorderOnly{ownerLabel, {}, {}};
    if (voices.empty()) {
        if (recorderSpeaks) return {segments, recorderOnly};
        return {segments, std::nullopt};
    }
    if (!recorderSpeaks && voices.size() == 1 && loneVoice) return {segments, recorderOnly};

    std::map<int, std::string> labels;
    int number = recorderSpeaks ? 2 : 1;
    for (const int voice : voices) {
        const auto name = voiceNames.find(voice);
        if (name != voiceNames.end() && name->second != ownerLabel && !startsWith(name->second, speakerPrefix)) {
            labels[voice] = name->second;
            continue;
        }
        labels[voice] = std::string(speakerPrefix) + std::to_string(number++);
    }

    Assignment assignment{segments, SpeakerRoster{}};
    for (std::size_t index = 0; index < whose.size(); ++index) {
        auto& speaker = assignment.segments[index].speaker;
        switch (whose[index].kind) {
        case Who::Kind::me: speaker = ownerLabel; break;
        case Who::Kind::unknown: speaker.reset(); break;
        case Who::Kind::other: speaker = labels[whose[index].voice]; break;
        }
    }
    if (recorderSpeaks) assignment.roster->me = ownerLabel;
    for (const int voice : voices) {
        auto& others = assignment.roster->others;
        if (std::find(others.begin(), others.end(), labels[voice]) == others.end()) others.push_back(labels[voice]);
    }
    return assignment;
}

bool canRename(std::string_view oldLabel, std::string_view newName, const SpeakerRoster& roster) {
    const std::vector<std::string> labels = roster.labels();
    if (std::find(labels.begin(), labels.end(), oldLabel) == labels.end()) return false;
    const std::string name = Unicode::trimmedWhitespace(newName);
    if (name.empty() || Unicode::characterCount(name) > longestLabel) return false;
    if (name == oldLabel || std::find(labels.begin(), labels.end(), name) != labels.end()) return false;
    return name.find_first_of("\n*;:<>[]=") == std::string::npos;
}

std::string renameInTranscript(std::string_view oldLabel, std::string_view newName, std::string_view markdown) {
    const std::optional<SpeakerRoster> roster = markedSpeakers(markdown);
    if (!roster || !canRename(oldLabel, newName, *roster)) return std::string(markdown);
    const std::string name = Unicode::trimmedWhitespace(newName);

    SpeakerRoster renamed = *roster;
    if (renamed.me == oldLabel) renamed.me = name;
    for (std::string& other : renamed.others) {
        if (other == oldLabel) other = name;
    }
    const std::string oldMarker = roster->markerLine();
    const std::string newMarker = renamed.markerLine();
    const std::string oldLabelText = "]** **" + std::string(oldLabel) + ":**";
    const std::string newLabelText = "]** **" + name + ":**";

    std::vector<std::string> lines = Unicode::split(markdown, "\n");
    for (std::string& line : lines) {
        if (line == oldMarker) {
            line = newMarker;
            continue;
        }
        if (!startsWith(line, "**[")) continue;
        const std::size_t found = line.find(oldLabelText);
        if (found != std::string::npos) line.replace(found, oldLabelText.size(), newLabelText);
    }
    return Unicode::joined(lines, "\n");
}

std::string replacingName(std::string_view oldName, std::string_view newName, std::string_view notes) {
    const std::string name = Unicode::trimmedWhitespace(newName);
    if (oldName.empty() || name.empty() || oldName == name) return std::string(notes);
    const std::string pattern = Regex::escapedPattern(oldName);
    const std::string replacement = Regex::escapedTemplate(name);
    try {
        if (oldName == "Me") {
            return Regex("(<!-- *owner: *)" + pattern + "(?=\\s*(;|-->))").replaceAll(notes, "$1" + replacement);
        }
        return Regex("(?<![\\p{L}\\p{N}])" + pattern + "(?![\\p{L}\\p{N}])").replaceAll(notes, replacement);
    } catch (const RegexError&) {
        return std::string(notes);
    }
}

std::string renameInNotes(std::string_view oldLabel, std::string_view newName, std::string_view notes,
                          const std::optional<std::string>& me, const std::vector<std::string>& others) {
    std::string result = replacingName(oldLabel, newName, notes);
    const std::vector<std::string> oldWords = Unicode::nonEmptyPieces(oldLabel, " ");
    const std::vector<std::string> newWords = Unicode::nonEmptyPieces(Unicode::trimmedWhitespace(newName), " ");
    if (oldWords.size() < 2 || startsWith(oldLabel, speakerPrefix) || newWords.empty()) return result;
    if (oldWords.front() == newWords.front()) return result;

    std::vector<std::string> labels;
    if (me) labels.push_back(*me);
    labels.insert(labels.end(), others.begin(), others.end());
    for (const std::string& label : labels) {
        if (label == oldLabel) continue;
        const std::vector<std::string> words = Unicode::nonEmptyPieces(label, " ");
        if (!words.empty() && words.front() == oldWords.front()) return result;
    }
    return replacingName(oldWords.front(), newWords.front(), result);
}

std::vector<std::string> nameVariants(std::string_view name) {
    const std::string whole = Unicode::trimmedWhitespace(name);
    std::vector<std::string> variants{whole};
    std::string part;
    const auto finish = [&] {
        if (Unicode::characterCount(part) >= 3) variants.push_back(part);
        part.clear();
    };
    for (const char character : whole) {
        if (character == ' ' || character == '.' || character == '@' || character == '_') {
            finish();
            continue;
        }
        part += character;
    }
    finish();
    return variants;
}

std::vector<std::string> recorderMentions(std::string_view notes, const std::vector<std::string>& names) {
    static constexpr std::string_view phrases[] = {
        "el usuario",   "la usuaria", "el autor",    "la autora",  "el hablante",  "la hablante",   "el narrador",
        "la narradora", "the user",   "the speaker", "the author", "the narrator", "the presenter", "the recorder"};

    std::vector<Regex> variants;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        for (const std::string& variant : nameVariants(name)) {
            if (variant.empty() || variant == "Me") continue;
            const std::string lower = Unicode::lowercased(variant);
            if (!seen.insert(lower).second) continue;
            try {
                variants.emplace_back("\\b" + Regex::escapedPattern(lower) + "\\b");
            } catch (const RegexError&) {
            }
        }
    }

    std::vector<std::string> selected;
    for (const std::string& line : Unicode::split(notes, "\n")) {
        const std::string trimmedLine = Unicode::trimmedWhitespace(line);
        if (trimmedLine.empty() || startsWith(trimmedLine, "#") || startsWith(trimmedLine, "<!--")) continue;
        const std::string prepared = " " + Unicode::lowercased(trimmedLine) + " ";
        const bool byPhrase = std::any_of(std::begin(phrases), std::end(phrases), [&](std::string_view phrase) {
            for (const char after : {' ', ',', '.'}) {
                if (prepared.find(" " + std::string(phrase) + after) != std::string::npos) return true;
            }
            return false;
        });
        const bool byName = byPhrase || std::any_of(variants.begin(), variants.end(),
                                                    [&](const Regex& regex) { return regex.search(prepared); });
        if (byName) selected.push_back(line);
    }
    return selected;
}

} // namespace tovrin::SpeakerLabels
