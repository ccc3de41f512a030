#include "OrvelUI/Settings/ShortcutsGroup.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/Settings/DictationKeyRow.hpp"
#include "OrvelCore/Settings/ShortcutRow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"
#include "OrvelUI/Settings/KeycapViews.hpp"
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

// A fixed shortcut to a screen reader: a label, its job the name and the shortcut the value
// (also in the description, which is what readers speak after the name).
class ShortcutLabelAccessible final : public QAccessibleWidget {
public:
    explicit ShortcutLabelAccessible(ShortcutLabel* label)
        : QAccessibleWidget(label, QAccessible::EditableText)
        , m_label(label) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return m_label->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        return state;
    }

private:
    ShortcutLabel* m_label;
};

QAccessibleInterface* shortcutLabelAccessible(const QString&, QObject* object) {
    if (auto* label = qobject_cast<ShortcutLabel*>(object)) return new ShortcutLabelAccessible(label);
    return nullptr;
}

QFont shortcutFont() { return themeFont(12, FontStyle::Weight::medium); }

} // namespace

// The recorder of one shortcut: the capsule, the whole of it clickable. It is named by the
// shortcut's job; the shortcut it holds ("Off", "Type a shortcut…" while listening) is its
// description, so a screen reader says what it is for before what it is set to.
class ShortcutButton : public ThemedButton {
public:
    ShortcutButton(const QString& job, QWidget* parent)
        : ThemedButton(parent) {
        setFont(shortcutFont());
        setAccessibleName(job);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }
    void show(const QString& text, bool muted) {
        setText(text);
        setAccessibleDescription(text);
        m_muted = muted;
        setFixedSize(ShortcutLabel::sizeFor(font(), text));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ShortcutLabel::paint(painter, QRectF(rect()), text(), m_muted);
        if (KeyboardFocus::showsRingOn(this)) KeyboardFocus::paintRing(painter, QRectF(rect()), height() / 2.0);
    }

private:
    bool m_muted = false;
};

ShortcutLabel::ShortcutLabel(const QString& job, const QString& text, bool muted, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_muted(muted) {
    // Last in, first asked: ahead of the widgets' own factory, before anything asks.
    QAccessible::removeFactory(shortcutLabelAccessible);
    QAccessible::installFactory(shortcutLabelAccessible);
    setFont(shortcutFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(job);
    setAccessibleDescription(text);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

QSize ShortcutLabel::sizeHint() const { return sizeFor(font(), m_text); }

QSize ShortcutLabel::sizeFor(const QFont& font, const QString& text) {
    return {QFontMetrics(font).horizontalAdvance(text) + 20, 26};
}

void ShortcutLabel::paint(QPainter& painter, const QRectF& bounds, const QString& text, bool muted) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
    painter.setFont(shortcutFont());
    painter.setPen(themeColor(muted ? Theme::secondaryInk : Theme::ink));
    painter.drawText(bounds, Qt::AlignCenter, text);
}

void ShortcutLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_text, m_muted);
    if (KeyboardFocus::showsRingOn(this)) KeyboardFocus::paintRing(painter, QRectF(rect()), height() / 2.0);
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
    m_button = new ShortcutButton(localizedText(label), controls);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_row->click(); });
    controlRow->addWidget(m_button, 0, Qt::AlignVCenter);
    m_turnOff = new TurnOffButton(controls);
    connect(static_cast<QAbstractButton*>(m_turnOff), &QAbstractButton::clicked, this, [this] { m_row->turnOff(); });
    controlRow->addWidget(m_turnOff, 0, Qt::AlignVCenter);
    column->addWidget(new PillRow(label, detail, controls, this));
    m_warning = new WarningText(this);
    column->addWidget(m_warning);
    m_changes = m_row->changed.connect([this] { refresh(); });
    // The taken notice follows the recording controller's grabs.
    m_statusChanges = m_row->status().changed.connect([this] { refresh(); });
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

// The custom trigger's menu button: its key caps and a chevron in an outlined capsule.
class CustomTriggerButton : public ThemedButton {
public:
    CustomTriggerButton(const std::vector<KeyCap>& caps, bool saved, QWidget* parent)
        : ThemedButton(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 12, 0);
        row->setSpacing(6);
        if (saved) {
            auto* check = new ThemeText(QStringLiteral("✓"), FontStyle{12, FontStyle::Weight::semibold}, Theme::success,
                                        this, Qt::PlainText);
            check->setAccessibleName(localizedText("Saved"));
            row->addWidget(check);
        }
        auto* keys = new KeycapRow(caps, KeycapLayout::Size::small, true, false, this);
        keys->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(keys);
        row->addSpacing(10); // the chevron
        setFixedHeight(28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovering()) painter.fillPath(capsulePath(QRectF(rect())), themeColor(Theme::hoverFill));
        strokeInside(painter, QRectF(rect()), 1, themeColor(Theme::border), Outline::capsule);
        drawSymbol(painter, QStringLiteral("chevron.down"), QRectF(width() - 12 - 8, (height() - 8) / 2.0, 8, 8),
                   themeColor(Theme::secondaryInk), 1.6);
    }
};

// The field shown while a trigger is recorded: the live caps or the prompt.
class RecorderField : public QWidget {
public:
    RecorderField(const DictationKeyRecorder& recorder, std::function<void()> tap, QWidget* parent)
        : QWidget(parent)
        , m_amber(recorder.problem().has_value())
        , m_tap(std::move(tap)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(15, 3, 15, 3); // 12 inside the drawn field, which leaves room for its halo
        row->setSpacing(6);
        if (!recorder.caps().empty()) {
            row->addWidget(new KeycapRow(recorder.caps(), KeycapLayout::Size::small, true, false, this));
        } else {
            row->addWidget(new ThemeText(localizedText("Press the keys you want to use…"), Theme::body,
                                         Theme::secondaryInk, this));
        }
        row->addStretch(1);
        setMinimumSize(236 + 6, 30 + 6);
        setToolTip(localizedText("Esc to cancel, Delete to clear"));
        setAccessibleName(localizedText("Dictation key"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(3, 3, -3, -3);
        QPainterPath card;
        card.addRoundedRect(bounds, 8, 8);
        painter.fillPath(card, themeColor(Theme::surface));
        const QColor edge = m_amber ? themeColor(Theme::warning) : palette().color(QPalette::Highlight);
        painter.setPen(QPen(edge, 1.5));
        painter.drawRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
        QColor halo = edge;
        halo.setAlphaF(0.3);
        painter.setPen(QPen(halo, 3));
        painter.drawRoundedRect(bounds.adjusted(-1, -1, 1, 1), 10, 10);
    }
    void mousePressEvent(QMouseEvent*) override {
        if (m_tap) m_tap();
    }

private:
    bool m_amber;
    std::function<void()> m_tap;
};

HotkeyRowView::HotkeyRowView(SettingsStore& store, ShortcutStatus& status, std::function<bool(const KeyCombo&)> trial,
                             std::shared_ptr<bool> justSaved, QWidget* parent, HotkeyRowTexts texts)
    : QWidget(parent)
    , m_store(store)
    , m_status(status)
    , m_trial(std::move(trial))
    , m_recorder(std::make_unique<DictationKeyRecorder>(status))
    , m_justSaved(std::move(justSaved)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* slot = new QWidget;
    m_controlSlot = new QHBoxLayout(slot);
    m_controlSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PillRow(texts.title, texts.detail, slot, this));
    m_statusLine = new ThemeText({}, Theme::caption, Theme::secondaryInk, this, Qt::PlainText);
    m_statusLine->setWordWrap(true);
    column->addWidget(m_statusLine);
    // The fn key help: a warning and the way to the key every keyboard has.
    m_fnHelp = new QWidget(this);
    auto* help = new QVBoxLayout(m_fnHelp);
    help->setContentsMargins(0, 0, 0, 0);
    help->setSpacing(8);
    m_fnHelpText = new ThemeText({}, Theme::caption, Theme::accent, m_fnHelp, Qt::PlainText);
    m_fnHelpText->setWordWrap(true);
    help->addWidget(m_fnHelpText);
    auto* fallback = new PillButton(localized("Use Right Ctrl Instead"), false, ControlSize::regular, m_fnHelp);
    connect(fallback, &QAbstractButton::clicked, this, [this] { DictationKeyRow::useFallbackKey(m_store); });
    help->addWidget(fallback, 0, Qt::AlignLeft);
    column->addWidget(m_fnHelp);
    m_recorderChanges = m_recorder->changed.connect([this] { rebuild(); });
    m_statusChanges = status.changed.connect([this] { rebuild(); });
    // A window that is not remade on every change (the first-run window) still shows the key chosen.
    m_settingsChanges = store.changed.connect([this] {
        if (!(m_store.current().hotkey == m_shownHotkey)) rebuild();
    });
    rebuild();
}

HotkeyRowView::~HotkeyRowView() {
    if (m_capturing) {
        qApp->removeEventFilter(this);
        if (QWidget* top = window()) top->releaseKeyboard();
    }
    m_recorderChanges.reset();
    m_statusChanges.reset();
    m_settingsChanges.reset();
}

void HotkeyRowView::startRecording() {
    const Settings& settings = m_store.current();
    const DictationTrigger current = settings.hotkey.trigger();
    const auto own = ShortcutConflict::ownShortcuts(settings.shortcuts.record, settings.shortcuts.recordAudio);
    const auto symbolic = ShortcutConflict::symbolicHotKeys();
    *m_justSaved = false;
    m_modifiersDown.clear();
    auto trial = m_trial;
    m_recorder->start(
        [current, own, symbolic, trial](const DictationTrigger& trigger) {
            return DictationKeyRow::checkTrigger(trigger, current, own, symbolic, trial);
        },
        [store = &m_store, flag = m_justSaved](const DictationTrigger& trigger) {
            *flag = true;
            DictationKeyRow::saveTrigger(*store, trigger);
            // Only while the settings view that owns the flag (and uses the store) is there.
            QTimer::singleShot(2500, qApp, [store, weak = std::weak_ptr<bool>(flag)] {
                const auto alive = weak.lock();
                if (!alive) return;
                *alive = false;
                store->changed.emit(); // the page shows the check mark no longer
            });
        });
}

void HotkeyRowView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_recorder->isListening()) m_recorder->stop();
}

void HotkeyRowView::rebuild() {
    const bool listening = m_recorder->isListening();
    if (listening != m_capturing) {
        m_capturing = listening;
        // Every key goes to the recorder, also those the desktop would take for itself.
        if (listening) {
            qApp->installEventFilter(this);
            if (window()->isVisible()) window()->grabKeyboard();
        } else {
            qApp->removeEventFilter(this);
            window()->releaseKeyboard();
        }
    }
    if (m_control) {
        m_control->hide();
        m_control->deleteLater();
    }
    const HotkeySettings& hotkey = m_store.current().hotkey;
    m_shownHotkey = hotkey;
    const DictationTrigger trigger = hotkey.trigger();
    if (listening) {
        m_control = new RecorderField(*m_recorder, [this] { m_recorder->stop(); }, nullptr);
    } else {
        auto fill = [this](QMenu& menu) {
            const HotkeySettings& now = m_store.current().hotkey;
            for (const HotkeyKey key : DictationKeyRow::choices()) {
                QAction* entry = menu.addAction(qtText(label(key)));
                entry->setCheckable(true);
                entry->setChecked(now.key == key && !now.chord && !now.combo);
                connect(entry, &QAction::triggered, &menu, [store = &m_store, key] { DictationKeyRow::chooseKey(*store, key); });
            }
            menu.addSeparator();
            QAction* custom = menu.addAction(localizedText("Custom Shortcut…"));
            custom->setCheckable(true);
            custom->setChecked(!DictationKeyRow::isListedKey(now));
            connect(custom, &QAction::triggered, this, [this] { startRecording(); });
        };
        if (DictationKeyRow::isListedKey(hotkey)) {
            auto* menu = new PillMenu(trigger.label(), fill, nullptr);
            menu->nameAsChoice(localizedText("Dictation key"));
            m_control = menu;
        } else {
            auto* button = new CustomTriggerButton(trigger.keyCaps(), *m_justSaved, nullptr);
            // Right after a recording, assistive technologies hear what was kept.
            button->setAccessibleName(*m_justSaved ? qtText(localizedFormat("Saved: %@", {trigger.spokenName()}))
                                                   : localizedText("Dictation key"));
            // Its keys are drawn as caps: a screen reader hears them after the name, as it does
            // a listed key's value and the recording shortcuts' keys.
            button->setAccessibleDescription(qtText(trigger.spokenName()));
            connect(button, &QAbstractButton::clicked, this, [button, fill] {
                QMenu menu;
                fill(menu);
                menu.exec(button->mapToGlobal(QPoint(0, button->height())));
            });
            m_control = button;
        }
    }
    m_controlSlot->addWidget(m_control);
    m_control->show();

    const auto fnHelp = DictationKeyRow::fnKeyHelp(hotkey, listening);
    m_fnHelp->setVisible(fnHelp.has_value());
    if (fnHelp) m_fnHelpText->setText(qtText(*fnHelp));

    const auto line = DictationKeyRow::statusLine(m_recorder->problem(), listening, m_status.dictateTaken, hotkey,
                                                  *m_justSaved);
    m_statusLine->setVisible(line.has_value());
    if (line) {
        m_statusLine->setText(qtText(line->text));
        const DynamicColor tone = line->tone == DictationKeyRow::StatusLine::Tone::amber ? Theme::warning
                                  : line->tone == DictationKeyRow::StatusLine::Tone::red ? Theme::accent
                                                                                          : Theme::secondaryInk;
        QPalette palette = m_statusLine->palette();
        palette.setColor(QPalette::WindowText, themeColor(tone));
        m_statusLine->setPalette(palette);
    }
}

bool HotkeyRowView::eventFilter(QObject* watched, QEvent* event) {
    if (!m_recorder->isListening()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::WindowDeactivate && watched == window()) {
        m_recorder->stop(); // leaving the window cancels the recording
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) return true;
    const unsigned long keysym = key->nativeVirtualKey();
    const bool press = event->type() == QEvent::KeyPress;
    if (const auto modifier = X11KeyCodes::modifierKey(keysym)) {
        if (press)
            m_modifiersDown.insert(keysym);
        else
            m_modifiersDown.erase(keysym);
        ModifierFlags::Mask flags = 0;
        for (const unsigned long down : m_modifiersDown)
            if (const auto held = X11KeyCodes::modifierKey(down)) flags |= held->flag;
        m_recorder->modifiersChanged(modifier->keyCode, flags);
        return true;
    }
    if (X11KeyCodes::isLockOrModeKey(keysym)) return true;
    const std::uint32_t code = X11KeyCodes::settingsKeyCode(keysym).value_or(unknownKey);
    if (press)
        m_recorder->feed(ShortcutRecorder::KeyDown{code});
    else
        m_recorder->feed(ShortcutRecorder::KeyUp{code});
    return true;
}

ShortcutsGroup::ShortcutsGroup(SettingsStore& store, ShortcutStatus& status, std::function<bool(const KeyCombo&)> trial,
                               std::shared_ptr<bool> dictationKeySaved, QWidget* parent)
    : SettingsGroup("Shortcuts", parent) {
    const Settings& settings = store.current();

    addRow(new HotkeyRowView(store, status, trial, std::move(dictationKeySaved), this));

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
                                      new ShortcutLabel(localizedText("Record App or Window…"),
                                                        qtText(ShortcutSettings::pickShortcut.display()),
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
