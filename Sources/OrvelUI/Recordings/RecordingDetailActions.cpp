// What the detail view does for its menus and buttons: the More menu, exports and copies, the
// share button, the bar over picked tasks and the task popovers.
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/TeamDocuments.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <QApplication>
#include <QMenu>

#include <cmath>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/DetailActions.hpp"
#include "OrvelUI/Handoff/SelectionBar.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "OrvelUI/Notes/RtfWriter.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/NotesAreaControls.hpp"
#include "OrvelUI/Recordings/RecordingDetailViewParts.hpp"
#include "OrvelUI/Recordings/TaskRowView.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"

namespace tovrin {

using namespace DetailViewParts;

std::unique_ptr<QMenu> RecordingDetailView::buildMoreMenu() {
    const auto facts = DetailActions::menuFacts(m_detail);
    const auto sections = DetailActions::moreMenu(facts);
    if (sections.empty()) return nullptr;
    const auto available = availability();
    auto menu = std::make_unique<QMenu>(this);
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (index > 0) menu->addSeparator();
        for (const RecordingMenuItem& item : sections[index]) {
            QAction* action = menu->addAction(qtText(RecordingMenus::title(item, facts, true)));
            action->setEnabled(!DetailActions::isDisabled(item, available));
            connect(action, &QAction::triggered, this, [this, item] { perform(item); });
        }
    }
    return menu;
}

void RecordingDetailView::perform(const RecordingMenuItem& item) {
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    using Case = RecordingMenuItem::Case;
    // The share button's entries (copies, hand-offs, sharing) run through the hand-off.
    if (item.type == Case::exportMedia) {
        if (const auto file = m_detail.videoFile()) exportFile(*file, file->filename().string());
    } else if (item.type == Case::exportNotes) {
        if (!record || !m_detail.summaryMarkdown()) return;
        try {
            exportFile(model.library.file(record->id, "summary.md"), DetailActions::exportName(record->displayTitle(), ".md"));
        } catch (const std::exception&) {
            showNotice(localized("The file couldn’t be exported."));
        }
    } else if (item.type == Case::exportEvidence) {
        exportEvidence();
    } else if (item.type == Case::showInFinder) {
        if (const auto file = m_detail.videoFile(); file && m_services.workspace) m_services.workspace->reveal(*file);
    } else if (item.type == Case::regenerateNotes) {
        if (record && model.onRedoNotes) model.onRedoNotes(record->id);
    } else if (item.type == Case::redo) {
        if (record && model.onRedo) model.onRedo(record->id);
    } else if (item.type == Case::trash) {
        if (record) model.requestTrash({record->id});
    } else if (item.type == Case::copyTranscript) {
        const auto transcript = m_detail.transcriptMarkdown();
        if (!transcript) return;
        copyPlainText(*transcript);
        model.handoff.show(localized("Transcript copied"));
    } else if (item.type == Case::copyMediaLink) {
        if (m_teamDocuments) m_teamDocuments->copyMediaLink([this](const std::string& address) { copyPlainText(address); });
    } else if (item.type == Case::followUpEmail) {
        if (!record) return;
        model.show(RecordingsPlace::ask);
        // Asked of the same conversation as the dock's questions.
        AskModel& asked = m_services.ask ? *m_services.ask : model.ask;
        asked.ask(localized("Write a follow-up email"), record->id, false);
    }
}

void RecordingDetailView::copyPlainText(const std::string& text) {
    PasteboardSnapshot snapshot;
    snapshot.items.push_back({{"text/plain", text}});
    if (m_services.pasteboard) m_services.pasteboard->restore(snapshot);
}

void RecordingDetailView::copyForEmail() {
    const auto record = m_detail.info();
    if (!record) return;
    const auto context = m_detail.model().handoffContext(*record);
    if (!context) return;
    const Handoff::Email email = Handoff::email(*context, std::nullopt);
    const QString html = qtText(email.html);
    PasteboardSnapshot snapshot;
    snapshot.items.push_back({{"text/html", email.html}, {"text/rtf", rtfOfHtml(html)}, {"text/plain", email.text}});
    if (m_services.pasteboard) m_services.pasteboard->restore(snapshot);
}

void RecordingDetailView::exportFile(const std::filesystem::path& source, const std::string& suggestedName) {
    std::optional<std::filesystem::path> target;
    if (m_services.chooseExportTarget) {
        target = m_services.chooseExportTarget(suggestedName);
    } else {
        target = askForSaveFile(this, suggestedName);
    }
    if (!target) return;
    showNotice(DetailActions::exportFile(source, *target));
}

std::optional<HandoffContext> RecordingDetailView::handoffContext() const {
    return m_detail.handoffContext();
}

void RecordingDetailView::rebuildShareButton() {
    if (!m_trailing || !offersHandoff()) return;
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    const auto step = m_detail.processingStep();
    const bool saving = step == RecordingLive::Step::saving;
    const bool ownRecording = record.has_value();
    if (!ownRecording && !m_detail.sharedEntry()) {
        if (m_share) {
            m_share->hide();
            m_share->deleteLater();
            m_share = nullptr;
        }
        m_shareInputs.reset();
        return;
    }
    const std::optional<bool> shared =
        ownRecording && !saving ? std::optional(model.isShared(*record)) : std::nullopt;
    const std::optional<std::string> primaryTitle =
        ownRecording && step ? std::optional<std::string>("Share recording") : std::nullopt;
    const RecordingMenus::Facts facts = DetailActions::menuFacts(m_detail);
    const auto inputs = std::tuple(shared, primaryTitle, facts);
    // The button holds what it was made with; it is made again only when that changes.
    if (m_share && m_shareInputs == inputs) return;
    m_shareInputs = inputs;

    ShareButton::Options options;
    options.context = [this] { return handoffContext(); };
    if (ownRecording) options.exporter = [this] { return evidenceExporter(); };
    options.openIntegrations = [&model] {
        if (model.onOpenIntegrations) model.onOpenIntegrations();
    };
    if (shared) {
        options.sharing = ShareButton::Sharing{*shared, [&model, id = record->id](bool share) {
                                                   if (model.onShare) model.onShare(id, share);
                                               }};
    }
    options.primaryTitle = primaryTitle;
    options.menuOnly = !ownRecording;
    options.facts = facts;
    options.perform = [this](const RecordingMenuItem& item) { perform(item); };
    options.isDisabled = [this](const RecordingMenuItem& item) {
        return DetailActions::isDisabled(item, availability());
    };
    if (ownRecording) {
        options.teamLink = [this]() -> std::optional<std::string> {
            const auto current = m_detail.info();
            TeamSync* team = m_detail.model().team;
            if (!current || !team) return std::nullopt;
            return DetailActions::teamLink(team->publishedSlug(*current), current->id);
        };
    } else {
        options.teamLink = [] { return std::optional<std::string>(); };
    }
    options.copyText = [this](const std::string& text) { copyPlainText(text); };

    auto* button = new ShareButton(model.handoff, *m_services.settings, *m_services.keychain, std::move(options),
                                   m_trailing->parentWidget());
    if (m_share) {
        // A share or stop-sharing done by keyboard makes the button again: the new one takes the
        // keyboard on the same half before the old one goes, so it does not fall to the next
        // control (and a screen reader hears no control in passing).
        QWidget* focused = QApplication::focusWidget();
        const bool onAction = focused && focused == m_share->actionHalf();
        const bool onMenu = focused && focused == m_share->menuHalf();
        delete m_trailing->replaceWidget(m_share, button); // the old button's layout item is ours to free
        if (onAction || onMenu) {
            QAbstractButton* half = onAction && button->actionHalf() ? button->actionHalf() : button->menuHalf();
            button->show();
            KeyboardFocus::arrangeTabOrder(*this);
            if (half) half->setFocus(Qt::OtherFocusReason);
        }
        m_share->hide();
        m_share->deleteLater();
    } else {
        m_trailing->insertWidget(0, button);
    }
    m_share = button;
}

void RecordingDetailView::updateBottomBar() {
    RecordingsModel& model = m_detail.model();
    const bool picking = m_detail.selecting && m_detail.info() && offersHandoff();
    const auto tasks = picking ? m_detail.selectedTasks() : std::vector<HandoffTask>{};
    if (m_selectionBar && (!picking || tasks != m_selectionTasks)) {
        m_selectionBar->hide();
        m_selectionBar->deleteLater();
        m_selectionBar = nullptr;
    }
    if (picking && !m_selectionBar) {
        m_selectionTasks = tasks;
        m_selectionBar = new SelectionBar(
            model.handoff, *m_services.settings, *m_services.keychain, [this] { return handoffContext(); }, tasks,
            [&model] {
                if (model.onOpenIntegrations) model.onOpenIntegrations();
            },
            [this] {
                m_detail.clearSelection();
                // The bar and the keyboard in it go; Select, which started the picking, takes it.
                m_focusWanted = FocusWanted{.selectTasks = true};
                refresh();
            },
            720, m_main);
        if (auto exporter = evidenceExporter()) m_selectionBar->sendMenu()->items().exporter.emplace(std::move(*exporter));
        m_selectionBar->show();
    }
    // The bar over picked tasks takes the ask bar's place, over a fade of its own (the dock
    // raises its own fade whenever the model changes).
    if (m_dock) {
        m_dock->bar()->setVisible(!picking);
        m_dock->fade()->setVisible(!picking);
    }
    if (picking && !m_selectionFade) m_selectionFade = new AskBarFade(m_main);
    if (m_selectionFade) m_selectionFade->setVisible(picking);
    placeBottom();
}

void RecordingDetailView::placeBottom() {
    if (!m_main) return;
    const int width = m_main->width();
    if (m_selectionBar) {
        // 40 each side, 20 below; the capsule's own shadow margin is part of the bar.
        const int barWidth = std::max(0, width - 2 * columnMargin);
        const int height = m_selectionBar->sizeHint().height();
        const int top = m_main->height() - 20 - height;
        m_selectionBar->setGeometry(columnMargin, top, barWidth, height);
        if (m_selectionFade) {
            m_selectionFade->setGeometry(0, top - 36 + SelectionBar::shadowMargin, width, m_main->height() - top + 36);
            m_selectionFade->raise();
        }
        m_selectionBar->raise();
    }
    if (m_toast && m_toast->isVisible()) {
        const QSize size = m_toast->sizeHint();
        const int room = std::min(static_cast<int>(DetailLayout::columnWidth), std::max(0, width - 2 * columnMargin));
        const int shown = std::min(size.width(), room);
        m_toast->setGeometry((width - shown) / 2, m_main->height() - 84 - size.height(), shown, size.height());
        m_toast->raise();
    }
}

TaskPopover* RecordingDetailView::taskPopover() const {
    return static_cast<TaskPopover*>(m_popover.data());
}

QWidget* RecordingDetailView::makeTaskPopover(const HandoffTask& task) {
    if (!offersHandoff()) return nullptr;
    const auto context = handoffContext();
    if (!context) return nullptr;
    RecordingsModel& model = m_detail.model();
    TaskPopover::Actions actions;
    actions.openIntegrations = [&model] {
        if (model.onOpenIntegrations) model.onOpenIntegrations();
    };
    actions.seek = [this](double seconds) { seek(seconds); };
    if (m_evidence && m_services.pasteboard) actions.copyCard = [this](const EvidenceItem& item) { copyEvidence(item); };
    if (m_evidence) actions.saveEvidence = [this](const EvidenceItem& item, bool gif) { saveEvidence(item, gif); };
    auto* popover = new TaskPopover(task, *context, evidenceExporter(), model.handoff, *m_services.settings,
                                    *m_services.keychain, m_services.mainQueue, std::move(actions));
    m_popover = popover;
    return popover;
}

TaskPopover* RecordingDetailView::openTaskPopover(const HandoffTask& task) {
    const std::string key = HandoffContext::momentKey(task.text, task.time);
    for (QWidget* child : findChildren<QWidget*>()) {
        auto* row = dynamic_cast<TaskRowView*>(child);
        if (!row || !row->handoffButton() || row->property("taskKey").toString() != qtText(key)) continue;
        m_popoverTask = key;
        layOutPages();
        row->syncPopover();
        return taskPopover();
    }
    return nullptr;
}

TaskPopoverButton* RecordingDetailView::handoffButton(const std::string& taskText) const {
    for (QWidget* child : findChildren<QWidget*>()) {
        auto* row = dynamic_cast<TaskRowView*>(child);
        if (row && row->handoffButton() && row->property("taskText").toString() == qtText(taskText)) return row->handoffButton();
    }
    return nullptr;
}

void RecordingDetailView::reopenTaskPopover(std::optional<std::string> key) {
    // The rows were built again: the open popover went with its row, so the new row opens it
    // again once it is laid out. A task named by the design pictures opens once by itself.
    const auto& wanted = m_detail.model().previewPopover;
    if (!key && wanted && m_autoOpened != wanted) {
        m_autoOpened = wanted;
        if (const auto context = handoffContext())
            for (const HandoffTask& task : context->tasks())
                if (task.text == *wanted) key = HandoffContext::momentKey(task.text, task.time);
    }
    if (!key) return;
    m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive), key] {
        if (alive.expired()) return;
        for (QWidget* child : findChildren<QWidget*>()) {
            auto* row = dynamic_cast<TaskRowView*>(child);
            if (!row || !row->handoffButton() || row->property("taskKey").toString() != qtText(*key)) continue;
            m_popoverTask = key;
            layOutPages();
            row->syncPopover();
            return;
        }
    });
}

DetailActions::Availability RecordingDetailView::availability() const {
    const bool exporting = m_evidence && m_evidence->exporting;
    const auto exporter = evidenceExporter();
    return DetailActions::availability(m_detail, exporting, exporter && !exporter->items().empty());
}

void RecordingDetailView::exportEvidence() {
    const auto exporter = evidenceExporter();
    if (!exporter || !m_evidence || m_evidence->exporting) return;
    // The zip is named after the recording; its progress and outcome show on the moment card.
    const std::string name = EvidenceExporter::folderName(exporter->info.displayTitle()) + ".zip";
    m_evidence->chooseDestination(name, [this, alive = std::weak_ptr<bool>(m_alive), exporter = *exporter](std::filesystem::path chosen) {
        if (alive.expired() || !m_evidence) return;
        m_evidence->exportAll(exporter, std::move(chosen));
    });
}

std::optional<EvidenceExporter> RecordingDetailView::evidenceExporter() const {
    const auto record = m_detail.info();
    if (!record || !m_services.evidence) return std::nullopt;
    return EvidenceExporter(m_detail.model().library, *record, *m_services.evidence);
}

void RecordingDetailView::copyEvidence(const EvidenceItem& item) {
    const auto exporter = evidenceExporter();
    if (!exporter || !m_evidence || !m_services.pasteboard) return;
    m_evidence->perform(item, EvidenceController::copyCard(item, *exporter, *m_services.pasteboard));
}

void RecordingDetailView::saveEvidence(const EvidenceItem& item, bool gif) {
    const auto exporter = evidenceExporter();
    if (!exporter || !m_evidence) return;
    if (gif && m_detail.isAudio()) return;
    const std::string name = item.fileName(gif ? "gif" : "png");
    m_evidence->chooseDestination(name, [this, alive = std::weak_ptr<bool>(m_alive), item, gif,
                                         exporter = *exporter](std::filesystem::path chosen) {
        if (alive.expired() || !m_evidence) return;
        m_evidence->perform(item, gif ? EvidenceController::saveGIF(item, exporter, std::move(chosen))
                                      : EvidenceController::saveCard(item, exporter, std::move(chosen)));
    });
}

} // namespace tovrin
