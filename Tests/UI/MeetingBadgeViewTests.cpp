#include "OrvelUI/Meetings/MeetingBadgeView.hpp"

#include <QPainter>


#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"
#include "Support/PNGBytes.hpp"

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

class NoProbe final : public ImageProbe {
public:
    std::optional<Facts> probe(std::string_view) override { return std::nullopt; }
};

TEST_F(MeetingBadgeViews, thePictureComesFromTheStoreForTheBadgesKeyOnly) {
    const MeetingIdentity::ImageKey person = MeetingIdentity::ImageKey::forEmail("ana@acme.com");
    const std::string png = pngBytes(twoColourPicture(40, 40));
    NoProbe probe;
    MeetingImageStore store(std::filesystem::temp_directory_path() / "unused", queue, queue, probe,
                            [](const std::string&) { return std::optional<std::string>(); });
    store.setPreview(std::map<MeetingIdentity::ImageKey, std::string>{{person, png}});

    MeetingBadgeView badge({"Ana Ruiz", person}, 40);
    badge.load(store);
    MeetingBadgeView changed({"Ana Ruiz", person}, 40);
    changed.load(store);
    changed.setBadge({"Ben", MeetingIdentity::ImageKey::forEmail("ben@acme.com")}); // before the answer
    queue.runUntil([&] { return queue.pendingTaskCount() == 0 && SerialQueue::outstandingTasks() == 0; });
    queue.runPending();
    const QImage drawn = renderedImage(badge);
    EXPECT_EQ(drawn.pixelColor(10, 20), QColor(0x2F, 0x6B, 0x57)) << "the picture covers the letter";
    const QImage letter = renderedImage(changed);
    EXPECT_NE(letter.pixelColor(10, 20), QColor(0x2F, 0x6B, 0x57)) << "an answer for the old key is dropped";
}

TEST_F(MeetingBadgeViews, aShownBadgeAsksTheSharedStoreByItselfAndAgainForANewKey) {
    const MeetingIdentity::ImageKey ana = MeetingIdentity::ImageKey::forEmail("ana@acme.com");
    const MeetingIdentity::ImageKey ben = MeetingIdentity::ImageKey::forEmail("ben@acme.com");
    const std::string png = pngBytes(twoColourPicture(40, 40));
    NoProbe probe;
    std::vector<std::string> fetched;
    MeetingImageStore store(std::filesystem::temp_directory_path() / "unused", queue, queue, probe,
                            [&](const std::string& url) {
                                fetched.push_back(url);
                                return std::optional<std::string>();
                            });
    store.setPreview(std::map<MeetingIdentity::ImageKey, std::string>{{ana, png}, {ben, png}});
    const auto settle = [&] {
        queue.runUntil([&] { return queue.pendingTaskCount() == 0 && SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
    };
    const QColor green(0x2F, 0x6B, 0x57);

    MeetingBadgeView hidden({"Ana Ruiz", ana}, 40);
    MeetingImageStore::setShared(&store);
    MeetingBadgeView badge({"Cleo", MeetingIdentity::ImageKey::forEmail("cleo@acme.com")}, 40);
    badge.show();
    badge.setBadge({"Ana Ruiz", ana});
    settle();
    EXPECT_EQ(renderedImage(badge).pixelColor(10, 20), green) << "the new key's picture covers the letter";
    EXPECT_NE(renderedImage(hidden).pixelColor(10, 20), green) << "a badge never shown asks nothing";

    MeetingBadgeView later({"Ben", ben}, 40);
    later.show();
    settle();
    EXPECT_EQ(renderedImage(later).pixelColor(10, 20), green);
    EXPECT_TRUE(fetched.empty()) << "the preview answers every key";

    MeetingImageStore::setShared(nullptr);
}

TEST(MeetingImageStoreShared, aStoreThatGoesIsNoLongerShared) {
    ManualMainQueue queue;
    NoProbe probe;
    auto store = std::make_unique<MeetingImageStore>(std::filesystem::temp_directory_path() / "unused", queue, queue,
                                                     probe, [](const std::string&) { return std::optional<std::string>(); });
    MeetingImageStore::setShared(store.get());
    EXPECT_EQ(MeetingImageStore::shared(), store.get());
    store.reset();
    EXPECT_EQ(MeetingImageStore::shared(), nullptr);
}

} // namespace
} // namespace tovrin
