#include "OrvelUI/MenuBar/FloatingTranscriptPanel.hpp"

#include <QGuiApplication>
#include <QWindow>

#include <cmath>

#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Transcription/LiveTranscriptView.hpp"
#include "Platform/Linux/X11PanelWindow.hpp"

namespace tovrin {

FloatingTranscriptPanel::FloatingTranscriptPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The name a screen reader gives the panel, in the interface's language as the pill's is.
    setWindowTitle(localizedText("Live transcript"));
    setFixedSize(static_cast<int>(RecordingIndicator::transcriptWidth),
                 static_cast<int>(RecordingIndicator::transcriptHeight));
    create();
    if (auto* window = windowHandle()) X11PanelWindow::keepAboveOnEveryDesktop(*window);
}

FloatingTranscriptPanel::~FloatingTranscriptPanel() = default;

IndicatorRect FloatingTranscriptPanel::frame() const {
    const QRect box = geometry();
    return {static_cast<double>(box.x()), static_cast<double>(box.y()), static_cast<double>(box.width()),
            static_cast<double>(box.height())};
}

void FloatingTranscriptPanel::setOrigin(IndicatorPoint origin) {
    move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
}

void FloatingTranscriptPanel::orderFront() {
    if (!QWidget::isVisible())
        if (auto* window = windowHandle()) X11PanelWindow::keepAboveOnEveryDesktop(*window);
    show();
    raise();
}

void FloatingTranscriptPanel::host(std::shared_ptr<LiveMeeting> meeting) {
    // The view, with its scroll position and follow state, stays while it shows this meeting.
    if (m_view && m_view->meeting() == meeting) return;
    delete m_view;
    m_view = new LiveTranscriptView(std::move(meeting),
                                    [this](bool inside) {
                                        if (onHover) onHover(inside);
                                    },
                                    this);
    m_view->move(0, 0);
    m_view->show();
}

} // namespace tovrin
