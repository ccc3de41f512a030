#include "OrvelUI/Account/AccountSignInButtonsView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr int buttonHeight = 32;
constexpr int statusHeight = 32;
constexpr int spacing = 8;

// A small progress mark: three quarters of a ring, drawn still so pictures are stable.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(themeColor(Theme::secondaryInk), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(2, 2, 12, 12), 90 * 16, -270 * 16);
    }
};

// The provider's mark in a 16 × 16 box, in the button's foreground colour.
void paintMark(QPainter& painter, AccountProvider provider, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (provider) {
    case AccountProvider::google: {
        QFont font("Liberation Sans");
        font.setBold(true);
        font.setPixelSize(17);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(box.adjusted(-2, -2, 2, 2), Qt::AlignCenter, "G");
        break;
    }
    case AccountProvider::microsoft: {
        const QRectF grid(box.center().x() - 6.5, box.center().y() - 6.5, 13, 13);
        const double square = 6;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                painter.fillRect(QRectF(grid.x() + column * (square + 1), grid.y() + row * (square + 1), square, square),
                                 color);
        break;
    }
    case AccountProvider::apple: {
        // An apple: two lobes, a bite on the right and a leaf on top.
        QPainterPath body;
        const double x = box.x() + 2;
        const double y = box.y() + 3;
        body.moveTo(x + 6, y + 2.6);
        body.cubicTo(x + 3.5, y + 0.8, x - 0.2, y + 2.6, x + 0.2, y + 6.8);
        body.cubicTo(x + 0.5, y + 10.2, x + 2.6, y + 13, x + 4.4, y + 13);
        body.cubicTo(x + 5.3, y + 13, x + 5.4, y + 12.5, x + 6, y + 12.5);
        body.cubicTo(x + 6.6, y + 12.5, x + 6.8, y + 13, x + 7.7, y + 13);
        body.cubicTo(x + 9.4, y + 13, x + 11, y + 10.6, x + 11.7, y + 8.9);
        body.cubicTo(x + 10.2, y + 8.2, x + 9.6, y + 5.6, x + 11.2, y + 4.3);
        body.cubicTo(x + 9.6, y + 2.2, x + 7.4, y + 2, x + 6, y + 2.6);
        body.closeSubpath();
        QPainterPath leaf;
        leaf.moveTo(x + 6, y + 2.1);
        leaf.cubicTo(x + 5.9, y + 0.6, x + 7.1, y - 0.9, x + 8.6, y - 1);
        leaf.cubicTo(x + 8.7, y + 0.6, x + 7.5, y + 2, x + 6, y + 2.1);
        painter.fillPath(body, color);
        painter.fillPath(leaf, color);
        break;
    }
    }
    painter.restore();
}

// A status text in a theme colour, wrapping, recoloured with the appearance; shown as written,
// since error texts come from the service.
class StatusText : public ThemeText {
public:
    StatusText(const std::string& text, DynamicColor color, QWidget* parent)
        : ThemeText(qtText(text), Theme::caption, color, parent, Qt::PlainText) {
        setWordWrap(true);
    }
};

} // namespace

// One capsule button: the provider's mark (or a spinner while it connects) and the title.
class ProviderButton : public ThemedButton {
public:
    ProviderButton(AccountProvider provider, QWidget* parent)
        : ThemedButton(parent)
        , m_provider(provider) {
        setFixedHeight(buttonHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    void show(const AccountSignInButtons::Button& button) {
        m_button = button;
        setText(qtText(button.title));
        setEnabled(button.enabled);
        QWidget::update();
    }

    QSize sizeHint() const override { return {240, buttonHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());
        painter.fillPath(capsulePath(bounds), themeColor(Theme::surface));
        strokeInside(painter, bounds, 1, themeColor(Theme::strongBorder), Outline::capsule);
        QColor foreground = themeColor(m_button.inked ? Theme::ink : Theme::secondaryInk);
        if (isDown()) foreground.setAlphaF(0.75);
        const QRectF mark(14, (bounds.height() - 16) / 2, 16, 16);
        if (m_button.connecting) {
            painter.setPen(QPen(themeColor(Theme::secondaryInk), 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(mark.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
        } else {
            paintMark(painter, m_provider, mark, foreground);
        }
        painter.setFont(themeFont(13, FontStyle::Weight::regular));
        painter.setPen(foreground);
        painter.drawText(bounds.adjusted(14 + 16 + 10, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    AccountProvider m_provider;
    AccountSignInButtons::Button m_button;
};

AccountSignInButtonsView::AccountSignInButtonsView(AccountStore& account, bool stableLayout, QWidget* parent)
    : QWidget(parent)
    , m_account(account)
    , m_stableLayout(stableLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    m_buttonGroup = new QWidget(this);
    auto* buttons = new QVBoxLayout(m_buttonGroup);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(spacing);
    for (std::size_t index = 0; index < m_buttons.size(); ++index) {
        const AccountProvider provider = AccountSignInButtons::buttonOrder[index];
        m_buttons[index] = new ProviderButton(provider, m_buttonGroup);
        buttons->addWidget(m_buttons[index]);
        connect(m_buttons[index], &QAbstractButton::clicked, this, [this, provider] { m_account.signIn(provider); });
    }
    layout->addWidget(m_buttonGroup);

    m_statusSlot = new QWidget(this);
    auto* slot = new QVBoxLayout(m_statusSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    if (m_stableLayout) {
        m_statusSlot->setFixedHeight(statusHeight);
        m_statusSlot->installEventFilter(this);
    }
    layout->addWidget(m_statusSlot);
    layout->addStretch(0);

    m_observation = m_account.changed.connect([this] { update(); });
    update();
}

void AccountSignInButtonsView::update() {
    const auto view = AccountSignInButtons::of(m_account, m_stableLayout);
    m_buttonGroup->setVisible(view.showsButtons);
    for (std::size_t index = 0; index < m_buttons.size(); ++index)
        m_buttons[index]->show(view.buttons[index]);

    delete m_status.data();
    using Kind = AccountSignInButtons::Status::Kind;
    const auto& status = view.status;
    m_statusSlot->setVisible(m_stableLayout || status.kind != Kind::none);
    if (status.kind == Kind::none) return;

    // In the stable layout the row lies over the slot in the parent, which does not cut it at
    // the slot's foot; without a parent it stays in the slot.
    QWidget* host = m_stableLayout && parentWidget() ? parentWidget() : m_statusSlot;
    m_status = new QWidget(host);
    auto* row = new QHBoxLayout(m_status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto text = [&](DynamicColor color) { return new StatusText(status.text, color, m_status); };
    const auto quietButton = [&] {
        auto* button = new QuietButton(qtText(status.button), QuietButton::Border::bordered, Theme::ink, m_status);
        return button;
    };
    switch (status.kind) {
    case Kind::none: break;
    case Kind::progress:
        row->addWidget(new Spinner(m_status), 0, Qt::AlignVCenter);
        row->addWidget(text(Theme::secondaryInk), 1, Qt::AlignVCenter);
        break;
    case Kind::cancel: {
        row->addStretch(1);
        auto* cancel = quietButton();
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_account.cancelSignIn(); });
        row->addWidget(cancel, 0, Qt::AlignVCenter);
        break;
    }
    case Kind::retry: {
        // The words sit level with the button's title, on one line or several.
        row->addWidget(text(Theme::secondaryInk), 1, Qt::AlignVCenter);
        auto* retry = quietButton();
        // The refresh runs to its end even when the view goes away.
        connect(retry, &QAbstractButton::clicked, this, [this] { m_account.refresh(); });
        row->addWidget(retry, 0, Qt::AlignVCenter);
        break;
    }
    case Kind::error: row->addWidget(text(Theme::accent), 1, Qt::AlignTop); break;
    case Kind::note: row->addWidget(text(Theme::secondaryInk), 1, Qt::AlignTop); break;
    }
    if (host == m_statusSlot) {
        m_statusSlot->layout()->addWidget(m_status);
        if (m_stableLayout) m_statusSlot->layout()->setAlignment(m_status, Qt::AlignTop);
    }
    placeStatus();
    // Shown with the view: hidden only while the view itself is hidden.
    m_status->setVisible(host == m_statusSlot || !isHidden());
}

AccountSignInButtonsView::~AccountSignInButtonsView() {
    delete m_status.data();
}

void AccountSignInButtonsView::placeStatus() {
    if (!m_status || m_status->parentWidget() == m_statusSlot) return;
    QWidget* host = m_status->parentWidget();
    const QPoint origin = m_statusSlot->mapTo(host, QPoint(0, 0));
    const int width = m_statusSlot->width();
    QLayout* row = m_status->layout();
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    m_status->setGeometry(origin.x(), origin.y(), width, height);
    m_status->raise();
}

bool AccountSignInButtonsView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Placed in a window after it was made: the status row moves to the new parent.
    if (event->type() == QEvent::ParentChange && m_stableLayout) update();
    return handled;
}

bool AccountSignInButtonsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_statusSlot && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeStatus();
    return QWidget::eventFilter(watched, event);
}

void AccountSignInButtonsView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeStatus();
}

void AccountSignInButtonsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStatus();
}

void AccountSignInButtonsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_status) m_status->show();
    placeStatus();
}

void AccountSignInButtonsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_status && m_status->parentWidget() != m_statusSlot && isHidden()) m_status->hide();
}

} // namespace tovrin
