#include "OrvelUI/Recordings/NoTeamView.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>

#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class NoTeamViews : public ThemeSheetTest {
protected:
    void joinLinks(bool on) {
        Settings changed = settings.current();
        changed.team.joinLinks = on;
        settings.save(changed);
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
};

TEST_F(NoTeamViews, sheet) {
    ThemeSheet sheet(760);
    auto* bucket = new NoTeamView(model);
    bucket->setFixedWidth(520);
    sheet.add("bucket only", bucket);
    joinLinks(true);
    auto* join = new NoTeamView(model);
    join->setFixedWidth(520);
    sheet.add("join links", join);
    sheet.show();
    expectGoldenInBothAppearances(sheet, "no-team");
}

TEST_F(NoTeamViews, theOfferFollowsTheJoinLinksSetting) {
    struct Case {
        bool joinLinks;
        std::vector<QString> titles;
        std::vector<QString> heard; // what a screen reader calls each button
        std::vector<bool> bordered;
        QString line;
    };
    const Case cases[] = {
        {false, {"Connect\u2026"}, {"Connect Team Storage\u2026"}, {true}, "A DigitalOcean Space or any S3 bucket."},
        {true,
         {"Join a Team\u2026", "Own Storage (S3)\u2026"},
         {"Join a Team\u2026", "Own Storage (S3)\u2026"},
         {true, false},
         "Join with an invite link, or use a bucket of your own."},
    };
    for (const auto& c : cases) {
        joinLinks(c.joinLinks);
        NoTeamView view(model);
        std::vector<QString> titles;
        std::vector<QString> heard;
        for (auto* button : view.buttons()) {
            titles.push_back(button->text());
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            heard.push_back(accessible ? accessible->text(QAccessible::Name) : QString());
        }
        EXPECT_EQ(titles, c.titles) << c.joinLinks;
        EXPECT_EQ(heard, c.heard) << c.joinLinks;
        EXPECT_EQ(view.line(), c.line) << c.joinLinks;
        const auto content = NoTeam(model).content();
        ASSERT_EQ(content.buttons.size(), c.bordered.size());
        for (std::size_t index = 0; index < c.bordered.size(); ++index)
            EXPECT_EQ(content.buttons[index].bordered, c.bordered[index]) << c.joinLinks;
    }
}

TEST_F(NoTeamViews, theButtonsCallTheModelAndDoNothingWithoutIt) {
    joinLinks(true);
    NoTeamView view(model);
    view.buttons()[0]->click(); // no callbacks yet: nothing happens
    view.buttons()[1]->click();
    std::vector<std::string> called;
    model.onManageTeam = [&] { called.push_back("manage"); };
    model.onSetUpTeam = [&] { called.push_back("set up"); };
    view.buttons()[0]->click();
    view.buttons()[1]->click();
    joinLinks(false);
    model.changed.emit();
    ASSERT_EQ(view.buttons().size(), 1u);
    view.buttons()[0]->click();
    EXPECT_EQ(called, (std::vector<std::string>{"manage", "set up", "set up"}));
}

TEST_F(NoTeamViews, theCardTakesTheColumnsWidthWhateverItsTexts) {
    NoTeamView view(model);
    view.resize(900, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.card()->width(), 900);
    EXPECT_EQ(view.card()->y(), 24);
}

} // namespace
} // namespace tovrin
