#include "OrvelUI/Handoff/ShareButton.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using Case = RecordingMenuItem::Case;

class ShareButtonViews : public ThemeSheetTest {
protected:
    ShareButton::Options options(std::optional<bool> shared, std::optional<std::string> link = "tovrin://recordings/open?id=r&team=1") {
        ShareButton::Options made;
        made.context = [] { return std::optional<HandoffContext>(); };
        made.openIntegrations = [] {};
        if (shared) made.sharing = ShareButton::Sharing{*shared, [this](bool share) { sets.push_back(share); }};
        made.facts = RecordingMenus::Facts{.mine = true, .shared = shared};
        made.perform = [this](const RecordingMenuItem& item) { performed.push_back(item); };
        made.isDisabled = [](const RecordingMenuItem&) { return false; };
        made.teamLink = [link] { return link; };
        made.copyText = [this](const std::string& text) { copied.push_back(text); };
        return made;
    }

    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    std::vector<bool> sets;
    std::vector<RecordingMenuItem> performed;
    std::vector<std::string> copied;
};

TEST_F(ShareButtonViews, theButtonAndTheSuggestionBarInBothAppearances) {
    ThemeSheet sheet(560);
    sheet.add("not shared", new ShareButton(handoff, settings, keychain, options(false)));
    sheet.add("shared", new ShareButton(handoff, settings, keychain, options(true)));
    sheet.add("no sharing here", new ShareButton(handoff, settings, keychain, options(std::nullopt)));
    auto menuOnly = options(std::nullopt);
    menuOnly.menuOnly = true;
    sheet.add("menu only", new ShareButton(handoff, settings, keychain, menuOnly));
    sheet.add("suggestion, two", new ShareSuggestionBar({"Ana Ruiz", "bo Chen"}, [] {}, [] {}));
    sheet.add("suggestion, five", new ShareSuggestionBar({"Ana Ruiz", "Bo Chen", "Émile Roy", "Dee", "Eli"}, [] {}, [] {}));
    expectGoldenInBothAppearances(sheet, "handoff-share-button");
}

TEST_F(ShareButtonViews, thePrimaryHalfSharesOrCopiesTheTeamLink) {
    ShareButton notShared(handoff, settings, keychain, options(false));
    notShared.primaryAction();
    EXPECT_EQ(sets, std::vector<bool>{true});

    ShareButton shared(handoff, settings, keychain, options(true));
    shared.primaryAction();
    EXPECT_EQ(copied, std::vector<std::string>{"tovrin://recordings/open?id=r&team=1"});
    EXPECT_EQ(handoff.status()->text, "Link copied");
    queue.advanceBy(std::chrono::milliseconds(2800));
    EXPECT_FALSE(handoff.status());

    // No link: nothing copied and nothing said.
    ShareButton linkless(handoff, settings, keychain, options(true, std::nullopt));
    linkless.primaryAction();
    linkless.performItem(Case::copyLink);
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_FALSE(handoff.status());
}

TEST_F(ShareButtonViews, eachHalfIsAFocusableButtonWithItsOwnNameAndKeys) {
    const auto tap = [](QAbstractButton* half, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(half, &press);
        QApplication::sendEvent(half, &release);
    };
    ShareButton button(handoff, settings, keychain, options(false));
    ASSERT_TRUE(button.actionHalf());
    EXPECT_EQ(button.actionHalf()->accessibleName(), "Share");
    EXPECT_EQ(button.actionHalf()->toolTip(), "Share with the team");
    EXPECT_EQ(button.menuHalf()->accessibleName(), "More ways to share");
    EXPECT_EQ(button.menuHalf()->toolTip(), "Copy, email, open in an agent, or send to a task system");
    tap(button.actionHalf(), Qt::Key_Return);
    EXPECT_EQ(sets, std::vector<bool>{true});
    tap(button.actionHalf(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(button.menu()->isVisible());
    button.menu()->hide();

    ShareButton shared(handoff, settings, keychain, options(true));
    EXPECT_EQ(shared.actionHalf()->accessibleName(), "Copy Link");
    tap(shared.actionHalf(), Qt::Key_Space);
    EXPECT_EQ(copied, std::vector<std::string>{"tovrin://recordings/open?id=r&team=1"});

    ShareButton elsewhere(handoff, settings, keychain, options(std::nullopt));
    EXPECT_FALSE(elsewhere.actionHalf()->isEnabled()) << "no sharing here: the primary half cannot be pressed";

    ShareButton::Options only = options(false);
    only.menuOnly = true;
    ShareButton menuOnly(handoff, settings, keychain, only);
    EXPECT_EQ(menuOnly.actionHalf(), nullptr);
    EXPECT_EQ(menuOnly.menuHalf()->accessibleName(), "Share");
    tap(menuOnly.menuHalf(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(menuOnly.menu()->isVisible());
    menuOnly.menu()->hide();
}

TEST_F(ShareButtonViews, theTeamItemsStayWithTheButtonAndTheRestGoToThePage) {
    ShareButton button(handoff, settings, keychain, options(std::nullopt));
    button.primaryAction(); // no sharing here: nothing
    button.performItem(Case::shareWithTeam);
    button.performItem(Case::stopSharing);
    EXPECT_TRUE(sets.empty());
    button.performItem(Case::copyLink); // the link does not depend on sharing
    EXPECT_EQ(copied.size(), 1u);
    button.performItem(Case::exportNotes);
    EXPECT_EQ(performed, std::vector<RecordingMenuItem>{Case::exportNotes});

    ShareButton own(handoff, settings, keychain, options(true));
    own.performItem(Case::stopSharing);
    EXPECT_EQ(sets, std::vector<bool>{false});
    // The menu carries the shortcuts of the whole recording.
    Q_EMIT own.menu()->aboutToShow();
    bool copyNotesHasShortcut = false;
    for (QAction* action : own.menu()->actions()) {
        if (action->text() == "Copy Notes") copyNotesHasShortcut = action->shortcut() == QKeySequence("Ctrl+Shift+C");
    }
    EXPECT_TRUE(copyNotesHasShortcut);
}

TEST_F(ShareButtonViews, theSuggestionBarSharesOrIsDismissed) {
    int shared = 0;
    int dismissed = 0;
    ShareSuggestionBar bar({"Ana Ruiz", "Bo Chen", "Cy", "Dee"}, [&] { ++shared; }, [&] { ++dismissed; });
    EXPECT_EQ(bar.shareButton()->accessibleName(), "Share with Ana, Bo and 2 more");
    bar.shareButton()->click();
    bar.dismissButton()->click();
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(dismissed, 1);
}

} // namespace
} // namespace tovrin
