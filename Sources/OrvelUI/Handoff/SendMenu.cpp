#include "OrvelUI/Handoff/SendMenu.hpp"

#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Handoff/SplitHalfButton.hpp"
#include "OrvelUI/Settings/SettingsSymbols.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr double controlHeight = 28;
constexpr double iconSize = 11;
constexpr double iconGap = 5;
constexpr double actionLeading = 10;
constexpr double actionTrailing = 8;
constexpr double menuLeading = 9;
constexpr double menuTrailing = 10;
constexpr double chevronSize = 8;
constexpr double chevronGap = 4;

const char* symbolOf(const HandoffAction& action) {
    using Kind = HandoffAction::Kind;
    switch (action.kind) {
    case Kind::task:
    case Kind::mcp: return "paperplane";
    case Kind::claude:
    case Kind::chatGPT:
    case Kind::claudeCode:
    case Kind::codex: return "sparkles";
    case Kind::email: return "envelope";
    case Kind::copyEmail:
    case Kind::copyMarkdown:
    case Kind::copyPrompt: return "doc.on.doc";
    }
    return "doc.on.doc";
}

QFont titleFont() {
    return themeFont(13, FontStyle::Weight::regular);
}

void addButton(QMenu& menu, SendMenuItems& items, const SendMenuItems::Button& button) {
    QAction* action = menu.addAction(qtText(button.title));
    if (!button.shortcut.empty())
        action->setShortcut(QKeySequence(QString::fromStdString(button.shortcut), QKeySequence::PortableText));
    action->setEnabled(!button.disabled);
    QObject::connect(action, &QAction::triggered, &menu, [&items, item = button.item] { items.run(item); });
}

void fill(QMenu& menu, SendMenuItems& items) {
    menu.clear();
    for (const SendMenuItems::Section& section : items.sections()) {
        if (section.title) menu.addSection(qtText(*section.title));
        else menu.addSeparator();
        for (const SendMenuItems::Entry& entry : section.entries) {
            using Kind = SendMenuItems::Entry::Kind;
            switch (entry.kind) {
            case Kind::button: addButton(menu, items, entry.buttons.front()); break;
            case Kind::submenu: {
                QMenu* submenu = menu.addMenu(qtText(entry.title));
                for (const auto& button : entry.buttons) addButton(*submenu, items, button);
                break;
            }
            case Kind::agent: {
                QMenu* submenu = menu.addMenu(qtText(entry.title));
                const HandoffAgent agent = entry.agent;
                if (entry.openIn) {
                    QObject::connect(submenu->addAction(qtText(*entry.openIn)), &QAction::triggered, submenu,
                                     [&items, agent] { items.openInAgentFolder(agent); });
                }
                QObject::connect(submenu->addAction(localizedText("Open in Folder\u2026")), &QAction::triggered, submenu,
                                 [&items, agent] { items.openInFolder(agent); });
                QObject::connect(submenu->addAction(localizedText("Copy Command")), &QAction::triggered, submenu,
                                 [&items, agent] { items.copyCommand(agent); });
                break;
            }
            }
        }
    }
}

} // namespace

QMenu* makeSendMenu(SendMenuItems& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Built afresh at every opening: a new connection, token or server shows up at once.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &items] { fill(*menu, items); });
    fill(*menu, items);
    return menu;
}

std::optional<std::string> chooseAgentFolder(HandoffAgent agent, QWidget* parent) {
    QFileDialog panel(parent);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, localizedText("Open"));
    panel.setWindowTitle(qtText(localizedFormat("The folder %@ works in",
                                                {agent == HandoffAgent::claude ? "Claude Code" : "Codex"})));
    wearTheme(panel);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
    return panel.selectedFiles().front().toStdString();
}

// The split control -------------------------------------------------------------------------

struct SendMenu::Layout {
    QRectF action;
    QRectF icon;
    QRectF title;
    QRectF divider;
    QRectF menu;
    QRectF send;
    QRectF chevron;
};

SendMenu::SendMenu(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain,
                   SendMenuItems::ContextSource context, std::optional<std::vector<HandoffTask>> only,
                   std::function<void()> openIntegrations, QWidget* parent)
    : QWidget(parent)
    , m_handoff(handoff)
    , m_settings(settings)
    , m_keychain(keychain)
    , m_items(std::make_unique<SendMenuItems>(handoff, settings, keychain)) {
    m_items->context = std::move(context);
    m_items->only = std::move(only);
    m_items->openIntegrations = std::move(openIntegrations);
    m_items->facts = RecordingMenus::Facts{.mine = true, .shared = std::nullopt, .audio = false, .followUp = false};
    m_items->perform = [](const RecordingMenuItem&) {};
    m_items->isDisabled = [](const RecordingMenuItem&) { return false; };
    m_items->chooseFolder = [this](HandoffAgent agent, std::function<void(std::optional<std::string>)> done) {
        done(chooseAgentFolder(agent, this));
    };
    m_menu = makeSendMenu(*m_items, this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_actionHalf = new SplitHalfButton(this);
    m_actionHalf->setToolTip(localizedText(m_items->only ? "Repeat the last way out for these tasks"
                                                         : "Repeat the last way out (the menu has the rest)"));
    m_menuHalf = new SplitHalfButton(this);
    m_menuHalf->setToolTip(localizedText("Share, copy, or send to an agent or a task system"));
    m_menuHalf->setAccessibleName(localizedText("More ways to send"));
    for (const auto& entry : {std::pair{m_actionHalf, Half::action}, std::pair{m_menuHalf, Half::menu}}) {
        SplitHalfButton* half = entry.first;
        const Half which = entry.second;
        half->openMenu = [this] { openMenu(); };
        half->onHover = [this, which](bool entered) {
            if (entered) m_hovering = which;
            else if (m_hovering == which) m_hovering.reset();
            update();
        };
    }
    connect(m_actionHalf, &QAbstractButton::clicked, this, [this] { performMain(); });
    connect(m_menuHalf, &QAbstractButton::clicked, this, [this] { openMenu(); });
    m_changed = m_handoff.changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

SendMenu::~SendMenu() = default;

HandoffAction SendMenu::mainAction() const {
    return SendMenuItems::repeatableLast(m_handoff.last(), m_settings.current().integrations, m_keychain);
}

QString SendMenu::mainTitle() const {
    return qtText(mainAction().title(m_settings.current().integrations, !m_items->only));
}

void SendMenu::refresh() {
    setEnabled(!m_handoff.sending());
    const Layout parts = layout();
    m_actionHalf->setGeometry(parts.action.toAlignedRect());
    m_menuHalf->setGeometry(parts.menu.toAlignedRect());
    m_actionHalf->setAccessibleName(mainTitle());
    updateGeometry();
    update();
}

QAbstractButton* SendMenu::actionHalf() const { return m_actionHalf; }
QAbstractButton* SendMenu::menuHalf() const { return m_menuHalf; }

void SendMenu::openMenu() {
    if (!isEnabled()) return;
    m_menu->popup(mapToGlobal(layout().menu.bottomLeft().toPoint() + QPoint(0, 4)));
}

SendMenu::Layout SendMenu::layout() const {
    const QFontMetricsF metrics(titleFont());
    Layout parts;
    const double titleWidth = std::ceil(metrics.horizontalAdvance(mainTitle()));
    const double actionWidth = actionLeading + iconSize + iconGap + titleWidth + actionTrailing;
    parts.action = QRectF(0, 0, actionWidth, controlHeight);
    parts.icon = QRectF(actionLeading, (controlHeight - iconSize) / 2, iconSize, iconSize);
    parts.title = QRectF(actionLeading + iconSize + iconGap, 0, titleWidth, controlHeight);
    parts.divider = QRectF(actionWidth, 0, 1, controlHeight);
    const double sendWidth = std::ceil(metrics.horizontalAdvance(localizedText("Send")));
    const double menuWidth = std::max(controlHeight, menuLeading + sendWidth + chevronGap + chevronSize + menuTrailing);
    parts.menu = QRectF(actionWidth + 1, 0, menuWidth, controlHeight);
    parts.send = QRectF(parts.menu.left() + menuLeading, 0, sendWidth, controlHeight);
    parts.chevron = QRectF(parts.send.right() + chevronGap, (controlHeight - chevronSize) / 2, chevronSize, chevronSize);
    return parts;
}

QSize SendMenu::sizeHint() const {
    const Layout parts = layout();
    return {static_cast<int>(std::ceil(parts.menu.right())), static_cast<int>(controlHeight)};
}

void SendMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const Layout parts = layout();
    const QRectF whole(0, 0, parts.menu.right(), controlHeight);
    const QPainterPath capsule = capsulePath(whole);
    painter.save();
    painter.setClipPath(capsule);
    if (m_hovering == Half::action) painter.fillRect(parts.action, themeColor(Theme::hoverFill));
    if (m_hovering == Half::menu) painter.fillRect(parts.menu, themeColor(Theme::hoverFill));
    painter.fillRect(parts.divider, themeColor(Theme::border));
    painter.restore();
    strokeInside(painter, whole, 1, themeColor(Theme::border), Outline::capsule);

    const QColor ink = themeColor(Theme::ink);
    const char* symbol = symbolOf(mainAction());
    // The paper plane is the settings' own drawing, shared rather than drawn twice.
    if (std::string_view(symbol) == "paperplane") paintSettingsSymbol(painter, symbol, parts.icon, ink, 1.3);
    else drawSymbol(painter, symbol, parts.icon, ink, 1.3);
    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(parts.title, Qt::AlignVCenter | Qt::AlignLeft, mainTitle());
    painter.drawText(parts.send, Qt::AlignVCenter | Qt::AlignLeft, localizedText("Send"));
    drawSymbol(painter, "chevron.down", parts.chevron, themeColor(Theme::secondaryInk), 2);
}

void SendMenu::performMain() {
    if (!m_items->context) return;
    const auto context = m_items->context();
    if (!context) return;
    m_handoff.perform(mainAction(), *context, m_items->only, m_items->recordingFolder, m_items->exporter);
}

} // namespace tovrin
