#include "OrvelUI/MenuBar/FloatingIndicatorPanel.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>

#include <cmath>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/MenuBar/IndicatorPillViews.hpp"
#include "Platform/Linux/X11PanelWindow.hpp"

#include <QBuffer>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRegion>

namespace tovrin {

namespace {

// The panel as assistive technologies see it: a window whose one part is the pill or row on
// show (the view that holds it is a layer of no job of its own).
class PanelAccessible final : public QAccessibleWidget {
public:
    explicit PanelAccessible(FloatingIndicatorPanel* panel)
        : QAccessibleWidget(panel, QAccessible::Window)
        , m_panel(panel) {}

    int childCount() const override { return shownPart() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        QWidget* part = shownPart();
        return index == 0 && part ? QAccessible::queryAccessibleInterface(part) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == shownPart() && shownPart() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QWidget* part = shownPart();
        return part && QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y)
                   ? QAccessible::queryAccessibleInterface(part)
                   : nullptr;
    }

private:
    QWidget* shownPart() const { return m_panel->view().shown(); }

    FloatingIndicatorPanel* m_panel;
};

IndicatorRect rectOf(const QRect& rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

} // namespace

FloatingIndicatorPanel::FloatingIndicatorPanel(RecordingIndicator& indicator, bool movable)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
    , m_indicator(indicator)
    , m_movable(movable)
    , m_view(new IndicatorView(indicator.model,
                               {
                                   .stop = [&indicator] { indicator.pressStop(); },
                                   .showNote = [&indicator] { indicator.pressShowNote(); },
                                   .copyNote = [&indicator] { indicator.pressCopyNote(); },
                                   .copy = [&indicator] { indicator.pressCopy(); },
                                   .act = [&indicator] { indicator.pressAct(); },
                                   .reveal = [&indicator] { indicator.pressReveal(); },
                                   .accept = [&indicator] { indicator.pressAccept(); },
                                   .dismiss = [&indicator] { indicator.pressDismiss(); },
                                   .transcriptHover = [&indicator](bool inside) { indicator.transcriptHover(inside); },
                                   .transcriptToggle = [&indicator] { indicator.transcriptToggle(); },
                               },
                               this)) {
    describeForAccessibility(*this, [this](QWidget*) { return new PanelAccessible(this); });
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The name window lists and assistive technologies give the panel.
    setWindowTitle(m_indicator.placement() == RecordingIndicator::Placement::recording ? "Tovrin recording pill"
                                                                                          : "Tovrin dictation pill");
    setFixedSize(static_cast<int>(RecordingIndicator::panelWidth), static_cast<int>(RecordingIndicator::panelHeight));
    m_view->setGeometry(rect());
    setFocusProxy(m_view);
    // The native window exists from the start, so click-through can be set on it while hidden.
    create();
    if (auto* window = windowHandle()) X11PanelWindow::keepAboveOnEveryDesktop(*window);
    m_modelConnection = m_indicator.model.changed.connect([this] { reshape(); });
    if (m_indicator.placement() == RecordingIndicator::Placement::recording)
        m_indicator.snapshotWriter = [this] { writeSnapshots(); };
    reshape();
}

void FloatingIndicatorPanel::reshape() {
    setAccessibleName(m_view->accessibleName());
    // Without a compositing manager the transparent corners would show black: the window
    // takes the outline of what it shows.
    if (!m_composited) {
        clearMask();
        return;
    }
    if (*m_composited) return;
    QPainterPath outline;
    outline.addRoundedRect(m_view->shownCapsule().adjusted(-1, -1, 1, 1), 23, 23);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

FloatingIndicatorPanel::~FloatingIndicatorPanel() {
    if (m_indicator.placement() == RecordingIndicator::Placement::recording) m_indicator.snapshotWriter = nullptr;
}

void FloatingIndicatorPanel::writeSnapshots() {
    if (!QWidget::isVisible()) return;
    std::filesystem::path folder;
    try {
        folder = Paths::prepareDirectory(Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::caches));
    } catch (const std::exception& error) {
        Log::warning(std::string("indicator: no snapshot folder: ") + error.what());
        return;
    }
    // Only the pill's own view changes its appearance: every other window stays as it is.
    const std::optional<Appearance> remembered = m_view->appearance();
    QPointer<FloatingIndicatorPanel> self(this);
    // Each appearance gets 0.4 s to settle (the pills are made anew in it) before its picture.
    m_view->setAppearance(Appearance::light);
    ThemeEnvironment::current().mainQueue().after(std::chrono::milliseconds(400), [self, folder, remembered] {
        if (!self) return;
        self->writeSnapshot(folder / "recording-indicator-light.png");
        self->m_view->setAppearance(Appearance::dark);
        ThemeEnvironment::current().mainQueue().after(std::chrono::milliseconds(400), [self, folder, remembered] {
            if (!self) return;
            self->writeSnapshot(folder / "recording-indicator-dark.png");
            self->m_view->setAppearance(remembered);
        });
    });
}

void FloatingIndicatorPanel::writeSnapshot(const std::filesystem::path& file) const {
    // At the pixel ratio of the screen the pill is on.
    QPixmap picture(m_view->size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    m_view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        Log::warning("indicator: a snapshot could not be encoded");
        return;
    }
    try {
        writeFileAtomically(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& error) {
        Log::warning(std::string("indicator: a snapshot could not be written: ") + error.what());
    }
}

IndicatorRect FloatingIndicatorPanel::frame() const { return rectOf(geometry()); }

void FloatingIndicatorPanel::setOrigin(IndicatorPoint origin) {
    move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
    // Reported here rather than from the move event, which a hidden window gets only later.
    if (onMoved) onMoved();
}

void FloatingIndicatorPanel::orderFront() {
    if (!QWidget::isVisible()) {
        if (auto* window = windowHandle()) X11PanelWindow::keepAboveOnEveryDesktop(*window);
        if (QGuiApplication::platformName() == "xcb") m_composited = X11PanelWindow::compositorRunning();
        reshape();
    }
    show();
    raise();
}

void FloatingIndicatorPanel::setIgnoresMouse(bool ignores) {
    m_ignoresMouse = ignores;
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    if (auto* window = windowHandle()) window->setFlag(Qt::WindowTransparentForInput, ignores);
}

void FloatingIndicatorPanel::mousePressEvent(QMouseEvent* event) {
    // Shown without the focus, the panel takes it on a click, so that Escape reaches the
    // meeting reminder.
    if (m_indicator.model.mode().kind == IndicatorModel::Mode::Kind::meeting) {
        activateWindow();
        m_view->setFocus(Qt::MouseFocusReason);
    }
    if (m_movable && event->button() == Qt::LeftButton) m_dragOffset = event->position();
    QWidget::mousePressEvent(event);
}

void FloatingIndicatorPanel::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragOffset) move((event->globalPosition() - *m_dragOffset).toPoint());
    QWidget::mouseMoveEvent(event);
}

void FloatingIndicatorPanel::mouseReleaseEvent(QMouseEvent* event) {
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void FloatingIndicatorPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Only the user's drags; the indicator's own moves are reported by `setOrigin`.
    if (m_dragOffset && onMoved) onMoved();
}

std::vector<ScreenLayout::Screen> QtScreenLayout::screens() const {
    std::vector<Screen> result;
    auto* primary = QGuiApplication::primaryScreen();
    if (primary) result.push_back({rectOf(primary->geometry()), rectOf(primary->availableGeometry())});
    for (auto* screen : QGuiApplication::screens())
        if (screen != primary) result.push_back({rectOf(screen->geometry()), rectOf(screen->availableGeometry())});
    return result;
}

IndicatorPoint QtScreenLayout::pointer() const {
    const QPoint at = QCursor::pos();
    return {static_cast<double>(at.x()), static_cast<double>(at.y())};
}

} // namespace tovrin
