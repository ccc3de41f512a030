// The team sync model inside a hosted workspace: its storage is the team service double.
#include <fstream>

#include "OrvelCore/Team/HostedTeamClient.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Team/TeamServiceFixture.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class TeamSyncHostedTests : public TeamServiceFixture {
protected:
    TeamSyncHostedTests() {
        queue.setNow(std::chrono::system_clock::now());
        token = service.addMember("Ann Lee", "owner");
        Settings settings = store.current();
        settings.team.workspaceID = service.workspaceID();
        settings.team.workspaceName = "Acme Studio";
        settings.team.hostedMemberName = "Ann Lee";
        settings.team.memberSlug = "ann-lee";
        settings.team.role = "owner";
        settings.team.endpoint = "https://s3.example.com"; // never used inside a workspace
        settings.team.bucket = "team";
        store.save(settings);
    }

    void saveSession() {
        TeamKeychain(keychain).saveSession(token, TeamKeychain::sessionAccount(service.workspaceID(), service.baseURL()));
        model.forgetCredentials();
    }

    std::string token;
    MemoryKeychain keychain;
    SettingsStore store{folder / "settings.json"};
    RecordingLibrary library{folder / "Recordings"};
    std::vector<std::string> copied;
    TeamSyncModel model{TeamSyncModel::Services{
        .queue = queue,
        .clock = queue,
        .settings = store,
        .library = library,
        .keychain = keychain,
        .makeBucket = [](const TeamSettings&, const TeamKeychain::Keys&) -> std::shared_ptr<TeamStorage> {
            ADD_FAILURE() << "a workspace never falls back to the bucket";
            return nullptr;
        },
        .allowsAccess = nullptr,
        .accountFullName = [] { return std::optional<std::string>("Account Name"); },
        .session = &session,
        .copyText = [this](const std::string& text) { copied.push_back(text); },
    }};
};

TEST_F(TeamSyncHostedTests, sharesAndListsThroughTheService) {
    TeamKeychain(keychain).saveKeys({"AK", "SK"});
    EXPECT_FALSE(model.storage()) << "no session token";
    saveSession();
    ASSERT_TRUE(std::dynamic_pointer_cast<HostedTeamClient>(model.storage()));

    RecordingInfo info = library.create(std::chrono::system_clock::now(), RecordingInfo::Kind::screen);
    info.title = "Standup";
    info.transcript = RecordingInfo::Stage::done;
    library.save(info);
    std::ofstream(library.file(info.id, info.videoFile)) << "media";
    std::ofstream(library.file(info.id, "transcript.md")) << "transcript";

    std::optional<bool> shared;
    model.setShared(info.id, true, [&](bool succeeded) { shared = succeeded; });
    queue.runUntil([&] { return shared.has_value(); });
    ASSERT_TRUE(*shared) << model.lastError().value_or("");
    const auto objects = service.objects();
    const std::string folderKey = "members/ann-lee/" + info.id + "/";
    EXPECT_TRUE(objects.contains(folderKey + info.videoFile));
    EXPECT_TRUE(objects.contains(folderKey + "recording.json"));
    EXPECT_TRUE(objects.contains(folderKey + "transcript.md"));
    EXPECT_TRUE(objects.contains("shared/ann-lee--" + info.id + ".json"));
    EXPECT_EQ(library.load(info.id)->uploadTarget, "tovrin:ws-1/ann-lee");
    ASSERT_EQ(model.shared().size(), 1u);
    EXPECT_EQ(model.shared()[0].title, "Standup");

    std::optional<Result<std::string>> link;
    model.mediaURL(model.shared()[0], [&](Result<std::string> url) { link = std::move(url); });
    queue.runUntil([&] { return link.has_value(); });
    ASSERT_TRUE(link->ok());
    EXPECT_TRUE(link->value().starts_with(service.baseURL() + "/blob/"));

    // The shared texts come back through the service's signed reads.
    std::optional<Result<std::string>> transcript;
    model.sharedText(model.shared()[0], "transcript.md", [&](Result<std::string> text) { transcript = std::move(text); });
    queue.runUntil([&] { return transcript.has_value(); });
    ASSERT_TRUE(transcript->ok()) << storageErrorText(transcript->error());
    EXPECT_EQ(transcript->value(), objects.at(folderKey + "transcript.md"));

    // A session the service no longer takes is reported by the refresh, and the list stays.
    service.answer("/api/team/list", 401, "");
    bool refreshed = false;
    model.refresh([&] { refreshed = true; });
    queue.runUntil([&] { return refreshed; });
    EXPECT_EQ(model.lastError(), std::string("Could not list the team's recordings: ") +
                                     HostedTeamClient::expiredSessionText);
    EXPECT_EQ(model.shared().size(), 1u);
}

TEST_F(TeamSyncHostedTests, answersThePopoversInviteAndMemberRequests) {
    auto invite = [&] {
        std::optional<std::optional<std::string>> note;
        model.inviteLink([&](std::optional<std::string> text) { note = text; });
        queue.runUntil([&] { return note.has_value(); });
        return *note;
    };
    auto count = [&] {
        std::optional<std::optional<int>> members;
        model.memberCount([&](std::optional<int> number) { members = number; });
        queue.runUntil([&] { return members.has_value(); });
        return *members;
    };
    EXPECT_EQ(invite(), "This device has no team session. Join again.");
    EXPECT_EQ(count(), std::nullopt);
    EXPECT_TRUE(service.requests().empty());

    saveSession();
    service.addMember("Carl Diaz", "member");
    EXPECT_EQ(invite(), "Link copied. Up to 25 people, 7 days.");
    EXPECT_EQ(Json::parse(service.requests("/api/team/invites").back().body), (Json{{"role", "member"}}));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_TRUE(copied[0].starts_with(service.baseURL() + "/join/"));
    EXPECT_EQ(count(), 2);
    std::optional<std::optional<std::vector<std::string>>> names;
    model.memberNames([&](std::optional<std::vector<std::string>> listed) { names = listed; });
    queue.runUntil([&] { return names.has_value(); });
    EXPECT_EQ(*names, (std::vector<std::string>{"Ann Lee", "Carl Diaz"}));

    service.answer("/api/team/invites", 403, R"({"error":"Solo quien administra."})");
    EXPECT_EQ(invite(), "Solo quien administra.");
    EXPECT_EQ(copied.size(), 1u) << "a refusal leaves the clipboard alone";
    EXPECT_EQ(model.plansURL(), service.baseURL() + "/account/plan");
}

} // namespace
} // namespace tovrin
