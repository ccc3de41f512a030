#include "UI/ThemeSheet.hpp"

#include <QLabel>
#include <QPainter>

#include <cstdlib>

#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/GoldenImage.hpp"

namespace tovrin {
namespace {

class Caption : public QWidget {
public:
    Caption(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text) {
        setFont(themeFont(Theme::caption));
        setFixedWidth(190);
        setMinimumHeight(fontMetrics().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(themeColor(Theme::tertiaryInk));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// A swatch of a theme colour with its role.
class Swatch : public QWidget {
public:
    Swatch(DynamicColor color, QWidget* parent)
        : QWidget(parent)
        , m_color(color) {
        setFixedSize(40, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), themeColor(m_color));
        painter.setPen(themeColor(Theme::hairline));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    DynamicColor m_color;
};

} // namespace

std::unique_ptr<ThemeSheet> coloursSheet() {
    auto sheet = std::make_unique<ThemeSheet>(300);
    const std::pair<const char*, DynamicColor> colours[] = {
        {"page", Theme::page},         {"sunken", Theme::sunken},
        {"surface", Theme::surface},   {"hoverFill", Theme::hoverFill},
        {"selectedFill", Theme::selectedFill}, {"hairline", Theme::hairline},
        {"border", Theme::border},     {"strongBorder", Theme::strongBorder},
        {"ink", Theme::ink},           {"secondaryInk", Theme::secondaryInk},
        {"tertiaryInk", Theme::tertiaryInk}, {"accent", Theme::accent},
        {"success", Theme::success},   {"warning", Theme::warning},
        {"switchOn", Theme::switchOn}, {"bannerInk", Theme::bannerInk},
        {"bannerFill", Theme::bannerFill}, {"bannerBorder", Theme::bannerBorder},
    };
    for (const auto& [name, colour] : colours) sheet->add(name, new Swatch(colour, nullptr));
    return sheet;
}

ThemeSheet::ThemeSheet(int width)
    : m_grid(new QGridLayout(this)) {
    setFixedWidth(width);
    m_grid->setContentsMargins(16, 16, 16, 16);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(10);
    m_grid->setColumnStretch(1, 1);
}

void ThemeSheet::add(const QString& caption, QWidget* sample) {
    m_grid->addWidget(new Caption(caption, this), m_rows, 0, Qt::AlignTop);
    sample->setParent(this);
    m_grid->addWidget(sample, m_rows, 1, Qt::AlignLeft | Qt::AlignVCenter);
    ++m_rows;
}

QWidget* ThemeSheet::row(std::initializer_list<QWidget*> samples) {
    auto* holder = new QWidget(this);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* sample : samples) {
        sample->setParent(holder);
        layout->addWidget(sample, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return holder;
}

void ThemeSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

ThemeSheetTest::ThemeSheetTest() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    application = std::make_unique<QApplication>(argc, argv);
    theme = std::make_unique<ThemeEnvironment>(queue, queue);
    useInterfaceLanguage("en");
    setInterfaceLocale("en_US");
    // Application icons are kept for the life of the process; every test brings its own workspace.
    forgetAppIcons();
}

ThemeSheetTest::~ThemeSheetTest() {
    theme.reset();
    // The session bus, once opened, lives on through every later application, but it only starts
    // handing out signals once a call it queued on the main thread has run: deliver what is queued
    // before this application goes, or a test that opened the bus leaves it deaf for the rest.
    QCoreApplication::sendPostedEvents();
    application.reset();
}

void ThemeSheetTest::expectGoldenInBothAppearances(QWidget& sheet, const std::string& name) {
    theme->appearance().setAppearanceOverride(Appearance::light);
    expectMatchesGolden(renderedImage(sheet), name + "-light");
    theme->appearance().setAppearanceOverride(Appearance::dark);
    expectMatchesGolden(renderedImage(sheet), name + "-dark");
    theme->appearance().setAppearanceOverride(std::nullopt);
}

} // namespace tovrin
