#include "OrvelUI/Handoff/TaskPopover.hpp"

#include <QHBoxLayout>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Handoff/CardImages.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Handoff/SelectionBar.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Theme/ProgressRing.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr int inset = 16;
constexpr int cardHeight = 170;

ThemeText* wrapped(const std::string& text, FontStyle font, DynamicColor colour, QWidget* parent) {
    auto* label = new ThemeText(qtText(text), font, colour, parent, Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// One paragraph of the excerpt with its time, a quote bar along its leading edge.
class QuoteRow final : public QWidget {
public:
    QuoteRow(const TranscriptDocument::Paragraph& paragraph, std::function<void(double)> seek, QWidget* parent)
        : QWidget(parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(12, 0, 0, 0);
        stack->setSpacing(4);
        const std::string quote = Handoff::shortened(paragraph.text, 240);
        stack->addWidget(wrapped(quote, Theme::body, Theme::ink, this));
        const double time = paragraph.time;
        auto* mark = new TimeMark(time, [seek = std::move(seek), time] {
            if (seek) seek(time);
        }, this);
        mark->setSubject(qtText(quote));
        stack->addWidget(mark, 0, Qt::AlignLeft);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 0, 2, height()), 1, 1);
        painter.fillPath(bar, themeColor(Theme::border));
    }
};

} // namespace

// The card: the picture scaled to fit on a rounded hover-fill tile, a spinner while it is
// made, a faint mark when it could not be.
class TaskPopover::CardView final : public QWidget {
public:
    CardView(TaskPopover& owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner) {
        setFixedHeight(cardHeight);
        m_spinner = new ProgressRing(ProgressRing::Size::mini, this);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

    void refresh() {
        m_spinner->setVisible(!m_owner.m_card && !m_owner.m_cardFailed);
        place();
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF tile = shape();
        QPainterPath rounded;
        rounded.addRoundedRect(tile, 6, 6);
        painter.fillPath(rounded, themeColor(Theme::hoverFill));
        painter.save();
        painter.setClipPath(rounded);
        if (m_owner.m_card) {
            painter.drawImage(tile, *m_owner.m_card);
        } else if (m_owner.m_cardFailed) {
            drawSymbol(painter, "exclamationmark.triangle", QRectF(tile.center() - QPointF(9, 9), QSizeF(18, 18)),
                       themeColor(Theme::tertiaryInk), 1.4);
        }
        painter.restore();
        QPainterPath edge;
        edge.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.strokePath(edge, QPen(themeColor(Theme::hairline), 1));
    }

private:
    // The card's own proportions (1.05 until it is there), as large as fits, at the leading edge.
    QRectF shape() const {
        double ratio = 1.05;
        if (m_owner.m_card) ratio = m_owner.m_card->width() / std::max(1.0, static_cast<double>(m_owner.m_card->height()));
        double h = height();
        double w = h * ratio;
        if (w > width()) {
            w = width();
            h = w / ratio;
        }
        return QRectF(0, 0, w, h);
    }

    void place() {
        const QRectF tile = shape();
        m_spinner->move((tile.center() - QPointF(m_spinner->width() / 2.0, m_spinner->height() / 2.0)).toPoint());
    }

    TaskPopover& m_owner;
    ProgressRing* m_spinner;
};

std::vector<TranscriptDocument::Paragraph> TaskPopover::excerpt(const HandoffTask& task, const HandoffContext& context) {
    return Handoff::quote(task.time, context.transcript, 3, 20);
}

TaskPopover::TaskPopover(HandoffTask task, HandoffContext context, std::optional<EvidenceExporter> exporter,
                         HandoffController& handoff, const SettingsStore& settings, Keychain& keychain, MainQueue& mainQueue,
                         Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_handoff(handoff) {
    setFixedWidth(popoverWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(Theme::surface));
    setPalette(palette);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        QPalette changed = this->palette();
        changed.setColor(QPalette::Window, themeColor(Theme::surface));
        setPalette(changed);
    });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(0);
    stack->addWidget(wrapped(task.text, FontStyle{13, FontStyle::Weight::semibold, FontStyle::Design::standard}, Theme::ink, this));

    const auto paragraphs = excerpt(task, context);
    if (!paragraphs.empty()) {
        stack->addSpacing(14);
        stack->addWidget(new ThemeText(localizedText("From the transcript"), Theme::caption, Theme::secondaryInk, this));
        stack->addSpacing(8);
        for (std::size_t index = 0; index < paragraphs.size(); ++index) {
            if (index > 0) stack->addSpacing(12);
            stack->addWidget(new QuoteRow(paragraphs[index], actions.seek, this));
        }
    }

    std::optional<EvidenceItem> item;
    if (exporter) item = EvidenceItem::matching(task.text, task.time, exporter->items());
    if (exporter && item) {
        stack->addSpacing(14);
        m_cardView = new CardView(*this, this);
        m_cardView->setAccessibleName(qtText(localizedFormat("Evidence card: %@", {task.text})));
        stack->addWidget(m_cardView);
        stack->addSpacing(8);
        auto* buttons = new QWidget(this);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* copy = new QuietButton(localizedText("Copy Image"), QuietButton::Border::bordered, Theme::ink, buttons);
        connect(copy, &QAbstractButton::clicked, this, [copyCard = actions.copyCard, found = *item] {
            if (copyCard) copyCard(found);
        });
        row->addWidget(copy);
        const auto save = actions.saveEvidence;
        const EvidenceItem found = *item;
        std::function<void()> gif;
        if (exporter->info.kind != RecordingInfo::Kind::audio) gif = [save, found] {
            if (save) save(found, true);
        };
        row->addWidget(new EvidenceExportMenu([save, found] {
            if (save) save(found, false);
        }, gif, buttons));
        row->addStretch(1);
        stack->addWidget(buttons);
        m_cardView->refresh();
        cardImage(*exporter, *item, mainQueue, [this, alive = QPointer<TaskPopover>(this)](std::optional<QImage> image) {
            if (!alive) return;
            if (image) m_card = std::move(image);
            else m_cardFailed = true;
            m_cardView->refresh();
        });
    }

    stack->addSpacing(14);
    stack->addWidget(new Hairline(this));
    stack->addSpacing(12);
    auto* send = new SendMenu(handoff, settings, keychain, [context] { return std::optional(context); },
                              std::vector<HandoffTask>{task}, actions.openIntegrations, this);
    if (exporter) send->items().exporter.emplace(*exporter);
    stack->addWidget(send, 0, Qt::AlignLeft);
}

void TaskPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The popover's window lies over the one whose toast would say what its buttons did: the
    // status shows inside the popover instead.
    if (!m_toast && window() != this) m_toast = HandoffToast::inPopover(m_handoff, *window());
}

} // namespace tovrin
