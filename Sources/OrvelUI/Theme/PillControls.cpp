#include "OrvelUI/Theme/PillControls.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr double pillDisabledOpacity = 0.35;

// A thin rule between groups of the checklist, 2 points of room above and below.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 2, width(), 1), themeColor(Theme::border));
    }
};

// The disclosure of the "More Languages" group: a chevron that turns and the title.
class Disclosure : public ThemedButton {
public:
    Disclosure(const QString& title, bool open, QWidget* parent)
        : ThemedButton(parent) {
        setText(title);
        setCheckable(true);
        setChecked(open);
        setFont(themeFont(Theme::body));
        setFixedHeight(20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.save();
        painter.translate(5, 10);
        if (!isChecked()) painter.rotate(-90);
        drawSymbol(painter, "chevron.down", QRectF(-4, -4, 8, 8), themeColor(Theme::secondaryInk), 1.6);
        painter.restore();
        painter.setFont(font());
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

PillButton::PillButton(const std::string& title, bool primary, ControlSize size, QWidget* parent)
    : ThemedButton(parent)
    , m_primary(primary)
    , m_size(size) {
    setText(localizedText(title));
    setFont(themeFont(13, FontStyle::Weight::medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PillButton::sizeHint() const {
    const bool large = m_size == ControlSize::large;
    return {fontMetrics().horizontalAdvance(text()) + 2 * (large ? 22 : 12), large ? 36 : 28};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity(pillDisabledOpacity));
    const QRectF bounds = rect();
    if (m_primary) {
        QColor fill = themeColor(Theme::ink);
        if (isDown()) fill.setAlphaF(0.8f);
        painter.fillPath(capsulePath(bounds), fill);
    } else {
        if (isDown()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
        strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
    }
    painter.setFont(font());
    painter.setPen(themeColor(m_primary ? Theme::page : Theme::ink));
    painter.drawText(bounds, Qt::AlignCenter, text());
}

PillLabel::PillLabel(const std::string& title, bool chevron, QWidget* parent)
    : QWidget(parent)
    , m_title(localizedText(title))
    , m_chevron(chevron) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

QSize PillLabel::sizeFor(const QString& title, bool chevron) {
    const int text = QFontMetrics(themeFont(Theme::body)).horizontalAdvance(title);
    return {text + (chevron ? 6 + 8 : 0) + 24, 28};
}

QSize PillLabel::sizeHint() const { return sizeFor(m_title, m_chevron); }

void PillLabel::paint(QPainter& painter, const QRectF& bounds, const QString& title, bool chevron) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = themeFont(Theme::body);
    const double text = QFontMetrics(font).horizontalAdvance(title);
    painter.setFont(font);
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(QRectF(bounds.left() + 12, bounds.top(), text + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    if (chevron)
        drawSymbol(painter, "chevron.down", QRectF(bounds.left() + 12 + text + 6, bounds.center().y() - 4, 8, 8),
                   themeColor(Theme::secondaryInk), 1.6);
    strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_title, m_chevron);
}

PillMenu::PillMenu(const std::string& title, std::function<void(QMenu& menu)> content, QWidget* parent,
                   Purpose purpose)
    : ThemedButton(parent)
    , m_title(localizedText(title))
    , m_content(std::move(content))
    , m_purpose(purpose) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        auto menu = buildMenu();
        menu->exec(mapToGlobal(QPoint(0, height())));
    });
}

namespace {

// A drop-down: its name is the job, its value (and description, which every screen reader
// reads out) the choice it shows.
class ChoiceMenuAccessible final : public ItemAccessible {
public:
    explicit ChoiceMenuAccessible(PillMenu* menu)
        : ItemAccessible(menu, {.role = QAccessible::ComboBox, .press = [menu] { menu->click(); }})
        , m_menu(menu) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value || kind == QAccessible::Description) return m_menu->title();
        return ItemAccessible::text(kind);
    }

private:
    PillMenu* m_menu;
};

} // namespace

void PillMenu::nameAsChoice(const QString& name) {
    setAccessibleName(name);
    setAccessibleDescription(m_title);
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        return new ChoiceMenuAccessible(static_cast<PillMenu*>(widget));
    });
}

std::unique_ptr<QMenu> PillMenu::buildMenu() const {
    auto menu = std::make_unique<QMenu>();
    if (m_content) m_content(*menu);
    return menu;
}

QSize PillMenu::sizeHint() const { return PillLabel::sizeFor(m_title, true); }

void PillMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(enabledOpacity());
    PillLabel::paint(painter, rect(), m_title, true);
}

PillRow::PillRow(const std::string& label, std::optional<std::string> detail, QWidget* control, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new ThemeText(localizedText(label), Theme::body, Theme::ink, this));
    if (detail) {
        auto* explanation = new ThemeText(localizedText(*detail), Theme::caption, Theme::secondaryInk, this);
        explanation->setWordWrap(true);
        // A wrapped label would give way down to its longest word: beside a wide control the
        // explanation keeps room for a few words a line, and the control gives way instead.
        constexpr int readableWidth = 120;
        const int natural = static_cast<int>(
            std::ceil(QFontMetricsF(explanation->font()).horizontalAdvance(explanation->text())));
        explanation->setMinimumWidth(std::min(natural, readableWidth));
        column->addWidget(explanation);
    }
    row->addLayout(column, 1);
    row->addSpacing(16);
    control->setParent(this);
    if (auto* menu = qobject_cast<PillMenu*>(control); menu && menu->purpose() == PillMenu::Purpose::choosesValue)
        menu->nameAsChoice(localizedText(label));
    row->addWidget(control, 0, Qt::AlignVCenter);
}

LanguageChecklist::LanguageChecklist(std::vector<std::string> ticked, std::function<void(const std::string& code)> toggle,
                                     QWidget* footer, LanguageMenu menu, QWidget* parent)
    : QScrollArea(parent)
    , m_ticked(std::move(ticked))
    , m_toggle(std::move(toggle))
    , m_footer(footer)
    , m_menu(std::move(menu))
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content)) {
    setFixedSize(240, 340);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows take the list's whole width, however wide it was when they were made.
    setWidgetResizable(true);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(6);
    setWidget(m_content);
    // The list lies on the page of its window (setWidget turns the fill on).
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    if (m_footer) m_footer->setParent(m_content);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { rebuild(); });
    rebuild();
}

void LanguageChecklist::setTicked(std::vector<std::string> ticked) {
    m_ticked = std::move(ticked);
    // Only the ticks change: the rows stay, and with them the focus and the scroll position.
    std::map<QString, bool> ticks;
    for (const ChecklistItem& item : checklistItems(m_menu, m_ticked, m_showsMore, interfaceLanguage()))
        if (item.kind == ChecklistItem::Kind::language) ticks[qtText(item.id)] = item.ticked;
    for (QCheckBox* box : rows())
        if (const auto found = ticks.find(box->objectName()); found != ticks.end()) box->setChecked(found->second);
}

void LanguageChecklist::setShowsMore(bool showsMore) {
    m_showsMore = showsMore;
    rebuild();
}

std::vector<QCheckBox*> LanguageChecklist::rows() const {
    std::vector<QCheckBox*> found;
    for (QObject* child : m_content->children())
        if (auto* box = qobject_cast<QCheckBox*>(child)) found.push_back(box);
    return found;
}

void LanguageChecklist::rebuild() {
    // A focused row that went would send the focus on to the next control of the window, and
    // the page around would scroll to it: the list holds the focus until the row is back.
    QWidget* focused = QApplication::focusWidget();
    const QString focusedID = focused && m_content->isAncestorOf(focused) ? focused->objectName() : QString();
    if (!focusedID.isEmpty()) setFocus(Qt::OtherFocusReason);
    const int scrolled = verticalScrollBar()->value();
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_footer) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    for (QCheckBox* box : rows()) { // those of the "More Languages" group
        box->hide();
        box->setParent(nullptr);
        box->deleteLater();
    }
    QVBoxLayout* moreColumn = nullptr;
    for (const ChecklistItem& item : checklistItems(m_menu, m_ticked, m_showsMore, interfaceLanguage())) {
        switch (item.kind) {
        case ChecklistItem::Kind::language: {
            auto* box = new QCheckBox(qtText(item.name), m_content);
            box->setObjectName(qtText(item.id));
            box->setChecked(item.ticked);
            box->setFont(themeFont(Theme::body));
            QPalette palette = box->palette();
            palette.setColor(QPalette::WindowText, themeColor(Theme::ink));
            palette.setColor(QPalette::Base, themeColor(Theme::surface));
            palette.setColor(QPalette::Window, themeColor(Theme::page));
            palette.setColor(QPalette::Text, themeColor(Theme::ink));
            box->setPalette(palette);
            // The owner's list decides the tick: a click only asks.
            connect(box, &QCheckBox::clicked, this, [this, box, code = item.code](bool checked) {
                box->setChecked(!checked);
                if (m_toggle) m_toggle(code);
            });
            if (moreColumn) moreColumn->addWidget(box);
            else m_column->addWidget(box);
            box->show();
            break;
        }
        case ChecklistItem::Kind::divider: {
            auto* divider = new Divider(m_content);
            m_column->addWidget(divider);
            divider->show();
            break;
        }
        case ChecklistItem::Kind::moreGroup: {
            auto* disclosure = new Disclosure(qtText(item.name), item.ticked, m_content);
            disclosure->setObjectName(qtText(item.id));
            connect(disclosure, &QAbstractButton::clicked, this, [this] {
                QMetaObject::invokeMethod(this, [this] { setShowsMore(!m_showsMore); }, Qt::QueuedConnection);
            });
            m_column->addWidget(disclosure);
            disclosure->show();
            if (item.ticked) {
                moreColumn = new QVBoxLayout;
                moreColumn->setSpacing(6);
                moreColumn->setContentsMargins(0, 6, 0, 0);
                m_column->addLayout(moreColumn);
            }
            break;
        }
        }
    }
    if (m_footer) m_column->addWidget(m_footer);
    m_column->addStretch(1); // a short list keeps its rows together at the top
    // The list takes the rows' height now, so that the scroll position can be put back.
    QCoreApplication::sendPostedEvents(m_content, QEvent::LayoutRequest);
    verticalScrollBar()->setValue(scrolled);
    if (!focusedID.isEmpty())
        if (auto* again = m_content->findChild<QWidget*>(focusedID, Qt::FindDirectChildrenOnly))
            again->setFocus(Qt::OtherFocusReason);
}

} // namespace tovrin
