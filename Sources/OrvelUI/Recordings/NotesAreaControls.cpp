#include "OrvelUI/Recordings/NotesAreaControls.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "OrvelCore/Recordings/TemplatePicker.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Recordings/ChoiceButton.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr FontStyle smallText{12, FontStyle::Weight::regular, FontStyle::Design::standard};
constexpr double chevronSide = 7;
constexpr double labelGap = 4;

} // namespace

OlderNotesView::OlderNotesView(std::function<void()> regenerate, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* notice = new ThemeText(localizedText("Written before topic notes"), smallText, Theme::secondaryInk, this);
    notice->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred); // never cut short
    row->addWidget(notice);
    auto* button =
        new QuietButton(localizedText("Regenerate Notes"), QuietButton::Border::bordered, Theme::ink, this);
    connect(button, &QAbstractButton::clicked, this, [regenerate = std::move(regenerate)] {
        if (regenerate) regenerate();
    });
    row->addWidget(button);
    row->addStretch(1);
}

TemplatePickerButton::TemplatePickerButton(std::optional<NoteTemplate::ID> current, std::optional<std::string> chosen,
                                           NoteTemplates templates, std::function<void(std::optional<std::string>)> pick,
                                           QWidget* parent)
    : ThemedButton(parent)
    , m_label(qtText(TemplatePicker::label(current, templates)))
    , m_chosen(std::move(chosen))
    , m_templates(std::move(templates))
    , m_pick(std::move(pick)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(localizedText(TemplatePicker::tooltip));
    // Named by its job; the template the notes stand for is its value.
    describeAsChoiceButton(*this, localizedText("Template"), [this] { return m_label; });
    connect(this, &QAbstractButton::clicked, this, [this] {
        auto menu = buildMenu();
        menu->exec(mapToGlobal(QPoint(0, height())));
    });
}

std::unique_ptr<QMenu> TemplatePickerButton::buildMenu() {
    auto menu = std::make_unique<QMenu>();
    for (const auto& item : TemplatePicker::items(m_chosen, m_templates)) {
        if (item.dividerBefore) menu->addSeparator();
        QAction* action = menu->addAction(qtText(item.title));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        // Choosing the checked item asks again all the same: the notes are written once more.
        connect(action, &QAction::triggered, this, [this, value = item.value] {
            if (m_pick) m_pick(value);
        });
    }
    return menu;
}

QSize TemplatePickerButton::sizeHint() const {
    const QFontMetricsF metrics(themeFont(smallText));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_label) + labelGap + chevronSide)),
            static_cast<int>(std::ceil(metrics.height()))};
}

void TemplatePickerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity());
    const QColor ink = themeColor(Theme::secondaryInk);
    painter.setFont(themeFont(smallText));
    painter.setPen(ink);
    const QFontMetricsF metrics(painter.font());
    const double textWidth = metrics.horizontalAdvance(m_label);
    painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    const QRectF chevron(textWidth + labelGap, (height() - chevronSide) / 2, chevronSide, chevronSide);
    drawSymbol(painter, "chevron.down", chevron, ink, 1.6);
}

PickBox::PickBox(bool picked, QWidget* parent)
    : QWidget(parent)
    , m_picked(picked) {
    setFixedSize(16, 16);
    setAccessibleName(QString()); // the row says whether it is picked
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { update(); });
}

void PickBox::setPicked(bool picked) {
    m_picked = picked;
    update();
}

void PickBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = 1.2;
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, 4, 4);
    if (m_picked) {
        painter.fillPath(outline, themeColor(Theme::ink));
        drawSymbol(painter, "checkmark", QRectF(4, 4, 8, 8), themeColor(Theme::page), 1.8);
    }
    painter.setPen(QPen(themeColor(m_picked ? Theme::ink : Theme::strongBorder), line, Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin));
    painter.drawPath(outline);
}

} // namespace tovrin
