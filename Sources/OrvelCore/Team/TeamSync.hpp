#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"

namespace tovrin {

// Team sharing as the recording controller uses it. The asynchronous operations call their
// completion once, on the main queue. Main thread only.
class TeamSync {
public:
    virtual ~TeamSync() = default;

    // Whether a team storage is set up (a hosted workspace or an own bucket).
    virtual bool hasStorage() const = 0;
    virtual bool previewing() const = 0;
    virtual std::optional<std::string> lastError() const = 0;
    // Forgets the cached keys and session, after the team settings were edited.
    virtual void forgetCredentials() = 0;

    virtual bool isShared(const RecordingInfo& info) const = 0;
    virtual void setShared(const std::string& id, bool shared, std::function<void(bool succeeded)> completion) = 0;
    virtual void pushRecord(const std::string& id, std::function<void()> completion) = 0;
    virtual void recordDidChange(const std::string& id, std::function<void()> completion) = 0;
    virtual void recordingFinished(const std::string& id, std::function<void()> completion) = 0;
    // True when the change matters (then the team is refreshed and its uploads resumed).
    virtual bool teamSettingsChanged(const TeamSettings& old, const TeamSettings& updated) = 0;
    virtual void resumeUploads(std::function<void()> completion) = 0;
    virtual void refresh(std::function<void()> completion) = 0;
    virtual void stampIdentity(const Settings& settings) = 0;

    // The team's invite link, members and member count; none without a team session.
    virtual void inviteLink(std::function<void(std::optional<std::string> text)> completion) = 0;
    virtual void memberNames(std::function<void(std::optional<std::vector<std::string>>)> completion) = 0;
    virtual void memberCount(std::function<void(std::optional<int>)> completion) = 0;

    // The hosted service's page of plans, when there is a hosted service.
    virtual std::optional<std::string> plansURL() const = 0;

    // What the recordings window reads: the team's shared recordings as last refreshed, the
    // identity of the current team storage, the one a recording was shared under, and this
    // computer's member slug. Without a team: nothing.
    virtual const std::vector<SharedEntry>& shared() const {
        static const std::vector<SharedEntry> none;
        return none;
    }
    virtual std::optional<std::string> identity() const { return std::nullopt; }
    virtual std::optional<std::string> identity(const RecordingInfo&) const { return std::nullopt; }
    virtual std::string memberSlug() const { return {}; }
    // Whether a shared entry is one of this computer's recordings.
    virtual bool isOwn(const SharedEntry& entry) const { return entry.memberSlug == memberSlug(); }
    // The member slug a recording of this computer is shared under, which teammates' links name.
    virtual std::string publishedSlug(const RecordingInfo&) const { return memberSlug(); }
    // Announces a change of the shared list; none when the list never changes.
    virtual Signal<>* sharedChanged() { return nullptr; }

    // A text file of a teammate's shared recording ("summary.md", "transcript.md"), downloaded
    // afresh on every call; fails without a team storage, when the download fails and for
    // bytes that are not UTF-8.
    virtual void sharedText(const SharedEntry& entry, const std::string& file, Completion<std::string> completion) {
        (void)entry;
        (void)file;
        completion(Result<std::string>::failure(noTeamStorage()));
    }
    // A time-limited address from which the media of a shared recording is read with plain
    // GET requests; fails without a team storage or when the storage gives none.
    virtual void mediaURL(const SharedEntry& entry, Completion<std::string> completion) {
        (void)entry;
        completion(Result<std::string>::failure(noTeamStorage()));
    }
    static std::exception_ptr noTeamStorage() {
        return std::make_exception_ptr(std::runtime_error("No team storage is set up."));
    }

    // The coalescing of upload resumptions: a resumption runs while `resuming`, and
    // `resumeAgain` asks it for one more round.
    bool resuming = false;
    bool resumeAgain = false;
};

// No team: nothing is shared and every operation finishes at once.
class NoTeamSync final : public TeamSync {
public:
    bool hasStorage() const override { return false; }
    bool previewing() const override { return false; }
    std::optional<std::string> lastError() const override { return std::nullopt; }
    void forgetCredentials() override {}
    bool isShared(const RecordingInfo&) const override { return false; }
    void setShared(const std::string&, bool, std::function<void(bool)> completion) override { completion(false); }
    void pushRecord(const std::string&, std::function<void()> completion) override { completion(); }
    void recordDidChange(const std::string&, std::function<void()> completion) override { completion(); }
    void recordingFinished(const std::string&, std::function<void()> completion) override { completion(); }
    bool teamSettingsChanged(const TeamSettings&, const TeamSettings&) override { return false; }
    void resumeUploads(std::function<void()> completion) override { completion(); }
    void refresh(std::function<void()> completion) override { completion(); }
    void stampIdentity(const Settings&) override {}
    void inviteLink(std::function<void(std::optional<std::string>)> completion) override { completion(std::nullopt); }
    void memberNames(std::function<void(std::optional<std::vector<std::string>>)> completion) override {
        completion(std::nullopt);
    }
    void memberCount(std::function<void(std::optional<int>)> completion) override { completion(std::nullopt); }
    std::optional<std::string> plansURL() const override { return std::nullopt; }
};

} // namespace tovrin
