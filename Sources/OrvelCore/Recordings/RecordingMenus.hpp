#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Handoff/HandoffAgent.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"

namespace tovrin {

// Every action a menu offers on a recording or on tasks picked from its notes.
struct RecordingMenuItem {
    enum class Case {
        shareWithTeam,
        copyLink,
        stopSharing,
        copyNotes,
        copyMarkdown,
        copyMarkdownWithTranscript,
        copyPrompt,
        copyTranscript,
        copyMedia,
        copyMediaLink,
        email,
        followUpEmail,
        openClaude,
        openChatGPT,
        agent,
        sendTask,
        sendMCP,
        connect,
        addMCPServer,
        exportMedia,
        exportNotes,
        exportEvidence,
        showInFinder,
        regenerateNotes,
        redo,
        trash,
    };
    static constexpr int caseCount = 26;

    Case type = Case::copyNotes;
    HandoffAgent agentValue = HandoffAgent::claude; // agent
    TaskTarget target = TaskTarget::linear;         // sendTask, connect
    std::string serverID;                           // sendMCP

    RecordingMenuItem(Case item = Case::copyNotes)
        : type(item) {} // NOLINT: a plain item reads as its case
    static RecordingMenuItem agent(HandoffAgent value) {
        RecordingMenuItem item(Case::agent);
        item.agentValue = value;
        return item;
    }
    static RecordingMenuItem sendTask(TaskTarget value) {
        RecordingMenuItem item(Case::sendTask);
        item.target = value;
        return item;
    }
    static RecordingMenuItem connect(TaskTarget value) {
        RecordingMenuItem item(Case::connect);
        item.target = value;
        return item;
    }
    static RecordingMenuItem sendMCP(std::string id) {
        RecordingMenuItem item(Case::sendMCP);
        item.serverID = std::move(id);
        return item;
    }
    bool hasValue() const {
        return type == Case::agent || type == Case::sendTask || type == Case::sendMCP || type == Case::connect;
    }
    bool operator==(const RecordingMenuItem& other) const;
    bool operator<(const RecordingMenuItem& other) const;
};

// One group of a menu: an optional title and its entries, each an item or a submenu.
struct RecordingMenuSection {
    struct Submenu {
        std::string title;
        std::vector<RecordingMenuItem> items;
        bool operator==(const Submenu&) const = default;
    };
    using Entry = std::variant<RecordingMenuItem, Submenu>;

    std::optional<std::string> title;
    std::vector<Entry> entries;

    // The items in order, a submenu's items spliced in where it stands.
    std::vector<RecordingMenuItem> items() const;
    bool operator==(const RecordingMenuSection&) const = default;
};

// Which actions the menus of a recording show, in which sections and order, their titles and
// their shortcuts. Pure functions: the menus that carry the actions out are elsewhere.
namespace RecordingMenus {

struct Server {
    std::string id;
    std::string name;
    bool operator==(const Server&) const = default;
};

struct Facts {
    bool mine = true;
    std::optional<bool> shared; // none: the caller offers no team entries
    bool audio = false;
    bool followUp = false;
    std::vector<TaskTarget> connected;
    std::vector<Server> servers;
    bool operator==(const Facts&) const = default;
};

struct Shortcut {
    enum class Modifier { command, shift, option };
    char key = 0;
    std::set<Modifier> modifiers;
    bool operator==(const Shortcut&) const = default;
};

using DetailLookup = std::function<std::optional<std::string>(TaskTarget)>;

std::vector<RecordingMenuSection> sections(const Facts& facts);
std::vector<RecordingMenuSection> taskSections(const std::vector<TaskTarget>& connected,
                                               const std::vector<Server>& servers, int count);
RecordingMenuSection agentSection();
RecordingMenuSection taskSystemSection(const std::vector<TaskTarget>& connected, const std::vector<Server>& servers);
std::string title(const RecordingMenuItem& item, const Facts& facts, bool wholeRecording,
                  const DetailLookup& detail = {});
std::optional<Shortcut> shortcut(const RecordingMenuItem& item);
// The key sequence of a shortcut in the toolkit's portable form, Ctrl standing for command
// and Alt for option: "Ctrl+Alt+Shift+C".
std::string keySequence(const Shortcut& shortcut);
// The in-window key sequence of an item; empty for an item without a shortcut.
std::string keySequence(const RecordingMenuItem& item);

} // namespace RecordingMenus

} // namespace tovrin
