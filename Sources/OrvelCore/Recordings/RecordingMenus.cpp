#include "OrvelCore/Recordings/RecordingMenus.hpp"

#include <algorithm>
#include <tuple>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

namespace {

using Case = RecordingMenuItem::Case;

// The part of an item that counts for its case: the others keep their defaults.
auto comparable(const RecordingMenuItem& item) {
    const bool agent = item.type == Case::agent;
    const bool target = item.type == Case::sendTask || item.type == Case::connect;
    const bool server = item.type == Case::sendMCP;
    return std::make_tuple(item.type, agent ? item.agentValue : HandoffAgent::claude,
                           target ? item.target : TaskTarget::linear, server ? item.serverID : std::string());
}

constexpr std::array allTargets{TaskTarget::linear, TaskTarget::jira, TaskTarget::asana, TaskTarget::notion};

} // namespace

bool RecordingMenuItem::operator==(const RecordingMenuItem& other) const {
    return comparable(*this) == comparable(other);
}
bool RecordingMenuItem::operator<(const RecordingMenuItem& other) const {
    return comparable(*this) < comparable(other);
}

std::vector<RecordingMenuItem> RecordingMenuSection::items() const {
    std::vector<RecordingMenuItem> all;
    for (const auto& entry : entries) {
        if (const auto* item = std::get_if<RecordingMenuItem>(&entry))
            all.push_back(*item);
        else
            for (const auto& inner : std::get<Submenu>(entry).items)
                all.push_back(inner);
    }
    return all;
}

namespace RecordingMenus {

RecordingMenuSection agentSection() {
    return {localized("Agents"),
            {RecordingMenuItem(Case::openClaude), RecordingMenuItem(Case::openChatGPT),
             RecordingMenuItem::agent(HandoffAgent::claude), RecordingMenuItem::agent(HandoffAgent::codex)}};
}

RecordingMenuSection taskSystemSection(const std::vector<TaskTarget>& connected, const std::vector<Server>& servers) {
    RecordingMenuSection section{localized("Task systems"), {}};
    for (const auto target : connected)
        section.entries.emplace_back(RecordingMenuItem::sendTask(target));
    for (const auto& server : servers)
        section.entries.emplace_back(RecordingMenuItem::sendMCP(server.id));
    RecordingMenuSection::Submenu connect{localized("Connect"), {}};
    for (const auto target : allTargets) {
        if (std::find(connected.begin(), connected.end(), target) == connected.end())
            connect.items.push_back(RecordingMenuItem::connect(target));
    }
    connect.items.emplace_back(Case::addMCPServer);
    section.entries.emplace_back(std::move(connect));
    return section;
}

std::vector<RecordingMenuSection> sections(const Facts& facts) {
    std::vector<RecordingMenuSection> all;
    if (facts.mine && facts.shared) {
        RecordingMenuSection team{localized("Team"), {}};
        if (*facts.shared) {
            team.entries = {RecordingMenuItem(Case::copyLink), RecordingMenuItem(Case::stopSharing)};
        } else {
            team.entries = {RecordingMenuItem(Case::shareWithTeam)};
        }
        all.push_back(std::move(team));
    }
    all.push_back({localized("Copy"),
                   {RecordingMenuItem(Case::copyNotes), RecordingMenuItem(Case::copyMarkdown),
                    RecordingMenuItem(Case::copyMarkdownWithTranscript), RecordingMenuItem(Case::copyPrompt),
                    RecordingMenuItem(Case::copyTranscript),
                    RecordingMenuItem(facts.mine ? Case::copyMedia : Case::copyMediaLink)}});
    RecordingMenuSection email{localized("Email"), {RecordingMenuItem(Case::email)}};
    if (facts.followUp) email.entries.emplace_back(RecordingMenuItem(Case::followUpEmail));
    all.push_back(std::move(email));
    all.push_back(agentSection());
    all.push_back(taskSystemSection(facts.connected, facts.servers));
    return all;
}

std::vector<RecordingMenuSection> taskSections(const std::vector<TaskTarget>& connected,
                                               const std::vector<Server>& servers, int count) {
    const std::string heading =
        count == 1 ? localized("This task") : localizedFormat("%d tasks", {std::to_string(count)});
    return {{heading,
             {RecordingMenuItem(Case::copyNotes), RecordingMenuItem(Case::copyMarkdown),
              RecordingMenuItem(Case::copyPrompt), RecordingMenuItem(Case::email)}},
            agentSection(),
            taskSystemSection(connected, servers)};
}

std::string title(const RecordingMenuItem& item, const Facts& facts, bool wholeRecording, const DetailLookup& detail) {
    switch (item.type) {
    case Case::shareWithTeam: return localized("Share with the Team");
    case Case::copyLink: return localized("Copy Link");
    case Case::stopSharing: return localized("Stop Sharing");
    case Case::copyNotes: return localized(wholeRecording ? "Copy Notes" : "Copy for Email");
    case Case::copyMarkdown: return localized("Copy as Markdown");
    case Case::copyMarkdownWithTranscript: return localized("Copy as Markdown with Transcript");
    case Case::copyPrompt: return localized("Copy as Prompt");
    case Case::copyTranscript: return localized("Copy Transcript");
    case Case::copyMedia: return localized(facts.audio ? "Copy Audio" : "Copy Video");
    case Case::copyMediaLink: return localized(facts.audio ? "Copy Audio Link (6 h)" : "Copy Video Link (6 h)");
    case Case::email: return localized("Email…");
    case Case::followUpEmail: return localized("Write a Follow-up Email");
    case Case::openClaude: return localized("Open in Claude");
    case Case::openChatGPT: return localized("Open in ChatGPT");
    case Case::agent: return item.agentValue == HandoffAgent::claude ? "Claude Code" : "Codex";
    case Case::sendTask: {
        std::string destination(TaskTargets::title(item.target));
        if (detail) {
            if (const auto where = detail(item.target)) destination += " · " + *where;
        }
        return localizedFormat("Send to %@…", {destination});
    }
    case Case::sendMCP: {
        const auto found = std::find_if(facts.servers.begin(), facts.servers.end(),
                                        [&](const Server& server) { return server.id == item.serverID; });
        return localizedFormat("Send to %@…", {found == facts.servers.end() ? std::string("MCP") : found->name});
    }
    case Case::connect: return std::string(TaskTargets::title(item.target)) + "…";
    case Case::addMCPServer: return localized("MCP Server…");
    case Case::exportMedia: return localized(facts.audio ? "Export Audio…" : "Export Video…");
    case Case::exportNotes: return localized("Export Notes…");
    case Case::exportEvidence: return localized("Export Evidence…");
    case Case::showInFinder: return localized("Show in File Manager");
    case Case::regenerateNotes: return localized("Regenerate Notes");
    case Case::redo: return localized("Redo Transcript and Notes");
    case Case::trash: return localized("Move to Trash");
    }
    return {};
}

std::optional<Shortcut> shortcut(const RecordingMenuItem& item) {
    using Modifier = Shortcut::Modifier;
    switch (item.type) {
    case Case::copyNotes: return Shortcut{'c', {Modifier::command, Modifier::shift}};
    case Case::copyMarkdown: return Shortcut{'c', {Modifier::command, Modifier::option, Modifier::shift}};
    case Case::copyPrompt: return Shortcut{'c', {Modifier::command, Modifier::option}};
    case Case::email: return Shortcut{'e', {Modifier::command, Modifier::shift}};
    case Case::openClaude: return Shortcut{'o', {Modifier::command, Modifier::shift}};
    default: return std::nullopt;
    }
}

std::string keySequence(const Shortcut& shortcut) {
    using Modifier = Shortcut::Modifier;
    std::string text;
    // The toolkit reads and writes its modifiers in this order.
    for (const auto& [modifier, name] : {std::pair{Modifier::command, "Ctrl+"}, std::pair{Modifier::option, "Alt+"},
                                         std::pair{Modifier::shift, "Shift+"}}) {
        if (shortcut.modifiers.contains(modifier)) text += name;
    }
    const char key = shortcut.key;
    text += (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
    return text;
}

std::string keySequence(const RecordingMenuItem& item) {
    const auto found = shortcut(item);
    return found ? keySequence(*found) : std::string();
}

} // namespace RecordingMenus

} // namespace tovrin
