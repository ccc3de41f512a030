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
#include "Support/FakeTeamListing.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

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

// The fixture's library behind a recordings model.
class RecordingsModelTest : public RecordingsFixture {
protected:
    RecordingsModel model{library, settings, live, queue, queue, folder / "ask-suggestions.json"};
};

} // namespace tovrin
