#include "OrvelUI/Recordings/ChangeRowView.hpp"

#include <QApplication>
#include <QPainter>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/PNGBytes.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using ChangeRowViews = ThemeSheetTest;

void click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &release);
}

void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
}

void unhover(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A row laid out at `width` with the height it asks for.
template <typename View>
View* sized(View* view, int width) {
    view->setFixedWidth(width);
    if (view->hasHeightForWidth()) view->setFixedHeight(view->heightForWidth(width));
    view->resize(width, view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height());
    return view;
}

ChangeRow task(std::string text) {
    ChangeRow row;
    row.text = std::move(text);
    return row;
}

MeetingIdentity meetingWithAna() {
    MeetingIdentity identity;
    identity.people = {MeetingIdentity::Person::fromCalendar("Ana Ruiz", "ana@acme.com", false, false),
                       MeetingIdentity::Person::fromCalendar("Me", "me@example.org", true, true)};
    identity.ownEmails = {"me@example.org"};
    return identity;
}

// A round blue icon, as an installed application's PNG.
std::string iconPNG() {
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2D, 0x8C, 0xFF));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.end();
    return pngBytes(icon);
}

TEST_F(ChangeRowViews, sheet) {
    FakeWorkspace workspace;
    workspace.icons["org.example.changerows.call"] = iconPNG();
    constexpr int width = 520;
    ThemeSheet sheet(width + 260);
    auto open = [] {};
    auto toggle = [] {};

    ChangeSourceHeader header;
    header.bundleID = "org.example.changerows.call";
    header.title = "Weekly product sync";
    header.detail = "Yesterday";
    header.open = open;
    sheet.add("header", sized(new ChangeSourceHeaderView(header, nullptr, &workspace), width));
    ChangeSourceHeader unknown = header;
    unknown.bundleID = "org.example.unknown";
    unknown.title = "An application without an icon";
    sheet.add("header: no icon", sized(new ChangeSourceHeaderView(unknown, nullptr, &workspace), width));
    ChangeSourceHeader meeting = header;
    meeting.meetingIdentity = meetingWithAna();
    meeting.detail.reset();
    auto* hoveredHeader = sized(new ChangeSourceHeaderView(meeting), width);
    sheet.add("header: badge, hovered", hoveredHeader);

    ChangeRow timed = task("Send the revised launch plan to the docs team");
    timed.time = 754;
    timed.toggle = toggle;
    timed.open = open;
    timed.caption = "In Linear · ENG-12";
    sheet.add("time, box, caption", sized(new ChangeRowView(timed), width));

    ChangeRow done = timed;
    done.done = true;
    done.caption.reset();
    sheet.add("done", sized(new ChangeRowView(done), width));

    ChangeRow numbered = task("Pricing stays as it is until the beta ends, and the team reviews the numbers "
                              "again in March with the finance people and the two new sales leads");
    numbered.number = 2;
    sheet.add("number, long text", sized(new ChangeRowView(numbered), width));

    ChangeRow bare = task("No marker: the text starts after the box");
    bare.toggle = toggle;
    bare.caption = "A caption far too long for one line of the row, so it is cut with an ellipsis at the end of "
                   "the line rather than wrapping onto a second line";
    sheet.add("no marker, long caption", sized(new ChangeRowView(bare), width));

    ChangeRow hovered = task("Hovered: the tint reaches past the text on both sides");
    hovered.time = 65;
    hovered.open = open;
    auto* hoveredRow = sized(new ChangeRowView(hovered), width);
    sheet.add("hovered", hoveredRow);
    sheet.show();
    QApplication::processEvents();
    hover(hoveredRow);
    hover(hoveredHeader);
    expectGoldenInBothAppearances(sheet, "change-rows");
}

TEST_F(ChangeRowViews, theMarkerDecidesWhereTheTextStarts) {
    // Content starts 8 points in (the tint's overhang); the box is 16 wide and the marker at least 40.
    struct Case {
        const char* name;
        bool box;
        std::optional<double> time;
        std::optional<int> number;
        int textLeft;
    };
    const Case cases[] = {
        {"bare", false, std::nullopt, std::nullopt, 8},
        {"box only", true, std::nullopt, std::nullopt, 8 + 16 + 12},
        {"number", false, std::nullopt, 4, 8 + 40 + 12},
        {"box and time", true, 75.0, std::nullopt, 8 + 16 + 12 + 40 + 12},
    };
    for (const auto& c : cases) {
        ChangeRow row = task("Text");
        if (c.box) row.toggle = [] {};
        row.time = c.time;
        row.number = c.number;
        ChangeRowView view(row);
        sized(&view, 400);
        view.show();
        EXPECT_EQ(view.text()->x(), c.textLeft) << c.name;
        EXPECT_EQ(view.marker() != nullptr, c.time || c.number) << c.name;
        EXPECT_EQ(view.check() != nullptr, c.box) << c.name;
    }
}

TEST_F(ChangeRowViews, bothTimeAndNumberShowTheTimeStamp) {
    ChangeRow row = task("Text");
    row.time = 75;
    row.number = 9;
    ChangeRowView view(row);
    EXPECT_NE(dynamic_cast<TimeMark*>(view.marker()), nullptr);
}

TEST_F(ChangeRowViews, anOpeningRowTakesClicksAcrossItsTextAndTintsWhileHovered) {
    int opened = 0;
    ChangeRow row = task("Short");
    row.open = [&] { ++opened; };
    row.selectable = true;
    ChangeRowView view(row);
    sized(&view, 400);
    view.show();
    // Far right of the full-width text rectangle, well past the word.
    click(view.text(), {view.text()->width() - 3, 5});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(view.text()->textInteractionFlags(), Qt::NoTextInteraction);
    hover(&view);
    EXPECT_TRUE(view.hoverFill()->hovering);
    unhover(&view);
    EXPECT_FALSE(view.hoverFill()->hovering);
}

TEST_F(ChangeRowViews, aRowWithoutOpenNeverTintsAndMaySelectItsText) {
    ChangeRow row = task("Selectable");
    row.selectable = true;
    ChangeRowView view(row);
    sized(&view, 400);
    hover(&view);
    EXPECT_FALSE(view.hoverFill().has_value());
    EXPECT_TRUE(view.text()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(ChangeRowViews, aLongTextWrapsAndTheRowGrows) {
    ChangeRow row = task("One two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    ChangeRowView view(row);
    const int wide = view.heightForWidth(2000);
    const int narrow = view.heightForWidth(160);
    EXPECT_GT(narrow, wide);
    // A single line: 11 points above and below the 14-point text.
    EXPECT_EQ(wide, 11 + QFontMetrics(view.text()->font()).height() + 11);
}

TEST_F(ChangeRowViews, aRowMeasuredAtManyWidthsInTurnGivesEachWidthsOwnHeight) {
    const ChangeRow row = task("One two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    ChangeRowView measured(row);
    for (const int width : {480, 160, 300, 480, 2000, 160, 90, 300, 160, 480}) {
        ChangeRowView fresh(row);
        EXPECT_EQ(measured.heightForWidth(width), fresh.heightForWidth(width)) << width;
    }
    // A larger font after the row was measured gives the larger font's heights.
    QFont larger = measured.text()->font();
    if (larger.pixelSize() > 0)
        larger.setPixelSize(larger.pixelSize() * 2);
    else
        larger.setPointSizeF(larger.pointSizeF() * 2);
    const int before = measured.heightForWidth(300);
    measured.text()->setFont(larger);
    EXPECT_GT(measured.heightForWidth(300), before);
}

TEST_F(ChangeRowViews, theBoxAndTheStampActForTheirOwner) {
    int toggles = 0;
    std::vector<double> seeks;
    ChangeRow row = task("Text");
    row.toggle = [&] { ++toggles; };
    row.time = 30;
    row.seek = [&](double seconds) { seeks.push_back(seconds); };
    ChangeRowView view(row);
    sized(&view, 400);
    view.show();
    click(view.check(), {14, 14});
    EXPECT_EQ(toggles, 1);
    auto* stamp = view.marker()->findChild<QAbstractButton*>();
    ASSERT_NE(stamp, nullptr);
    stamp->click();
    EXPECT_EQ(seeks, (std::vector<double>{30}));
}

TEST_F(ChangeRowViews, aHeaderOpensFromAnywhereIncludingTheTintsOverhang) {
    int opened = 0;
    ChangeSourceHeader header;
    header.title = "Design review";
    header.open = [&] { ++opened; };
    ChangeSourceHeaderView view(header);
    sized(&view, 400);
    view.show();
    click(&view, {2, 14});
    click(&view, {397, 14});
    // The icon and the texts let the pointer through to the header.
    const QPoint onIcon = view.icon()->geometry().center();
    EXPECT_EQ(view.childAt(onIcon), nullptr);
    click(&view, onIcon);
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(view.height(), 28);
    EXPECT_EQ(view.icon()->x(), 8);
    EXPECT_EQ(view.toolTip(), "Open the recording");
    hover(&view);
    EXPECT_TRUE(view.hovering());
}

TEST_F(ChangeRowViews, aHeaderShowsTheBadgeOnlyWhenTheMeetingHasOne) {
    ChangeSourceHeader header;
    header.title = "Call";
    header.bundleID = "org.example.changerows.call";
    EXPECT_FALSE(ChangeSourceHeaderView(header).showsBadge());
    header.meetingIdentity = MeetingIdentity{};
    EXPECT_FALSE(ChangeSourceHeaderView(header).showsBadge());
    header.meetingIdentity = meetingWithAna();
    ChangeSourceHeaderView withBadge(header);
    EXPECT_TRUE(withBadge.showsBadge());
    EXPECT_EQ(withBadge.icon()->size(), QSize(16, 16));
    header.meetingIdentity.reset();
    ChangeSourceHeaderView withIcon(header);
    EXPECT_NE(dynamic_cast<SourceIcon*>(withIcon.icon()), nullptr);
    EXPECT_EQ(withIcon.icon()->size(), QSize(16, 16));
}

} // namespace
} // namespace tovrin
