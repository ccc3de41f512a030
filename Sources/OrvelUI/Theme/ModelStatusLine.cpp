#include "OrvelUI/Theme/ModelStatusLine.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ProgressRing.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// A determinate bar, 80 wide, for a download whose size is known.
class ProgressBar final : public QWidget {
public:
    ProgressBar(double fraction, QWidget* parent)
        : QWidget(parent)
        , m_fraction(std::clamp(fraction, 0.0, 1.0)) {
        setFixedSize(80, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(0, 1, 0, -1);
        QPainterPath whole;
        whole.addRoundedRect(track, 2, 2);
        painter.fillPath(whole, themeColor(Theme::hairline));
        QPainterPath done;
        done.addRoundedRect(QRectF(track.left(), track.top(), track.width() * m_fraction, track.height()), 2, 2);
        painter.fillPath(done, themeColor(Theme::switchOn));
    }

private:
    double m_fraction;
};

} // namespace

QWidget* modelStatusLine(ModelLoadStatus& status, QWidget* parent) {
    const auto& state = status.current();
    if (!state) return nullptr;
    auto* line = new QWidget(parent);
    line->setObjectName("modelStatusLine");
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    using Case = ModelLoadStatus::Phase::Case;
    if (state->phase.kind == Case::downloading && state->phase.fraction)
        row->addWidget(new ProgressBar(*state->phase.fraction, line), 0, Qt::AlignVCenter);
    else if (state->phase.kind != Case::failed)
        row->addWidget(new ProgressRing(ProgressRing::Size::small, line), 0, Qt::AlignVCenter);
    auto* text = new ThemeText(qtText(state->sentence()), Theme::caption, Theme::secondaryInk, line, Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    if (state->phase.kind == Case::failed && status.retry) {
        auto* retry = new QuietButton(localizedText("Try Again"), QuietButton::Border::bordered, Theme::ink, line);
        retry->setAccessibleName(qtText(state->retryName()));
        QObject::connect(retry, &QAbstractButton::clicked, line, [&status] {
            if (status.retry) status.retry();
        });
        row->addWidget(retry, 0, Qt::AlignVCenter);
    }
    return line;
}

ModelStatusBanner::ModelStatusBanner(ModelLoadStatus& status, Shape shape, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
    , m_shape(shape) {
    setObjectName("modelStatusBanner");
    auto* row = new QHBoxLayout(this);
    if (shape == Shape::box) row->setContentsMargins(12, 8, 12, 8);
    else row->setContentsMargins(20, 8, 20, 9);
    m_changed = m_status.changed.connect([this] { refresh(); });
    refresh();
}

void ModelStatusBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_shape == Shape::band) {
        painter.fillRect(rect(), themeColor(Theme::sunken));
        painter.fillRect(QRect(0, height() - 1, width(), 1), themeColor(Theme::hairline));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(box, themeColor(Theme::sunken));
    painter.setPen(QPen(themeColor(Theme::hairline), 1));
    painter.drawPath(box);
}

void ModelStatusBanner::refresh() {
    if (m_line) {
        // The old line may be running the click that changed the state: it goes once that ends.
        m_line->hide();
        m_line->deleteLater();
    }
    m_line = modelStatusLine(m_status, this);
    if (m_line) layout()->addWidget(m_line);
    if (!m_line) hide();
    else if (parentWidget()) show(); // a band without a parent would open as a window of its own
    // A line made after its window's controls would otherwise come last in their Tab order,
    // wherever the band shows: its button takes the place the band has on screen.
    if (m_line && m_line->findChild<QAbstractButton*>()) KeyboardFocus::arrangeTabOrder(*window());
}

} // namespace tovrin
