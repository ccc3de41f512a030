// The two clean-up passes of engine-written notes: placeholder owners out of task lines, and
// canonical headings and shared time-stamp brackets brought into the notes' form.

#include "OrvelCore/Notes/SummaryDocument.hpp"

#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

struct CanonicalHeading {
    std::string_view kind;
    std::string_view english;
    std::string_view spanish;
};

constexpr CanonicalHeading canonicalHeadings[] = {
    {"summary", "Overview", "Resumen"},
    {"notes", "Notes", "Notas"},
    {"tasks", "Tasks", "Próximos pasos"},
    {"bugs", "Bugs", "Errores"},
    {"decisions", "Decisions", "Decisiones"},
    {"steps", "Steps", "Pasos"},
    {"questions", "Open questions", "Preguntas abiertas"},
};

std::string headingLine(std::string_view heading, std::string_view kind) {
    return "## " + std::string(heading) + " <!-- " + std::string(kind) + " -->";
}

std::string localizedHeadingLine(const std::string& line, bool spanish) {
    if (!line.starts_with("## ")) return line;
    const std::string comparable = Unicode::composed(line);
    for (const CanonicalHeading& row : canonicalHeadings) {
        for (const std::string_view heading : {row.english, row.spanish}) {
            if (comparable == Unicode::composed(headingLine(heading, row.kind))) {
                return headingLine(spanish ? row.spanish : row.english, row.kind);
            }
        }
    }
    return line;
}

// "[1:23, 4:56]" becomes "[1:23], [4:56]", so that every time stamp reads and links alone.
std::string splitSharedBrackets(const std::string& text) {
    static const Regex shared(R"(\[(\d{1,3}:[0-5]\d(?::[0-5]\d)?)(?:,\s*\d{1,3}:[0-5]\d(?::[0-5]\d)?)+\])");
    const auto matches = shared.allMatches(text);
    if (matches.empty()) return text;
    const std::u16string units = Unicode::toUTF16(text);
    std::u16string result;
    std::size_t copied = 0;
    for (const Regex::Match& match : matches) {
        result.append(units, copied, match.start - copied);
        const std::string& whole = *match.groups[0];
        std::vector<std::string> stamps;
        for (const std::string& piece : Unicode::split(std::string_view(whole).substr(1, whole.size() - 2), ","))
            stamps.push_back("[" + Unicode::trimmedWhitespace(piece) + "]");
        result.append(Unicode::toUTF16(Unicode::joined(stamps, ", ")));
        copied = match.start + match.length;
    }
    result.append(units, copied);
    return Unicode::fromUTF16(result);
}

} // namespace

std::string SummaryDocument::cleanTaskOwners(std::string_view markdown) {
    static const Regex placeholderOwner(
        R"(\((?i:sin responsable definido|responsable no definido|no owner|owner unknown|unassigned|unknown|none|N/A)\)\s*)");
    std::vector<std::string> lines;
    bool inTasks = false;
    for (std::string& line : Unicode::split(markdown, "\n")) {
        const std::string trimmed = Unicode::trimmedWhitespace(line);
        if (trimmed.starts_with("## ") || trimmed.starts_with("### ")) {
            const auto [title, marker] = heading(std::string_view(trimmed).substr(trimmed.find_first_not_of('#')));
            inTasks = (marker ? *marker : kind(title)) == Kind::tasks;
            lines.push_back(std::move(line));
            continue;
        }
        if (!inTasks || !listItem(trimmed)) {
            lines.push_back(std::move(line));
            continue;
        }
        std::string cleaned = placeholderOwner.replaceAll(line, "");
        if (cleaned.find("<!-- owner:") == std::string::npos && cleaned.find("<!-- due:") == std::string::npos) {
            lines.push_back(std::move(cleaned));
            continue;
        }
        const auto [text, owner, due] = ownerAndDue(cleaned);
        lines.push_back(taskLine(line, text, owner, due));
    }
    return Unicode::joined(lines, "\n");
}

std::string SummaryDocument::localizeHeadings(std::string_view markdown, const std::optional<std::string>& language) {
    std::string code;
    if (language) code = Unicode::lowercased(language->substr(0, language->find('-')));
    std::string text(markdown);
    if (code == "es" || code == "en") {
        std::vector<std::string> lines = Unicode::split(text, "\n");
        for (std::string& line : lines)
            line = localizedHeadingLine(line, code == "es");
        text = Unicode::joined(lines, "\n");
    }
    return splitSharedBrackets(text);
}

} // namespace tovrin
