#include "OrvelUI/Recordings/Sidebar.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvelCore/Account/AccountMenu.hpp"
#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Team/TeamSync.hpp"
#include "OrvelUI/Account/AccountPopoverView.hpp"
#include "OrvelUI/Account/PlanPill.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelCore/Theme/ListCursor.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/TabularDigits.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

void fillRounded(QPainter& painter, const QRectF& rect, DynamicColor color) {
    QPainterPath path;
    path.addRoundedRect(rect, 7, 7);
    painter.fillPath(path, themeColor(color));
}

// A square button showing one symbol, tinted in ink, with a hover fill.
class SymbolButton final : public ThemedButton {
public:
    SymbolButton(const char* symbol, double side, const QString& help, QWidget* parent)
        : ThemedButton(parent)
        , m_symbol(symbol)
        , m_side(side) {
        setFixedSize(28, 28);
        setToolTip(help);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovering()) painter.fillPath(capsulePath(QRectF(rect())), themeColor(Theme::hoverFill));
        const QRectF box(width() / 2.0 - m_side / 2, height() / 2.0 - m_side / 2, m_side, m_side);
        paintRecordingsSymbol(painter, m_symbol, box, themeColor(Theme::ink), 1.4);
    }

private:
    const char* m_symbol;
    double m_side;
};

AccountMenu footerMenu(const RecordingsModel& model) {
    return AccountMenu(model.settings.current().team, SpeakerIdentification::accountFullName().value_or(""));
}

// The account button: avatar, name over the team line, and the up-down chevrons.
class AccountButton final : public ThemedButton {
public:
    AccountButton(QWidget* parent)
        : ThemedButton(parent) {
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setToolTip(qtText(localized("Account and team")));
        m_avatar = new Avatar("", 24, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void show(const AccountMenu& menu, bool open) {
        m_name = qtText(menu.name);
        const auto subtitle = HomeScreens::teamFooterSubtitle(menu);
        m_subtitle = subtitle ? qtText(*subtitle) : QString();
        m_open = open;
        setAccessibleName(qtText(HomeScreens::teamFooterAccessibleName(menu)));
        delete m_avatar;
        m_avatar = new Avatar(menu.name, 24, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar->move(10, 10);
        m_avatar->show();
        update();
    }
    QString m_name;
    QString m_subtitle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovering() || m_open) fillRounded(painter, QRectF(rect()), Theme::hoverFill);
        const double left = 10 + 24 + 9;
        const double right = width() - 10 - 9 - 9;
        const QFont nameFont = themeFont(12, FontStyle::Weight::medium);
        const QFont subFont = themeFont(11, FontStyle::Weight::regular);
        const QFontMetricsF nameMetrics(nameFont), subMetrics(subFont);
        const double total = nameMetrics.height() + (m_subtitle.isEmpty() ? 0 : subMetrics.height());
        double y = (height() - total) / 2;
        painter.setFont(nameFont);
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(QRectF(left, y, right - left, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(m_name, Qt::ElideRight, right - left));
        y += nameMetrics.height();
        if (!m_subtitle.isEmpty()) {
            painter.setFont(subFont);
            painter.setPen(themeColor(Theme::secondaryInk));
            painter.drawText(QRectF(left, y, right - left, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             subMetrics.elidedText(m_subtitle, Qt::ElideRight, right - left));
        }
        paintRecordingsSymbol(painter, "chevron.up.chevron.down", QRectF(width() - 10 - 9, height() / 2.0 - 4.5, 9, 9),
                              themeColor(Theme::secondaryInk), 1.4);
    }

private:
    Avatar* m_avatar;
    bool m_open = false;
};

} // namespace

// Item -----------------------------------------------------------------------------------------

SidebarItem::SidebarItem(HomeScreens::SidebarEntry entry, QWidget* parent)
    : QAbstractButton(parent) {
    // A place reads as an item of the list of places, the chosen one selected.
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        auto* item = static_cast<SidebarItem*>(widget);
        return new ItemAccessible(item, {.role = QAccessible::ListItem,
                                         .selected = [item] { return item->entry().selected; },
                                         .press = [item] { item->click(); }});
    });
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    setEntry(std::move(entry));
    clickWhenToggled(*this, [this] { return m_entry.selected; });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void SidebarItem::setEntry(HomeScreens::SidebarEntry entry) {
    m_entry = std::move(entry);
    setText(qtText(localized(m_entry.title)));
    setAccessibleName(text());
    setChecked(m_entry.selected);
    update();
}

void SidebarItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_Home ||
         event->key() == Qt::Key_End) && onArrow) {
        onArrow(event->key());
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarItem::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void SidebarItem::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void SidebarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = m_entry.selected;
    if (selected) fillRounded(painter, QRectF(rect()), Theme::selectedFill);
    else if (m_hovering) fillRounded(painter, QRectF(rect()), Theme::hoverFill);
    const QRectF icon(10, height() / 2.0 - 7, 14, 14);
    paintRecordingsSymbol(painter, m_entry.icon, QRectF(icon.x() + 1, icon.y(), 14, 14),
                          themeColor(selected ? Theme::ink : Theme::secondaryInk), selected ? 1.6 : 1.3);
    const double left = 10 + 16 + 9;
    double right = width() - 10;
    if (m_entry.count && *m_entry.count > 0) {
        const QFont font = themeFont(12, FontStyle::Weight::regular);
        const QString count = QString::number(*m_entry.count);
        // Digits in equal cells: the counts of the places line up at their ends.
        const double advance = TabularDigits::width(font, count);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(themeColor(Theme::secondaryInk));
        TabularDigits::draw(painter, QPointF(right - advance, (height() - metrics.height()) / 2 + metrics.ascent()), count);
        right -= advance + 4;
    }
    const QFont font = themeFont(13, selected ? FontStyle::Weight::semibold : FontStyle::Weight::regular);
    painter.setFont(font);
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(QRectF(left, 0, right - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, right - left));
}

// Update footer ----------------------------------------------------------------------------------

UpdateFooter::UpdateFooter(UpdateStatus& status, std::function<void()> install, QWidget* parent)
    : QAbstractButton(parent)
    , m_status(status)
    , m_install(std::move(install)) {
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_install) m_install();
    });
    m_changed = m_status.changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

void UpdateFooter::refresh() {
    const auto text = menuText(m_status.state(), m_status.busy());
    setVisible(text.has_value());
    if (!text) return;
    m_title = qtText(text->title);
    m_subtitle = qtText(text->subtitle);
    setEnabled(text->enabled);
    setCursor(text->enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(m_title + ", " + m_subtitle);
    update();
}

void UpdateFooter::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void UpdateFooter::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void UpdateFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering && isEnabled()) fillRounded(painter, QRectF(rect()), Theme::hoverFill);
    paintRecordingsSymbol(painter, "arrow.down.circle", QRectF(10 + 5, height() / 2.0 - 7, 14, 14),
                          themeColor(Theme::accent), 1.5);
    const double left = 10 + 24 + 9;
    const double right = width() - 10;
    const QFont titleFont = themeFont(12, FontStyle::Weight::medium);
    const QFont subFont = themeFont(11, FontStyle::Weight::regular);
    const QFontMetricsF titleMetrics(titleFont), subMetrics(subFont);
    double y = (height() - titleMetrics.height() - subMetrics.height()) / 2;
    painter.setFont(titleFont);
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(QRectF(left, y, right - left, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, right - left));
    y += titleMetrics.height();
    painter.setFont(subFont);
    painter.setPen(themeColor(Theme::secondaryInk));
    painter.drawText(QRectF(left, y, right - left, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     subMetrics.elidedText(m_subtitle, Qt::ElideRight, right - left));
}

// Team footer ------------------------------------------------------------------------------------

TeamFooter::TeamFooter(RecordingsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_plan = new PlanPill([this] {
        if (m_model.onOpenPlans) m_model.onOpenPlans();
    }, this);
    column->addWidget(m_plan);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addLayout(row);
    auto* account = new AccountButton(this);
    m_account = account;
    m_settings = new SymbolButton("gearshape", 15, qtText(localized("Settings")), this);
    m_settings->setAccessibleName(qtText(localized("Settings")));
    row->addWidget(m_account, 1);
    row->addWidget(m_settings);
    connect(m_account, &QAbstractButton::clicked, this, [this] { toggleMenu(); });
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        if (m_model.onOpenSettings) m_model.onOpenSettings();
    });
    // The name, the team line and the plan follow the settings file as it changes.
    m_settingsChanged = m_model.settings.changed.connect([this] { refresh(); });
    refresh();
}

QString TeamFooter::name() const { return static_cast<AccountButton*>(m_account)->m_name; }
QString TeamFooter::subtitle() const { return static_cast<AccountButton*>(m_account)->m_subtitle; }

void TeamFooter::refresh() {
    const AccountMenu menu = footerMenu(m_model);
    m_plan->setVisible(menu.showsPlans);
    static_cast<AccountButton*>(m_account)->show(menu, m_popover != nullptr);
}

void TeamFooter::toggleMenu() {
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto* content = new AccountPopoverView(m_model, footerMenu(m_model), [this] {
        if (m_popover) m_popover->close();
    }, nullptr);
    m_popover = new AnchoredPopover(m_account, content, Qt::BottomEdge);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_popover, &QObject::destroyed, this, [this] {
        m_popover = nullptr;
        refresh();
    });
    m_popover->present();
    refresh();
}

// Sidebar ------------------------------------------------------------------------------------------

Sidebar::Sidebar(RecordingsModel& model, TeamSync& team, std::function<void()> installUpdate, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_team(team) {
    setFixedWidth(sidebarWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(1);

    auto* title = new QWidget(this);
    title->setFixedHeight(TopBar::barHeight);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addStretch(1);
    m_search = new SymbolButton("magnifyingglass", 13, qtText(localized("Search (Ctrl+F)")), title);
    m_search->setAccessibleName(qtText(localized("Search")));
    titleRow->addWidget(m_search);
    column->addWidget(title);
    connect(m_search, &QAbstractButton::clicked, this, [this] {
        if (m_model.opened || !m_model.searching) return onSearch ? onSearch() : m_model.startSearch();
        m_model.searching = false;
        m_model.changed.emit();
    });

    for (const auto& entry : HomeScreens::sidebarEntries(model, team)) {
        if (entry.header) {
            auto* header = new ThemeText(qtText(localized(entry.title)), {12, FontStyle::Weight::regular},
                                         Theme::secondaryInk, this, Qt::PlainText);
            header->setContentsMargins(10, 20, 0, 6);
            column->addWidget(header);
            continue;
        }
        auto* item = new SidebarItem(entry, this);
        connect(item, &QAbstractButton::clicked, this, [this, item] {
            m_model.show(item->entry().place);
        });
        item->onArrow = [this, item](int key) { moveFocus(item, key); };
        column->addWidget(item);
        m_items.push_back(item);
    }
    column->addStretch(1);
    m_update = new UpdateFooter(UpdateStatus::shared(), std::move(installUpdate), this);
    column->addWidget(m_update);
    column->addSpacing(4);
    m_footer = new TeamFooter(model, this);
    column->addWidget(m_footer);
    column->addSpacing(12);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void Sidebar::refresh() {
    std::size_t index = 0;
    for (const auto& entry : HomeScreens::sidebarEntries(m_model, m_team)) {
        if (entry.header || index >= m_items.size()) continue;
        m_items[index++]->setEntry(entry);
    }
    // Tab enters the places at the chosen one (the first while a recording is open); the
    // arrows go on from there.
    std::size_t stop = 0;
    for (std::size_t each = 0; each < m_items.size(); ++each)
        if (m_items[each]->entry().selected) stop = each;
    if (std::none_of(m_items.begin(), m_items.end(), [](SidebarItem* item) { return item->hasFocus(); }))
        makeTabStop(stop);
    m_footer->refresh();
}

void Sidebar::makeTabStop(std::size_t index) {
    for (std::size_t each = 0; each < m_items.size(); ++each)
        m_items[each]->setFocusPolicy(each == index ? Qt::StrongFocus : Qt::ClickFocus);
}

void Sidebar::moveFocus(SidebarItem* from, int key) {
    ListCursor cursor;
    cursor.setCount(m_items.size());
    cursor.setCurrent(static_cast<std::size_t>(std::find(m_items.begin(), m_items.end(), from) - m_items.begin()));
    const auto outcome = cursor.press(key == Qt::Key_Up     ? ListCursor::Key::up
                                      : key == Qt::Key_Down ? ListCursor::Key::down
                                      : key == Qt::Key_Home ? ListCursor::Key::home
                                                            : ListCursor::Key::end);
    if (outcome.command != ListCursor::Command::move || !outcome.row) return;
    makeTabStop(*outcome.row);
    m_items[*outcome.row]->setFocus(Qt::TabFocusReason);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::sunken));
}

} // namespace tovrin
