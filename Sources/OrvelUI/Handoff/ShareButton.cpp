#include "OrvelUI/Handoff/ShareButton.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/ShareSuggestions.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Handoff/SplitHalfButton.hpp"
#include "OrvelUI/Account/AccountSymbols.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr double capsuleHeight = 28;
constexpr double symbolSize = 10;
constexpr double labelGap = 6;

QFont rowFont() {
    return themeFont(13, FontStyle::Weight::medium);
}

} // namespace

struct ShareButton::Layout {
    QRectF action;
    QRectF symbol;
    QRectF title;
    QRectF divider;
    QRectF menu;
    QRectF menuTitle;
    QRectF chevron;
};

ShareButton::ShareButton(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain, Options options,
                         QWidget* parent)
    : QWidget(parent)
    , m_handoff(handoff)
    , m_options(std::move(options))
    , m_items(std::make_unique<SendMenuItems>(handoff, settings, keychain)) {
    if (!m_options.teamLink) m_options.teamLink = [] { return std::optional<std::string>(); };
    m_items->context = m_options.context;
    refreshExporter();
    m_items->openIntegrations = m_options.openIntegrations;
    m_items->shortcuts = true;
    m_items->facts = m_options.facts;
    m_items->perform = [this](const RecordingMenuItem& item) { performItem(item); };
    m_items->isDisabled = m_options.isDisabled;
    m_items->chooseFolder = [this](HandoffAgent agent, std::function<void(std::optional<std::string>)> done) {
        done(chooseAgentFolder(agent, this));
    };
    m_menu = makeSendMenu(*m_items, this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Made first, the action half comes first in the Tab order, as it does on the screen.
    if (!m_options.menuOnly) m_actionHalf = new SplitHalfButton(this);
    m_menuHalf = new SplitHalfButton(this);
    m_menuHalf->setToolTip(localizedText("Copy, email, open in an agent, or send to a task system"));
    m_menuHalf->setAccessibleName(localizedText(m_options.menuOnly ? "Share" : "More ways to share"));
    std::vector<std::pair<SplitHalfButton*, Side>> halves{{m_menuHalf, Side::menu}};
    if (m_actionHalf) {
        const bool linked = shared();
        m_actionHalf->setToolTip(
            localizedText(linked ? "Copy the link that opens this recording for the team" : "Share with the team"));
        m_actionHalf->setAccessibleName(localizedText(linked ? "Copy Link" : m_options.primaryTitle.value_or("Share")));
        // A share that cannot happen here is shown, faint, and cannot be pressed.
        m_actionHalf->setEnabled(m_options.sharing.has_value());
        connect(m_actionHalf, &QAbstractButton::clicked, this, [this] { primaryAction(); });
        halves.emplace_back(m_actionHalf, Side::action);
    }
    for (const auto& [half, side] : halves) {
        half->openMenu = [this] { openMenu(); };
        half->onHover = [this, which = side](bool entered) {
            if (entered) m_hovering = which;
            else if (m_hovering == which) m_hovering.reset();
            update();
        };
    }
    connect(m_menuHalf, &QAbstractButton::clicked, this, [this] { openMenu(); });
    const Layout parts = layout();
    if (m_actionHalf) m_actionHalf->setGeometry(parts.action.toAlignedRect());
    m_menuHalf->setGeometry(parts.menu.toAlignedRect());
    m_changed = m_handoff.changed.connect([this] {
        setEnabled(!m_handoff.sending());
        update();
    });
    setEnabled(!m_handoff.sending());
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

ShareButton::~ShareButton() = default;

void ShareButton::primaryAction() {
    if (!m_options.sharing) return;
    if (m_options.sharing->shared) {
        copyTeamLink();
        return;
    }
    if (m_options.sharing->set) m_options.sharing->set(true);
}

void ShareButton::copyTeamLink() {
    const auto link = m_options.teamLink();
    if (!link) return;
    if (m_options.copyText) m_options.copyText(*link);
    m_handoff.show(localized("Link copied"));
}

void ShareButton::performItem(const RecordingMenuItem& item) {
    using Case = RecordingMenuItem::Case;
    switch (item.type) {
    case Case::shareWithTeam:
        if (m_options.sharing && m_options.sharing->set) m_options.sharing->set(true);
        return;
    case Case::copyLink: copyTeamLink(); return;
    case Case::stopSharing:
        if (m_options.sharing && m_options.sharing->set) m_options.sharing->set(false);
        return;
    default:
        if (m_options.perform) m_options.perform(item);
        return;
    }
}

ShareButton::Layout ShareButton::layout() const {
    const QFontMetricsF metrics(rowFont());
    Layout parts;
    double x = 0;
    if (!m_options.menuOnly) {
        const QString title = shared() ? localizedText("Copy Link") : localizedText(m_options.primaryTitle.value_or("Share"));
        const double titleWidth = std::ceil(metrics.horizontalAdvance(title));
        parts.action = QRectF(0, 0, 12 + symbolSize + labelGap + titleWidth + 10, capsuleHeight);
        parts.symbol = QRectF(12, (capsuleHeight - symbolSize) / 2, symbolSize, symbolSize);
        parts.title = QRectF(parts.symbol.right() + labelGap, 0, titleWidth, capsuleHeight);
        parts.divider = QRectF(parts.action.right(), (capsuleHeight - 16) / 2, 1, 16);
        x = parts.divider.right();
    }
    const double chevron = 9;
    if (m_options.menuOnly) {
        const double titleWidth = std::ceil(metrics.horizontalAdvance(localizedText("Share")));
        parts.menu = QRectF(x, 0, 14 + titleWidth + labelGap + chevron + 12, capsuleHeight);
        parts.menuTitle = QRectF(x + 14, 0, titleWidth, capsuleHeight);
        parts.chevron = QRectF(parts.menuTitle.right() + labelGap, (capsuleHeight - chevron) / 2, chevron, chevron);
    } else {
        parts.menu = QRectF(x, 0, capsuleHeight, capsuleHeight);
        parts.chevron = QRectF(x + (capsuleHeight - chevron) / 2, (capsuleHeight - chevron) / 2, chevron, chevron);
    }
    return parts;
}

QSize ShareButton::sizeHint() const {
    return {static_cast<int>(std::ceil(layout().menu.right())), static_cast<int>(capsuleHeight)};
}

void ShareButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const Layout parts = layout();
    const QRectF whole(0, 0, parts.menu.right(), capsuleHeight);
    QColor fill = themeColor(Theme::ink);
    fill.setAlphaF(m_hovering ? 0.86f : 1.0f);
    painter.fillPath(capsulePath(whole), fill);
    const QColor paper = themeColor(Theme::page);
    painter.setFont(rowFont());
    painter.setPen(paper);
    if (!m_options.menuOnly) {
        // A share that cannot happen here is shown, but faint.
        painter.save();
        if (!m_options.sharing) painter.setOpacity(painter.opacity() * 0.45);
        if (shared()) paintAccountSymbol(painter, "link", parts.symbol, paper);
        else paintRecordingsSymbol(painter, "person.2.fill", parts.symbol, paper, 1.4);
        const QString title = shared() ? localizedText("Copy Link") : localizedText(m_options.primaryTitle.value_or("Share"));
        painter.drawText(parts.title, Qt::AlignVCenter | Qt::AlignLeft, title);
        painter.restore();
        QColor line = paper;
        line.setAlphaF(0.28f);
        painter.fillRect(parts.divider, line);
    } else {
        painter.drawText(parts.menuTitle, Qt::AlignVCenter | Qt::AlignLeft, localizedText("Share"));
    }
    drawSymbol(painter, "chevron.down", parts.chevron, paper, 2);
}

QAbstractButton* ShareButton::actionHalf() const { return m_actionHalf; }
QAbstractButton* ShareButton::menuHalf() const { return m_menuHalf; }

void ShareButton::refreshExporter() {
    // The record may have moved on since the button was made (its notes written since).
    m_items->exporter.reset();
    if (!m_options.exporter) return;
    if (auto made = m_options.exporter()) m_items->exporter.emplace(std::move(*made));
}

void ShareButton::openMenu() {
    if (!isEnabled()) return;
    refreshExporter();
    m_menu->popup(mapToGlobal(layout().menu.bottomLeft().toPoint() + QPoint(0, 4)));
}

// Share suggestion bar ----------------------------------------------------------------------

namespace {

// A button that draws nothing itself: its children are its label.
class BareButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

class CloseMark final : public QAbstractButton {
public:
    explicit CloseMark(QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setToolTip(localizedText("Dismiss"));
        setAccessibleName(localizedText("Dismiss the suggestion"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, "xmark", QRectF(9.5, 9.5, 9, 9), themeColor(Theme::secondaryInk), 1.6);
    }
};

} // namespace

ShareSuggestionBar::ShareSuggestionBar(std::vector<std::string> people, std::function<void()> share,
                                       std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 2, 0);
    row->setSpacing(0);

    const std::string label = shareSuggestionLabel(people);
    m_share = new BareButton(this);
    m_share->setCursor(Qt::PointingHandCursor);
    m_share->setToolTip(localizedText("Share with the team"));
    m_share->setAccessibleName(qtText(localizedFormat("Share with %@", {label})));
    m_share->setFixedHeight(32);
    auto* inside = new QHBoxLayout(m_share);
    inside->setContentsMargins(12, 0, 6, 0);
    inside->setSpacing(7);
    const FontStyle text{13, FontStyle::Weight::regular, FontStyle::Design::standard};
    inside->addWidget(new ThemeText(localizedText("Share with"), text, Theme::secondaryInk, m_share), 0, Qt::AlignVCenter);
    if (!people.empty()) {
        // The first three initials, each 5 points over the one before it.
        constexpr int side = 20;
        constexpr int step = side - 5;
        const int shown = static_cast<int>(std::min<std::size_t>(3, people.size()));
        auto* avatars = new QWidget(m_share);
        avatars->setFixedSize(side + (shown - 1) * step, side);
        for (int index = 0; index < shown; ++index) {
            auto* avatar = new Avatar(people[static_cast<std::size_t>(index)], side, avatars);
            avatar->move(index * step, 0);
        }
        inside->addWidget(avatars, 0, Qt::AlignVCenter);
    }
    inside->addWidget(new ThemeText(qtText(label), text, Theme::ink, m_share, Qt::PlainText), 0, Qt::AlignVCenter);
    for (QWidget* part : m_share->findChildren<QWidget*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_share, &QAbstractButton::clicked, this, [share = std::move(share)] {
        if (share) share();
    });
    row->addWidget(m_share);

    m_dismiss = new CloseMark(this);
    connect(m_dismiss, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss) dismiss();
    });
    row->addWidget(m_dismiss);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void ShareSuggestionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());
    painter.fillPath(capsulePath(whole), themeColor(m_hovering ? Theme::hoverFill : Theme::surface));
    strokeInside(painter, whole, 1, themeColor(Theme::hairline), Outline::capsule);
}

void ShareSuggestionBar::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void ShareSuggestionBar::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

} // namespace tovrin
