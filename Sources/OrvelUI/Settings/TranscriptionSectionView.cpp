#include "OrvelUI/Settings/TranscriptionSectionView.hpp"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Onboarding/SpokenLanguageChoices.hpp"
#include "OrvelCore/Settings/SpokenLanguageRows.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelUI/Settings/SettingsControls.hpp"
#include "OrvelUI/Settings/ShortcutsGroup.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ModelStatusLine.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

namespace Section = TranscriptionSection;

// One check item; choosing the checked one does nothing.
void addCheckItem(QMenu& menu, const QString& text, bool checked, std::function<void()> choose,
                  const QIcon& icon = {}) {
    QAction* item = menu.addAction(icon, text);
    item->setCheckable(true);
    item->setChecked(checked);
    QObject::connect(item, &QAction::triggered, &menu, [checked, choose = std::move(choose)] {
        if (!checked) choose();
    });
}

// The mark of a model whose files are not on this computer yet: a circled arrow down.
QIcon downloadIcon() {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor(Theme::secondaryInk), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.drawLine(QPointF(8, 4.8), QPointF(8, 11));
    painter.drawPolyline(QPolygonF({QPointF(5.3, 8.5), QPointF(8, 11.2), QPointF(10.7, 8.5)}));
    return QIcon(pixmap);
}

ThemeText* caption(const std::string& words, QWidget* parent) {
    auto* text = new ThemeText(qtText(words), Theme::caption, Theme::secondaryInk, parent, Qt::PlainText);
    text->setWordWrap(true);
    return text;
}

} // namespace

// ---- Languages you speak

SpokenLanguagesButton::SpokenLanguagesButton(SettingsStore& store, std::vector<std::string> preferredCodes,
                                             QWidget* parent)
    : ThemedButton(parent)
    , m_store(store)
    , m_preferred(std::move(preferredCodes)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAccessibleName(localizedText("Languages you speak"));
    setCursor(Qt::PointingHandCursor);
    // The keyboard's Space and Return click it; the pointer opens it on the press instead.
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    refresh();
}

std::vector<std::string> SpokenLanguagesButton::ticked() const {
    return SpokenLanguageRows::effectiveSpokenLanguages(m_store.current().language, m_preferred);
}

void SpokenLanguagesButton::refresh() {
    const std::string summary = spokenLanguagesSummaryOf(ticked());
    if (m_label) {
        m_label->hide();
        m_label->deleteLater();
    }
    m_label = new PillLabel(summary, true, this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(m_label);
    setAccessibleDescription(qtText(summary));
    if (m_checklist) {
        m_checklist->setTicked(ticked());
        if (m_footer) m_footer->setVisible(m_store.current().language.spoken.has_value());
    }
    updateGeometry();
}

QWidget* SpokenLanguagesButton::makeList() {
    // The way back to the desktop's languages, shown once the user has a list of their own.
    m_footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(m_footer);
    footerColumn->setContentsMargins(0, 2, 0, 2);
    footerColumn->addWidget(new Hairline(m_footer));
    auto* back = new QuietButton(localizedText("Use the Computer’s Languages"), QuietButton::Border::none,
                                 Theme::accent, m_footer);
    connect(back, &QAbstractButton::clicked, this, [this] { SpokenLanguageRows::useComputerLanguages(m_store); });
    footerColumn->addWidget(back, 0, Qt::AlignLeft);
    m_footer->setVisible(m_store.current().language.spoken.has_value());
    m_checklist = new LanguageChecklist(
        ticked(), [this](const std::string& code) { SpokenLanguageRows::toggle(m_store, code, ticked()); }, m_footer,
        spokenLanguageChoices(m_preferred), nullptr);
    return m_checklist;
}

bool SpokenLanguagesButton::isOpen() const {
    return !m_popover.isNull();
}

void SpokenLanguagesButton::setOpen(bool open) {
    if (open == isOpen()) return;
    if (!open) {
        m_popover->close();
        return;
    }
    m_popover = new AnchoredPopover(this, makeList(), Qt::BottomEdge);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_popover, &QObject::destroyed, this, [this] {
        m_checklist = nullptr;
        m_footer = nullptr;
    });
    m_popover->present();
}

void SpokenLanguagesButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setOpen(!isOpen());
}

// The pill label inside draws the control.
void SpokenLanguagesButton::paintEvent(QPaintEvent*) {}

// ---- The page

TranscriptionSectionView::TranscriptionSectionView(TranscriptionPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_settingsChanges = m_services.store.changed.connect([this] {
        // The open language list follows the ticks itself; the page is redrawn once it closes.
        if (m_spoken && m_spoken->isOpen()) {
            m_spoken->refresh();
            return;
        }
        rebuild();
    });
    if (m_services.loading) m_loadChanges = m_services.loading->changed.connect([this] { refreshModelRows(); });
    rebuild();
}

TranscriptionSectionView::~TranscriptionSectionView() {
    m_settingsChanges.reset();
    m_loadChanges.reset();
}

void TranscriptionSectionView::rebuild() {
    // A menu of the old content may be running the choice that changed the settings.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_spoken = nullptr;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SettingsStore& store = m_services.store;
    const Settings& settings = store.current();

    auto* dictating = new SettingsGroup("While dictating", m_content);
    dictating->addRow(new HotkeyRowView(store, m_services.status, m_services.trialGrab, m_services.dictationKeySaved,
                                        nullptr));
    const auto focused = settings.dictation.whenNothingFocused;
    dictating->addRow(new PillRow(
        "When nothing is focused", "Where the words go without a text field",
        new PillMenu(Section::nothingFocusedTitle(focused),
                     [&store, focused](QMenu& menu) {
                         for (const auto& choice : Section::nothingFocusedChoices())
                             addCheckItem(menu, localizedText(choice.label), choice.value == focused,
                                          [&store, value = choice.value] { Section::chooseNothingFocused(store, value); });
                     },
                     nullptr),
        nullptr));
    const auto history = settings.dictation.history;
    dictating->addRow(new PillRow("History", "How long dictation text is kept",
                                  new PillMenu(label(history),
                                               [this, history](QMenu& menu) {
                                                   for (const auto& choice : Section::historyChoices()) {
                                                       if (choice.dividerBefore) menu.addSeparator();
                                                       addCheckItem(menu, qtText(label(choice.value)),
                                                                    choice.value == history,
                                                                    [this, value = choice.value] { chooseHistory(value); });
                                                   }
                                               },
                                               nullptr),
                                  nullptr));
    const auto audio = Section::audioChoice(settings.dictation);
    dictating->addRow(new PillRow("Keep audio", "To listen again, on this computer only",
                                  new PillMenu(Section::label(audio),
                                               [this, audio](QMenu& menu) {
                                                   for (const auto choice : Section::allAudioChoices)
                                                       addCheckItem(menu, qtText(Section::label(choice)), choice == audio,
                                                                    [this, choice] { chooseAudio(choice); });
                                               },
                                               nullptr),
                                  nullptr));
    column->addWidget(dictating);

    auto* transcription = new SettingsGroup("Transcription", m_content);
    m_modelRows = new QWidget;
    m_modelSlot = new QVBoxLayout(m_modelRows);
    m_modelSlot->setContentsMargins(0, 0, 0, 0);
    transcription->addRow(m_modelRows);
    refreshModelRows();
    const auto shown = Section::shownModel(settings, m_services.catalogue);
    if (shown && shown->isMultilingual()) {
        const auto inUse = SpokenLanguageRows::codeInUse(settings.language);
        transcription->addRow(new PillRow(
            "Language", std::nullopt,
            new PillMenu(SpokenLanguageRows::languageTitle(settings.language),
                         [&store, inUse](QMenu& menu) {
                             addCheckItem(menu, localizedText("Automatic"), !inUse,
                                          [&store] { SpokenLanguageRows::chooseLanguage(store, std::nullopt); });
                             menu.addSeparator();
                             for (const auto& entry : SpokenLanguageRows::entries())
                                 addCheckItem(menu, qtText(entry.name), inUse == entry.code, [&store, code = entry.code] {
                                     SpokenLanguageRows::chooseLanguage(store, code);
                                 });
                         },
                         nullptr),
            nullptr));
        if (SpokenLanguageRows::showsSpokenLanguages(settings.language)) {
            m_spoken = new SpokenLanguagesButton(store, m_services.preferredCodes, nullptr);
            transcription->addRow(new PillRow("Languages you speak", std::nullopt, m_spoken, nullptr));
        }
    } else if (shown) {
        // The Language rows have nothing to choose for an English-only model; the user is told
        // what it does not transcribe instead.
        transcription->addRow(new PillRow("Language", Section::englishOnlyNote(settings.language, m_services.preferredCodes),
                                          new QWidget, nullptr));
    }
    column->addWidget(transcription);

    auto* text = new SettingsGroup("Text", m_content);
    auto* open = new QuietButton(localizedText("Open"), QuietButton::Border::bordered, Theme::ink, nullptr);
    open->setAccessibleName(localizedText("Open Dictionary"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_services.workspace) Section::openDictionary(m_services.places.config, *m_services.workspace);
    });
    text->addRow(new PillRow("Dictionary", "Your words and what they replace", open, nullptr));
    const auto mode = settings.cleanup.mode;
    text->addRow(new PillRow("Text cleanup", "Filler words and punctuation",
                             new PillMenu(Section::cleanupModeTitle(mode),
                                          [&store, mode](QMenu& menu) {
                                              for (const auto& choice : Section::cleanupChoices())
                                                  addCheckItem(menu, localizedText(choice.label), choice.value == mode,
                                                               [&store, value = choice.value] {
                                                                   Section::chooseCleanupMode(store, value);
                                                               });
                                          },
                                          nullptr),
                             nullptr));
    column->addWidget(text);
    m_column->addWidget(m_content);
}

void TranscriptionSectionView::refreshModelRows() {
    if (!m_modelRows) return;
    while (QLayoutItem* item = m_modelSlot->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    m_modelSlot->addWidget(modelRows());
    // The row is made again at each step of the model's download or load: its controls (Try
    // Again, the model menu) keep their place in the Tab order instead of going to its end.
    KeyboardFocus::arrangeTabOrder(*window());
}

QWidget* TranscriptionSectionView::modelRows() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(new ThemeText(localizedText("Model"), Theme::body, Theme::ink, row));
    const std::optional<ModelLoadStatus::State> state =
        m_services.loading ? m_services.loading->current() : std::nullopt;
    if (!state) {
        left->addWidget(caption(localized("Speech to text, on this device"), row));
    } else {
        // The model being fetched or loaded takes the caption's place.
        left->addWidget(modelStatusLine(*m_services.loading, row));
    }
    line->addLayout(left, 1);
    line->addSpacing(16);

    SettingsStore& store = m_services.store;
    const auto shown = Section::shownModel(store.current(), m_services.catalogue);
    const std::string title = shown ? Section::modelLabel(*shown) : std::string("None");
    auto* menu = new PillMenu(
        title,
        [&store, catalogue = m_services.catalogue, isCached = m_services.isCached,
         shownID = shown ? shown->id : std::string()](QMenu& entries) {
            for (const auto& section : Section::modelSections(catalogue)) {
                if (section.models.empty()) continue;
                entries.addSection(localizedText(section.title));
                for (const auto& model : section.models) {
                    const bool present = !isCached || isCached(model);
                    addCheckItem(entries, qtText(Section::modelItemLabel(model)), model.id == shownID,
                                 [&store, id = model.id] { Section::chooseModel(store, id); },
                                 present ? QIcon() : downloadIcon());
                }
            }
        },
        row);
    menu->nameAsChoice(localizedText("Model"));
    line->addWidget(menu, 0, Qt::AlignVCenter);
    return row;
}

void TranscriptionSectionView::chooseAudio(Section::AudioChoice choice) {
    const auto places = m_services.places;
    const HistoryRetention retention = m_services.store.current().dictation.history;
    const auto pending = Section::chooseAudio(
        m_services.store, choice,
        {.voiceNotes = [places] { return Section::voiceNotesWithAudio(places.recordings); },
         .dictations = [places, retention] { return Section::dictationHistory(places, retention).keptAudioCount(); }});
    if (!pending || !m_services.alerts) return;
    const auto removed = m_services.audioRemoved;
    // The new setting already holds; only the audio kept so far waits for the answer.
    const auto answer = m_services.alerts->present({.title = Section::cleanupTitle(pending->count),
                                                    .text = Section::cleanupMessage(),
                                                    .buttons = {localized("Delete Audio"), localized("Keep Existing Audio")}});
    if (answer != 0) return;
    UserDefaults defaults(places.config / UserDefaults::fileName);
    Section::deleteKeptAudio(*pending, places, retention, defaults, removed);
}

void TranscriptionSectionView::chooseHistory(HistoryRetention retention) {
    const auto places = m_services.places;
    const HistoryRetention current = m_services.store.current().dictation.history;
    AlertPresenter* alerts = m_services.alerts;
    Section::chooseHistory(
        m_services.store, retention,
        [places, current] {
            return Section::dictationHistory(places, current).entries(std::chrono::system_clock::now()).size();
        },
        [alerts](const std::string& title) {
            if (!alerts) return false;
            return alerts->present({.title = title,
                                    .text = localized("Their text and audio are deleted at once."),
                                    .buttons = {localized("Delete"), localized("Cancel")}}) == 0;
        });
}

} // namespace tovrin
