#include "OrvelUI/Handoff/SelectionBar.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr FontStyle countFont{14, FontStyle::Weight::medium, FontStyle::Design::standard};

// The 28-point clear button: a bold cross, a round hover fill, no border.
class ClearButton final : public ThemedButton {
public:
    explicit ClearButton(QWidget* parent)
        : ThemedButton(parent) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setToolTip(localizedText("Clear the selection (Esc)"));
        setAccessibleName(localizedText("Clear the selection"));
        setShortcut(QKeySequence(Qt::Key_Escape));
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovering()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(themeColor(Theme::hoverFill));
            painter.drawEllipse(QRectF(rect()));
        }
        drawSymbol(painter, "xmark", QRectF(9, 9, 10, 10), themeColor(Theme::ink), 2);
    }
};

} // namespace

SelectionBar::SelectionBar(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain,
                           SendMenuItems::ContextSource context, std::vector<HandoffTask> only,
                           std::function<void()> openIntegrations, std::function<void()> clear, int width, QWidget* parent)
    : QWidget(parent)
    , m_width(width) {
    setAttribute(Qt::WA_TranslucentBackground);
    const int count = static_cast<int>(only.size());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + 20, shadowMargin, shadowMargin + 9, shadowMargin);
    row->setSpacing(8);
    row->addWidget(new ThemeText(qtText(localizedFormat("%d selected", {std::to_string(count)})), countFont, Theme::ink, this),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(8);
    m_send = new SendMenu(handoff, settings, keychain, std::move(context), std::move(only), std::move(openIntegrations), this);
    row->addWidget(m_send, 0, Qt::AlignVCenter);
    m_clear = new ClearButton(this);
    connect(m_clear, &QAbstractButton::clicked, this, [clear = std::move(clear)] {
        if (clear) clear();
    });
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(barHeight + 2 * shadowMargin);
    setMaximumWidth(width + 2 * shadowMargin);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

QSize SelectionBar::sizeHint() const {
    const QSize natural = QWidget::sizeHint();
    return {std::min(natural.width(), m_width + 2 * shadowMargin), barHeight + 2 * shadowMargin};
}

QRectF SelectionBar::capsule() const {
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void SelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    // A soft shadow below the capsule: rings of fading black, dropped 6 points.
    for (int ring = 16; ring >= 1; --ring) {
        const QRectF shade = shape.translated(0, 6).adjusted(-ring, -ring, ring, ring);
        painter.fillPath(capsulePath(shade), QColor(0, 0, 0, (17 - ring) / 4 + 1));
    }
    painter.fillPath(capsulePath(shape), themeColor(Theme::surface));
    strokeInside(painter, shape, 1, themeColor(Theme::border), Outline::capsule);
}

// Export menu -------------------------------------------------------------------------------

namespace {

// A button drawn by the quiet label it holds: "Export" and its chevron.
class LabelButton final : public ThemedButton {
public:
    explicit LabelButton(QWidget* parent)
        : ThemedButton(parent)
        , m_label(new QuietLabel("Export", std::nullopt, true, this)) {
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setGeometry(QRect(QPoint(0, 0), m_label->sizeHint()));
        // The label is drawn, not read: the button carries its words.
        setAccessibleName(localizedText("Export"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return m_label->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QuietLabel* m_label;
};

} // namespace

EvidenceExportMenu::EvidenceExportMenu(std::function<void()> png, std::function<void()> gif, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!gif) {
        m_button = new QuietButton(localizedText("Save PNG\u2026"), QuietButton::Border::bordered, Theme::ink, this);
        m_button->setToolTip(localizedText("A card of this moment"));
        connect(m_button, &QAbstractButton::clicked, this, [png = std::move(png)] {
            if (png) png();
        });
    } else {
        m_button = new LabelButton(this);
        m_button->setToolTip(localizedText("A card or GIF of this moment"));
        m_menu = new QMenu(this);
        connect(m_menu->addAction(localizedText("Save PNG\u2026")), &QAction::triggered, this, [png = std::move(png)] {
            if (png) png();
        });
        connect(m_menu->addAction(localizedText("Save GIF\u2026")), &QAction::triggered, this, [gif = std::move(gif)] { gif(); });
        connect(m_button, &QAbstractButton::clicked, this,
                [this] { m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height() + 4))); });
    }
    row->addWidget(m_button);
}

} // namespace tovrin
