#include "OrvelUI/Recordings/DictationScreens.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Dictations/VoiceNoteViewModel.hpp"
#include "OrvelCore/Recordings/RecordingsHome/DictationPages.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeScreens.hpp"
#include "OrvelUI/Dictations/DictationsView.hpp"
#include "OrvelUI/Recordings/ListTopBar.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

DictationsScreen::DictationsScreen(RecordingsModel& model, const DictationScreenServices& services,
                                   std::function<TakenShortcuts()> takenShortcuts, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new ListTopBar(model, std::move(takenShortcuts), this);
    column->addWidget(m_topBar);
    m_list = new DictationsView(dictationsPageOf(model), services.audio, services.pasteboard, services.mainQueue,
                                this);
    column->addWidget(m_list, 1);
    m_modelChanged = model.changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

DictationsScreen::~DictationsScreen() = default;

void DictationsScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

void DictationsScreen::refresh() {
    m_topBar->refresh();
    DictationsPage page = dictationsPageOf(m_model);
    // Starting the rows anew would drop a row's expansion and its "Copied" for a change
    // that does not touch the list, such as a pending move to the Trash.
    if (listsTheSame(page, m_list->page())) return;
    m_list->setPage(std::move(page));
}

namespace {

std::unique_ptr<VoiceNoteViewModel> voiceNoteModel(RecordingsModel& model, const RecordingInfo& note,
                                                   const DictationScreenServices& services) {
    auto made = std::make_unique<VoiceNoteViewModel>(note, model.library, services.pasteboard, services.workspace,
                                                     services.mainQueue);
    made->onBack = [&model] {
        model.opened.reset();
        model.changed.emit();
    };
    made->requestTrash = [&model](const std::vector<std::string>& ids) { model.requestTrash(ids); };
    return made;
}

} // namespace

VoiceNoteScreen::VoiceNoteScreen(RecordingsModel& model, const RecordingInfo& note,
                                 const DictationScreenServices& services, QWidget* parent)
    : VoiceNoteView(voiceNoteModel(model, note, services), services.makePlayer, services.peaks, parent) {
    m_modelChanged = model.changed.connect([this, &model] {
        const auto listed = HomeScreens::openedVoiceNote(model);
        // The window replaces this page when another note opens; until then it follows its own.
        if (listed && listed->id == this->model().info().id && *listed != this->model().info()) setInfo(*listed);
    });
}

VoiceNoteScreen::~VoiceNoteScreen() = default;

void provideDictationScreens(RecordingsScreens& screens, RecordingsModel& model, DictationScreenServices services) {
    screens.dictations = [&model, services, taken = screens.takenShortcuts](QWidget* parent) {
        return new DictationsScreen(model, services, taken, parent);
    };
    screens.voiceNote = [&model, services](const RecordingInfo& note, QWidget* parent) {
        return new VoiceNoteScreen(model, note, services, parent);
    };
}

} // namespace tovrin
