#include "OrvelUI/Meetings/MeetingBadgeView.hpp"

#include <QPainter>

#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using MeetingBadgeViews = ThemeSheetTest;
using Kind = MeetingIdentity::ImageKey::Kind;

// A picture that is not square, in two colours, so that fitting and filling show.
QImage twoColourPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height, QColor(0x2F, 0x6B, 0x57));
    painter.fillRect(width / 2, 0, width - width / 2, height, QColor(0xB9, 0x3A, 0x28));
    return picture;
}

TEST_F(MeetingBadgeViews, sheet) {
    const MeetingIdentity::ImageKey company{Kind::company, "acme.com"};
    const MeetingIdentity::ImageKey person = MeetingIdentity::ImageKey::forEmail("ana@acme.com");
    ThemeSheet sheet(360);

    sheet.add("letters", sheet.row({new MeetingBadgeView({"ana Ruiz", person}, 40, nullptr),
                                    new MeetingBadgeView({"acme", company}, 28, nullptr),
                                    new MeetingBadgeView({"Ñandú", person}, 20, nullptr),
                                    new MeetingBadgeView({"", person}, 20, nullptr)}));
    auto* icon = new MeetingBadgeView({"acme", company}, 40, nullptr);
    icon->setPicture(company, twoColourPicture(64, 32));
    auto* avatar = new MeetingBadgeView({"Ana Ruiz", person}, 40, nullptr);
    avatar->setPicture(person, twoColourPicture(32, 64));
    auto* stale = new MeetingBadgeView({"Ben", MeetingIdentity::ImageKey::forEmail("ben@acme.com")}, 40, nullptr);
    stale->setPicture(person, twoColourPicture(40, 40)); // loaded for another key: the letter stays
    sheet.add("pictures", sheet.row({icon, avatar, stale}));
    sheet.show();
    expectGoldenInBothAppearances(sheet, "meeting-badges");
    EXPECT_EQ(icon->toolTip(), "acme");
}

} // namespace
} // namespace tovrin
