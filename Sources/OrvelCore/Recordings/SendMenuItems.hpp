#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/Recordings/RecordingMenus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin {

// The ways out of a recording or of some of its tasks, as one menu: the sections the menu
// builder gives for the facts of the moment (the task systems connected now and the MCP
// servers ready now), each entry titled, and the chosen item run through the hand-off
// controller or handed back to the owner. Nothing is kept between two openings of the menu.
class SendMenuItems {
public:
    using ContextSource = std::function<std::optional<HandoffContext>()>;

    // One entry as the menu shows it: a button, a submenu of buttons, or an agent's submenu
    // ("Open in <folder>" when an agent folder is set, "Open in Folder…", "Copy Command").
    struct Button {
        RecordingMenuItem item;
        std::string title;
        std::string shortcut; // the key sequence, empty for none
        bool disabled = false;
        bool operator==(const Button&) const = default;
    };
    struct Entry {
        enum class Kind { button, submenu, agent };
        Kind kind = Kind::button;
        std::string title;            // of a submenu or an agent's submenu
        std::vector<Button> buttons;  // one for a button, the submenu's otherwise
        HandoffAgent agent = HandoffAgent::claude;
        std::optional<std::string> openIn; // "Open in <folder>", agents only
        bool operator==(const Entry&) const = default;
    };
    struct Section {
        std::optional<std::string> title;
        std::vector<Entry> entries;
        bool operator==(const Section&) const = default;
    };

    SendMenuItems(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain);

    ContextSource context;
    std::optional<std::vector<HandoffTask>> only; // the tasks; none for the whole recording
    // Where the agents' prompt files go ("handoff" inside it); none: the exporter's recording.
    std::optional<std::filesystem::path> recordingFolder;
    // The recording's evidence exporter; with it the sends carry the tasks' cards.
    std::optional<EvidenceExporter> exporter;
    std::function<void()> openIntegrations;
    bool shortcuts = false;
    RecordingMenus::Facts facts;
    std::function<void(const RecordingMenuItem&)> perform;
    std::function<bool(const RecordingMenuItem&)> isDisabled;
    // The folder panel of "Open in Folder…": answers the chosen folder, none when cancelled.
    std::function<void(HandoffAgent agent, std::function<void(std::optional<std::string> folder)> done)> chooseFolder;

    // The facts with the connected targets and ready servers of the current settings and
    // keyring.
    RecordingMenus::Facts currentFacts() const;
    std::vector<Section> sections() const;

    // Runs one chosen item; items that need the recording do nothing without a context.
    void run(const RecordingMenuItem& item);
    // The agent submenu's items.
    void openInAgentFolder(HandoffAgent agent);
    void openInFolder(HandoffAgent agent);
    void copyCommand(HandoffAgent agent);

    // The targets whose settings are complete and whose token is stored, in menu order, and
    // the MCP servers that can create tasks, in settings order.
    static std::vector<TaskTarget> connectedTargets(const IntegrationSettings& integrations, Keychain& keychain);
    static std::vector<RecordingMenus::Server> readyServers(const IntegrationSettings& integrations);
    // The controller's last action while it can still be carried out, else the e-mail copy.
    static HandoffAction repeatableLast(const HandoffAction& last, const IntegrationSettings& integrations,
                                        Keychain& keychain);

private:
    void performAction(const HandoffAction& action);
    // `recordingFolder`, else the folder of the exporter's recording, else none.
    std::optional<std::filesystem::path> materialFolder() const;

    HandoffController& m_handoff;
    const SettingsStore& m_settings;
    Keychain& m_keychain;
};

} // namespace tovrin
