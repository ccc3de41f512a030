#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

const QString sampleText = "Weekly sync 0:42 · Notas";

class FontSample : public QWidget {
public:
    FontSample(FontStyle style, QWidget* parent)
        : QWidget(parent) {
        setFont(themeFont(style));
        setFixedSize(fontMetrics().horizontalAdvance(sampleText) + 4, fontMetrics().height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(themeColor(Theme::ink));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, sampleText);
    }
};

// Lines of text to scroll.
class Lines : public QWidget {
public:
    explicit Lines(QWidget* parent)
        : QWidget(parent) {
        setFont(themeFont(Theme::body));
        setFixedSize(240, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(themeColor(Theme::ink));
        painter.setFont(font());
        for (int line = 0; line < 10; ++line)
            painter.drawText(QPointF(0, 14 + 18 * line), QString("Line %1 of the notes").arg(line + 1));
    }
};

void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
}

using ThemeStyleSheet = ThemeSheetTest;

TEST_F(ThemeStyleSheet, colours) {
    auto sheet = coloursSheet();
    expectGoldenInBothAppearances(*sheet, "theme-colours");
}

TEST_F(ThemeStyleSheet, fonts) {
    ThemeSheet sheet(600);
    const std::pair<const char*, FontStyle> fonts[] = {
        {"displayTitle", Theme::displayTitle}, {"pageTitle", Theme::pageTitle},
        {"sectionTitle", Theme::sectionTitle}, {"heading", Theme::heading},
        {"subheading", Theme::subheading},     {"label", Theme::label},
        {"reading", Theme::reading},           {"body", Theme::body},
        {"notesBody", Theme::notesBody},       {"caption", Theme::caption},
        {"captionStrong", Theme::captionStrong}, {"timestamp", Theme::timestamp},
    };
    for (const auto& [name, font] : fonts) sheet.add(name, new FontSample(font, nullptr));
    expectGoldenInBothAppearances(sheet, "theme-fonts");
}

TEST_F(ThemeStyleSheet, controls) {
    ThemeSheet sheet(520);
    auto* primaryPressed = new PrimaryButton("Save", nullptr);
    primaryPressed->setDown(true);
    auto* primaryDisabled = new PrimaryButton("Save", nullptr);
    primaryDisabled->setEnabled(false);
    sheet.add("primary: rest, pressed, disabled",
              sheet.row({new PrimaryButton("Save", nullptr), primaryPressed, primaryDisabled}));

    auto* quietHovered = new QuietButton("Share", QuietButton::Border::none, Theme::ink, nullptr);
    auto* quietBorderedHovered = new QuietButton("Share", QuietButton::Border::bordered, Theme::ink, nullptr);
    auto* quietDisabled = new QuietButton("Share", QuietButton::Border::bordered, Theme::ink, nullptr);
    quietDisabled->setEnabled(false);
    sheet.add("quiet: plain, hovered",
              sheet.row({new QuietButton("Share", QuietButton::Border::none, Theme::ink, nullptr), quietHovered,
                         new QuietButton("Delete", QuietButton::Border::none, Theme::accent, nullptr)}));
    sheet.add("quiet: bordered, hovered, off",
              sheet.row({new QuietButton("Share", QuietButton::Border::bordered, Theme::ink, nullptr),
                         quietBorderedHovered, quietDisabled}));

    auto* on = new TovrinSwitch("On", nullptr);
    on->setChecked(true);
    auto* offDisabled = new TovrinSwitch("Off", nullptr);
    offDisabled->setEnabled(false);
    auto* onDisabled = new TovrinSwitch("On", nullptr);
    onDisabled->setChecked(true);
    onDisabled->setEnabled(false);
    sheet.add("switch: off, on, disabled",
              sheet.row({new TovrinSwitch("Off", nullptr), on, offDisabled, onDisabled}));

    auto* line = new Hairline(nullptr);
    line->setFixedWidth(240);
    sheet.add("hairline", line);

    auto* area = new QScrollArea(nullptr);
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedSize(240, 90);
    auto* content = new Lines(nullptr);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    applyOverlayScroller(area, false);
    new ScrollFooterFade(Theme::page, area);
    sheet.add("footer fade", area);

    sheet.show();
    hover(quietHovered);
    hover(quietBorderedHovered);
    queue.advanceBy(1s); // the switches settle
    expectGoldenInBothAppearances(sheet, "theme-controls");
}

// The fade sits on the foot of the viewport as it moves, and the area's teardown, which
// still sends the area events after it has stopped being a scroll area (its children going),
// calls nothing of it: under UBSan a member call there is an error.
TEST_F(ThemeStyleSheet, aFooterFadeFollowsItsViewportAndTheAreasTeardown) {
    for (const bool fadeFirst : {true, false}) {
        SCOPED_TRACE(fadeFirst ? "the fade made before the content" : "the fade made after the content");
        auto area = std::make_unique<QScrollArea>();
        area->setFrameShape(QFrame::NoFrame);
        ScrollFooterFade* fade = nullptr;
        if (fadeFirst) fade = new ScrollFooterFade(Theme::page, area.get());
        area->setWidget(new Lines(nullptr));
        if (!fadeFirst) fade = new ScrollFooterFade(Theme::page, area.get());
        area->resize(240, 90);
        area->show();
        QApplication::processEvents();
        const QRect viewport = area->viewport()->geometry();
        EXPECT_EQ(fade->geometry(), QRect(viewport.left(), viewport.bottom() + 1 - 32, viewport.width(), 32));
        area->resize(300, 140);
        QApplication::processEvents();
        EXPECT_EQ(fade->geometry().bottom(), area->viewport()->geometry().bottom());
        EXPECT_EQ(fade->width(), area->viewport()->width());
        area.reset();
    }
}

TEST_F(ThemeStyleSheet, aSwitchSlidesItsKnobOverItsDurationUnlessMotionIsReduced) {
    TovrinSwitch control("Sync", nullptr);
    control.show();
    control.setChecked(true);
    EXPECT_EQ(control.knobPosition(), 0);
    queue.advanceBy(72ms);
    EXPECT_GT(control.knobPosition(), 0.5); // ease-out: more than half way at half time
    EXPECT_LT(control.knobPosition(), 1);
    queue.advanceBy(80ms);
    EXPECT_EQ(control.knobPosition(), 1);

    theme->appearance().setReduceMotionOverride(true);
    control.setChecked(false);
    EXPECT_EQ(control.knobPosition(), 0);
}

TEST_F(ThemeStyleSheet, aDisabledSwitchDoesNotToggle) {
    TovrinSwitch control("Sync", nullptr);
    control.resize(32, 18);
    control.setEnabled(false);
    control.click();
    EXPECT_FALSE(control.isChecked());
    control.setEnabled(true);
    control.click();
    EXPECT_TRUE(control.isChecked());
}

} // namespace
} // namespace tovrin
