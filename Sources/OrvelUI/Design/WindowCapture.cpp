#include "OrvelUI/Design/WindowCapture.hpp"

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

bool onX11Display() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

std::optional<QByteArray> encoded(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> encoded(const QPixmap& pixmap) {
    if (pixmap.isNull()) return std::nullopt;
    return encoded(pixmap.toImage());
}

// Whether drawing the window as the root of its picture covers every pixel: its background is
// then filled with the opaque window brush before anything else is drawn. A translucent
// window (a pill with round corners) leaves pixels uncovered, and so may a window that skips
// its background because it says it paints everything itself.
bool coversItsPicture(const QWidget& window) {
    if (window.testAttribute(Qt::WA_TranslucentBackground) || window.testAttribute(Qt::WA_NoSystemBackground) ||
        window.testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    return window.palette().brush(QPalette::Window).isOpaque();
}

// The picture at device pixel ratio 1, the size of the window's client area. A window that
// covers its picture is drawn into an opaque image, as a plain grab draws it: the same pixels,
// with less to blend, no alpha to undo before encoding and a quarter less to compress.
QImage rendered(QWidget& window) {
    const bool opaque = coversItsPicture(window);
    QImage image(window.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(1);
    if (opaque)
        image.fill(window.palette().color(QPalette::Window));
    else
        image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

bool isListed(const QWidget& window) {
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

// Moves a window that reaches past the free area of its screen back inside it, when it fits:
// the screen holds no pixels beyond its edges, and a window read from it would show black
// there.
void keepOnScreen(QWidget& window) {
    QScreen* screen = window.screen();
    if (!screen) return;
    const QRect visible = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (visible.contains(frame) || frame.width() > visible.width() || frame.height() > visible.height()) return;
    const int x = std::clamp(frame.left(), visible.left(), visible.left() + visible.width() - frame.width());
    const int y = std::clamp(frame.top(), visible.top(), visible.top() + visible.height() - frame.height());
    window.move(x, y);
}

// Whether every pixel of `area` (in global coordinates) is on the window's screen: the X
// server has nothing beyond its edges, and a grab there comes back black.
bool onItsScreen(const QWidget& window, const QRect& area) {
    const QScreen* screen = window.screen();
    return screen && screen->geometry().contains(area);
}

// Whether a shown window has had its first frame since it was last shown: Qt paints a window
// and sends its pixels to the X server while it handles the window's expose event, so once an
// expose came after the show, what the server holds is the window's own picture. A window
// read before that comes back black, or with what was on the screen below it.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& window) : QObject(&window), m_window(window) {
        setObjectName(QStringLiteral("tovrin-design-frame-watch"));
        m_drawn = isListed(window);
        window.installEventFilter(this);
        m_handle = window.windowHandle();
        if (m_handle) m_handle->installEventFilter(this);
    }

    static FrameWatch& of(QWidget& window) {
        for (QObject* child : window.children())
            if (auto* watch = dynamic_cast<FrameWatch*>(child)) return *watch;
        return *new FrameWatch(window);
    }

    bool drawn() const { return m_drawn && isListed(m_window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Show) {
            m_drawn = false;
            // The native window may be made only now: its expose events go to it.
            if (QWindow* handle = m_window.windowHandle(); handle && handle != m_handle) {
                handle->installEventFilter(this);
                m_handle = handle;
            }
        }
        if (watched == &m_window && event->type() == QEvent::Hide) m_drawn = false;
        if (watched != &m_window && event->type() == QEvent::Expose) m_drawn = true;
        return false;
    }

private:
    QWidget& m_window;
    QWindow* m_handle = nullptr;
    bool m_drawn = false;
};

// Puts the pointer in a corner of the window's screen that none of the program's windows
// covers, so that no row or button of a picture shows its hover.
void movePointerOffTheWindows(QWidget& window) {
    QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->geometry();
    for (const QPoint corner : {area.bottomRight(), area.bottomLeft(), area.topRight(), area.topLeft()}) {
        const auto covers = [corner](QWidget* other) {
            return other->isVisible() && other->frameGeometry().contains(corner);
        };
        const auto windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.begin(), windows.end(), covers)) continue;
        if (QCursor::pos(screen) != corner) QCursor::setPos(screen, corner);
        return;
    }
}

// Whether the pointer rests on the window, where the row under it would be drawn hovered: by
// the server's pointer, or by a part of the window that still takes itself to be under it.
bool underThePointer(QWidget& window) {
    if (window.frameGeometry().contains(QCursor::pos(window.screen()))) return true;
    if (window.underMouse()) return true;
    const auto parts = window.findChildren<QWidget*>();
    return std::any_of(parts.begin(), parts.end(), [](QWidget* part) { return part->isVisible() && part->underMouse(); });
}

// Whether a text field of the window has the focus, and so draws its caret.
bool showsCaret(QWidget& window) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !window.isAncestorOf(focused)) return false;
    return qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
           qobject_cast<QPlainTextEdit*>(focused);
}

WindowPicture renderedPicture(QWidget& window, const char* way) {
    if (auto png = encoded(rendered(window))) return {std::move(png), way};
    return {std::nullopt, "qt render (no picture)"};
}

} // namespace

WindowPicture captureImage(QWidget& window) {
    if (onX11Display() && isListed(window)) {
        if (!onItsScreen(window, window.geometry())) return renderedPicture(window, "qt render (past the screen's edge)");
        if (QScreen* screen = window.screen()) {
            const QPixmap grabbed = screen->grabWindow(window.winId());
            if (auto png = encoded(grabbed)) return {std::move(png), "x11"};
        }
    }
    return renderedPicture(window, "qt render");
}

WindowPicture captureWindowGroup(QWidget& window) {
    if (!window.isVisible()) return {std::nullopt, "window not listed"};
    const QRect reach = window.frameGeometry().adjusted(-400, -400, 400, 400);
    std::vector<QWidget*> members;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other->isVisible() && other->frameGeometry().intersects(reach)) members.push_back(other);
    // The window first, so that its popups and menus are drawn over it.
    std::stable_partition(members.begin(), members.end(), [&window](QWidget* member) { return member == &window; });
    QRect united;
    for (QWidget* member : members) united = united.united(member->geometry());
    const bool whole = onItsScreen(window, united);
    // Without a compositing manager the X server keeps no alpha: a translucent window (a
    // popover with a clear margin round its card) shows black there, on the screen and in the
    // window below it alike. Such a group is drawn by Qt, as a compositor would lay it.
    const bool translucent =
        std::any_of(members.begin(), members.end(), [](QWidget* member) { return !coversItsPicture(*member); });
    if (onX11Display() && isListed(window) && whole && !translucent) {
        if (QScreen* screen = window.screen()) {
            const QRect local = united.translated(-screen->geometry().topLeft());
            const QPixmap grabbed = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
            if (auto png = encoded(grabbed))
                return {std::move(png), "x11, " + std::to_string(members.size()) + " windows"};
        }
    }
    QImage composite(united.size(), QImage::Format_ARGB32_Premultiplied);
    composite.fill(Qt::transparent);
    {
        QPainter painter(&composite);
        for (QWidget* member : members) painter.drawImage(member->geometry().topLeft() - united.topLeft(), rendered(*member));
    }
    auto png = encoded(composite);
    if (!onX11Display()) return {std::move(png), "qt composite (offscreen)"};
    if (!whole) return {std::move(png), "qt composite (past the screen's edge)"};
    return {std::move(png), translucent ? "qt composite (a translucent window, which the screen shows black round)"
                                        : "qt composite (the screen gave no picture)"};
}

bool keepPicture(CaptureTarget& target, const std::string& file, const QByteArray& png) {
    try {
        if (!target.pictures) target.pictures = std::make_unique<FolderBatch>(target.out);
        target.pictures->stage(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), 0644);
        return true;
    } catch (const std::exception& error) {
        Log::warning("design: " + file + " was not written: " + error.what());
        return false;
    }
}

void publishPictures(CaptureTarget& target) {
    if (!target.pictures) return;
    const FolderBatch::Published published = target.pictures->publish();
    target.written += static_cast<int>(published.names.size());
    for (const auto& failure : published.failures)
        Log::warning("design: " + failure.name + " was not written: " + failure.error);
}

SceneTask untilFirstFrame(QPointer<QWidget> window, SceneTimers& timers) {
    if (!onX11Display()) co_return;
    // A window the server never exposes is drawn offscreen in the end: a second is plenty.
    for (int turn = 0; turn < 100 && window && window->isVisible() && !FrameWatch::of(*window).drawn(); ++turn)
        co_await timers.sleep(0.01);
}

SceneTask captureWindow(std::string name, QWidget* window, CaptureTarget& target, double wait) {
    CaptureTiming timing{name + "-" + target.variant, wait, std::chrono::steady_clock::now(), {}, {}};
    QPointer<QWidget> guarded(window);
    if (guarded) {
        if (onX11Display()) FrameWatch::of(*guarded);
        guarded->show();
        guarded->raise();
        guarded->activateWindow();
        // The focus rests on the window itself: no control shows a caret or a focus ring, and
        // the window's activation, which comes later, hands it to no first control.
        if (QWidget* focused = guarded->focusWidget()) focused->clearFocus();
        guarded->setFocus(Qt::OtherFocusReason);
        if (onX11Display()) {
            // Read from the screen, a window is pictured only as far as the screen reaches.
            keepOnScreen(*guarded);
            movePointerOffTheWindows(*guarded);
        }
    }
    co_await target.timers.sleep(wait);
    timing.woke = std::chrono::steady_clock::now();
    timing.sleptAtWake = target.timers.sceneTime();
    if (guarded) co_await untilFirstFrame(guarded, target.timers);
    if (guarded && onX11Display() && underThePointer(*guarded)) {
        // The window came under the pointer while the scene waited: off it again, and a moment
        // for its rows to hear that the pointer left.
        movePointerOffTheWindows(*guarded);
        co_await target.timers.sleep(0.1);
    }
    const std::string picture = name + "-" + target.variant;
    if (!guarded) {
        Log::warning("design: " + picture + ".png was not written: its window closed");
        target.log.append(name, target.variant, "window closed");
        co_return;
    }
    WindowPicture captured = captureImage(*guarded);
    if (onX11Display() && underThePointer(*guarded)) captured.way += " (under the pointer)";
    if (showsCaret(*guarded)) captured.way += " (a text caret shows)";
    if (!captured.png)
        Log::warning("design: " + picture + ".png was not written: " + captured.way);
    else
        keepPicture(target, picture + ".png", *captured.png);
    target.log.append(name, target.variant, captured.way);
    timing.kept = std::chrono::steady_clock::now();
    if (target.timings) target.timings->push_back(std::move(timing));
}

} // namespace tovrin
