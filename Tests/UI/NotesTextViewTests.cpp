#include "OrvelUI/Notes/NotesTextView.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTemporaryDir>
#include <QApplication>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <fstream>
#include <sstream>
#include <utility>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Notes/RtfWriter.hpp"
#include "OrvelUI/Recordings/WrittenBy.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using NotesTextViews = ThemeSheetTest;
using Kind = NoteBlock::Kind;

NoteBlock block(Kind kind, std::string text, std::optional<double> time = std::nullopt,
                std::optional<std::string> quote = std::nullopt, double spaceBefore = 0) {
    return {kind, std::move(text), spaceBefore, std::nullopt, time, std::move(quote)};
}

std::vector<NoteBlock> sample() {
    return {
        block(Kind::lead(), "The team agreed to move the beta to March and to finish the docs first."),
        block(Kind::title(), "Decisions", std::nullopt, std::nullopt, 10),
        block(Kind::bullet(0), "Launch date confirmed [12:34]", 754.0, "We ship on the third."),
        block(Kind::bullet(1), "Docs need two more weeks, which pushes the review of the onboarding pages to the end of the month", 820.0),
        block(Kind::bullet(2), "Budget stays [1:05:00\xE2\x80\x93" "1:07:30]"),
        block(Kind::title(), "Notes", std::nullopt, std::nullopt, 10),
        block(Kind::paragraph(), "A paragraph with two stamps [0:05] and [0:07], and a broken one [9:7]."),
    };
}

// The golden text beside the pictures: compared byte for byte, written with TOVRIN_UPDATE_GOLDEN=1.
void expectMatchesGoldenText(const std::string& text, const std::string& name) {
    const auto path = std::filesystem::path(TOVRIN_SOURCE_DIR) / "Tests/UI/Golden" / name;
    const char* update = std::getenv("TOVRIN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden text " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << name;
}

void mouse(QWidget* widget, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, QPointF at) {
    mouse(widget, QEvent::MouseButtonPress, at);
    mouse(widget, QEvent::MouseButtonRelease, at);
}

QPointF centreOfCharacter(NotesTextView& view, int position) {
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    const QRect before = view.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = view.cursorRect(cursor);
    return QPointF((before.left() + after.left()) / 2.0, before.center().y());
}

TEST_F(NotesTextViews, sheet) {
    ThemeSheet sheet(820);
    auto* notes = new NotesTextView;
    notes->setBlocks(sample());
    notes->setHighlighted(2);
    notes->setHovered(3);
    notes->setFixedWidth(560);
    notes->setFixedHeight(notes->heightForWidth(560));
    sheet.add("hover and current", notes);
    auto* unmarked = new NotesTextView;
    unmarked->setBlocks({block(Kind::bullet(0), "Marks off: the highlight stays, the time does not", 12.0)});
    unmarked->setMarks(false);
    unmarked->setHighlighted(0);
    unmarked->setFixedWidth(560);
    unmarked->setFixedHeight(unmarked->heightForWidth(560));
    sheet.add("marks off", unmarked);
    sheet.add("written by", new WrittenBy("Claude Sonnet 4.5"));
    sheet.add("no author", new WrittenBy(""));
    sheet.show();
    expectGoldenInBothAppearances(sheet, "notes-text");
}

TEST_F(NotesTextViews, stampsAreLinksAndRangesLeaveOutTheBrackets) {
    NotesTextView view;
    view.setBlocks(sample());
    ASSERT_EQ(view.ranges().size(), 7u);
    const QTextBlock launch = view.document()->findBlock(view.ranges()[2].start);
    EXPECT_EQ(launch.text(), QStringLiteral("\u2022\tLaunch date confirmed 12:34\u00A0"));
    QStringList links;
    for (auto fragment = launch.begin(); !fragment.atEnd(); ++fragment)
        if (fragment.fragment().charFormat().isAnchor()) links << fragment.fragment().text() + " " + fragment.fragment().charFormat().anchorHref();
    EXPECT_EQ(links, QStringList{"12:34 tovrin-notes-time://seek/754"});

    const QTextBlock nested = view.document()->findBlock(view.ranges()[4].start);
    EXPECT_EQ(nested.text(), QStringLiteral("\u25E6\tBudget stays 1:05:00\u20131:07:30")) << "level 2 draws as level 1; no time, no room";
    EXPECT_EQ(nested.blockFormat().leftMargin(), 40);
    EXPECT_EQ(nested.blockFormat().textIndent(), -18);
    EXPECT_EQ(launch.blockFormat().leftMargin(), 20);
    EXPECT_EQ(launch.blockFormat().textIndent(), -18);

    const std::string paragraph = "A paragraph with two stamps 0:05 and 0:07, and a broken one [9:7].";
    EXPECT_EQ(view.ranges()[6].length, static_cast<int>(paragraph.size()));
    EXPECT_EQ(view.document()->findBlock(view.ranges()[6].start).text().toStdString(), paragraph);

    NotesTextView empty;
    empty.setBlocks({});
    EXPECT_TRUE(empty.ranges().empty());
    EXPECT_TRUE(empty.goToActions().empty());
    EXPECT_FALSE(empty.blockRect(0));
}

TEST_F(NotesTextViews, linksMarksAndGoToActionsSeek) {
    NotesTextView view;
    std::vector<double> seeks;
    view.setOnSeek([&](double seconds) { seeks.push_back(seconds); });
    view.setBlocks(sample());
    view.resize(560, view.heightForWidth(560));
    view.show();

    // The stamp's first character, in the middle of the link.
    const int stampStart = view.ranges()[2].start + 2 + static_cast<int>(std::string("Launch date confirmed ").size());
    click(view.viewport(), centreOfCharacter(view, stampStart + 1).toPoint());
    EXPECT_EQ(seeks, std::vector<double>{754});

    seeks.clear();
    view.setHighlighted(3);
    const auto mark = view.markRect(3);
    ASSERT_TRUE(mark);
    // Inside the 4-point margin around the mark.
    click(view.viewport(), QPoint(static_cast<int>(mark->left() - 3), static_cast<int>(mark->center().y())));
    EXPECT_EQ(seeks, std::vector<double>{820});
    EXPECT_FALSE(view.textCursor().hasSelection()) << "a mark click starts no selection";

    seeks.clear();
    EXPECT_TRUE(view.performGoTo(QStringLiteral("Go to 12:34: Launch date confirmed [12:34]")));
    EXPECT_FALSE(view.performGoTo(QStringLiteral("Go to 0:01: nothing")));
    EXPECT_EQ(seeks, std::vector<double>{754});

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    // A Tab stop: a read-only text, not a label.
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_EQ(accessible->actionInterface()->actionNames(),
              (QStringList{"Go to 12:34: Launch date confirmed [12:34]", "Go to 13:40: Docs need two more weeks, which pushes "
                                                                          "the review of the onboarding pages to the end of the month"}));
    view.setMarks(false);
    EXPECT_TRUE(accessible->actionInterface()->actionNames().isEmpty());
    EXPECT_TRUE(view.visibleMarks().empty());
}

TEST_F(NotesTextViews, hoveringABulletHighlightsItAndTellsTheHostOnce) {
    NotesTextView view;
    std::vector<int> hovers;
    view.setOnHover([&](int index) { hovers.push_back(index); });
    view.setBlocks(sample());
    view.resize(560, view.heightForWidth(560));
    view.show();

    const auto title = view.blockRect(1);
    ASSERT_TRUE(title);
    mouse(view.viewport(), QEvent::MouseMove, title->center().toPoint());
    EXPECT_FALSE(view.hovered()) << "a title is never hovered";
    const auto bullet = view.blockRect(2);
    ASSERT_TRUE(bullet);
    mouse(view.viewport(), QEvent::MouseMove, QPoint(200, static_cast<int>(bullet->center().y())));
    mouse(view.viewport(), QEvent::MouseMove, QPoint(210, static_cast<int>(bullet->center().y())));
    EXPECT_EQ(view.hovered(), 2);
    EXPECT_EQ(hovers, std::vector<int>{2});
    EXPECT_EQ(view.visibleMarks(), std::vector<int>{2});
    mouse(view.viewport(), QEvent::MouseMove, title->center().toPoint());
    EXPECT_FALSE(view.hovered());
    EXPECT_EQ(hovers, std::vector<int>{2}) << "leaving a bullet tells the host nothing";
}

TEST_F(NotesTextViews, aQuoteIsTheTooltipOfItsRowAsWritten) {
    NotesTextView view;
    view.setBlocks({block(Kind::bullet(0), "Quoted", std::nullopt, "<b>bold</b> <img src=\"file:///etc/hostname\">")});
    view.resize(400, view.heightForWidth(400));
    view.show();
    const auto row = view.blockRow(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(view.toolTipAt(QPointF(380, row->top() + 1)),
              QStringLiteral("\u201C<b>bold</b> <img src=\"file:///etc/hostname\">\u201D"));
    EXPECT_FALSE(view.toolTipAt(QPointF(10, row->bottom() + 5)));
}

TEST_F(NotesTextViews, aCopyIsRtfHtmlAndPlainTextWithoutTheMarkRoom) {
    NotesTextView view;
    view.setBlocks({block(Kind::title(), "Decisions"), block(Kind::bullet(0), "Launch [12:34]", 754.0),
                    block(Kind::bullet(1), "Docs", 820.0)});
    EXPECT_FALSE(view.copySnapshot()) << "nothing selected, nothing copied";
    view.selectAll();
    const auto snapshot = view.copySnapshot();
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->items.size(), 1u);
    const auto& item = snapshot->items.front();
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item[0].type, "text/rtf");
    EXPECT_EQ(item[1].type, "text/html");
    EXPECT_EQ(item[2].type, "text/plain");
    EXPECT_EQ(item[2].data, "Decisions\n\xE2\x80\xA2 Launch 12:34\n    \xE2\x97\xA6 Docs");
    EXPECT_EQ(item[0].data.find("\\~"), std::string::npos) << "the mark room is not copied";
    EXPECT_NE(item[0].data.find("HYPERLINK \"tovrin-notes-time://seek/754\""), std::string::npos);
    expectMatchesGoldenText(item[0].data, "notes-copy.rtf");
}

TEST_F(NotesTextViews, rtfOfHtmlEscapesAndLoadsNothing) {
    QTemporaryDir directory;
    const QString secret = directory.filePath("style.css");
    {
        std::ofstream(secret.toStdString()) << "p { color: #123456 } /* leaked */";
    }
    const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"file://%1\"></head><body><p><b>Bold {x}</b> \\ caf\u00E9 "
                                        "<img src=\"file://%1\"> <a href=\"https://example.com/a&quot;b\">link</a></p></body></html>")
                             .arg(secret);
    const std::string rtf = rtfOfHtml(html);
    EXPECT_EQ(rtf.find("123456"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\red18\\green52\\blue86"), std::string::npos) << "the style sheet was not read";
    EXPECT_NE(rtf.find("\\b "), std::string::npos);
    EXPECT_NE(rtf.find("Bold \\{x\\}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\\\ caf\\u233?"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("HYPERLINK \"https://example.com/a%22b\""), std::string::npos) << rtf;
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(rtf.back(), '\n');
}

// A text laid out while hidden keeps a picture of its top for its showing; drawn from it, over
// the page and under the highlight, it shows the pixels of a text drawn as it shows. The detail
// view lays its hidden details out before it gives them their size, while the text edit still
// has Qt's default width, which its own layout must not fall back to.
TEST_F(NotesTextViews, aTextLaidOutAheadOfItsShowingIsDrawnAsOneLaidOutAsItShows) {
    constexpr int width = 600;
    enum class Drawn { asItShows, aheadAtItsSize, aheadOfItsSize };
    const auto drawn = [&](Drawn when) {
        ThemeSheet sheet(900);
        auto* notes = new NotesTextView;
        notes->setBlocks(sample());
        notes->setHighlighted(2);
        if (when == Drawn::aheadOfItsSize) notes->layOutAt(width, themeColor(Theme::page));
        notes->setFixedSize(width, notes->heightForWidth(width));
        // With the keyboard the text edit draws its caret itself.
        notes->setFocusPolicy(Qt::NoFocus);
        sheet.add("notes", notes);
        if (when == Drawn::aheadAtItsSize) {
            notes->hide();
            sheet.show();
            notes->layOutAt(width, themeColor(Theme::page));
            EXPECT_TRUE(notes->hasPreparedPicture());
            notes->show();
        } else {
            sheet.show();
        }
        QApplication::processEvents();
        QImage image = renderedImage(sheet);
        EXPECT_EQ(notes->hasPreparedPicture(), when != Drawn::asItShows) << "drawn from the picture, which still fits the text";
        return image;
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::light ? "light" : "dark");
        theme->appearance().setAppearanceOverride(appearance);
        const QImage asItShows = drawn(Drawn::asItShows);
        for (const auto& [name, when] : {std::pair{"at its size", Drawn::aheadAtItsSize}, std::pair{"before its size", Drawn::aheadOfItsSize}}) {
            SCOPED_TRACE(name);
            const QImage ahead = drawn(when);
            ASSERT_EQ(ahead.size(), asItShows.size());
            EXPECT_TRUE(ahead == asItShows) << "the same pixels";
        }
    }
    theme->appearance().setAppearanceOverride(std::nullopt);

    NotesTextView view;
    view.setBlocks(sample());
    view.layOutAt(width, Qt::white);
    ASSERT_TRUE(view.hasPreparedPicture());
    view.setBlocks({block(Kind::paragraph(), "Another text")});
    EXPECT_FALSE(view.hasPreparedPicture()) << "a new text leaves the picture of the old one";
}

TEST_F(NotesTextViews, heightsAreMeasuredPerWidth) {
    NotesTextView view;
    view.setBlocks(sample());
    EXPECT_EQ(view.heightForWidth(0), -1);
    EXPECT_EQ(view.sizeHint().width(), 620);
    EXPECT_GT(view.heightForWidth(300), view.heightForWidth(620)) << "a narrower text wraps into more lines";
    EXPECT_EQ(view.heightForWidth(10), view.heightForWidth(56)) << "never narrower than 40 points of text";
}

} // namespace
} // namespace tovrin
