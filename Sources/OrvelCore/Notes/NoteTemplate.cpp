#include "OrvelCore/Notes/NoteTemplate.hpp"

#include "OrvelCore/Foundation/CallApplications.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {

std::string NoteTemplate::title(ID id) {
    switch (id) {
    case ID::meeting: return localized("Meeting");
    case ID::note: return localized("Voice note");
    case ID::review: return localized("App or design review");
    case ID::bug: return localized("Bug report");
    case ID::walkthrough: return localized("Process walkthrough");
    case ID::custom: return localized("Custom");
    }
    return {};
}

std::string_view NoteTemplate::defaultGuidance(ID id) {
    switch (id) {
    case ID::meeting:
        return "A call or meeting. Write a short outcome-led overview, then compact project/subject notes and Next "
               "steps (Próximos pasos in Spanish). Within one project, group requirements by business objective, "
               "delivery constraints and current follow-ups rather than creating a heading for every detail. For "
               "multiple clients, keep each client separate, with its products and deliverables nested below it. "
               "Decisions can be short labelled bullets within their subject; do not duplicate them in another "
               "section. The Next steps list contains actual current commitments, not general ambitions, historical "
               "checks or the act of evaluating proposals. Include a promised proposal's distinctive design/component "
               "approach in its detail, not just a generic action to prepare it. Attribute only explicit owners. Do "
               "not repeat business pain points as a Bugs list.";
    case ID::note:
        return "One person's own spoken notes: an idea, a plan or a reminder said aloud. One topic per subject, in the "
               "order it came up, with a heading that names it (\"Names for each recording mode\"). Bullets keep the "
               "person's own ideas, proposals and doubts, short and concrete, as they would write them down, never as "
               "a report about them. Tasks are plain imperatives (\"Decide whether…\") with no owner.";
    case ID::review:
        return "Someone reviewing an app, a site or a design. One topic per screen, flow or area looked at, named "
               "after "
               "it. Bullets say what was seen and what the reviewer thought of it; sub-bullets give the exact element, "
               "copy or value.";
    case ID::bug:
        return "A bug being reproduced or explained. Topics: what happens, how to reproduce it (bullets in order), "
               "what "
               "was expected instead, and where it happens (app, screen, account, data), each only when the recording "
               "says it.";
    case ID::walkthrough:
        return "Someone showing how something is done. One topic per stage of the process; bullets are the steps in "
               "order, with the exact screen, menu, field or value in sub-bullets.";
    case ID::custom: return "";
    }
    return "";
}

std::optional<NoteTemplate::ID> NoteTemplate::automatic(const std::optional<std::string>& bundleID, bool isAudio,
                                                        const std::optional<std::string>& me,
                                                        const std::optional<std::vector<std::string>>& others) {
    if (bundleID && CallApplications::isCallApp(*bundleID)) return ID::meeting;
    if (!others) return std::nullopt;
    const std::size_t voices = (me ? 1 : 0) + others->size();
    if (voices > 1) return ID::meeting;
    if (isAudio && others->empty() && me) return ID::note;
    return std::nullopt;
}

bool NoteTemplate::isConversation(const std::optional<ID>& template_, const std::optional<std::string>& bundleID,
                                  const std::optional<std::vector<std::string>>& others) {
    const bool call = bundleID && CallApplications::isCallApp(*bundleID);
    if (template_ == ID::meeting) return others ? !others->empty() : call;
    if (!call) return false;
    return !others || !others->empty();
}

NoteTemplate NoteTemplates::templateFor(NoteTemplate::ID id) const {
    const auto found = edited.find(std::string(rawValue(id)));
    if (found != edited.end()) {
        std::string guidance = trimmed(found->second);
        if (!guidance.empty()) return {id, std::move(guidance)};
    }
    return {id, std::string(NoteTemplate::defaultGuidance(id))};
}

std::optional<NoteTemplate> NoteTemplates::chosen(const std::optional<std::string>& named,
                                                  const std::optional<std::string>& bundleID, bool isAudio,
                                                  const std::optional<std::string>& me,
                                                  const std::optional<std::vector<std::string>>& others) const {
    if (named) {
        if (const auto id = fromRawValue<NoteTemplate::ID>(*named)) {
            NoteTemplate candidate = templateFor(*id);
            if (!trimmed(candidate.guidance).empty()) return candidate;
        }
    }
    if (const auto automatic = NoteTemplate::automatic(bundleID, isAudio, me, others)) return templateFor(*automatic);
    return std::nullopt;
}

std::vector<NoteTemplate> NoteTemplates::all() const {
    std::vector<NoteTemplate> result;
    for (const NoteTemplate::ID id : allCases<NoteTemplate::ID>()) {
        NoteTemplate inForce = templateFor(id);
        if (!inForce.guidance.empty()) result.push_back(std::move(inForce));
    }
    return result;
}

} // namespace tovrin
