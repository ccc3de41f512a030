#include "OrvelUI/Recordings/NoTeamView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

// The card's face: the surface colour in a rounded rectangle with a hairline inside its edge.
class NoTeamCard final : public QWidget {
public:
    explicit NoTeamCard(QWidget* parent)
        : QWidget(parent) {
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = NoTeam::cornerRadius;
        painter.setPen(QPen(themeColor(Theme::hairline), 1));
        painter.setBrush(themeColor(Theme::surface));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
};

} // namespace

NoTeamView::NoTeamView(RecordingsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_noTeam(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, static_cast<int>(NoTeam::topMargin), 0, 0);
    outer->setSpacing(0);
    m_card = new NoTeamCard(this);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(m_card);
    m_content = new QVBoxLayout(m_card);
    const int padding = static_cast<int>(NoTeam::padding);
    m_content->setContentsMargins(padding, padding, padding, padding);
    m_content->setSpacing(static_cast<int>(NoTeam::spacing));
    m_modelChanged = model.changed.connect([this] { refresh(); });
    refresh();
}

QString NoTeamView::line() const { return m_line ? m_line->text() : QString(); }

void NoTeamView::refresh() {
    for (QWidget* part : m_parts) {
        m_content->removeWidget(part);
        part->hide();
        part->deleteLater(); // a click may still be running in one of them
    }
    m_parts.clear();
    m_buttons.clear();
    const auto content = m_noTeam.content();
    auto* title = new ThemeText(qtText(content.title), NoTeam::titleFont, Theme::ink, m_card);
    m_line = new ThemeText(qtText(content.line), NoTeam::lineFont, Theme::secondaryInk, m_card);
    m_line->setWordWrap(true);
    auto* row = new QWidget(m_card);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(static_cast<int>(NoTeam::buttonSpacing));
    for (const auto& button : content.buttons) {
        auto* made = new QuietButton(qtText(button.title),
                                     button.bordered ? QuietButton::Border::bordered : QuietButton::Border::none,
                                     Theme::ink, row);
        if (!button.accessibleName.empty()) made->setAccessibleName(qtText(button.accessibleName));
        connect(made, &QAbstractButton::clicked, this, [action = button.action] { action(); });
        buttons->addWidget(made);
        m_buttons.push_back(made);
    }
    buttons->addStretch(1);
    for (QWidget* part : std::initializer_list<QWidget*>{title, m_line, row}) {
        m_content->addWidget(part);
        m_parts.push_back(part);
    }
}

} // namespace tovrin
