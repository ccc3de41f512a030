#include "OrvelUI/Capture/QtRecordingSourcePicker.hpp"

#include <unistd.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr int rowHeight = 30;
constexpr int headerHeight = 20;
constexpr int textInset = 4;

} // namespace

// A choice's line of the list. It never takes the keyboard itself: the list holds it, and the
// current row says it is the one the keyboard is on.
class SourceRow final : public QWidget {
public:
    SourceRow(SourceList& list, std::size_t stop, const QString& text)
        : QWidget(&list)
        , m_list(list)
        , m_stop(stop) {
        // Before any name is set: the bridge keeps the first interface it is given.
        describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
            auto* row = static_cast<SourceRow*>(widget);
            return new ItemAccessible(row, {.role = QAccessible::ListItem,
                                            .selected = [row] { return row->isCurrent(); },
                                            .focused = [row] { return row->isCurrent() && row->m_list.hasFocus(); },
                                            .press = [row] { row->activate(); }});
        });
        setAccessibleName(text);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    bool isCurrent() const { return m_list.m_cursor.current() == m_stop; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_list.setFocus(Qt::MouseFocusReason);
        m_list.moveTo(m_stop);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) activate();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isCurrent()) {
            painter.fillRect(rect(), themeColor(Theme::selectedFill));
            if (m_list.hasFocus() && KeyboardFocus::showsRingOn(&m_list))
                KeyboardFocus::paintRing(painter, QRectF(rect()), 4);
        }
        painter.setFont(themeFont(Theme::body));
        painter.setPen(themeColor(Theme::ink));
        const QRect text = rect().adjusted(textInset, 0, -textInset, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(accessibleName(), Qt::ElideRight, text.width()));
    }

private:
    void activate() {
        m_list.moveTo(m_stop);
        if (m_list.onActivate) m_list.onActivate();
    }

    SourceList& m_list;
    std::size_t m_stop;
};

SourceList::SourceList(std::vector<SourcePickerLine> lines, QWidget* parent)
    : QWidget(parent)
    , m_lines(std::move(lines)) {
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        auto* list = static_cast<SourceList*>(widget);
        // The keyboard is on the current row, which says so itself.
        return new ItemAccessible(list, {.role = QAccessible::List,
                                         .focused = [list] { return list->hasFocus() && !list->m_cursor.current(); }});
    });
    setAccessibleName(localizedText("Choose What to Record"));
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::drawsOwnFocus(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    for (const SourcePickerLine& line : m_lines) {
        if (line.choice) {
            auto* row = new SourceRow(*this, m_rows.size(), qtText(line.text));
            m_rows.push_back(row);
            column->addWidget(row);
            continue;
        }
        auto* header = new QLabel(qtText(line.text), this);
        header->setFont(themeFont(Theme::captionStrong));
        header->setFixedHeight(headerHeight);
        header->setContentsMargins(textInset, 0, textInset, 0);
        column->addWidget(header);
    }
    column->addStretch(1);
    m_cursor.setCount(m_rows.size());
}

std::optional<std::size_t> SourceList::currentChoice() const {
    const auto stop = m_cursor.current();
    if (!stop) return std::nullopt;
    std::size_t seen = 0;
    for (const SourcePickerLine& line : m_lines)
        if (line.choice && seen++ == *stop) return line.choice;
    return std::nullopt;
}

void SourceList::setCurrentLine(std::size_t line) {
    if (line >= m_lines.size() || !m_lines[line].choice) return;
    const auto stop =
        static_cast<std::size_t>(std::count_if(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(line),
                                               [](const SourcePickerLine& each) { return each.choice.has_value(); }));
    moveTo(stop);
}

QWidget* SourceList::currentRow() const {
    const auto stop = m_cursor.current();
    return stop ? m_rows[*stop] : nullptr;
}

void SourceList::moveTo(std::size_t stop) {
    const auto before = m_cursor.current();
    m_cursor.setCurrent(stop);
    showCurrent(before != m_cursor.current());
}

void SourceList::showCurrent(bool changed) {
    redrawRows();
    QWidget* row = currentRow();
    if (row) KeyboardFocus::bringIntoView(row, row->rect());
    if (row && hasFocus()) announceFocus(row);
    if (changed && onCurrentChanged) onCurrentChanged();
}

void SourceList::redrawRows() {
    for (SourceRow* row : m_rows)
        row->update();
}

void SourceList::keyPressEvent(QKeyEvent* event) {
    const auto key = listCursorKey(*event);
    if (!key || *key == ListCursor::Key::menu) { // a choice has no menu
        QWidget::keyPressEvent(event);
        return;
    }
    const int viewport = m_area ? m_area->viewport()->height() : height();
    const auto outcome = m_cursor.press(*key, static_cast<std::size_t>(std::max(1, viewport / rowHeight - 1)));
    event->accept();
    if (outcome.command == ListCursor::Command::move)
        showCurrent(true);
    else if (outcome.command == ListCursor::Command::activate && onActivate)
        onActivate();
}

void SourceList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    redrawRows();
    // The keyboard comes to the current row: a screen reader hears it, not the list.
    if (QWidget* row = currentRow()) announceFocusOnPart(*this, *row);
}

void SourceList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    redrawRows();
}

void SourceList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::surface));
}

RecordingSourcePickerWindow::RecordingSourcePickerWindow(std::vector<SourceChoice> choices, QWidget* parent)
    : QDialog(parent)
    , m_choices(std::move(choices))
    , m_list(new SourceList(sourcePickerLines(m_choices), nullptr)) {
    setWindowTitle(localizedText("Choose What to Record"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(localizedText("Choose What to Record"), this);
    title->setFont(themeFont(Theme::sectionTitle));
    column->addWidget(title);

    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(m_list);
    m_list->setObjectName("sources");
    m_list->setScrollArea(area);
    column->addWidget(area, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QuietButton(localizedText("Cancel"), QuietButton::Border::bordered, Theme::ink, this);
    auto* record = new PrimaryButton(localizedText("Record"), this);
    m_record = record;
    buttons->addWidget(cancel);
    buttons->addWidget(record);
    column->addLayout(buttons);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(record, &QAbstractButton::clicked, this, [this] { choose(); });
    m_list->onActivate = [this] { choose(); };
    m_list->onCurrentChanged = [this] { selectionChanged(); };
    const auto colour = [area, title] {
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, themeColor(Theme::surface));
        palette.setColor(QPalette::WindowText, themeColor(Theme::ink));
        area->setPalette(palette);
        area->viewport()->setPalette(palette);
        area->widget()->setPalette(palette);
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, themeColor(Theme::ink));
        title->setPalette(titlePalette);
    };
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this, colour] {
        colour();
        update();
    });
    colour();
    // The first choice is current, so Return records it.
    selectionChanged();
    setMinimumSize(440, 420);
}

void RecordingSourcePickerWindow::selectionChanged() {
    const auto chosen = m_list->currentChoice();
    m_record->setEnabled(chosen.has_value());
    if (!chosen) return;
    const SourceChoice& choice = m_choices[*chosen];
    m_record->setText(localizedText(choice.kind == SourceChoice::Kind::display ? "Record Display" : "Record Window"));
    m_record->updateGeometry();
}

void RecordingSourcePickerWindow::choose() {
    const auto chosen = m_list->currentChoice();
    if (m_answered || !chosen) return;
    m_answered = true;
    const CaptureFilter filter = m_choices[*chosen].filter;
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
