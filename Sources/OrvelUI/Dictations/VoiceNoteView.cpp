#include "OrvelUI/Dictations/VoiceNoteView.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "OrvelUI/Dictations/PageColumn.hpp"
#include "OrvelUI/Theme/AudioPlayerCard.hpp"
#include "OrvelUI/Theme/ReadingText.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

// The quiet bordered button of symbols alone: back (a chevron and a house) and More.
class SymbolsButton : public ThemedButton {
public:
    struct Symbol {
        QString name;
        double size;
        double weight;
    };
    SymbolsButton(std::vector<Symbol> symbols, bool bordered, QWidget* parent)
        : ThemedButton(parent)
        , m_symbols(std::move(symbols))
        , m_bordered(bordered) {
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        double width = m_bordered ? 20 : 8;
        for (const auto& symbol : m_symbols) width += symbol.size;
        width += 4.0 * static_cast<double>(m_symbols.size() - 1);
        return {static_cast<int>(std::ceil(width)), 28};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        if (hovering() || isDown()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
        if (m_bordered) strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
        double x = m_bordered ? 10 : 4;
        for (const auto& symbol : m_symbols) {
            drawSymbol(painter, symbol.name, QRectF(x, (height() - symbol.size) / 2, symbol.size, symbol.size),
                       themeColor(Theme::ink), symbol.weight);
            x += symbol.size + 4;
        }
    }

private:
    std::vector<Symbol> m_symbols;
    bool m_bordered;
};

} // namespace

VoiceNoteView::VoiceNoteView(std::unique_ptr<VoiceNoteViewModel> model, PlayerFactory makePlayer,
                             AudioPeaksStore* peaks, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_makePlayer(std::move(makePlayer))
    , m_peaks(peaks) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* topBar = new QHBoxLayout;
    topBar->setContentsMargins(16, 12, 16, 12);
    topBar->setSpacing(8);
    m_back = new SymbolsButton({{"chevron.left", 10, 2.0}, {"house", 11, 1.5}}, true, this);
    m_back->setToolTip(qtText(localized("Back")));
    m_back->setAccessibleName(qtText(localized("Back to Home")));
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_model->back(); });
    // The keys back of a recording's page go back from a voice note's too.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, m_back, &QAbstractButton::click);
    }
    topBar->addWidget(m_back);
    topBar->addStretch(1);
    m_copy = new QuietButton(qtText(m_model->copyTitle()), QuietButton::Border::bordered, Theme::ink, this);
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_model->copyText(); });
    topBar->addWidget(m_copy);
    m_more = new SymbolsButton({{"ellipsis", 14, 1.5}}, false, this);
    m_more->setAccessibleName(qtText(localized("More")));
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        const auto menu = moreMenu();
        menu->exec(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    topBar->addWidget(m_more);
    layout->addLayout(topBar);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new ThemeText(localizedText("Voice note"), Theme::displayTitle, Theme::ink, content);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(6);
    m_subtitle = new ThemeText(QString(), Theme::caption, Theme::secondaryInk, content, Qt::PlainText);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    m_cardSlot = new QWidget(content);
    auto* slotLayout = new QVBoxLayout(m_cardSlot);
    slotLayout->setContentsMargins(0, 24, 0, 0);
    m_cardSlot->setMaximumWidth(420);
    column->addWidget(m_cardSlot);
    column->addSpacing(24);
    // A link or a path longer than the column breaks inside itself.
    m_text = new ReadingText(Theme::reading, Theme::ink, content);
    m_text->setMaximumWidth(620);
    column->addWidget(m_text);
    column->addStretch(1);
    layout->addWidget(pageScrollArea(new PageColumn(content, 48, nullptr), this), 1);

    auto* copyShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")), this);
    connect(copyShortcut, &QShortcut::activated, this, [this] { m_model->copyText(); });

    m_modelChanged = m_model->changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

VoiceNoteView::~VoiceNoteView() {
    delete m_card; // before the player it shows
}

void VoiceNoteView::setInfo(RecordingInfo info) { m_model->setInfo(std::move(info)); }

QString VoiceNoteView::shownText() const { return m_shownText; }

QString VoiceNoteView::subtitleText() const { return m_subtitle->text(); }

std::unique_ptr<QMenu> VoiceNoteView::moreMenu() {
    auto menu = std::make_unique<QMenu>(this);
    for (const auto& item : m_model->moreMenu()) {
        if (item.separatorBefore) menu->addSeparator();
        QAction* action = menu->addAction(qtText(item.title));
        const auto which = item.action;
        connect(action, &QAction::triggered, this, [this, which] { m_model->perform(which); });
    }
    return menu;
}

void VoiceNoteView::refresh() {
    m_copy->setText(qtText(m_model->copyTitle()));
    m_copy->updateGeometry();
    m_subtitle->setText(qtText(m_model->subtitle()));
    // The text is read afresh at each redraw of the page.
    // Rich text only for the 4 points between lines; the words themselves are escaped.
    const QString words = qtText(m_model->shownText().value_or("")).toHtmlEscaped().replace('\n', "<br>");
    const int lineHeight = QFontMetrics(m_text->font()).height() + 4;
    m_text->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>").arg(lineHeight).arg(words), Qt::RichText);
    m_shownText = qtText(m_model->shownText().value_or(""));
    if (m_loadedKey != m_model->loadingKey() || (!m_card && m_model->audioFile())) loadAudio();
}

void VoiceNoteView::loadAudio() {
    m_loadedKey = m_model->loadingKey();
    delete m_card;
    m_card = nullptr;
    m_player.reset();
    const auto file = m_model->audioFile();
    m_cardSlot->setVisible(file.has_value() && m_makePlayer);
    if (!file || !m_makePlayer) return;
    m_player = m_makePlayer(*file);
    if (!m_player) return;
    m_player->preparePoster();
    m_card = new AudioPlayerCard(*m_player, std::nullopt, m_model->info().duration, nullptr, m_cardSlot);
    m_cardSlot->layout()->addWidget(m_card);
    m_cardSlot->setVisible(true);
    if (!m_peaks) return;
    m_peaks->peaks(*file, [view = QPointer<VoiceNoteView>(this), key = m_loadedKey](std::optional<AudioPeaks> peaks) {
        if (!view || view->m_loadedKey != key || !view->m_card) return;
        view->m_card->setWaveform(std::move(peaks));
    });
}

void VoiceNoteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

} // namespace tovrin
