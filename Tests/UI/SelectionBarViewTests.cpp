#include "OrvelUI/Handoff/SelectionBar.hpp"

#include <QMenu>

#include "OrvelUI/Handoff/SendMenu.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class SelectionBarViews : public ThemeSheetTest {
protected:
    SelectionBarViews() {
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Tasks\n- **One** [0:10]\n- **Two** [0:20]\n- **Three** [0:30]\n");
        handoff.copyText = [this](const std::string& text) { copied.push_back(text); };
    }

    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    HandoffContext context;
    std::vector<std::string> copied;
};

TEST_F(SelectionBarViews, theBarAndTheExportControlInBothAppearances) {
    ThemeSheet sheet(720);
    sheet.add("three selected", new SelectionBar(handoff, settings, keychain, [this] { return std::optional(context); },
                                                 context.tasks(), [] {}, [] {}, 460));
    sheet.add("png only", new EvidenceExportMenu([] {}, {}));
    sheet.add("png or gif", new EvidenceExportMenu([] {}, [] {}));
    expectGoldenInBothAppearances(sheet, "handoff-selection-bar");
}

TEST_F(SelectionBarViews, theBarSendsExactlyTheSelectionAndEscapeClearsIt) {
    int cleared = 0;
    const auto selected = std::vector<HandoffTask>{context.tasks()[0], context.tasks()[2]};
    SelectionBar bar(handoff, settings, keychain, [this] { return std::optional(context); }, selected, [] {},
                     [&] { ++cleared; }, 460);
    handoff.setLast(HandoffAction::of(HandoffAction::Kind::copyPrompt));
    bar.sendMenu()->performMain();
    EXPECT_EQ(copied.back(), Handoff::agentPrompt(context, selected, false));
    EXPECT_EQ(bar.clearButton()->shortcut(), QKeySequence(Qt::Key_Escape));
    bar.clearButton()->click();
    EXPECT_EQ(cleared, 1);
    QMenu* menu = bar.sendMenu()->menu();
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(menu->actions().front()->text(), "2 tasks");
}

TEST_F(SelectionBarViews, theExportControlOffersAGifOnlyWhenOneCanBeMade) {
    std::vector<std::string> saved;
    EvidenceExportMenu single([&] { saved.push_back("png"); }, {});
    EXPECT_EQ(single.menu(), nullptr);
    single.button()->click();
    EvidenceExportMenu both([&] { saved.push_back("png"); }, [&] { saved.push_back("gif"); });
    ASSERT_NE(both.menu(), nullptr);
    EXPECT_EQ(both.button()->accessibleName(), "Export") << "a screen reader hears what the drawn label says";
    std::vector<std::string> items;
    for (QAction* action : both.menu()->actions()) items.push_back(action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Save PNG\u2026", "Save GIF\u2026"}));
    both.menu()->actions()[1]->trigger();
    EXPECT_EQ(saved, (std::vector<std::string>{"png", "gif"}));
}

} // namespace
} // namespace tovrin
