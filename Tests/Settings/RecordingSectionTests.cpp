#include "OrvelCore/Settings/RecordingSection.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TEST(RecordingSection, eachSwitchSavesItsOwnKeyOnly) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    for (const auto& group : RecordingSection::groups()) {
        for (const auto& row : group.rows) {
            SCOPED_TRACE(row.title);
            const Settings before = store.current();
            const bool value = before.recording.*row.key;
            RecordingSection::setSwitch(store, row.key, !value);
            Settings expected = before;
            expected.recording.*row.key = !value;
            EXPECT_EQ(store.current(), expected);
        }
    }
    // Turning live notes off leaves the audio-recordings switch as it was.
    store.save(Settings{});
    RecordingSection::setSwitch(store, &RecordingSettings::liveNotesAudio, true);
    RecordingSection::setSwitch(store, &RecordingSettings::liveNotes, false);
    EXPECT_TRUE(store.current().recording.liveNotesAudio);
}

TEST(RecordingSection, theSummaryMenu) {
    struct Case {
        std::string value;
        std::string title;
        bool engines;
    };
    const Case cases[] = {
        {"included", "Tovrin AI", false}, {"claude", "Claude Code", true}, {"codex", "Codex", true},
        {"off", "Off", false},            {"", "Tovrin AI", false},          {"Claude", "Tovrin AI", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RecordingSection::summaryTitle(c.value), c.title);
        EXPECT_EQ(RecordingSection::showsEngineGroups(c.value), c.engines);
    }

    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    RecordingSection::chooseSummary(store, "included");
    EXPECT_FALSE(std::filesystem::exists(store.file())) << "the ticked entry does nothing";
    RecordingSection::chooseSummary(store, "codex");
    EXPECT_EQ(store.current().recording.summary, "codex");
}

} // namespace
} // namespace tovrin
