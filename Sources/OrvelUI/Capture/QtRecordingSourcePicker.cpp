#include "OrvelUI/Capture/QtRecordingSourcePicker.hpp"

#include <unistd.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

void applyListColours(QListWidget* list) {
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, themeColor(Theme::surface));
    palette.setColor(QPalette::Text, themeColor(Theme::ink));
    palette.setColor(QPalette::Highlight, themeColor(Theme::selectedFill));
    palette.setColor(QPalette::HighlightedText, themeColor(Theme::ink));
    palette.setColor(QPalette::PlaceholderText, themeColor(Theme::secondaryInk));
    list->setPalette(palette);
}

} // namespace

RecordingSourcePickerWindow::RecordingSourcePickerWindow(std::vector<SourceChoice> choices, QWidget* parent)
    : QDialog(parent)
    , m_choices(std::move(choices))
    , m_list(new QListWidget(this)) {
    setWindowTitle(localizedText("Choose What to Record"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(localizedText("Choose What to Record"), this);
    title->setFont(themeFont(Theme::sectionTitle));
    column->addWidget(title);

    m_list->setFont(themeFont(Theme::body));
    m_list->setAccessibleName(localizedText("Choose What to Record"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(0, 0));
    m_list->setSpacing(1);
    m_list->setObjectName("sources");
    std::optional<SourceChoice::Kind> section;
    for (const SourceChoice& choice : m_choices) {
        if (section != choice.kind) {
            auto* header = new QListWidgetItem(
                localizedText(choice.kind == SourceChoice::Kind::display ? "Displays" : "Windows"), m_list);
            header->setFlags(Qt::NoItemFlags);
            header->setFont(themeFont(Theme::captionStrong));
            section = choice.kind;
        }
        const QString text = choice.subtitle.empty() ? qtText(choice.title)
                                                     : qtText(choice.title) + QString::fromUtf8(" — ") + qtText(choice.subtitle);
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, static_cast<int>(&choice - m_choices.data()));
        item->setSizeHint(QSize(0, 30));
    }
    if (m_choices.empty()) {
        auto* none = new QListWidgetItem(localizedText("No windows to record"), m_list);
        none->setFlags(Qt::NoItemFlags);
    }
    column->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QuietButton(localizedText("Cancel"), QuietButton::Border::bordered, Theme::ink, this);
    auto* record = new PrimaryButton(localizedText("Record"), this);
    m_record = record;
    buttons->addWidget(cancel);
    buttons->addWidget(record);
    column->addLayout(buttons);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(record, &QAbstractButton::clicked, this, [this] { choose(m_list->currentRow()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this, title] {
        applyListColours(m_list);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, themeColor(Theme::ink));
        title->setPalette(palette);
        update();
    });
    applyListColours(m_list);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, themeColor(Theme::ink));
    title->setPalette(palette);
    // The first choice is selected, so Return records it.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->flags() & Qt::ItemIsSelectable) {
            m_list->setCurrentRow(row);
            break;
        }
    }
    selectionChanged();
    setMinimumSize(440, 420);
}

void RecordingSourcePickerWindow::selectionChanged() {
    const QListWidgetItem* item = m_list->currentItem();
    const bool chosen = item && (item->flags() & Qt::ItemIsSelectable);
    m_record->setEnabled(chosen);
    if (!chosen) return;
    const SourceChoice& choice = m_choices[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
    m_record->setText(localizedText(choice.kind == SourceChoice::Kind::display ? "Record Display" : "Record Window"));
    m_record->updateGeometry();
}

void RecordingSourcePickerWindow::choose(int row) {
    const QListWidgetItem* item = m_list->item(row);
    if (m_answered || !item || !(item->flags() & Qt::ItemIsSelectable)) return;
    m_answered = true;
    const CaptureFilter filter = m_choices[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())].filter;
    auto choose = onChoose;
    accept();
    if (choose) choose(filter);
}

void RecordingSourcePickerWindow::reject() {
    const bool first = !m_answered;
    m_answered = true;
    auto cancel = onCancel;
    QDialog::reject();
    if (first && cancel) cancel();
}

void RecordingSourcePickerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

QtRecordingSourcePicker::QtRecordingSourcePicker(ScreenSource& screens)
    : m_screens(screens) {}

QtRecordingSourcePicker::~QtRecordingSourcePicker() {
    QObject::disconnect(m_windowGone);
    if (m_window) {
        m_window->onCancel = nullptr;
        m_window->onChoose = nullptr;
        m_window->close();
    }
}

void QtRecordingSourcePicker::present(bool windowsOnly, std::function<void(const CaptureFilter&)> pick,
                                      std::function<void()> end) {
    if (m_window) m_window->reject(); // the former request ends without a pick
    onPick = std::move(pick);
    onEnd = std::move(end);
    std::vector<SourceChoice> choices;
    try {
        choices = recordingSourceChoices(m_screens.shareableContent(WindowScope::onScreenOnly), windowsOnly, ::getpid());
    } catch (const std::exception& error) {
        Log::warning(std::string("The screens and windows cannot be listed: ") + error.what());
    }
    auto* window = new RecordingSourcePickerWindow(std::move(choices), nullptr);
    m_window = window;
    QObject::disconnect(m_windowGone);
    m_windowGone = QObject::connect(window, &QObject::destroyed, [this, window] {
        if (m_window == window) m_window = nullptr;
    });
    window->onChoose = [this](const CaptureFilter& filter) {
        if (onPick) onPick(filter);
    };
    window->onCancel = [this] {
        if (onEnd) onEnd();
    };
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tovrin
