#include "OrvelUI/Recordings/TranscriptBodyView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using TranscriptBodyViews = ThemeSheetTest;
using Paragraph = TranscriptDocument::Paragraph;

const std::vector<Paragraph> sample{
    {0, "Thanks for joining. Let's go through the launch plan and the open questions from last week.", "Speaker 1"},
    {12.5, "The beta moves to March; the docs need two more weeks.", "Ana"},
    {65, "A line without a speaker.", std::nullopt},
};

TEST_F(TranscriptBodyViews, sheet) {
    ThemeSheet sheet(760);
    auto* playing = new TranscriptBodyView(TranscriptBody(sample, 13.0, [](auto&, auto&) {}, [](auto&, auto&) { return true; }), {});
    playing->setFixedWidth(520);
    playing->setFixedHeight(playing->heightForWidth(520) > 0 ? playing->heightForWidth(520) : playing->sizeHint().height());
    sheet.add("playing", playing);
    auto* empty = new TranscriptBodyView(TranscriptBody({}, std::nullopt, {}, {}), {});
    empty->setFixedWidth(520);
    sheet.add("empty", empty);
    sheet.show();
    expectGoldenInBothAppearances(sheet, "transcript-body");
}

TEST_F(TranscriptBodyViews, aLongLinkOrPathWrapsInsideItselfRatherThanRunPastTheColumn) {
    // Past its first slashes nothing in these allows a line break.
    const auto link = [](std::size_t letters) { return "https://example.com/" + std::string(letters, 'x'); };
    const auto heightAt320 = [](const std::string& words) {
        TranscriptBodyView view(TranscriptBody({{0, words, std::nullopt}}, std::nullopt, {}, {}), {});
        view.setFixedWidth(320);
        view.show();
        QApplication::processEvents();
        const int height = view.heightForWidth(320);
        return height > 0 ? height : view.sizeHint().height();
    };
    // Cut at the column's edge, both would take the same two lines.
    EXPECT_GT(heightAt320(link(150)), heightAt320(link(75))) << "the longer link takes no more lines";
    EXPECT_GT(heightAt320(link(75)), heightAt320("See the page"));
}

TEST_F(TranscriptBodyViews, aSpeakerOpensTheRenameDialogAndAStampSeeks) {
    std::vector<std::pair<std::string, std::string>> renamed;
    std::vector<double> seeks;
    TranscriptBodyView view(TranscriptBody(sample, std::nullopt,
                                           [&](const auto& from, const auto& to) { renamed.emplace_back(from, to); },
                                           [](const std::string& from, const std::string& to) { return to != from && !to.empty(); }),
                            [&](double seconds) { seeks.push_back(seconds); });
    view.show();
    QAbstractButton* speaker = nullptr;
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text() == "Speaker 1") speaker = button;
    const auto marks = view.findChildren<TimeMark*>();
    ASSERT_EQ(marks.size(), 3);
    auto* stamp = marks[1]->findChild<QAbstractButton*>();
    ASSERT_TRUE(speaker);
    speaker->click();
    ASSERT_TRUE(view.renameDialog());
    auto* field = view.renameDialog()->findChild<QLineEdit*>("name");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->text().isEmpty()) << "a numbered speaker starts with an empty field";
    EXPECT_EQ(field->accessibleName(), "Name") << "a screen reader hears what the empty field is for";
    field->setText("Ben");
    view.renameDialog()->accept();
    EXPECT_EQ(renamed, (std::vector<std::pair<std::string, std::string>>{{"Speaker 1", "Ben"}}));
    EXPECT_FALSE(view.renameDialog());

    speaker->click();
    view.renameDialog()->reject();
    EXPECT_EQ(renamed.size(), 1u) << "cancel renames nothing";

    ASSERT_TRUE(stamp);
    stamp->click();
    EXPECT_EQ(seeks, std::vector<double>{12.5});
}

} // namespace
} // namespace tovrin
