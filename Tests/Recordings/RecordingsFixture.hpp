#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamSync.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// Team sharing with a list, identities and refreshes that finish when the test says.
class ListingTeamSync final : public TeamSync {
public:
    bool hasStorage() const override { return true; }
    bool previewing() const override { return false; }
    std::optional<std::string> lastError() const override { return std::nullopt; }
    void forgetCredentials() override {}
    bool isShared(const RecordingInfo& info) const override { return info.shared; }
    void setShared(const std::string&, bool, std::function<void(bool)> completion) override { completion(false); }
    void pushRecord(const std::string&, std::function<void()> completion) override { completion(); }
    void recordDidChange(const std::string&, std::function<void()> completion) override { completion(); }
    void recordingFinished(const std::string&, std::function<void()> completion) override { completion(); }
    bool teamSettingsChanged(const TeamSettings&, const TeamSettings&) override { return false; }
    void resumeUploads(std::function<void()> completion) override { completion(); }
    void stampIdentity(const Settings&) override {}
    void inviteLink(std::function<void(std::optional<std::string>)> completion) override { completion(std::nullopt); }
    void memberNames(std::function<void(std::optional<std::vector<std::string>>)> completion) override {
        completion(std::nullopt);
    }
    void memberCount(std::function<void(std::optional<int>)> completion) override { completion(std::nullopt); }
    std::optional<std::string> plansURL() const override { return std::nullopt; }
    void refresh(std::function<void()> completion) override {
        ++refreshes;
        if (holdRefresh) {
            pending.push_back(std::move(completion));
            return;
        }
        completion();
    }
    void finishRefresh() {
        while (!pending.empty()) {
            auto completion = std::move(pending.front());
            pending.pop_front();
            completion();
        }
    }
    const std::vector<SharedEntry>& shared() const override { return entries; }
    std::optional<std::string> identity() const override { return currentIdentity; }
    std::optional<std::string> identity(const RecordingInfo& info) const override {
        const auto found = identities.find(info.id);
        if (found == identities.end()) return std::nullopt;
        return found->second;
    }
    std::string memberSlug() const override { return slug; }

    bool holdRefresh = false;
    int refreshes = 0;
    std::deque<std::function<void()>> pending;
    std::vector<SharedEntry> entries;
    std::optional<std::string> currentIdentity;
    std::map<std::string, std::string> identities; // recording id → identity it was shared under
    std::string slug = "me";
};

// A temporary library with helpers to write recordings and their files.
class RecordingsFixture : public ::testing::Test {
protected:
    RecordingsFixture();

    // Writes a finished recording (duration 60 s unless given) created `minutesAgo` before the
    // fixture's date.
    RecordingInfo addRecording(const std::string& id, std::function<void(RecordingInfo&)> edit = {});
    void writeFile(const std::string& id, const std::string& name, const std::string& bytes);
    std::optional<std::string> readFile(const std::string& id, const std::string& name) const;
    std::filesystem::file_time_type modified(const std::string& id, const std::string& name) const;

    static SharedEntry entry(const std::string& slug, const std::string& id, const std::string& title,
                             const std::string& member);

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    ManualMainQueue queue;
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    Date base = Date(std::chrono::seconds(1'750'000'000));
};

} // namespace tovrin
