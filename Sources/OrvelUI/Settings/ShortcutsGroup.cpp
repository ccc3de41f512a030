#include "OrvelUI/Settings/ShortcutsGroup.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/Settings/ShortcutRow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"
#include "Platform/Linux/X11KeyCodes.hpp"

namespace tovrin {
namespace {

// A key outside every table: pressed while recording, it is refused as an unsupported key.
constexpr std::uint32_t unknownKey = 0xFFFF;

ModifierFlags::Mask flagsOf(Qt::KeyboardModifiers modifiers) {
    ModifierFlags::Mask flags = 0;
    if (modifiers & Qt::ControlModifier) flags |= ModifierFlags::control;
    if (modifiers & Qt::AltModifier) flags |= ModifierFlags::alternate;
    if (modifiers & Qt::MetaModifier) flags |= ModifierFlags::command;
    if (modifiers & Qt::ShiftModifier) flags |= ModifierFlags::shift;
    return flags;
}

class WarningText : public ThemeText {
public:
    explicit WarningText(QWidget* parent)
        : ThemeText({}, Theme::caption, Theme::accent, parent, Qt::PlainText) {
        setWordWrap(true);
    }
};

} // namespace

// The shortcut as a plain button: the capsule label, the whole of it clickable.
class ShortcutButton : public ThemedButton {
public:
    explicit ShortcutButton(QWidget* parent)
        : ThemedButton(parent)
        , m_label(new ShortcutLabel({}, false, this)) {
        setFocusPolicy(Qt::NoFocus);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void show(const QString& text, bool muted) {
        setText(text);
        m_label->setText(text, muted);
        setFixedSize(m_label->sizeHint());
        m_label->setGeometry(rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    ShortcutLabel* m_label;
};

ShortcutLabel::ShortcutLabel(const QString& text, bool muted, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_muted(muted) {
    setFont(themeFont(12, FontStyle::Weight::medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void ShortcutLabel::setText(const QString& text, bool muted) {
    m_text = text;
    m_muted = muted;
    updateGeometry();
    update();
}

QSize ShortcutLabel::sizeHint() const {
    return {int(std::ceil(fontMetrics().horizontalAdvance(m_text))) + 20, 26};
}

void ShortcutLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsulePath(QRectF(rect())), themeColor(Theme::hoverFill));
    painter.setFont(font());
    painter.setPen(themeColor(m_muted ? Theme::secondaryInk : Theme::ink));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

// The round "Turn off" cross.
class TurnOffButton : public ThemedButton {
public:
    explicit TurnOffButton(QWidget* parent)
        : ThemedButton(parent) {
        setText(localizedText("Turn off"));
        setToolTip(text());
        setAccessibleName(text());
        setFixedSize(18, 18);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor(Theme::tertiaryInk));
        painter.drawEllipse(disc);
        painter.setPen(QPen(themeColor(Theme::surface), 1.4, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = disc.center();
        painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        painter.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
    }
};

ShortcutRowView::ShortcutRowView(std::unique_ptr<ShortcutRow> row, const std::string& label, const std::string& detail,
                                 std::function<bool()> taken, QWidget* parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_taken(std::move(taken)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* controls = new QWidget;
    auto* controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(6);
    m_button = new ShortcutButton(controls);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_row->click(); });
    controlRow->addWidget(m_button, 0, Qt::AlignVCenter);
    m_turnOff = new TurnOffButton(controls);
    connect(static_cast<QAbstractButton*>(m_turnOff), &QAbstractButton::clicked, this, [this] { m_row->turnOff(); });
    controlRow->addWidget(m_turnOff, 0, Qt::AlignVCenter);
    column->addWidget(new PillRow(label, detail, controls, this));
    m_warning = new WarningText(this);
    column->addWidget(m_warning);
    m_changes = m_row->changed.connect([this] { refresh(); });
    refresh();
}

ShortcutRowView::~ShortcutRowView() {
    if (m_filtering) qApp->removeEventFilter(this);
}

void ShortcutRowView::refresh() {
    m_button->show(qtText(m_row->buttonText()), m_row->buttonMuted());
    m_button->setToolTip(qtText(m_row->tooltip()));
    m_turnOff->setVisible(m_row->showsTurnOff());
    const auto warning = m_row->warning(m_taken && m_taken());
    m_warning->setText(warning ? qtText(*warning) : QString());
    m_warning->setVisible(warning.has_value());
    // While listening every key press of the program comes here first.
    if (m_row->listening() && !m_filtering) qApp->installEventFilter(this);
    if (!m_row->listening() && m_filtering) qApp->removeEventFilter(this);
    m_filtering = m_row->listening();
}

bool ShortcutRowView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_row->listening()) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const unsigned long keysym = key->nativeVirtualKey();
    // Modifier keys alone are not shortcuts: wait for the key they are held with.
    if (X11KeyCodes::modifierKey(keysym) || X11KeyCodes::isLockOrModeKey(keysym)) return true;
    m_row->keyDown(X11KeyCodes::settingsKeyCode(keysym).value_or(unknownKey), flagsOf(key->modifiers()));
    return true;
}

ShortcutsGroup::ShortcutsGroup(SettingsStore& store, ShortcutStatus& status, std::function<bool(const KeyCombo&)> trial,
                               QWidget* parent)
    : SettingsGroup("Shortcuts", parent) {
    const Settings& settings = store.current();

    // Changing the dictation key here comes later; the row shows the one in force.
    const auto trigger = settings.hotkey.trigger();
    addRow(new PillRow("Dictation key", "Changing it here is not part of this build yet",
                       new ShortcutLabel(qtText(trigger.label()), false, nullptr), this));

    auto* handsFree = new TovrinSwitch(localizedText("Hands-free"), nullptr);
    handsFree->setChecked(settings.hotkey.handsFree);
    connect(handsFree, &QAbstractButton::toggled, this, [&store](bool on) {
        Settings changed = store.current();
        changed.hotkey.handsFree = on;
        store.save(changed);
    });
    addRow(new PillRow("Hands-free", "Press the key twice, once more to stop", handsFree, this));

    auto record = std::make_unique<ShortcutRow>(ShortcutRow::Given{
        .store = store,
        .status = status,
        .name = "Record Screen",
        .optional = false,
        .read = [](const Settings& s) { return std::optional<KeyCombo>(s.shortcuts.record); },
        .write = [](Settings& s,
                    std::optional<KeyCombo> combo) { s.shortcuts.record = combo.value_or(ShortcutSettings::defaultRecord); },
        .trial = trial});
    addRow(new ShortcutRowView(std::move(record), "Record Screen", "Starts and stops a recording",
                               [&status] { return status.recordTaken; }, this));

    auto* pick = new QWidget;
    auto* pickColumn = new QVBoxLayout(pick);
    pickColumn->setContentsMargins(0, 0, 0, 0);
    pickColumn->setSpacing(6);
    pickColumn->addWidget(new PillRow("Record App or Window…", "Choose what to record first",
                                      new ShortcutLabel(qtText(ShortcutSettings::pickShortcut.display()),
                                                        status.pickTaken, nullptr),
                                      pick));
    if (status.pickTaken) {
        auto* warning = new WarningText(pick);
        warning->setText(localizedText("Another app has this shortcut; use the menu"));
        pickColumn->addWidget(warning);
    }
    addRow(pick);

    auto audio = std::make_unique<ShortcutRow>(ShortcutRow::Given{
        .store = store,
        .status = status,
        .name = "Record Audio",
        .optional = true,
        .read = [](const Settings& s) { return s.shortcuts.recordAudio; },
        .write = [](Settings& s, std::optional<KeyCombo> combo) { s.shortcuts.recordAudio = combo; },
        .trial = std::move(trial)});
    addRow(new ShortcutRowView(std::move(audio), "Record Audio", "Off: from the menus only",
                               [&status] { return status.audioTaken; }, this));
}

} // namespace tovrin
