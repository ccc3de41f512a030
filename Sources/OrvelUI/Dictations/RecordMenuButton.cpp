#include "OrvelUI/Dictations/RecordMenuButton.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

// The borderless chevron that opens the menu: 26 wide.
class ChevronButton : public ThemedButton {
public:
    explicit ChevronButton(QWidget* parent)
        : ThemedButton(parent) {
        setFixedSize(26, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovering() || isDown()) painter.fillPath(capsulePath(rect()), themeColor(Theme::hoverFill));
        drawSymbol(painter, "chevron.down", QRectF((width() - 9) / 2.0, (height() - 9) / 2.0, 9, 9),
                   themeColor(Theme::ink), 2.0);
    }
};

} // namespace

RecordMenuButton::RecordMenuButton(Actions actions, std::string hotkey, ShortcutSettings shortcuts,
                                   std::function<TakenShortcuts()> taken, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_hotkey(std::move(hotkey))
    , m_shortcuts(shortcuts)
    , m_taken(std::move(taken)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_record = new RecordButton([this] { run(RecordMenuItem::Action::record); }, this);
    layout->addWidget(m_record, 0, Qt::AlignVCenter);
    m_chevron = new ChevronButton(this);
    const QString more = qtText(localized("More ways to record"));
    m_chevron->setToolTip(more);
    m_chevron->setAccessibleName(more);
    connect(m_chevron, &QAbstractButton::clicked, this, [this] {
        const auto shown = menu();
        shown->exec(m_chevron->mapToGlobal(QPoint(0, m_chevron->height())));
    });
    layout->addWidget(m_chevron, 0, Qt::AlignVCenter);
}

std::unique_ptr<QMenu> RecordMenuButton::menu() {
    auto shown = std::make_unique<QMenu>(this);
    for (const auto& item : recordMenuItems(m_shortcuts, m_taken ? m_taken() : TakenShortcuts{}, m_hotkey)) {
        if (item.separatorBefore) shown->addSeparator();
        // The shortcut stands in the menu's shortcut column, as a menu shows its own keys; a
        // screen reader hears it as the entry's shortcut, not as words of its name.
        const std::string shortcut = item.shortcut();
        QAction* action = shown->addAction(qtText(shortcut.empty() ? item.title : item.words() + "\t" + shortcut));
        const auto which = item.action;
        connect(action, &QAction::triggered, this, [this, which] { run(which); });
    }
    return shown;
}

void RecordMenuButton::run(RecordMenuItem::Action action) const {
    const std::function<void()>* chosen = nullptr;
    switch (action) {
    case RecordMenuItem::Action::record: chosen = &m_actions.record; break;
    case RecordMenuItem::Action::screen: chosen = &m_actions.screen; break;
    case RecordMenuItem::Action::audio: chosen = &m_actions.audio; break;
    case RecordMenuItem::Action::dictate: chosen = &m_actions.dictate; break;
    }
    if (chosen && *chosen) (*chosen)();
}

} // namespace tovrin
