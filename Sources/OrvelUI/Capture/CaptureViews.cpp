#include "OrvelUI/Capture/CaptureViews.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Capture/CaptureViewTexts.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

// A line of text in a theme colour, wrapping, recoloured with the appearance.
class Line : public QLabel {
public:
    Line(const std::string& text, FontStyle font, DynamicColor color, QWidget* parent)
        : QLabel(qtText(text), parent)
        , m_color(color) {
        setFont(themeFont(font));
        setWordWrap(true);
        setTextFormat(Qt::PlainText); // texts from others are shown as they are
        recolour();
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { recolour(); });
    }

private:
    void recolour() {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, themeColor(m_color));
        setPalette(palette);
    }
    DynamicColor m_color;
};

class Symbol : public QWidget {
public:
    Symbol(QString name, DynamicColor color, double side, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_color(color) {
        setFixedSize(static_cast<int>(side), static_cast<int>(side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawSymbol(painter, m_name, rect(), themeColor(m_color), 1.4);
    }

private:
    QString m_name;
    DynamicColor m_color;
};

} // namespace

RecordingProblemBanner::RecordingProblemBanner(RecordingPermissionProblem problem, std::function<void()> fix,
                                               QWidget* parent)
    : QWidget(parent) {
    const ProblemBannerText text = problemBannerText(problem);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new Symbol("exclamationmark.triangle.fill", Theme::bannerInk, 16, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new Line(text.title, Theme::subheading, Theme::bannerInk, this));
    column->addWidget(new Line(text.message, Theme::caption, Theme::bannerInk, this));
    row->addLayout(column, 1);
    auto* button = new QuietButton(qtText(text.fix), QuietButton::Border::bordered, Theme::bannerInk, this);
    connect(button, &QAbstractButton::clicked, this, [fix = std::move(fix)] {
        if (fix) fix();
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
    setAccessibleName(qtText(text.title));
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void RecordingProblemBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 10, 10);
    painter.fillPath(shape, themeColor(Theme::bannerFill));
    painter.strokePath(shape, QPen(themeColor(Theme::bannerBorder), 1));
}

SourceEndedNote::SourceEndedNote(const std::string& source, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Symbol("macwindow", Theme::secondaryInk, 12, this), 0, Qt::AlignVCenter);
    row->addWidget(new Line(sourceEndedText(source), Theme::caption, Theme::secondaryInk, this), 1);
}

PartialRecordingNote::PartialRecordingNote(const std::vector<CaptureIssue>& issues, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new Symbol("exclamationmark.triangle", Theme::warning, 14, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(new Line(partialRecordingTitle(), Theme::captionStrong, Theme::warning, this));
    for (const PartialRecordingLine& line : partialRecordingLines(issues)) {
        column->addWidget(new Line(line.text, Theme::caption, Theme::ink, this));
        if (line.detail) column->addWidget(new Line(*line.detail, Theme::caption, Theme::tertiaryInk, this));
    }
    row->addLayout(column, 1);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void PartialRecordingNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, themeColor(Theme::sunken));
    painter.strokePath(shape, QPen(themeColor(Theme::hairline), 1));
}

} // namespace tovrin
