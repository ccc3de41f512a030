#include "OrvelUI/Recordings/MomentCardView.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Handoff/SelectionBar.hpp"
#include "OrvelUI/Theme/ProgressRing.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr FontStyle smallText{12, FontStyle::Weight::regular, FontStyle::Design::standard};

} // namespace

// The status line: the spinner while the moment is being made and the text, drawn as one so
// that the whole line fades.
class MomentCardView::StatusLine final : public QWidget {
public:
    explicit StatusLine(QWidget* parent)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

    QString text;
    bool spinner = false;
    double opacity = 0;

    QSize sizeHint() const override {
        const QFontMetricsF metrics(themeFont(smallText));
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 18, static_cast<int>(std::ceil(std::max(12.0, metrics.height())))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.setRenderHint(QPainter::Antialiasing);
        double x = 0;
        if (spinner) {
            ProgressRing::paint(painter, QRectF(0, (height() - 12) / 2.0, 12, 12));
            x = 18;
        }
        painter.setFont(themeFont(smallText));
        painter.setPen(themeColor(Theme::secondaryInk));
        const QRectF room(x, 0, width() - x, height());
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, room.width()));
    }
};

MomentCardView::MomentCardView(EvidenceItem item, MomentCard state, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_state(std::move(state))
    , m_actions(std::move(actions))
    , m_fade(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(new ThemeText(localizedText("Evidence"), smallText, Theme::secondaryInk, m_header));
    header->addStretch(1);
    layout->addWidget(m_header);

    m_controls = new QWidget(this);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    layout->addWidget(m_controls);

    m_status = new StatusLine(this);
    m_status->hide();
    layout->addWidget(m_status);

    // One element for screen readers, named by what it offers.
    setAccessibleName(localizedText("Evidence"));
    setAccessibleDescription(qtText(m_item.text));
    placeTime();
    placeControls();
    updateStatus();
}

void MomentCardView::setMoment(EvidenceItem item, MomentCard state) {
    const bool newTime = item.time != m_item.time;
    const bool newMenu = state.offersGIF != m_state.offersGIF;
    m_item = std::move(item);
    m_state = std::move(state);
    setAccessibleDescription(qtText(m_item.text));
    if (newTime) placeTime();
    if (newMenu) placeControls();
    updateStatus();
}

void MomentCardView::placeTime() {
    auto* header = static_cast<QHBoxLayout*>(m_header->layout());
    if (m_time) {
        header->removeWidget(m_time);
        m_time->hide();
        m_time->deleteLater();
    }
    m_time = new TimeMark(m_item.time, [play = m_actions.play, time = m_item.time] {
        if (play) play(time);
    }, m_header);
    m_time->setSubject(localizedText("Evidence"));
    header->insertWidget(1, m_time, 0, Qt::AlignVCenter);
}

void MomentCardView::placeControls() {
    auto* controls = static_cast<QHBoxLayout*>(m_controls->layout());
    while (QLayoutItem* old = controls->takeAt(0)) {
        if (QWidget* widget = old->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete old;
    }
    const QString help = localizedText("Evidence: a card or GIF of this moment");
    m_copy = new QuietButton(localizedText("Copy Image"), QuietButton::Border::bordered, Theme::ink, m_controls);
    m_copy->setToolTip(help);
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (m_actions.copy) m_actions.copy(m_item);
    });
    controls->addWidget(m_copy, 0, Qt::AlignVCenter);
    std::function<void()> gif;
    if (m_state.offersGIF) gif = [this] {
        if (m_actions.save) m_actions.save(m_item, true);
    };
    m_export = new EvidenceExportMenu([this] {
        if (m_actions.save) m_actions.save(m_item, false);
    }, gif, m_controls);
    m_export->setToolTip(help);
    controls->addWidget(m_export, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    // While the moment's image is made the buttons stay as they are, so that the keyboard stays
    // on the one pressed (a disabled button would hand it on); the evidence controller takes
    // one action at a time for each moment, and the status line says it is working.
    m_copy->setEnabled(static_cast<bool>(m_actions.copy));
}

void MomentCardView::updateStatus() {
    const bool shown = m_state.status.has_value();
    m_status->spinner = m_state.spinner;
    // A line on its way out keeps its last words while it fades.
    if (shown) m_status->text = qtText(*m_state.status);
    m_status->updateGeometry();
    m_status->update();
    if (shown == m_statusShown) return;
    m_statusShown = shown;
    const double from = m_status->opacity;
    const double to = shown ? 1 : 0;
    if (shown) m_status->show();
    const auto finish = [this, shown] {
        m_status->opacity = shown ? 1 : 0;
        m_status->update();
        if (!shown) {
            m_status->hide();
            m_status->text.clear();
        }
    };
    if (ThemeEnvironment::current().reduceMotion()) {
        m_fade.stop();
        finish();
        return;
    }
    m_fade.start(statusFade, Easing::easeInOut, Animation::Repeat::once, [this, from, to, finish](double value) {
        m_status->opacity = from + (to - from) * value;
        m_status->update();
        if (value >= 1) finish();
    });
}

QString MomentCardView::statusText() const {
    return m_status->isVisibleTo(this) ? m_status->text : QString();
}

bool MomentCardView::showsSpinner() const {
    return m_status->isVisibleTo(this) && m_status->spinner;
}

double MomentCardView::statusOpacity() const {
    return m_status->isVisibleTo(this) ? m_status->opacity : 0;
}

} // namespace tovrin
