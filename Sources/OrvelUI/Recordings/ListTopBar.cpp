#include "OrvelUI/Recordings/ListTopBar.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeScreens.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelUI/Dictations/RecordMenuButton.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// The clear button: the filled circle with a cross.
class ClearButton final : public ThemedButton {
public:
    explicit ClearButton(QWidget* parent)
        : ThemedButton(parent) {
        setFixedSize(16, 16);
        setCursor(Qt::ArrowCursor);
        setToolTip(qtText(localized("Clear")));
        setAccessibleName(qtText(localized("Clear")));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintRecordingsSymbol(painter, "xmark.circle.fill", QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5),
                              themeColor(Theme::tertiaryInk));
    }
};

void recolourField(QLineEdit* field) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, themeColor(Theme::ink));
    palette.setColor(QPalette::PlaceholderText, themeColor(Theme::secondaryInk));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, themeColor(Theme::selectedFill));
    palette.setColor(QPalette::HighlightedText, themeColor(Theme::ink));
    field->setPalette(palette);
}

} // namespace

SearchField::SearchField(RecordingsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_field(new QLineEdit(this))
    , m_clear(new ClearButton(this)) {
    setFixedSize(260, 28);
    KeyboardFocus::framesFocus(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12 + 11 + 6, 0, 12, 0);
    row->setSpacing(6);
    m_field->setFrame(false);
    m_field->setFont(themeFont(13, FontStyle::Weight::regular));
    m_field->setPlaceholderText(qtText(localized("Search")));
    m_field->setAccessibleName(qtText(localized("Search")));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->installEventFilter(this);
    recolourField(m_field);
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        recolourField(m_field);
        update();
    });
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.search = text.toStdString();
        m_clear->setVisible(!text.isEmpty());
        m_model.changed.emit();
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_model.search.clear();
        m_field->clear();
        m_clear->hide();
        m_model.changed.emit();
        m_field->setFocus();
    });
    refresh();
    // Opening a search puts the cursor in the field.
    m_field->setFocus();
}

void SearchField::refresh() {
    const QString text = qtText(m_model.search);
    if (m_field->text() != text) m_field->setText(text);
    m_clear->setVisible(!m_model.search.empty());
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onSubmit) {
            onSubmit();
            return true;
        }
        if (key == Qt::Key_Down && onDown) {
            onDown();
            return true;
        }
    }
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The first Escape empties the field and leaves the keyboard in it, for the next
        // search; Escape in an empty field closes it.
        if (!m_field->text().isEmpty() || !m_model.search.empty()) {
            m_model.search.clear();
            m_field->clear();
            m_clear->hide();
        } else {
            m_model.searching = false;
        }
        m_model.changed.emit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    painter.fillPath(capsulePath(capsule), themeColor(Theme::surface));
    strokeInside(painter, capsule, 1, themeColor(Theme::border), Outline::capsule);
    paintRecordingsSymbol(painter, "magnifyingglass", QRectF(12, (height() - 11) / 2.0, 11, 11),
                          themeColor(Theme::secondaryInk), 1.3);
}

ListTopBar::ListTopBar(RecordingsModel& model, std::function<TakenShortcuts()> takenShortcuts, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto call = [&model](std::function<void()> RecordingsModel::*callback) {
        return [&model, callback] {
            if (model.*callback) (model.*callback)();
        };
    };
    RecordMenuButton::Actions actions{call(&RecordingsModel::onRecord), call(&RecordingsModel::onRecordScreen),
                                      call(&RecordingsModel::onRecordAudio),
                                      call(&RecordingsModel::onOpenDictationSettings)};
    const auto& settings = model.settings.current();
    if (!takenShortcuts) takenShortcuts = [] { return TakenShortcuts{}; };
    auto* record = new RecordMenuButton(std::move(actions), HomeScreens::dictationHotkeyText(settings),
                                        settings.shortcuts, std::move(takenShortcuts), nullptr);
    m_bar = new TopBar(nullptr, record, this);
    column->addWidget(m_bar);
    setFixedHeight(TopBar::barHeight);
    refresh();
}

void ListTopBar::refresh() {
    if (m_model.searching && !m_search) {
        m_search = new SearchField(m_model);
        m_search->onSubmit = [this] {
            if (onSubmit) onSubmit();
        };
        m_search->onDown = [this] {
            if (onDown) onDown();
        };
        m_bar->setLeading(m_search);
        m_search->field()->setFocus();
    } else if (!m_model.searching && m_search) {
        m_search = nullptr;
        m_bar->setLeading(nullptr);
    } else if (m_search) {
        m_search->refresh();
    }
}

} // namespace tovrin
