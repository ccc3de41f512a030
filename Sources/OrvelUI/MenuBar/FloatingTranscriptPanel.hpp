#pragma once

#include <QWidget>

#include "OrvelCore/MenuBar/IndicatorPanel.hpp"

namespace tovrin {

class LiveTranscriptView;

// The floating window of the live transcript beside the recording pill: frameless, above
// other windows on every desktop, shown without taking the focus.
class FloatingTranscriptPanel final : public QWidget, public TranscriptPanel {
public:
    FloatingTranscriptPanel();
    ~FloatingTranscriptPanel() override;

    IndicatorRect frame() const override;
    void setOrigin(IndicatorPoint origin) override;
    double alpha() const override { return windowOpacity(); }
    void setAlpha(double alpha) override { setWindowOpacity(alpha); }
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront() override;
    void orderOut() override { hide(); }
    void setIgnoresMouse(bool) override {}
    void host(std::shared_ptr<LiveMeeting> meeting) override;

    LiveTranscriptView* view() const { return m_view; }

private:
    LiveTranscriptView* m_view = nullptr;
};

} // namespace tovrin
