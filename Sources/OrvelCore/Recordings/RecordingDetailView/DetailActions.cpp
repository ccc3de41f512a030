#include "OrvelCore/Recordings/RecordingDetailView/DetailActions.hpp"

#include <sys/stat.h>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/RecordingDetail.hpp"
#include "OrvelCore/Tasks/TaskHTTP.hpp"

namespace tovrin::DetailActions {

using Case = RecordingMenuItem::Case;

RecordingMenus::Facts menuFacts(const RecordingDetail& detail) {
    RecordingMenus::Facts facts;
    const auto record = detail.info();
    facts.mine = !detail.opened().team;
    if (record && detail.processingStep() != RecordingLive::Step::saving) facts.shared = detail.model().isShared(*record);
    facts.audio = detail.isAudio();
    facts.followUp = facts.mine && detail.summaryMarkdown().has_value();
    return facts;
}

Availability availability(const RecordingDetail& detail, bool evidenceExporting, bool evidenceItems) {
    const auto record = detail.info();
    const auto step = detail.processingStep();
    return {detail.summaryMarkdown().has_value(),
            detail.transcriptMarkdown().has_value(),
            step == RecordingLive::Step::saving,
            record.has_value(),
            record && record->transcript == RecordingInfo::Stage::done,
            step.has_value(),
            evidenceExporting,
            evidenceItems};
}

bool isDisabled(const RecordingMenuItem& item, const Availability& available) {
    switch (item.type) {
    case Case::shareWithTeam:
    case Case::copyLink:
    case Case::stopSharing:
    case Case::copyMediaLink:
    case Case::addMCPServer:
    case Case::redo:
    case Case::agent:
    case Case::connect: return false;
    case Case::copyTranscript: return !available.transcript;
    case Case::copyMarkdownWithTranscript: return !available.transcript || !available.notes;
    case Case::copyMedia:
    case Case::exportMedia:
    case Case::showInFinder:
    case Case::trash: return available.saving;
    case Case::exportEvidence:
        return !available.notes || available.evidenceExporting || !available.ownRecord || !available.evidenceItems;
    case Case::regenerateNotes: return !available.ownRecord || !available.transcriptDone || available.processing;
    case Case::copyNotes:
    case Case::copyMarkdown:
    case Case::copyPrompt:
    case Case::email:
    case Case::followUpEmail:
    case Case::openClaude:
    case Case::openChatGPT:
    case Case::exportNotes:
    case Case::sendTask:
    case Case::sendMCP: return !available.notes;
    }
    return false;
}

std::vector<std::vector<RecordingMenuItem>> moreMenu(const RecordingMenus::Facts& facts) {
    if (!facts.mine) return {};
    return {{Case::exportMedia, Case::exportNotes, Case::exportEvidence},
            {Case::showInFinder},
            {Case::regenerateNotes, Case::redo},
            {Case::trash}};
}

std::string teamLink(std::string_view memberSlug, std::string_view id) {
    const std::string key = std::string(memberSlug) + "/" + std::string(id);
    return "tovrin://recordings/open?id=" + TaskHTTP::percentEncoded(key, "-._~/") + "&team=1";
}

std::string exportName(std::string_view title, std::string_view extension) {
    std::u32string spaced;
    for (const char32_t character : Unicode::codePoints(title)) {
        const bool breaks = std::u32string_view(U"/:\\?%*|\"<>").find(character) != std::u32string_view::npos ||
                            Unicode::isLineBreak(character) || character < 0x20;
        spaced.push_back(breaks ? U' ' : character);
    }
    std::string name = Unicode::prefixCharacters(Unicode::trimmedCharacters(Unicode::fromCodePoints(spaced), " \t."), 60);
    if (name.empty()) name = localized("Recording");
    return name + std::string(extension);
}

std::optional<std::string> exportFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    struct stat from {};
    struct stat to {};
    if (::stat(source.c_str(), &from) == 0 && ::stat(target.c_str(), &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino) {
        return localized("The file can’t be exported over itself.");
    }
    try {
        copyFileReplacing(source, target);
        return std::nullopt;
    } catch (const std::exception& error) {
        Log::warning("recordings: export to " + target.string() + " failed: " + error.what());
        return localized("The file couldn’t be exported.");
    }
}

} // namespace tovrin::DetailActions
