#include "OrvelCore/Settings/NoteTemplateGroup.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using ID = NoteTemplate::ID;
using Entries = std::map<std::string, std::string>;

TEST(NoteTemplateGroup, rowsAndMenuOfUntouchedTemplates) {
    const RecordingSettings recording;
    for (const auto id : NoteTemplateGroup::allTemplates) {
        SCOPED_TRACE(std::string(rawValue(id)));
        EXPECT_EQ(NoteTemplateGroup::detail(recording, id), NoteTemplateGroup::description(id));
        EXPECT_EQ(NoteTemplateGroup::editTitle(recording, id), id == ID::custom ? "Write…" : "Edit…");
        EXPECT_EQ(NoteTemplateGroup::isSelectable(recording, id), id != ID::custom);
    }
    EXPECT_EQ(NoteTemplateGroup::menuTitle(recording), "Automatic");
    // The buttons show the verb alone; a screen reader hears which template each opens.
    EXPECT_EQ(NoteTemplateGroup::editName(recording, ID::meeting), "Edit the Meeting template…");
    EXPECT_EQ(NoteTemplateGroup::editName(recording, ID::note), "Edit the Voice note template…");
    EXPECT_EQ(NoteTemplateGroup::editName(recording, ID::custom), "Write the Custom template…");
}

TEST(NoteTemplateGroup, theMenuTitle) {
    struct Case {
        std::string stored;
        std::string title;
    };
    const Case cases[] = {{"auto", "Automatic"}, {"bug", "Bug report"}, {"note", "Voice note"}, {"Meeting", "Automatic"},
                          {"", "Automatic"}};
    for (const auto& c : cases) {
        RecordingSettings recording;
        recording.defaultTemplate = c.stored;
        EXPECT_EQ(NoteTemplateGroup::menuTitle(recording), c.title) << c.stored;
    }
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    NoteTemplateGroup::chooseDefault(store, "auto");
    EXPECT_FALSE(std::filesystem::exists(store.file())) << "the ticked entry changes nothing";
    NoteTemplateGroup::chooseDefault(store, "review");
    EXPECT_EQ(SettingsStore(store.file()).current().recording.defaultTemplate, "review");
}

TEST(NoteTemplateGroup, savingTheEditorsText) {
    const std::string meeting(NoteTemplate::defaultGuidance(ID::meeting));
    struct Case {
        const char* name;
        Entries before;
        std::string defaultTemplate;
        ID id;
        std::string text;
        Entries after;
        std::string defaultAfter;
    };
    const Case cases[] = {
        {"custom written", {}, "auto", ID::custom, "\n\n  Summarise in haiku.\n\n", {{"custom", "Summarise in haiku."}}, "auto"},
        {"built-in text again drops the entry", {{"meeting", "Short."}}, "auto", ID::meeting, meeting + "\n", {}, "auto"},
        {"a built-in template emptied", {}, "meeting", ID::meeting, "   ", {{"meeting", ""}}, "meeting"},
        {"custom emptied while default", {{"custom", "Mine."}}, "custom", ID::custom, "\n", {}, "auto"},
        {"custom emptied, another default", {{"custom", "Mine."}}, "bug", ID::custom, "", {}, "bug"},
        {"an edit kept beside others", {{"bug", "Steps first."}}, "auto", ID::note, "Bullets.", {{"bug", "Steps first."}, {"note", "Bullets."}}, "auto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        SettingsStore store(folder / "settings.json");
        Settings settings;
        settings.recording.noteTemplates = c.before;
        settings.recording.defaultTemplate = c.defaultTemplate;
        store.save(settings);
        NoteTemplateGroup::save(store, c.id, c.text);
        const Settings reread = SettingsStore(store.file()).current();
        EXPECT_EQ(reread.recording.noteTemplates, c.after);
        EXPECT_EQ(reread.recording.defaultTemplate, c.defaultAfter);
    }
}

TEST(NoteTemplateGroup, anEmptyEditShowsTheDescriptionAndUsesTheBuiltInText) {
    RecordingSettings recording;
    recording.noteTemplates = {{"meeting", ""}, {"custom", "Mine."}, {"bug", "  \n"}};
    EXPECT_EQ(NoteTemplateGroup::detail(recording, ID::meeting), "Topics discussed, with who said what");
    EXPECT_EQ(NoteTemplateGroup::effectiveInstructions(recording, ID::meeting), NoteTemplate::defaultGuidance(ID::meeting));
    EXPECT_EQ(NoteTemplateGroup::detail(recording, ID::bug), NoteTemplateGroup::description(ID::bug));
    EXPECT_EQ(NoteTemplateGroup::detail(recording, ID::custom), "Edited");
    EXPECT_EQ(NoteTemplateGroup::editTitle(recording, ID::custom), "Edit…");
    EXPECT_EQ(NoteTemplateGroup::editName(recording, ID::custom), "Edit the Custom template…");
    EXPECT_TRUE(NoteTemplateGroup::isSelectable(recording, ID::custom));
}

} // namespace
} // namespace tovrin
