#include "OrvelUI/Settings/RecordingGroupsViews.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QWindow>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Settings/EngineGroups.hpp"
#include "OrvelCore/Settings/NoteTemplateGroup.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ProgressRing.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// The editor's text on a card with an outline.
class InstructionsEditor : public QPlainTextEdit {
public:
    explicit InstructionsEditor(QWidget* parent)
        : QPlainTextEdit(parent) {
        setFrameShape(QFrame::NoFrame);
        setMinimumHeight(160);
        // Instructions are prose: Tab goes on to the sheet's buttons, so the keyboard can leave.
        setTabChangesFocus(true);
        setFont(themeFont(Theme::body));
        viewport()->setAutoFillBackground(false);
        setViewportMargins(8, 8, 8, 8);
        applyOverlayScroller(this, true);
        restyle();
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { restyle(); });
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            // The card lies under the margins too; the viewport paints the part inside them.
            const QRectF card = QRectF(viewport()->rect()).adjusted(-8, -8, 8, 8);
            QPainterPath shape;
            shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            painter.fillPath(shape, themeColor(Theme::surface));
        }
        QPlainTextEdit::paintEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        update();
    }

private:
    void restyle() {
        QPalette colours = palette();
        colours.setColor(QPalette::Text, themeColor(Theme::ink));
        colours.setColor(QPalette::Base, themeColor(Theme::surface));
        setPalette(colours);
        setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: %1; color: %3; border: 1px solid %4; border-radius: 8px; }"
                           "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                           "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(themeColor(Theme::surface).name(), themeColor(Theme::border).name(), themeColor(Theme::ink).name(),
                     themeColor(Theme::strongBorder).name()));
    }
};

QuietButton* inkButton(const QString& title, QWidget* parent) {
    return new QuietButton(title, QuietButton::Border::bordered, Theme::ink, parent);
}

// One check item; choosing the ticked one does nothing.
void addCheckItem(QMenu& menu, const QString& text, bool checked, std::function<void()> choose, bool enabled = true) {
    QAction* item = menu.addAction(text);
    item->setCheckable(true);
    item->setChecked(checked);
    item->setEnabled(enabled);
    QObject::connect(item, &QAction::triggered, &menu, [checked, choose = std::move(choose)] {
        if (!checked && choose) choose();
    });
}

PillMenu* entriesMenu(const std::string& title, std::vector<EngineGroups::MenuEntry> entries,
                      std::function<void(const std::string& value)> choose) {
    return new PillMenu(title,
                        [entries = std::move(entries), choose = std::move(choose)](QMenu& menu) {
                            for (const auto& entry : entries) {
                                if (entry.dividerBefore) menu.addSeparator();
                                addCheckItem(menu, qtText(entry.title), entry.ticked,
                                             entry.chooses ? std::function<void()>([choose, value = entry.value] {
                                                 choose(value);
                                             })
                                                           : std::function<void()>());
                            }
                        },
                        nullptr);
}

} // namespace

// ---- The template editor

TemplateEditorSheet::TemplateEditorSheet(const std::string& name, const std::string& text, const std::string& original,
                                         std::function<void(const std::string& text)> save, QWidget* parent)
    : QDialog(parent)
    , m_original(original) {
    setModal(true);
    setWindowTitle(qtText(name));
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(new ThemeText(qtText(name), Theme::heading, Theme::ink, this, Qt::PlainText));
    auto* explanation = new ThemeText(localizedText("How the notes are written for this kind of recording. They keep "
                                                    "the recording’s language."),
                                      Theme::caption, Theme::secondaryInk, this, Qt::PlainText);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    m_text = new InstructionsEditor(this);
    m_text->setPlainText(qtText(text));
    m_text->setAccessibleName(localizedText("Instructions"));
    column->addWidget(m_text, 1);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    if (!original.empty()) {
        m_reset = inkButton(localizedText("Reset"), this);
        connect(m_reset, &QAbstractButton::clicked, this, [this] { m_text->setPlainText(qtText(m_original)); });
        bar->addWidget(m_reset);
        connect(m_text, &QPlainTextEdit::textChanged, this, [this] { updateReset(); });
        updateReset();
    }
    bar->addStretch(1);
    auto* cancel = inkButton(localizedText("Cancel"), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject); // Escape rejects too
    bar->addWidget(cancel);
    auto* saveButton = new PrimaryButton(localizedText("Save"), this);
    saveButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return)); // Return alone types a new line
    connect(saveButton, &QAbstractButton::clicked, this, [this, save = std::move(save)] {
        const std::string typed = m_text->toPlainText().toStdString();
        accept();
        if (save) save(trimmed(typed));
    });
    bar->addWidget(saveButton);
    column->addLayout(bar);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void TemplateEditorSheet::updateReset() {
    if (m_reset) m_reset->setEnabled(m_text->toPlainText().toStdString() != m_original);
}

void TemplateEditorSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

// ---- Note templates

NoteTemplateGroupView::NoteTemplateGroupView(SettingsStore& store, QWidget* parent)
    : SettingsGroup("Note templates", parent)
    , m_store(store) {
    const RecordingSettings& recording = store.current().recording;
    const std::string chosen = recording.defaultTemplate;
    addRow(new PillRow("Template", "What new notes follow",
                       new PillMenu(NoteTemplateGroup::menuTitle(recording),
                                    [&store, chosen, recording](QMenu& menu) {
                                        addCheckItem(menu, localizedText("Automatic"), chosen == "auto",
                                                     [&store] { NoteTemplateGroup::chooseDefault(store, "auto"); });
                                        for (const auto id : NoteTemplateGroup::allTemplates) {
                                            const std::string value(rawValue(id));
                                            addCheckItem(menu, qtText(NoteTemplate::title(id)), chosen == value,
                                                         [&store, value] { NoteTemplateGroup::chooseDefault(store, value); },
                                                         NoteTemplateGroup::isSelectable(recording, id));
                                        }
                                    },
                                    nullptr),
                       nullptr));
    for (const auto id : NoteTemplateGroup::allTemplates) {
        auto* open = inkButton(qtText(NoteTemplateGroup::editTitle(recording, id)), nullptr);
        open->setAccessibleName(qtText(NoteTemplateGroup::editName(recording, id)));
        connect(open, &QAbstractButton::clicked, this, [this, id] { edit(id); });
        // The titles and details are already in the interface's language.
        auto* row = new PillRow(NoteTemplate::title(id), NoteTemplateGroup::detail(recording, id), open, nullptr);
        addRow(row);
    }
}

NoteTemplateGroupView::~NoteTemplateGroupView() {
    if (m_sheet) m_sheet->deleteLater();
}

void NoteTemplateGroupView::edit(NoteTemplate::ID id) {
    if (m_sheet) m_sheet->close();
    const RecordingSettings& recording = m_store.current().recording;
    // The sheet belongs to the window: the page is remade when the settings change.
    m_sheet = new TemplateEditorSheet(NoteTemplate::title(id), NoteTemplateGroup::effectiveInstructions(recording, id),
                                      std::string(NoteTemplate::defaultGuidance(id)),
                                      [store = &m_store, id](const std::string& text) {
                                          NoteTemplateGroup::save(*store, id, text);
                                      },
                                      window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

// ---- Claude Code and Codex

EngineGroupsView::EngineGroupsView(SettingsStore& store, EngineStatusModel& model, Workspace* workspace,
                                   const EngineHost* host, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(model)
    , m_workspace(workspace)
    , m_host(host) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_modelChanges = model.changed.connect([this] { rebuild(); });
    // Coming back from a terminal where the user installed a tool or signed in checks again.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused) m_model.refresh();
    });
    rebuild();
}

EngineGroupsView::~EngineGroupsView() {
    m_modelChanges.reset();
}

void EngineGroupsView::rebuild() {
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SettingsStore& store = m_store;
    const RecordingSettings& recording = store.current().recording;
    for (const SummaryEngine engine : {SummaryEngine::claude, SummaryEngine::codex}) {
        const auto status = m_model.status(engine);
        auto* group = new SettingsGroup(title(engine), m_content);
        QWidget* control = nullptr;
        switch (EngineGroups::statusControl(status)) {
        case EngineGroups::StatusControl::spinner: control = new ProgressRing(ProgressRing::Size::small); break;
        case EngineGroups::StatusControl::install: {
            auto* install = inkButton(localizedText("Install…"), nullptr);
            install->setAccessibleName(qtText(EngineGroups::installName(engine)));
            connect(install, &QAbstractButton::clicked, this, [this, engine] {
                const auto& pages = EngineStatus::setupPages();
                if (const auto page = pages.find(engine); page != pages.end() && m_workspace)
                    (void)m_workspace->openURL(page->second);
            });
            control = install;
            break;
        }
        case EngineGroups::StatusControl::signIn: {
            auto* signIn = inkButton(localizedText("Sign In…"), nullptr);
            signIn->setAccessibleName(qtText(EngineGroups::signInName(engine)));
            connect(signIn, &QAbstractButton::clicked, this, [this, engine, executable = *status->executable] {
                if (m_host) EngineStatus::openSignIn(*m_host, executable, engine);
            });
            control = signIn;
            break;
        }
        case EngineGroups::StatusControl::none: control = new QWidget; break;
        }
        group->addRow(new PillRow(EngineGroups::statusLabel(engine, status), EngineGroups::statusDetail(status), control, nullptr));
        if (EngineGroups::showsModelRows(status)) {
            // Both groups have a Model row: each drop-down is heard with its tool.
            if (engine == SummaryEngine::claude) {
                auto* menu = entriesMenu(EngineGroups::claudeTitle(recording), EngineGroups::claudeEntries(recording),
                                         [&store](const std::string& id) { EngineGroups::chooseClaudeModel(store, id); });
                group->addRow(new PillRow("Model", "For summaries and Ask", menu, nullptr));
                menu->nameAsChoice(qtText(EngineGroups::modelMenuName(engine)));
            } else {
                const auto catalogue = m_model.codexModels();
                auto* menu = entriesMenu(EngineGroups::codexTitle(recording, catalogue),
                                         EngineGroups::codexEntries(recording, catalogue),
                                         [&store, catalogue](const std::string& slug) {
                                             EngineGroups::chooseCodexModel(store, slug, catalogue);
                                         });
                group->addRow(new PillRow("Model", "For summaries and Ask", menu, nullptr));
                menu->nameAsChoice(qtText(EngineGroups::modelMenuName(engine)));
                group->addRow(new PillRow("Reasoning effort", "More is slower and more thorough",
                                          entriesMenu(EngineGroups::effortTitle(recording.codexEffort),
                                                      EngineGroups::effortEntries(recording, catalogue),
                                                      [&store](const std::string& effort) {
                                                          EngineGroups::chooseEffort(store, effort);
                                                      }),
                                          nullptr));
            }
        }
        column->addWidget(group);
    }
    layout()->addWidget(m_content);
}

} // namespace tovrin
