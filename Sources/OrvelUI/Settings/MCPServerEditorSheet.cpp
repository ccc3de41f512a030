#include "OrvelUI/Settings/MCPServerEditorSheet.hpp"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Settings/IntegrationSettingsField.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

using Section = MCPServerEditor::Section;
using Transport = MCPServerConfig::Transport;

QHBoxLayout* formRow(QVBoxLayout* form, const std::string& label, int spacing = 12) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    if (!label.empty()) row->addWidget(formLabel(label, form->parentWidget()));
    form->addLayout(row);
    return row;
}

QuietButton* inkButton(const QString& title, QWidget* parent) {
    return new QuietButton(title, QuietButton::Border::bordered, Theme::ink, parent);
}

// A field is heard by the label its row shows beside it.
QLineEdit* labelled(QLineEdit* field, const std::string& label) {
    field->setAccessibleName(localizedText(label));
    return field;
}

ThemeText* plain(const std::string& text, FontStyle font, DynamicColor colour, QWidget* parent) {
    return new ThemeText(qtText(text), font, colour, parent, Qt::PlainText);
}

// One of the ways a server connects, as a screen reader meets it: a radio button, checked when
// it is the way chosen.
class TransportAccessible final : public QAccessibleWidget {
public:
    TransportAccessible(QAbstractButton* button, bool chosen)
        : QAccessibleWidget(button, QAccessible::RadioButton)
        , m_button(button)
        , m_chosen(chosen) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.checkable = true;
        state.checked = m_chosen;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) m_button->click();
    }

private:
    QAbstractButton* m_button;
    bool m_chosen;
};

// A way to connect in the row of two. The chosen one is the row's single Tab stop; the arrows
// choose the other, as in any group of radio buttons.
class TransportChoice : public QuietButton {
public:
    TransportChoice(const QString& title, bool chosen, QWidget* parent)
        : QuietButton(title, chosen ? Border::bordered : Border::none, chosen ? Theme::ink : Theme::secondaryInk,
                      parent) {
        setAccessibleName(title);
        setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus);
        describeForAccessibility(*this, [chosen](QWidget* widget) -> QAccessibleInterface* {
            return new TransportAccessible(static_cast<QAbstractButton*>(widget), chosen);
        });
    }
    std::function<void()> onArrow;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (onArrow && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                onArrow();
                return;
            }
            break;
        default: break;
        }
        QuietButton::keyPressEvent(event);
    }
};

// The connect button as a screen reader meets it: a push button, heard as unavailable while
// its connection runs, even when it keeps the keyboard meanwhile.
class ConnectAccessible final : public QAccessibleWidget {
public:
    explicit ConnectAccessible(ThemedButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
        , m_button(button) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return m_button->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (m_button->waiting()) state.disabled = true;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && m_button->isEnabled() && !m_button->waiting()) m_button->click();
    }

private:
    ThemedButton* m_button;
};

// A field whose Return does a job of its own (adding the header typed in it) takes the key
// before the sheet's default button, whose shortcut would otherwise win once it is enabled
// and close the sheet without what was typed.
class ReturnClaim final : public QObject {
public:
    ReturnClaim(QLineEdit& field, std::function<bool()> claims)
        : QObject(&field)
        , m_claims(std::move(claims)) {
        field.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_claims()) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_claims;
};

} // namespace

MCPServerEditorSheet::MCPServerEditorSheet(MCPEditing editing, Keychain& keychain, const EngineHost& host,
                                           MCPServerEditor::Callbacks callbacks, QWidget* parent)
    : QDialog(parent) {
    callbacks.dismiss = [this] { done(0); };
    m_editor = std::make_unique<MCPServerEditor>(std::move(editing), keychain, host, std::move(callbacks));
    setModal(true);
    setFixedSize(600, 560);
    setWindowTitle(qtText(m_editor->title()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(plain(m_editor->title(), Theme::sectionTitle, Theme::ink, this));
    if (const auto from = m_editor->fromLine()) {
        column->addSpacing(4);
        column->addWidget(plain(*from, Theme::caption, Theme::secondaryInk, this));
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    applyOverlayScroller(m_scroll, true);
    describeScrollingPanel(*m_scroll, localizedText("Server details"));
    // The form's controls take the keyboard and are scrolled to; the panel is no stop itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    column->addSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    if (!m_editor->editing().isNew) {
        auto* remove = new QuietButton(localizedText("Remove"), QuietButton::Border::bordered, Theme::accent, this);
        // Each header has a Remove of its own: this one is heard as removing the server.
        remove->setAccessibleName(localizedText("Remove Server"));
        connect(remove, &QAbstractButton::clicked, this, [this] { m_editor->removeEntry(); });
        bar->addWidget(remove);
    }
    bar->addStretch(1);
    auto* cancel = inkButton(localizedText("Cancel"), this);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_editor->cancel(); });
    bar->addWidget(cancel);
    m_save = new PrimaryButton(localizedText("Save"), this);
    m_save->setShortcut(QKeySequence(Qt::Key_Return));
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_editor->saveEntry(); });
    bar->addWidget(m_save);
    column->addLayout(bar);

    m_observation = m_editor->changed.connect([this] { rebuild(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { update(); });
    rebuild();
}

MCPServerEditorSheet::~MCPServerEditorSheet() = default;

void MCPServerEditorSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_appeared) return;
    m_appeared = true;
    m_editor->appear();
    // The sheet opens where the person starts: on the server's name.
    if (QWidget* name = m_form ? m_form->findChild<QWidget*>("name") : nullptr) name->setFocus(Qt::OtherFocusReason);
}

void MCPServerEditorSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

void MCPServerEditorSheet::addHeader() {
    m_focusAddedHeader = true;
    m_editor->addHeader();
    m_focusAddedHeader = false; // nothing was added
}

void MCPServerEditorSheet::updateButtons() {
    m_save->setEnabled(m_editor->canSave());
    if (m_addHeader) m_addHeader->setEnabled(m_editor->canAddHeader());
}

MCPServerEditorSheet::HeaderShape MCPServerEditorSheet::headerShape() const {
    HeaderShape shape;
    for (const auto& header : m_editor->headerRows()) shape.emplace_back(header.name, header.readTitle, header.copyTitle);
    return shape;
}

void MCPServerEditorSheet::rebuild() {
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Where the person was: the control with the focus, by name, and the named controls after
    // it in the tab order, in case the rebuild takes that one away (a removed header's row).
    QStringList focusTargets;
    QString focusedName;
    int cursor = -1;
    QWidget* focused = QApplication::focusWidget();
    if (m_form && focused && m_form->isAncestorOf(focused)) {
        focusedName = focused->objectName();
        if (!focusedName.isEmpty()) focusTargets.push_back(focusedName);
        if (auto* field = qobject_cast<QLineEdit*>(focused)) cursor = field->cursorPosition();
        for (QWidget* next = focused->nextInFocusChain(); next && next != focused && m_form->isAncestorOf(next);
             next = next->nextInFocusChain())
            if (!next->objectName().isEmpty()) focusTargets.push_back(next->objectName());
    }
    m_keyboardOnConnect = focusedName == QLatin1String("connect");
    const HeaderShape before = m_shownHeaders;
    // The old form may hold the control whose click changed the editor, still in its click:
    // it is taken out of the scroll area (which would delete it at once) and goes once the
    // event ends. Nothing keeps pointing into it.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_addHeader = nullptr;
    m_shownHeaders = headerShape();
    m_form = buildForm();
    m_scroll->setWidget(m_form);
    m_form->setAutoFillBackground(false); // the sheet's page colour shows through
    m_scroll->verticalScrollBar()->setValue(scrolled);
    updateButtons();
    // Tab goes through the form as it reads, then Remove and Cancel, and the default button
    // last, also while it waits to be enabled.
    KeyboardFocus::arrangeTabOrder(*this);

    // A header just added is where its value is typed next.
    if (std::exchange(m_focusAddedHeader, false))
        for (const auto& shown : m_shownHeaders)
            if (std::ranges::find(before, std::get<0>(shown), [](const auto& row) { return std::get<0>(row); }) ==
                before.end())
                focusTargets.push_front(qtText("header:" + std::get<0>(shown)));
    for (const QString& name : focusTargets) {
        QWidget* target = m_form->findChild<QWidget*>(name);
        if (!target || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus) continue;
        target->setFocus(Qt::OtherFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(target); field && name == focusedName && cursor >= 0)
            field->setCursorPosition(cursor);
        break;
    }
}

QWidget* MCPServerEditorSheet::buildForm() {
    MCPServerEditor& editor = *m_editor;
    const MCPServerConfig& config = editor.config();
    auto* form = new QWidget;
    form->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 16, 14, 16); // room for the scroll bar
    rows->setSpacing(14);
    const auto textField = [&](const std::string& value, const std::string& prompt, bool secure) {
        return secure ? SettingsField::secure(qtText(value), qtText(prompt), std::nullopt, form)
                      : new SettingsField(qtText(value), qtText(prompt), std::nullopt, form);
    };
    const auto onEdit = [this](SettingsField* field, std::function<void(std::string)> set) {
        connect(field, &QLineEdit::textEdited, this, [this, set = std::move(set)](const QString& text) {
            set(text.toStdString());
            updateButtons();
        });
    };

    auto* name = textField(config.name, "Acme Tracker", false);
    name->setObjectName("name");
    onEdit(name, [this](std::string text) { m_editor->setName(std::move(text)); });
    formRow(rows, "Name")->addWidget(labelled(name, "Name"));

    auto* picker = new QWidget(form);
    picker->setFixedWidth(200);
    picker->setAccessibleName(localizedText("Connects by"));
    describeForAccessibility(*picker, [](QWidget* widget) -> QAccessibleInterface* {
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    });
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(4);
    std::vector<TransportChoice*> choices;
    for (const auto& [title, transport] : {std::pair{"URL", Transport::http}, std::pair{"Command", Transport::stdio}}) {
        auto* segment = new TransportChoice(localizedText(title), config.transport == transport, picker);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setObjectName(QStringLiteral("transport:") + QLatin1String(title));
        connect(segment, &QAbstractButton::clicked, this, [this, t = transport] { m_editor->setTransport(t); });
        segments->addWidget(segment);
        choices.push_back(segment);
    }
    // With two ways, every arrow chooses the other one; the form built anew keeps the keyboard
    // on the one that the arrow reached.
    for (std::size_t index = 0; index < choices.size(); ++index) {
        TransportChoice* other = choices[1 - index];
        choices[index]->onArrow = [other] {
            other->setFocus(Qt::TabFocusReason);
            other->click();
        };
    }
    auto* pickerRow = formRow(rows, "Connects by");
    pickerRow->addWidget(picker);
    pickerRow->addStretch(1);

    if (config.transport == Transport::stdio) {
        auto* command = textField(config.command, "npx", false);
        command->setObjectName("command");
        onEdit(command, [this](std::string text) { m_editor->setCommand(std::move(text)); });
        formRow(rows, "Command")->addWidget(labelled(command, "Command"));
        auto* arguments = textField(editor.arguments(), "-y @acme/tracker-mcp", false);
        arguments->setObjectName("arguments");
        onEdit(arguments, [this](std::string text) { m_editor->setArguments(std::move(text)); });
        formRow(rows, "Arguments")->addWidget(labelled(arguments, "Arguments"));
        for (const auto& variable : editor.environmentNames()) {
            auto* value = textField(editor.environmentValue(variable), "", true);
            value->setObjectName(qtText("environment:" + variable));
            onEdit(value, [this, variable](std::string text) { m_editor->setEnvironmentValue(variable, std::move(text)); });
            formRow(rows, variable)->addWidget(labelled(value, variable));
        }
    } else {
        auto* url = textField(config.url, "https://\u2026/mcp", false);
        url->setObjectName("url");
        onEdit(url, [this](std::string text) { m_editor->setURL(std::move(text)); });
        formRow(rows, "URL")->addWidget(labelled(url, "URL"));
        for (const auto& header : editor.headerRows()) {
            auto* row = formRow(rows, header.name);
            auto* controls = new QHBoxLayout;
            controls->setSpacing(8);
            auto* minus = new QuietButton(QString::fromUtf8("\u2212"), QuietButton::Border::none, Theme::secondaryInk, form);
            minus->setToolTip(localizedText("Remove this header"));
            minus->setAccessibleName(qtText(localizedFormat("Remove %@", {header.name})));
            minus->setObjectName(qtText("remove:" + header.name));
            connect(minus, &QAbstractButton::clicked, this, [this, name = header.name] { m_editor->removeHeader(name); });
            controls->addWidget(minus);
            auto* value = textField(header.value, header.prompt, true);
            value->setObjectName(qtText("header:" + header.name));
            onEdit(value, [this, name = header.name](std::string text) { m_editor->setHeaderValue(name, std::move(text)); });
            // The read and copy buttons depend on the value: shown anew once typing ends, when
            // they come or go. Otherwise the form stays as it is, with the focus where it went.
            connect(value, &QLineEdit::editingFinished, this, [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (headerShape() != m_shownHeaders) rebuild();
                    },
                    Qt::QueuedConnection);
            });
            controls->addWidget(labelled(value, header.name), 1);
            if (header.readTitle) {
                auto* read = inkButton(qtText(*header.readTitle), form);
                read->setObjectName(qtText("read:" + header.name));
                read->setToolTip(localizedText("Reads the token from your shell, as Codex does, into Tovrin\u2019s keyring"));
                connect(read, &QAbstractButton::clicked, this, [this, name = header.name] { m_editor->readTokenFromShell(name); });
                controls->addWidget(read);
            }
            if (header.copyTitle) {
                auto* copy = inkButton(qtText(*header.copyTitle), form);
                copy->setObjectName(qtText("copy:" + header.name));
                copy->setToolTip(localizedText("Copies this value from that app\u2019s settings into Tovrin\u2019s keyring"));
                connect(copy, &QAbstractButton::clicked, this, [this, name = header.name] { m_editor->copyImportedValue(name); });
                controls->addWidget(copy);
            }
            row->addLayout(controls, 1);
        }
        auto* add = formRow(rows, "Header");
        auto* controls = new QHBoxLayout;
        controls->setSpacing(8);
        auto* newHeader = textField(editor.newHeader(), "X-API-Key", false);
        newHeader->setObjectName("newHeader");
        onEdit(newHeader, [this](std::string text) { m_editor->setNewHeader(std::move(text)); });
        connect(newHeader, &QLineEdit::returnPressed, this, [this] { addHeader(); });
        new ReturnClaim(*newHeader, [this] { return m_editor->canAddHeader(); });
        controls->addWidget(labelled(newHeader, "Header"), 1);
        auto* addButton = inkButton(localizedText("Add"), form);
        addButton->setObjectName("addHeader");
        connect(addButton, &QAbstractButton::clicked, this, [this] { addHeader(); });
        m_addHeader = addButton;
        controls->addWidget(addButton);
        add->addLayout(controls, 1);
    }

    auto* connectRow = new QHBoxLayout;
    connectRow->setContentsMargins(120, 0, 0, 0);
    connectRow->setSpacing(8);
    auto* connectButton = inkButton(qtText(editor.connectTitle()), form);
    connectButton->setObjectName("connect");
    describeForAccessibility(*connectButton, [](QWidget* widget) -> QAccessibleInterface* {
        return new ConnectAccessible(static_cast<ThemedButton*>(widget));
    });
    // A connection started from the button leaves the keyboard on it, waiting, so that the
    // next key (a second Space to try again) stays on it and its result is heard there.
    if (editor.connecting() && m_keyboardOnConnect) connectButton->setWaiting(true);
    else connectButton->setEnabled(!editor.connecting());
    connect(connectButton, &QAbstractButton::clicked, this, [this] { m_editor->connect(); });
    connectRow->addWidget(connectButton, 0, Qt::AlignVCenter);
    if (editor.status()) {
        auto* status = plain(*editor.status(), Theme::caption, Theme::secondaryInk, form);
        status->setWordWrap(true);
        status->setMaximumHeight(status->fontMetrics().lineSpacing() * 2 + 2);
        status->setObjectName("status");
        connectRow->addWidget(status, 1);
    } else {
        connectRow->addStretch(1);
    }
    rows->addLayout(connectRow);

    if (editor.showsToolPart()) {
        auto* link = textField(config.linkPattern, "https://\u2026/tasks/{identifier}", false);
        link->setObjectName("linkPattern");
        link->setToolTip(localizedText("When the tool answers no link: {id} and {identifier} are filled in"));
        onEdit(link, [this](std::string text) { m_editor->setLinkPattern(std::move(text)); });
        formRow(rows, "Task link")->addWidget(labelled(link, "Task link"));
        rows->addWidget(new Hairline(form));
        rows->addWidget(toolSection(Section::create, form));
        rows->addWidget(new Hairline(form));
        rows->addWidget(toolSection(Section::attach, form));
    }
    rows->addStretch(1);
    return form;
}

QWidget* MCPServerEditorSheet::toolSection(Section section, QWidget* parent) {
    MCPServerEditor& editor = *m_editor;
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ThemeText(localizedText(section == Section::create ? "Creates a task" : "Attaches the evidence"),
                                    Theme::heading, Theme::ink, widget));
    auto* toolRow = new QHBoxLayout;
    toolRow->setSpacing(12);
    toolRow->addWidget(formLabel("Tool", widget));
    auto* menu = new PillMenu(PillMenu::AsWritten{qtText(editor.toolMenuTitle(section))},
                              [this, section](QMenu& items) {
                                  if (section == Section::attach)
                                      items.addAction(localizedText("None"), [this] { m_editor->clearAttachTool(); });
                                  for (const auto& tool : m_editor->tools())
                                      items.addAction(qtText(tool.name), [this, section, tool] { m_editor->selectTool(section, tool); });
                              },
                              widget);
    menu->nameAsChoice(localizedText(section == Section::create ? "Creates a task" : "Attaches the evidence"));
    menu->setEnabled(!editor.tools().empty());
    toolRow->addWidget(menu);
    toolRow->addStretch(1);
    column->addLayout(toolRow);

    const auto tool = editor.chosenTool(section);
    if (!tool) return widget;
    if (!tool->description.empty()) {
        auto* description = plain(tool->description, Theme::caption, Theme::secondaryInk, widget);
        description->setWordWrap(true);
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        auto* indented = new QHBoxLayout;
        indented->addSpacing(120);
        indented->addWidget(description, 1);
        column->addLayout(indented);
    }
    for (const auto& row : editor.fieldRows(section)) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* name = new ThemeText(QString(), FontStyle{12, FontStyle::Weight::medium, FontStyle::Design::monospaced},
                                   Theme::ink, widget, Qt::PlainText);
        name->setFixedWidth(108);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        name->setText(name->fontMetrics().elidedText(qtText(row.label), Qt::ElideMiddle, 108));
        name->setToolTip(qtText(row.input.description));
        line->addWidget(name);
        auto* source = new PillMenu(MCPField::label(row.field.source),
                                    [this, section, input = row.input.name](QMenu& items) {
                                        for (const auto choice : MCPServerEditor::sources(section))
                                            items.addAction(qtText(MCPField::label(choice)), [this, section, input, choice] {
                                                m_editor->setSource(section, input, choice);
                                            });
                                    },
                                    widget);
        source->nameAsChoice(qtText(row.label));
        line->addWidget(source);
        if (row.field.source == MCPField::Source::fixed) {
            // The menu beside says where the value comes from and is heard by the field's name;
            // the fixed value itself is heard as that field's value, holding what it is.
            const QString valueName = qtText(localizedFormat("%@ value", {row.input.name}));
            if (!row.input.options.empty()) {
                auto* options = new PillMenu(PillMenu::AsWritten{qtText(row.field.value.empty() ? localized("Choose") : row.field.value)},
                                             [this, section, row](QMenu& items) {
                                                 for (const auto& option : row.input.options)
                                                     items.addAction(qtText(option), [this, section, input = row.input.name, option] {
                                                         m_editor->setFixedValue(section, input, option);
                                                         rebuild();
                                                     });
                                             },
                                             widget);
                options->nameAsChoice(valueName);
                line->addWidget(options);
            } else {
                auto* value = new SettingsField(qtText(row.field.value), row.input.type == "array" ? QStringLiteral("a, b") : QString(),
                                                std::nullopt, widget);
                connect(value, &QLineEdit::textEdited, this, [this, section, input = row.input.name](const QString& text) {
                    m_editor->setFixedValue(section, input, text.toStdString());
                });
                value->setAccessibleName(valueName);
                line->addWidget(value, 1);
            }
        }
        line->addStretch(row.field.source == MCPField::Source::fixed && row.input.options.empty() ? 0 : 1);
        column->addLayout(line);
    }
    return widget;
}

} // namespace tovrin
