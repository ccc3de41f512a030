#include "OrvelCore/Design/SampleData.hpp"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>
#include <system_error>

namespace tovrin {
namespace SampleData {
namespace {

using Stage = RecordingInfo::Stage;

constexpr std::string_view featuredTask = "Remove the phone field from the sign-up form";

} // namespace

std::vector<Sample> samples() {
    std::vector<Sample> list;
    list.push_back({.daysAgo = 0,
                    .hour = 9,
                    .minute = 30,
                    .title = "Weekly product sync",
                    .source = "Firefox",
                    .bundleID = "org.mozilla.firefox",
                    .duration = 1845,
                    .shared = true,
                    .microphone = true,
                    .transcript = Stage::done,
                    .summary = Stage::done,
                    .summaryText = "# Weekly product sync\n\n"
                                   "## Summary\n"
                                   "The team went through the release board and agreed to ship the export "
                                   "dialog on Thursday.\n\n"
                                   "## Tasks\n"
                                   "1. Write the release notes for the export dialog [4:12]\n"
                                   "2. Ask design for the empty-state illustration [11:40]\n",
                    .transcriptText = "# Weekly product sync\n\n"
                                      "**[0:05]** Let's start with the release board.\n\n"
                                      "**[4:12]** The export dialog is ready; someone should write the notes.\n\n"
                                      "**[11:40]** We still need the empty-state picture from design.\n"});
    list.push_back({.daysAgo = 0,
                    .hour = 11,
                    .minute = 5,
                    .title = "Sign-up form review",
                    .source = "Figma",
                    .bundleID = "com.figma.Desktop",
                    .duration = 1264,
                    .shared = false,
                    .microphone = true,
                    .transcript = Stage::done,
                    .summary = Stage::done,
                    .summaryText = "# Sign-up form review\n\n"
                                   "## Summary\n"
                                   "We walked through the new onboarding flow, from sign-up to the first project, "
                                   "and cut what slows people down.\n\n"
                                   "## Tasks\n"
                                   "1. " + std::string(featuredTask) + " [0:58]\n"
                                   "2. Move the team invite to after the first project [3:21]\n"
                                   "3. Raise the contrast of the Continue button on the welcome step [7:45]\n\n"
                                   "## Bugs\n"
                                   "1. The country list scrolls past its end [5:02]\n\n"
                                   "## Decisions\n"
                                   "- Sign-up asks for the e-mail address first [2:10]\n\n"
                                   "## Open questions\n"
                                   "- Do we still need the company field? [9:30]\n",
                    .transcriptText = "# Sign-up form review\n\n"
                                      "**[0:58]** Nobody fills in the phone field; let's take it out.\n\n"
                                      "**[2:10]** The e-mail address goes first.\n\n"
                                      "**[3:21]** Inviting the team can wait until the first project exists.\n\n"
                                      "**[5:02]** Look, the country list scrolls past its end.\n\n"
                                      "**[7:45]** And the Continue button on the welcome step is hard to see.\n"});
    list.push_back({.daysAgo = 1,
                    .hour = 15,
                    .minute = 40,
                    .title = "Checkout bug walkthrough",
                    .source = "Visual Studio Code",
                    .bundleID = "com.visualstudio.code",
                    .duration = 412,
                    .shared = true,
                    .microphone = true,
                    .transcript = Stage::done,
                    .summary = Stage::done,
                    .summaryText = "# Checkout bug walkthrough\n\n"
                                   "## Summary\n"
                                   "A rounding error doubles the shipping fee when a coupon is applied.\n\n"
                                   "## Tasks\n"
                                   "1. Add a test for coupons with free shipping [2:05]\n",
                    .transcriptText = "# Checkout bug walkthrough\n\n"
                                      "**[0:12]** Here the fee is added a second time.\n\n"
                                      "**[2:05]** We need a test for coupons with free shipping.\n"});
    list.push_back({.daysAgo = 1,
                    .hour = 10,
                    .minute = 0,
                    .title = "Onboarding interview",
                    .source = std::nullopt,
                    .bundleID = std::nullopt,
                    .duration = 2710,
                    .microphone = true,
                    .transcript = Stage::running,
                    .summary = Stage::pending});
    list.push_back({.daysAgo = 2,
                    .hour = 14,
                    .minute = 20,
                    .title = "",
                    .source = "Firefox",
                    .bundleID = "org.mozilla.firefox",
                    .duration = 95,
                    .microphone = false,
                    .transcript = Stage::skipped,
                    .summary = Stage::skipped});
    list.push_back({.daysAgo = 3,
                    .hour = 16,
                    .minute = 45,
                    .title = "Pricing page ideas",
                    .source = "Figma",
                    .bundleID = "com.figma.Desktop",
                    .duration = 733,
                    .shared = true,
                    .microphone = true,
                    .transcript = Stage::done,
                    .summary = Stage::pending,
                    .transcriptText = "# Pricing page ideas\n\n"
                                      "**[0:20]** What if the yearly plan came first?\n\n"
                                      "**[3:48]** The comparison table could fold on small screens.\n"});
    list.push_back({.daysAgo = 4,
                    .hour = 8,
                    .minute = 15,
                    .title = "Support queue triage",
                    .source = "Firefox",
                    .bundleID = "org.mozilla.firefox",
                    .duration = 1502,
                    .microphone = true,
                    .transcript = Stage::done,
                    .summary = Stage::done,
                    .summaryText = "# Support queue triage\n\n"
                                   "## Summary\n"
                                   "Most tickets this week were about password resets.\n\n"
                                   "## Tasks\n"
                                   "1. Make the reset e-mail's link last a day [6:30]\n"
                                   "2. Add a help article on two-step sign-in [12:02]\n",
                    .transcriptText = "# Support queue triage\n\n"
                                      "**[6:30]** The reset link runs out too soon.\n\n"
                                      "**[12:02]** An article on two-step sign-in would save us tickets.\n"});
    return list;
}

Date sampleStart(const icu::TimeZone& zone, Date now, std::int64_t daysAgo, int hour, int minute) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.clone(), status));
    if (U_FAILURE(status) || !calendar) return now;
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    calendar->setTime(static_cast<UDate>(milliseconds), status);
    calendar->add(UCAL_DATE, static_cast<int32_t>(-daysAgo), status);
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar->getTime(status);
    if (U_FAILURE(status)) return now;
    return Date(std::chrono::milliseconds(static_cast<std::int64_t>(start)));
}

} // namespace SampleData

SampleLibraryResult writeSampleLibrary(const RecordingLibrary& library, const std::optional<std::filesystem::path>& video,
                                       Date now, const icu::TimeZone& zone) {
    return writeSampleLibrary(library, [&video](double) { return video; }, now, zone);
}

SampleLibraryResult writeSampleLibrary(const RecordingLibrary& library, const SampleVideoOfLength& videoOfLength,
                                       Date now, const icu::TimeZone& zone) {
    namespace fs = std::filesystem;
    const auto list = SampleData::samples();
    const std::string featuredTitle = list.size() > 1 ? list[1].title : std::string();
    SampleLibraryResult result;
    for (const auto& sample : list) {
        RecordingInfo info;
        try {
            info = library.create(SampleData::sampleStart(zone, now, sample.daysAgo, sample.hour, sample.minute),
                                  RecordingInfo::Kind::screen);
        } catch (const std::exception&) {
            continue;
        }
        info.title = sample.title;
        info.duration = sample.duration;
        info.hasMicrophone = sample.microphone;
        info.shared = sample.shared;
        info.source = sample.source;
        info.sourceBundleID = sample.bundleID;
        info.transcript = sample.transcript;
        info.summary = sample.summary;
        info.width = SampleData::sampleVideoWidth;
        info.height = SampleData::sampleVideoHeight;
        if (sample.summary == RecordingInfo::Stage::done) {
            info.summaryEngine = "codex";
            info.summaryModel = "gpt-6.1-sol";
        }
        info.upload = RecordingInfo::Stage::done;
        try {
            const fs::path folder = library.folder(info.id);
            const auto video = info.videoFile.empty() ? std::nullopt : videoOfLength(sample.duration);
            if (video) {
                std::error_code ignored;
                fs::copy_file(*video, folder / info.videoFile, fs::copy_options::overwrite_existing, ignored);
            }
            if (!sample.summaryText.empty()) RecordingLibrary::writePrivate(sample.summaryText, folder / "summary.md");
            if (!sample.transcriptText.empty())
                RecordingLibrary::writePrivate(sample.transcriptText, folder / "transcript.md");
        } catch (const std::exception&) {
        }
        if (sample.title == featuredTitle && result.featuredID.empty()) {
            info.sentTasks[std::string(SampleData::featuredTask)].push_back({.target = "Linear", .title = "PRO-214"});
            result.featuredID = info.id;
        }
        try {
            library.save(info);
        } catch (const std::exception&) {
        }
    }
    for (const auto& record : library.all())
        if (record.transcript == RecordingInfo::Stage::done) result.transcribedIDs.push_back(record.id);
    return result;
}

std::vector<RecordingInfo> sharedSamples(const std::vector<RecordingInfo>& records) {
    std::vector<RecordingInfo> shared;
    for (const auto& record : records)
        if (record.shared) shared.push_back(record);
    return shared;
}

void removeDesignItem(const std::filesystem::path& item) {
    std::error_code ignored;
    std::filesystem::remove_all(item, ignored);
}

} // namespace tovrin
