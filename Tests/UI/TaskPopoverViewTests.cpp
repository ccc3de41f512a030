#include "OrvelUI/Handoff/TaskPopover.hpp"

#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class TaskPopoverViews : public ThemeSheetTest {
protected:
    TaskPopoverViews() {
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Tasks\n- **Send the deck to Ana before the board meets** [0:40]\n");
        context.transcript = TranscriptDocument::paragraphs(
            "**[00:05]** **Me:** Where are we with the board?\n\n"
            "**[00:38]** **Ana:** I still need the deck, ideally before Thursday, so I can read it on the train and "
            "mark what the board will ask about.\n\n"
            "**[00:52]** **Me:** I will send it tonight.\n\n"
            "**[01:30]** **Ana:** Thanks.\n");
    }

    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    HandoffContext context;
};

TEST_F(TaskPopoverViews, theTaskWithWhatWasSaidAroundItAndTheSendMenu) {
    const HandoffTask task = context.tasks().at(0);
    const auto excerpt = TaskPopover::excerpt(task, context);
    ASSERT_EQ(excerpt.size(), 2u) << "the paragraph before the moment and the one within 20 s";
    EXPECT_EQ(excerpt[0].time, 38);
    EXPECT_EQ(excerpt[1].time, 52);

    std::vector<double> sought;
    ThemeSheet sheet(560);
    auto* popover = new TaskPopover(task, context, std::nullopt, handoff, settings, keychain, queue,
                                    {.openIntegrations = [] {}, .seek = [&](double at) { sought.push_back(at); }});
    sheet.add("no card", popover);
    HandoffTask untimed = task;
    untimed.time.reset();
    sheet.add("no moment", new TaskPopover(untimed, context, std::nullopt, handoff, settings, keychain, queue, {}));
    expectGoldenInBothAppearances(sheet, "handoff-task-popover");

    const auto marks = popover->findChildren<TimeMark*>();
    ASSERT_EQ(marks.size(), 2);
    marks[1]->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(sought, std::vector<double>{52});
}

} // namespace
} // namespace tovrin
