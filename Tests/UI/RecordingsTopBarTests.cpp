#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/PNGBytes.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using RecordingsTopBar = ThemeSheetTest;

std::string pngOf(const QColor& colour, int side = 64) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.fillRect(0, side / 2, side, side - side / 2, colour.darker(160));
    painter.end();
    return pngBytes(picture);
}

// A capsule in the theme's colours, redrawn in each appearance.
class Capsule final : public QWidget {
public:
    Capsule(int width, int height, DynamicColor colour)
        : m_colour(colour) {
        setFixedSize(width, height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsulePath(QRectF(rect())), themeColor(m_colour));
    }

private:
    DynamicColor m_colour;
};

QWidget* fixedBox(int width, int height) {
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

TEST_F(RecordingsTopBar, placesItsContentsAtTheSidesCentredOnItsHeight) {
    struct Case {
        const char* name;
        bool leading;
        bool trailing;
        int width;
    };
    for (const Case& c : {Case{"both", true, true, 600}, Case{"trailing only", false, true, 600},
                          Case{"leading only", true, false, 400}, Case{"narrow", true, true, 260}}) {
        SCOPED_TRACE(c.name);
        QWidget* leading = c.leading ? fixedBox(120, 28) : nullptr;
        QWidget* trailing = c.trailing ? fixedBox(90, 24) : nullptr;
        TopBar bar(leading, trailing);
        bar.resize(c.width, 80);
        bar.show();
        QApplication::processEvents();
        EXPECT_EQ(bar.height(), 52);
        if (leading) {
            EXPECT_EQ(leading->geometry(), QRect(16, 12, 120, 28));
        }
        if (trailing) {
            EXPECT_EQ(trailing->geometry(), QRect(bar.width() - 16 - 90, 14, 90, 24));
        }
        if (leading && trailing) {
            EXPECT_GE(trailing->x() - leading->geometry().right() - 1, 12 + 2 * 8);
            EXPECT_GE(bar.width(), std::max(c.width, 16 + 120 + 28 + 90 + 16)) << "the gap never closes";
        }
    }
}

TEST_F(RecordingsTopBar, replacingAContentDeletesTheOldOne) {
    auto* first = new QLabel("Search");
    TopBar bar(first, fixedBox(90, 24));
    QPointer<QLabel> watched(first);
    auto* second = fixedBox(200, 28);
    bar.setLeading(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(bar.leading(), second);
    bar.setLeading(nullptr);
    EXPECT_EQ(bar.leading(), nullptr);
    bar.resize(500, 52);
    bar.show();
    QApplication::processEvents();
    EXPECT_EQ(bar.trailing()->geometry().right(), 500 - 16 - 1) << "the trailing content stays at the right";
}

TEST_F(RecordingsTopBar, anApplicationsIconIsAskedForOnceAndAMissEveryTime) {
    FakeWorkspace workspace;
    workspace.icons["com.example.kept"] = pngOf(QColor(0x2F, 0x6B, 0x57));

    EXPECT_FALSE(appIcon(&workspace, std::nullopt));
    EXPECT_FALSE(appIcon(&workspace, std::string()));
    EXPECT_TRUE(workspace.iconAsks.empty()) << "no identity asks nothing";

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(appIcon(&workspace, std::string("com.example.kept")));
    EXPECT_EQ(appIcon(&workspace, std::string("com.example.kept"))->pixelColor(4, 4), QColor(0x2F, 0x6B, 0x57));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(appIcon(&workspace, std::string("com.example.missing")));
    EXPECT_EQ(workspace.iconAsks,
              (std::vector<std::string>{"com.example.kept", "com.example.missing", "com.example.missing"}));

    workspace.icons["com.example.missing"] = "not a picture";
    EXPECT_FALSE(appIcon(&workspace, std::string("com.example.missing"))) << "bytes that are no PNG give no icon";
    EXPECT_TRUE(appIcon(nullptr, std::string("com.example.kept"))) << "a kept icon needs no workspace";
    forgetAppIcons();
    EXPECT_FALSE(appIcon(nullptr, std::string("com.example.kept"))) << "a forgotten icon is kept no longer";
}

TEST_F(RecordingsTopBar, theSourceTileBecomesTheIconOnceTheApplicationIsThere) {
    FakeWorkspace workspace;
    const QColor green(0x2F, 0x6B, 0x57);
    SourceIcon screen(std::string("com.example.later"), 28, false, false, &workspace);
    const QImage before = renderedImage(screen);
    EXPECT_NE(before.pixelColor(4, 4), green);

    workspace.icons["com.example.later"] = pngOf(green);
    SourceIcon audio(std::string("com.example.later"), 28, true, false, &workspace);
    SourceIcon note(std::string("com.example.later"), 28, false, true, &workspace);
    EXPECT_EQ(renderedImage(screen).pixelColor(4, 4), green) << "the next draw asks again";
    EXPECT_EQ(renderedImage(audio).pixelColor(14, 2), before.pixelColor(14, 2)) << "audio keeps its tile";
    EXPECT_EQ(renderedImage(note).pixelColor(14, 2), before.pixelColor(14, 2)) << "a voice note keeps its tile";

    EXPECT_STREQ(SourceIcon::tileSymbol(false, true), "text.bubble");
    EXPECT_STREQ(SourceIcon::tileSymbol(true, true), "text.bubble");
    EXPECT_STREQ(SourceIcon::tileSymbol(true, false), "mic");
    EXPECT_STREQ(SourceIcon::tileSymbol(false, false), "doc.text");
}

TEST_F(RecordingsTopBar, sheet) {
    FakeWorkspace workspace;
    workspace.icons["com.example.sheet"] = pngOf(QColor(0x3A, 0x5F, 0xB9));
    ThemeSheet sheet(640);
    sheet.add("tiles 28", sheet.row({new SourceIcon(std::nullopt, 28, false, false, &workspace),
                                     new SourceIcon(std::nullopt, 28, true, false, &workspace),
                                     new SourceIcon(std::nullopt, 28, false, true, &workspace),
                                     new SourceIcon(std::string("com.example.sheet"), 28, false, false, &workspace)}));
    sheet.add("tiles 40", sheet.row({new SourceIcon(std::nullopt, 40, false, false, &workspace),
                                     new SourceIcon(std::nullopt, 40, true, false, &workspace),
                                     new SourceIcon(std::nullopt, 40, false, true, &workspace)}));
    auto* bar = new TopBar(new Capsule(180, 28, Theme::surface), new Capsule(90, 24, Theme::ink));
    bar->setFixedWidth(400);
    sheet.add("top bar", bar);
    sheet.show();
    expectGoldenInBothAppearances(sheet, "recordings-top-bar");
}

} // namespace
} // namespace tovrin
