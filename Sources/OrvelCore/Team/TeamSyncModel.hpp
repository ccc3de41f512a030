#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Account/AccountMenu.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/TeamStorage.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin {

// Team sharing over an own S3-compatible bucket: which storage is in use, who this computer
// is in the team, the team's shared list, and the uploads of this computer's recordings.
// Every write to a record starts from a fresh read and sets only its own fields, so edits
// saved while an upload waits survive it. Main thread only; completions run on the main
// queue, and none runs after the model is gone.
class TeamSyncModel final : public TeamSync {
public:
    using BucketFactory =
        std::function<std::shared_ptr<TeamStorage>(const TeamSettings& settings, const TeamKeychain::Keys& keys)>;

    struct Services {
        MainQueue& queue;
        const Clock& clock;
        SettingsStore& settings;
        RecordingLibrary library;
        Keychain& keychain;
        // The bucket storage for settings and keys; none when the endpoint cannot be used.
        BucketFactory makeBucket;
        // The account gate of the application; the command-line tool passes none (open).
        std::function<bool()> allowsAccess;
        std::function<std::optional<std::string>()> accountFullName;
        // The transfers of the hosted team service; none: a hosted workspace has no storage.
        HttpSession* session = nullptr;
        // Puts an invite link on the clipboard.
        std::function<void(const std::string& text)> copyText;
        // The length the media file itself holds, in seconds (none when it cannot be read);
        // asked only for a record whose own length could not be a recording's. Blocks.
        std::function<std::optional<double>(const std::filesystem::path& media)> mediaLength;
    };

    // The factory of S3 clients over `session`.
    static BucketFactory s3Buckets(HttpSession& session, const Clock& clock);

    explicit TeamSyncModel(Services services);
    ~TeamSyncModel() override;

    // TeamSync
    bool hasStorage() const override { return storage() != nullptr; }
    bool previewing() const override { return m_previewing; }
    std::optional<std::string> lastError() const override { return m_lastError; }
    void forgetCredentials() override;
    bool isShared(const RecordingInfo& info) const override { return info.shared && !isForeign(info); }
    void setShared(const std::string& id, bool shared, std::function<void(bool)> completion) override;
    void pushRecord(const std::string& id, std::function<void()> completion) override;
    void recordDidChange(const std::string& id, std::function<void()> completion) override;
    void recordingFinished(const std::string& id, std::function<void()> completion) override;
    bool teamSettingsChanged(const TeamSettings& old, const TeamSettings& updated) override;
    void resumeUploads(std::function<void()> completion) override;
    void refresh(std::function<void()> completion) override;
    void stampIdentity(const Settings& settings) override { stampIdentity(settings.team); }
    void inviteLink(std::function<void(std::optional<std::string>)> completion) override;
    void memberNames(std::function<void(std::optional<std::vector<std::string>>)> completion) override;
    void memberCount(std::function<void(std::optional<int>)> completion) override;
    std::optional<std::string> plansURL() const override;

    // The hosted team service as the account popover asks it, for the current settings.
    AccountMenu::TeamService teamService() const;

    std::shared_ptr<TeamStorage> storage() const;
    std::pair<std::string, std::string> member() const; // name, slug
    std::string root() const;
    std::optional<std::string> identity() const override;
    std::optional<std::string> identity(const RecordingInfo& info) const override;
    std::string memberSlug() const override { return member().second; }
    bool isForeign(const RecordingInfo& info) const;
    std::string folderKey(const std::string& id) const;
    std::string entryKey(const std::string& id) const;

    // Where a recording of this computer lives in the team storage. A renamed member keeps
    // publishing each recording under the slug it was first uploaded under, so teammates keep
    // one working entry per recording.
    struct Published {
        std::string slug;
        std::string folder;
        std::string entry;
    };
    // The keys the record remembers, else (uploaded to a bucket before they were remembered)
    // those of the name it was uploaded as, else those of the current member.
    Published published(const RecordingInfo& record) const;
    // True for the entries that recordings of this computer were published under, whatever
    // name they went out with (as of the last refresh); a teammate's entry never counts,
    // however alike the two names slug.
    bool isOwn(const SharedEntry& entry) const override;
    std::string publishedSlug(const RecordingInfo& info) const override { return published(info).slug; }

    const std::vector<SharedEntry>& shared() const override { return m_shared; }
    bool refreshing() const { return m_refreshing; }
    Signal<> changed;
    Signal<>* sharedChanged() override { return &changed; }

    void upload(const std::string& id, std::function<void(bool uploaded)> completion);
    void publishEntry(const std::string& id, std::function<void()> completion);
    void putRecord(const RecordingInfo& record, std::shared_ptr<TeamStorage> storage, const std::string& folder,
                   Completion<void> completion);
    // The length teammates are given for `record`: its own when a recording could have it,
    // else the media's, else 0 (not known).
    double sharedLength(const RecordingInfo& record) const;
    void stampIdentity(const TeamSettings& team);
    // Both answer through the main queue, never inside the call, and not after the model is gone.
    void sharedText(const SharedEntry& entry, const std::string& file, Completion<std::string> completion) override;
    void mediaURL(const SharedEntry& entry, Completion<std::string> completion) override;

    // Set by previews: a previewing model never refreshes.
    void setPreviewing(bool previewing) { m_previewing = previewing; }
    // The shared list a preview shows in place of the team storage's; announced by `changed`.
    void setPreviewShared(std::vector<SharedEntry> entries);
    // A storage that takes precedence while a team is configured; nothing in the program sets it.
    std::shared_ptr<TeamStorage> storageOverride;

    // The most index entries a refresh downloads at once (a storage that queues its own
    // transfers holds as many again waiting), and the longest a refresh takes.
    static constexpr int refreshDownloads = 8;
    static constexpr std::chrono::minutes refreshDeadline{3};
    // The longest index entry a refresh reads (real ones are well under a kilobyte). A shared
    // text stops downloading at `RecordingLibrary::largestText`, the limit of the local readers.
    static constexpr std::size_t entryBytes = 64 * 1024;

private:
    template <class Function>
    auto alive(Function function) const;

    TeamSettings team() const { return m_services.settings.current().team; }
    std::optional<RecordingInfo> read(const std::string& id) const;
    void save(const RecordingInfo& info) const;
    void setLastError(std::optional<std::string> text);
    // The entry keys of the library's shared and uploaded recordings, which `isOwn` knows.
    void rememberOwnEntries();
    // Gives this member's bucket folder its lasting random ending before the first upload:
    // none when it is kept, else why the settings could not be saved.
    std::optional<std::string> keepFolderSuffix();
    void resumeFrom(std::vector<RecordingInfo> records, std::size_t next, std::function<void()> completion);
    void waitForUpload(const std::string& id, std::chrono::seconds delay);

    Services m_services;
    std::vector<SharedEntry> m_shared;
    std::optional<std::string> m_lastError;
    std::set<std::string> m_ownEntries; // entry keys of this computer's recordings
    bool m_refreshing = false;
    bool m_previewing = false;

    // The cached credentials: not read (outer none), read and absent, read and present.
    mutable std::optional<std::optional<TeamKeychain::Keys>> m_keys;
    mutable std::optional<std::optional<std::string>> m_sessionToken;
    mutable Clock::Uptime m_credentialsReadAt{};
    mutable bool m_credentialsEverRead = false;

    std::set<std::string> m_uploading; // recordings this process is uploading now
    std::map<std::string, std::vector<std::function<void()>>> m_waiters;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true); // last
};

} // namespace tovrin
