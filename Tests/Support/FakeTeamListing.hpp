#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin {

// Team sharing with a list, identities and refreshes that finish when the test says.
class ListingTeamSync final : public TeamSync {
public:
    bool hasStorage() const override { return storage; }
    bool previewing() const override { return preview; }
    std::optional<std::string> lastError() const override { return error; }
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
    bool isOwn(const SharedEntry& entry) const override {
        return entry.memberSlug == slug || ownEntries.contains(entry.id());
    }
    Signal<>* sharedChanged() override { return &listChanged; }

    // The reads of shared texts and media addresses wait in `answers` until the test runs
    // them; `texts` holds what each "<member>/<recording>/<file>" reads as, `media` the address;
    // a key in `tooLarge` stops downloading for passing its limit.
    void sharedText(const SharedEntry& entry, const std::string& file, Completion<std::string> completion) override {
        const std::string key = entry.id() + "/" + file;
        asked.push_back("text " + key);
        answers.push_back([this, key, completion] {
            if (tooLarge.contains(key))
                return completion(Result<std::string>::failure(std::make_exception_ptr(HttpBodyTooLargeError(1))));
            const auto found = texts.find(key);
            if (found == texts.end())
                return completion(Result<std::string>::failure(std::make_exception_ptr(std::runtime_error("HTTP 404"))));
            completion(Result<std::string>::success(found->second));
        });
    }
    void mediaURL(const SharedEntry& entry, Completion<std::string> completion) override {
        asked.push_back("media " + entry.id());
        answers.push_back([this, completion] {
            if (!media)
                return completion(Result<std::string>::failure(std::make_exception_ptr(std::runtime_error("refused"))));
            completion(Result<std::string>::success(*media));
        });
    }
    // Runs the waiting answers, and those they lead to, until none is left.
    void answerAll() {
        while (!answers.empty()) {
            auto answer = std::move(answers.front());
            answers.pop_front();
            answer();
        }
    }

    // Replaces the list, as a refresh that found other entries does.
    void setEntries(std::vector<SharedEntry> list) {
        entries = std::move(list);
        listChanged.emit();
    }

    bool storage = true;
    bool preview = false;
    std::optional<std::string> error;
    bool holdRefresh = false;
    int refreshes = 0;
    std::deque<std::function<void()>> pending;
    std::vector<SharedEntry> entries;
    std::optional<std::string> currentIdentity;
    std::map<std::string, std::string> identities; // recording id → identity it was shared under
    std::string slug = "me";
    std::set<std::string> ownEntries; // "<slug>/<recording>" of entries published under an earlier name
    Signal<> listChanged;
    std::map<std::string, std::string> texts;
    std::set<std::string> tooLarge;
    std::optional<std::string> media;
    std::vector<std::string> asked;
    std::deque<std::function<void()>> answers;
};

} // namespace tovrin
