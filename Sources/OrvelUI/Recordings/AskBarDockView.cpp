#include "OrvelUI/Recordings/AskBarView.hpp"

#include <QEvent>

#include <algorithm>
#include <cmath>

#include "OrvelCore/Recordings/RecordingsModel.hpp"

// The dock reads the window model; the Ask model is reached through the bar, so that this file
// needs only the window model's header.
namespace tovrin {

namespace {

int whole(double points) { return static_cast<int>(std::lround(points)); }

} // namespace

// Dock --------------------------------------------------------------------------------------

AskBarDockView::AskBarDockView(AskBarDock dock, RecordingsModel& model, AskModel& ask, MainQueue& mainQueue,
                               QWidget* container)
    : QObject(container)
    , m_dock(std::move(dock))
    , m_model(model)
    , m_container(container) {
    m_fade = new AskBarFade(container);
    auto submit = [this, &ask](const std::string& question) {
        m_dock.ask([this] { m_model.show(RecordingsPlace::ask); },
                   [&ask](const std::string& asked, const std::optional<std::string>& scope, bool includeTeam) {
                       AskBarView::askModel(ask, asked, scope, includeTeam);
                   },
                   question);
        // The keyboard goes on to the Ask page's question field, ready for the next question,
        // and not to whatever follows the field of a page that went.
        ++m_model.askFocus;
        m_model.changed.emit();
    };
    m_bar = new AskBarView(m_dock.barOptions(), &ask, mainQueue, submit, container);
    m_bar->setFocusRequest(m_model.askFocus);
    m_modelChanged = m_model.changed.connect([this] { m_bar->setFocusRequest(m_model.askFocus); });
    container->installEventFilter(this);
    place();
}

AskBarDockView::~AskBarDockView() = default;

int AskBarDockView::height() const {
    return whole(AskBarDock::topPadding + AskBar::height + AskBarDock::bottomPadding);
}

bool AskBarDockView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_container && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                   event->type() == QEvent::LayoutRequest)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void AskBarDockView::place() {
    const int containerWidth = m_container->width();
    const int dockHeight = height();
    const int top = m_container->height() - dockHeight;
    m_fade->setGeometry(0, top, containerWidth, dockHeight);
    const double room = std::max(0.0, containerWidth - AskBarDock::leadingPadding - m_dock.trailing);
    const int barWidth = static_cast<int>(std::min(m_dock.width, room));
    double x = AskBarDock::leadingPadding;
    switch (m_dock.alignment) {
    case AskBarAlignment::leading: break;
    case AskBarAlignment::center: x += (room - barWidth) / 2; break;
    case AskBarAlignment::trailing: x += room - barWidth; break;
    }
    m_bar->setGeometry(whole(x), top + whole(AskBarDock::topPadding), barWidth, whole(AskBar::height));
    m_fade->raise();
    m_bar->raise();
}

} // namespace tovrin
