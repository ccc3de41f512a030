#include "OrvelUI/Dictations/DictationRowView.hpp"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelUI/Dictations/DictationPreview.hpp"
#include "OrvelUI/Dictations/PageStack.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

// The 28-point tile with the symbol of the dictation's kind.
class KindIcon : public QWidget {
public:
    KindIcon(const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol) {
        setFixedSize(28, 28);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(tile, themeColor(Theme::hoverFill));
        drawSymbol(painter, m_symbol, QRectF(8, 8, 12, 12), themeColor(Theme::secondaryInk), 1.4);
    }

private:
    QString m_symbol;
};

} // namespace

SymbolQuietButton::SymbolQuietButton(const QString& symbol, double symbolSize, QWidget* parent)
    : ThemedButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize) {
    setFixedSize(sizeHint());
}

void SymbolQuietButton::setSymbol(const QString& symbol) {
    if (m_symbol == symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolQuietButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (hovering() || isDown()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
    strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::circle);
    const double side = m_symbolSize;
    drawSymbol(painter, m_symbol, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
               themeColor(Theme::ink));
}

LinkButton::LinkButton(const QString& text, QWidget* parent)
    : ThemedButton(parent) {
    setText(text);
    setFont(themeFont(Theme::caption));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()}; }

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = this->font();
    font.setUnderline(hovering());
    painter.setFont(font);
    painter.setPen(themeColor(Theme::accent));
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter, text());
}

DictationRowView::DictationRowView(std::unique_ptr<DictationRowModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    // Before any name is set: the bridge keeps the first interface it is given.
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        auto* row = static_cast<DictationRowView*>(widget);
        return new ItemAccessible(
            row, {.role = QAccessible::ListItem,
                  .selected = [row] { return row->isCurrent(); },
                  .focused = [row] { return row->isCurrent() && row->parentWidget() && row->parentWidget()->hasFocus(); },
                  .press = [row] { row->model().activate(); },
                  .showMenu = [row] { row->openMenu(row->mapToGlobal(QPoint(row->width() / 2, row->height()))); }});
    });
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(overhang, 10, overhang, 10);
    layout->setSpacing(12);

    auto* icon = new KindIcon(m_model->isVoiceNote() ? "text.bubble" : "waveform", this);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 5, 0, 0);
    columnLayout->setSpacing(3);
    m_preview = new DictationPreview(qtText(m_model->text()), false, 3,
                                     [this](bool truncated) { m_model->setTruncated(truncated); }, column);
    columnLayout->addWidget(m_preview);
    auto* labelLine = new QHBoxLayout;
    labelLine->setSpacing(8);
    m_kept = new ThemeText(qtText(m_model->keptText()), Theme::caption, Theme::secondaryInk, column, Qt::PlainText);
    labelLine->addWidget(m_kept, 0, Qt::AlignVCenter);
    m_expand = new LinkButton(QString(), column);
    connect(m_expand, &QAbstractButton::clicked, this, [this] { m_model->toggleExpanded(); });
    labelLine->addWidget(m_expand, 0, Qt::AlignVCenter);
    labelLine->addStretch(1);
    columnLayout->addLayout(labelLine);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(column, 1, Qt::AlignTop);

    m_actions = new QWidget(this);
    auto* actionsLayout = new QHBoxLayout(m_actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(6);
    if (m_model->audioURL()) {
        m_play = new SymbolQuietButton("play.fill", 10, m_actions);
        connect(m_play, &QAbstractButton::clicked, this, [this] { m_model->toggleAudio(); });
        actionsLayout->addWidget(m_play, 0, Qt::AlignVCenter);
    }
    if (m_model->voiceNoteID()) {
        m_open = new QuietButton(localizedText("Open"), QuietButton::Border::bordered, Theme::ink, m_actions);
        connect(m_open, &QAbstractButton::clicked, this, [this] { m_model->openVoiceNote(); });
        actionsLayout->addWidget(m_open, 0, Qt::AlignVCenter);
    }
    m_copy = new QuietButton(qtText(m_model->copyTitle()), QuietButton::Border::bordered, Theme::ink, m_actions);
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_model->copy(); });
    actionsLayout->addWidget(m_copy, 0, Qt::AlignVCenter);
    QSizePolicy keepsItsPlace = m_actions->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    m_actions->setSizePolicy(keepsItsPlace);
    layout->addWidget(m_actions, 0, Qt::AlignTop);

    auto* time = new ThemeText(qtText(m_model->time()), Theme::caption, Theme::secondaryInk, this, Qt::PlainText);
    time->setFixedWidth(64);
    time->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    time->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(time, 0, Qt::AlignTop);

    // Its buttons are Tab stops only while the keyboard is on the row.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{m_expand, m_play, m_open, m_copy})
        if (button) button->setFocusPolicy(Qt::NoFocus);
    if (m_open) m_open->setAccessibleName(qtText(m_model->openAccessibleName()));
    setAccessibleName(qtText(m_model->accessibleName()));
    m_modelChanged = m_model->changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

DictationRowView::~DictationRowView() = default;

int DictationRowView::estimatedCharacters(const DictationHistory::Entry& entry) {
    // Counted in the UTF-8 bytes, not converted (a byte that does not continue a character
    // starts one), and no further than three lines of the widest column hold: 1,000
    // characters, which the first 4,000 bytes of a longer text always reach. Counted eight
    // bytes at a time: a continuation byte is the one whose top two bits are 10.
    constexpr std::size_t enough = 1000;
    const std::string masked = entry.reason == SaveReason::secureField ? shownDictationText(entry) : std::string();
    const std::string_view text = entry.reason == SaveReason::secureField ? masked : entry.text;
    const std::string_view scanned = text.substr(0, 4 * enough);
    std::size_t continuations = 0;
    std::size_t at = 0;
    for (; at + 8 <= scanned.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, scanned.data() + at, 8);
        continuations += static_cast<std::size_t>(std::popcount(word & ~(word << 1) & 0x8080808080808080ULL));
    }
    for (; at < scanned.size(); ++at)
        continuations += (static_cast<unsigned char>(scanned[at]) & 0xC0) == 0x80;
    return static_cast<int>(std::min(scanned.size() - continuations, enough));
}

int DictationRowView::estimatedHeight(const DictationHistory::Entry& entry, int characters, int width) {
    // Asked for every row at every width: the metrics are read once.
    static const int averageCharWidth = std::max(1, QFontMetrics(themeFont(Theme::body)).averageCharWidth());
    static const int lineSpacing = QFontMetrics(themeFont(Theme::body)).lineSpacing();
    static const int captionHeight = QFontMetrics(themeFont(Theme::caption)).height();
    // The icon, the time, the spacings and the quiet buttons beside the text; a voice note is
    // taken to have its play and "Open" buttons, a dictation its play button when it names audio.
    int beside = 2 * overhang + 28 + 3 * 12 + 64 + 70;
    const bool voiceNote = entry.kept == FinishedDictation::Kept::voiceNote && entry.noteID;
    if (voiceNote || entry.audioFile) beside += 34;
    if (voiceNote) beside += 60;
    const int textWidth = std::max(60, width - beside);
    // Characters times their average width: shaping thousands of texts would cost more than
    // making the rows on screen.
    const int perLine = std::max(1, textWidth / averageCharWidth);
    const int lines = std::clamp((characters + perLine - 1) / perLine, 1, 3);
    return 10 + std::max(28, 5 + lines * lineSpacing + 3 + captionHeight) + 10;
}

void DictationRowView::refresh() {
    if (m_preview->expanded() != m_model->expanded()) {
        m_preview->setExpanded(m_model->expanded());
        // The row's height changed: its layouts measure again and the list places its rows.
        m_preview->parentWidget()->layout()->invalidate();
        m_preview->parentWidget()->updateGeometry();
        layout()->invalidate();
        updateGeometry();
        if (auto* stack = qobject_cast<PageStack*>(parentWidget())) stack->relayout();
    }
    const auto expandTitle = m_model->expandTitle();
    m_expand->setVisible(expandTitle.has_value());
    if (expandTitle) {
        m_expand->setText(qtText(*expandTitle));
        m_expand->setAccessibleName(qtText(m_model->expandAccessibleName().value_or(*expandTitle)));
        m_expand->updateGeometry();
    }
    if (m_play) {
        const bool playing = m_model->isPlaying();
        m_play->setSymbol(playing ? "pause.fill" : "play.fill");
        m_play->setToolTip(qtText(m_model->playTitle()));
        m_play->setAccessibleName(qtText(m_model->playAccessibleName()));
    }
    m_copy->setText(qtText(m_model->copyTitle()));
    m_copy->setAccessibleName(qtText(m_model->copyAccessibleName()));
    m_copy->updateGeometry();
    m_actions->setVisible(m_model->actionsVisible());
    update();
}

std::vector<QAbstractButton*> DictationRowView::shownButtons() const {
    std::vector<QAbstractButton*> shown;
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{m_expand, m_play, m_open, m_copy})
        if (button && button->isVisibleTo(window())) shown.push_back(button);
    return shown;
}

void DictationRowView::setCurrent(bool current, bool keyboardInList) {
    const bool selected = current && keyboardInList;
    const bool changed = current != m_current || selected != m_model->selected();
    m_current = current;
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{m_expand, m_play, m_open, m_copy})
        if (button) button->setFocusPolicy(selected ? Qt::TabFocus : Qt::NoFocus);
    m_model->setSelected(selected);
    if (changed) update();
}

void DictationRowView::paintEvent(QPaintEvent*) {
    const bool keyboard = m_model->selected();
    if (!m_model->hovering() && !keyboard) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect()), 8, 8);
    QColor colour = themeColor(Theme::hoverFill);
    colour.setAlphaF(0.6f);
    painter.fillPath(fill, colour);
    // The ring while the list itself holds the focus; on a button of the row, the button wears it.
    if (keyboard && parentWidget() && parentWidget()->hasFocus()) KeyboardFocus::paintRing(painter, QRectF(rect()), 8);
}

void DictationRowView::enterEvent(QEnterEvent*) { m_model->setHovering(true); }

void DictationRowView::leaveEvent(QEvent*) { m_model->setHovering(false); }

void DictationRowView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openMenu(mapToGlobal(QPoint(width() / 2, height())));
        return;
    }
    openMenu(event->globalPos());
}

void DictationRowView::openMenu(const QPoint& at) {
    QMenu menu(this);
    std::vector<std::pair<QAction*, DictationRowModel::MenuItem::Action>> actions;
    for (const auto& item : m_model->contextMenu()) {
        if (item.separatorBefore) menu.addSeparator();
        actions.emplace_back(menu.addAction(qtText(item.title)), item.action);
    }
    const QAction* chosen = menu.exec(at);
    // Acted on once the menu is gone: a delete may reload the list that holds this row.
    for (const auto& [action, which] : actions) {
        if (action == chosen) return m_model->perform(which);
    }
}

} // namespace tovrin
