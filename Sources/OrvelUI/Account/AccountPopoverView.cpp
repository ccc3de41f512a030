#include "OrvelUI/Account/AccountPopoverView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Account/AccountSymbols.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr int popoverWidth = 280;

// One row: symbol, title, and the shortcut at the trailing edge, on a hover fill.
class MenuRowButton : public ThemedButton {
public:
    MenuRowButton(const AccountPopover::Row& row, QWidget* parent)
        : ThemedButton(parent)
        , m_icon(row.icon) {
        setText(qtText(localized(row.title)));
        setAccessibleName(text());
        if (row.shortcut) m_shortcut = QStringLiteral("Ctrl+") + QChar(*row.shortcut);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Tab and the arrows reach it; a click leaves the keyboard where it was, as in a menu.
        setFocusPolicy(Qt::TabFocus);
        setProperty("tovrinFocusRadius", 7);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovering() || isDown()) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(rect()), 7, 7);
            painter.fillPath(fill, themeColor(Theme::hoverFill));
        }
        const QColor secondary = themeColor(Theme::secondaryInk);
        double x = 8;
        paintAccountSymbol(painter, m_icon, QRectF(x, (height() - 16) / 2.0, 16, 16), secondary);
        x += 16 + 9;
        painter.setFont(themeFont(Theme::body));
        painter.setPen(themeColor(Theme::ink));
        double trailing = width() - 8;
        if (!m_shortcut.isEmpty()) {
            const QFont font = themeFont(Theme::caption);
            trailing -= QFontMetrics(font).horizontalAdvance(m_shortcut);
        }
        painter.drawText(QRectF(x, 0, trailing - x - 9, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(trailing - x - 9)));
        if (!m_shortcut.isEmpty()) {
            painter.setFont(themeFont(Theme::caption));
            painter.setPen(secondary);
            painter.drawText(QRectF(0, 0, width() - 8, height()), Qt::AlignRight | Qt::AlignVCenter, m_shortcut);
        }
    }

private:
    std::string m_icon;
    QString m_shortcut;
};

// "Invite People" with the link symbol, on a capsule the whole width.
class InviteButton : public ThemedButton {
public:
    explicit InviteButton(QWidget* parent)
        : ThemedButton(parent) {
        setText(localizedText("Invite People"));
        setAccessibleName(text());
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        if (hovering() && isEnabled()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
        strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
        painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
        const QFont font = themeFont(Theme::body);
        const double textWidth = QFontMetrics(font).horizontalAdvance(text());
        const double labelWidth = 16 + 6 + textWidth;
        double x = (width() - labelWidth) / 2;
        const QColor ink = themeColor(Theme::ink);
        paintAccountSymbol(painter, "link", QRectF(x, (height() - 16) / 2.0, 16, 16), ink);
        x += 16 + 6;
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

class PopoverText : public ThemeText {
public:
    PopoverText(const std::string& text, FontStyle font, DynamicColor color, QWidget* parent)
        : ThemeText(qtText(text), font, color, parent, Qt::PlainText) {}
};

AccountPopover::Operations operationsOf(RecordingsModel& model) {
    // Read at the time of the click, so a model filled in later is followed.
    AccountPopover::Operations operations;
    operations.onInvite = [&model](std::function<void(std::optional<std::string>)> completion) {
        if (model.onInvite)
            model.onInvite(std::move(completion));
        else
            completion(std::nullopt);
    };
    operations.onCountMembers = [&model](std::function<void(std::optional<int>)> completion) {
        if (model.onCountMembers)
            model.onCountMembers(std::move(completion));
        else
            completion(std::nullopt);
    };
    operations.onManageTeam = [&model] {
        if (model.onManageTeam) model.onManageTeam();
    };
    operations.onOpenPlans = [&model] {
        if (model.onOpenPlans) model.onOpenPlans();
    };
    operations.onOpenSettings = [&model] {
        if (model.onOpenSettings) model.onOpenSettings();
    };
    return operations;
}

} // namespace

AccountPopoverView::AccountPopoverView(RecordingsModel& model, AccountMenu menu, std::function<void()> close,
                                       QWidget* parent)
    : AccountPopoverView(std::move(menu), operationsOf(model), std::move(close), parent) {}

AccountPopoverView::AccountPopoverView(AccountMenu menu, AccountPopover::Operations operations,
                                       std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_popover(std::make_unique<AccountPopover>(std::move(menu), std::move(operations), std::move(close))) {
    setFixedWidth(popoverWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_observation = m_popover->changed.connect([this] { rebuild(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    // The row with a shortcut answers it from anywhere in the popover's window.
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settings->setContext(Qt::WindowShortcut);
    connect(settings, &QShortcut::activated, this, [this] { m_popover->handleShortcut(','); });
    rebuild();
}

AccountPopoverView::~AccountPopoverView() = default;

void AccountPopoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_appeared) return;
    m_appeared = true;
    m_popover->appeared();
}

void AccountPopoverView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::surface));
}

void AccountPopoverView::rebuild() {
    // The keyboard stays on the control of the same place once the content is made again.
    std::optional<std::size_t> focusedStop;
    if (m_content) {
        const auto stops = KeyboardFocus::tabStops(*m_content);
        const auto found = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
        if (found != stops.end()) focusedStop = static_cast<std::size_t>(found - stops.begin());
    }
    // The old content may be running the click that changed the model: it goes once that ends.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    const AccountPopover& popover = *m_popover;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(m_content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 12, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new Avatar(popover.title(), 32, header), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* title = new PopoverText(popover.title(), Theme::label, Theme::ink, header);
    title->setText(title->fontMetrics().elidedText(title->text(), Qt::ElideRight, popoverWidth - 24 - 42));
    names->addWidget(title);
    const auto subtitle = popover.subtitle();
    if (subtitle) names->addWidget(new PopoverText(*subtitle, Theme::caption, Theme::secondaryInk, header));
    headerRow->addLayout(names, 1);
    header->setAccessibleName(qtText(subtitle ? popover.title() + ", " + *subtitle : popover.title()));
    column->addWidget(header);

    if (popover.menu().invite) {
        auto* area = new QWidget(m_content);
        auto* inviteColumn = new QVBoxLayout(area);
        inviteColumn->setContentsMargins(12, 12, 12, 0);
        inviteColumn->setSpacing(8);
        if (*popover.menu().invite == AccountMenu::Invite::ownersOnly) {
            auto* text = new PopoverText(localized("Ask an owner for an invite link."), Theme::caption,
                                         Theme::secondaryInk, area);
            text->setWordWrap(true);
            inviteColumn->addWidget(text);
        } else {
            auto* button = new InviteButton(area);
            button->setEnabled(!popover.inviting());
            connect(button, &QAbstractButton::clicked, this, [this] { m_popover->invite(); });
            inviteColumn->addWidget(button);
            if (popover.inviteNote()) {
                auto* note = new PopoverText(*popover.inviteNote(), Theme::caption, Theme::secondaryInk, area);
                note->setWordWrap(true);
                inviteColumn->addWidget(note);
            }
        }
        column->addWidget(area);
    }

    column->addSpacing(12);
    column->addWidget(new Hairline(m_content));
    column->addSpacing(4);

    auto* rows = new QWidget(m_content);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(4, 0, 4, 4);
    rowColumn->setSpacing(0);
    for (const auto& row : popover.rows()) {
        auto* button = new MenuRowButton(row, rows);
        connect(button, &QAbstractButton::clicked, this, [this, action = row.action] { m_popover->activate(action); });
        rowColumn->addWidget(button);
    }
    column->addWidget(rows);

    m_layout->addWidget(m_content);
    m_content->show();
    if (focusedStop) {
        const auto stops = KeyboardFocus::tabStops(*m_content);
        if (!stops.empty()) stops[std::min(*focusedStop, stops.size() - 1)]->setFocus(Qt::PopupFocusReason);
    }
}

} // namespace tovrin
