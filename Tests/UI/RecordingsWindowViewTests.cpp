#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeTeamListing.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// Noon of a Saturday, 14 June 2025, in UTC; the tests run their dates in UTC.
const Date today = Date(std::chrono::seconds(1'749'902'400));

class RecordingsViews : public ThemeSheetTest {
protected:
    RecordingsViews() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        std::filesystem::create_directories(library.root);
    }

    RecordingInfo add(const std::string& id, std::function<void(RecordingInfo&)> edit = {},
                      std::optional<std::string> speakers = {}) {
        RecordingInfo info;
        info.id = id;
        info.createdAt = today - 1h;
        info.duration = 600;
        info.videoFile = id + ".mp4";
        if (edit) edit(info);
        if (speakers) info.transcript = RecordingInfo::Stage::done;
        std::filesystem::create_directories(library.root / id);
        library.save(info);
        if (speakers)
            std::ofstream(library.root / id / "transcript.md")
                << "# Transcript\n<!-- speakers: me=Me; " << *speakers << " -->\n**[00:00]** **Me:** Hello\n";
        return info;
    }

    static SharedEntry entry(const std::string& slug, const std::string& id, const std::string& title,
                             const std::string& member, Date created) {
        SharedEntry shared;
        shared.memberSlug = slug;
        shared.recordingID = id;
        shared.title = title;
        shared.member = member;
        shared.duration = 89;
        shared.createdAt = created;
        shared.folder = "members/" + slug + "/" + id + "/";
        return shared;
    }

    // A library whose "weekly" recording relates to five others through Ana.
    void addAnasRecordings() {
        add("weekly", [](RecordingInfo& r) { r.title = "Weekly sync with Ana"; }, "Ana Ruiz");
        add("plan", [](RecordingInfo& r) {
            r.title = "Hiring plan";
            r.source = "Firefox";
            r.sourceBundleID = "org.mozilla.firefox";
            r.createdAt = today - 3h;
            r.duration = 45;
        }, "Ana Ruiz; Ben Ode; Cy Park");
        add("call", [](RecordingInfo& r) {
            r.title = "Budget call";
            r.kind = RecordingInfo::Kind::audio;
            r.createdAt = today - 26h;
            r.duration = 150;
        }, "Ana");
        add("note", [](RecordingInfo& r) {
            r.title = "Ideas for Ana";
            r.kind = RecordingInfo::Kind::voiceNote;
            r.createdAt = today - 50h;
            r.duration = 59.6;
        }, "Ana Ruiz");
        add("old", [](RecordingInfo& r) {
            r.title = "Quarterly review";
            r.createdAt = today - 24 * 9h;
        }, "Ana Ruiz; Dee; Eli; Fay");
        add("writing", [](RecordingInfo& r) {
            r.title = "Still recording";
            r.duration = 0;
        }, "Ana Ruiz");
        add("alone", [](RecordingInfo& r) { r.title = "Screen demo"; });
        team.entries = {entry("ana-ruiz", "r9", "Roadmap draft", "Ana Ruiz", today - 74h),
                        entry("me", "mine", "My own shared copy", "Me Myself", today - 2h)};
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    ListingTeamSync team;
    FakeAppAccess access;
};

TEST_F(RecordingsViews, theRelatedSectionListsFiveRowsByPersonInBothAppearances) {
    addAnasRecordings();
    RecordingsModel model(library, settings, live, queue);
    model.team = &team;
    model.reload();
    ThemeSheet sheet(760);
    auto* section = new RelatedRecordingsSection(model, team, OpenRecording::mine("weekly"), queue);
    section->now = [] { return today; };
    section->setFixedWidth(480);
    section->refresh();
    queue.runUntil([&] { return !section->rows().empty(); });
    sheet.add("related", section);
    sheet.show();
    EXPECT_EQ(section->title(), "More with Ana Ruiz");
    std::vector<std::string> ids;
    std::vector<QString> details;
    std::vector<QString> dates;
    for (auto* row : section->rows()) {
        ids.push_back(row->match().candidate.id.id);
        details.push_back(row->detail());
        dates.push_back(row->dateText());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"plan", "call", "note", "ana-ruiz/r9", "old"}));
    EXPECT_EQ(details, (std::vector<QString>{"Ana Ruiz, Ben Ode & 1 others · Firefox · 45 s", "Ana · Audio only · 3 min",
                                             "Ana Ruiz · Voice note · 60 s", "Ana Ruiz · Full screen · 1 min",
                                             "Ana Ruiz, Dee & 2 others · Full screen · 10 min"}));
    // ICU's English puts a narrow no-break space before "AM".
    EXPECT_EQ(dates, (std::vector<QString>{QString::fromUtf8("9:00\u202FAM"), "Fri, Jun 13", "Thu, Jun 12",
                                           "Wed, Jun 11", "Thu, Jun 5"}));
    expectGoldenInBothAppearances(sheet, "related-recordings");
}

TEST_F(RecordingsViews, rowDatesFollowTheDisplayLocale) {
    const Date other = today - 24 * 3h;
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(today - 1h, today, "en"), "11:00\u202FAM");
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(other, today, "en"), "Wed, Jun 11");
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(today - 1h, today, "es"), "11:00");
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(other, today, "es"), "mié, 11 jun");
}

} // namespace
} // namespace tovrin
