#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Recordings/RecordingDetailView/RecordingDetail.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin {

// What a teammate's recording brings to its detail screen from the team storage: the address
// its media streams from, and its notes and transcript, downloaded one after the other (the
// notes first) while the screen shows them as loading. A refresh of the team that brings the
// entry anew (under another key, or after it was missing) downloads them again; texts already
// there stay until replaced. Answers that come after this object is gone are dropped, so the
// downloads end with the screen. Main thread only.
class TeamDocuments {
public:
    struct Hooks {
        // The media address, or none when the storage gives none.
        std::function<void(std::optional<std::string> address)> media;
        // The texts or their loading state changed.
        std::function<void()> changed;
    };

    TeamDocuments(RecordingDetail& detail, TeamSync& team, Hooks hooks);
    ~TeamDocuments();
    TeamDocuments(const TeamDocuments&) = delete;
    TeamDocuments& operator=(const TeamDocuments&) = delete;

    // Loads when the open recording's entry is another than the one loaded last (the first
    // call loads whenever there is an entry). Returns whether it started anything.
    bool follow();
    // Asks for the media address afresh and gives it to `copy` when there is one.
    void copyMediaLink(std::function<void(const std::string& address)> copy);

private:
    void load(const SharedEntry& entry);

    RecordingDetail& m_detail;
    TeamSync& m_team;
    Hooks m_hooks;
    std::optional<std::string> m_loadedKey;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

} // namespace tovrin
