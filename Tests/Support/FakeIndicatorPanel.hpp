#pragma once

#include <memory>
#include <vector>

#include "OrvelCore/MenuBar/IndicatorPanel.hpp"

namespace tovrin {

// A panel that only remembers what was done to it. `drag` moves it as the user would.
class FakeIndicatorPanel final : public IndicatorPanel {
public:
    IndicatorRect frame() const override { return m_frame; }
    void setOrigin(IndicatorPoint origin) override {
        m_frame.x = origin.x;
        m_frame.y = origin.y;
        if (onMoved) onMoved();
    }
    double alpha() const override { return m_alpha; }
    void setAlpha(double alpha) override {
        m_alpha = alpha;
        alphas.push_back(alpha);
    }
    bool isVisible() const override { return m_visible; }
    void orderFront() override { m_visible = true; }
    void orderOut() override { m_visible = false; }
    void setIgnoresMouse(bool ignores) override { ignoresMouse = ignores; }

    void drag(IndicatorPoint origin) { setOrigin(origin); }

    bool ignoresMouse = false;
    std::vector<double> alphas; // every alpha set, in order

private:
    IndicatorRect m_frame{0, 0, 520, 72};
    double m_alpha = 0;
    bool m_visible = false;
};

// A transcript panel that remembers the meetings it was asked to show.
class FakeTranscriptPanel final : public TranscriptPanel {
public:
    IndicatorRect frame() const override { return m_frame; }
    void setOrigin(IndicatorPoint origin) override {
        m_frame.x = origin.x;
        m_frame.y = origin.y;
    }
    double alpha() const override { return 1; }
    void setAlpha(double) override {}
    bool isVisible() const override { return m_visible; }
    void orderFront() override { m_visible = true; }
    void orderOut() override { m_visible = false; }
    void setIgnoresMouse(bool) override {}
    void host(std::shared_ptr<LiveMeeting> meeting) override { hosted.push_back(std::move(meeting)); }

    std::vector<std::shared_ptr<LiveMeeting>> hosted;

private:
    IndicatorRect m_frame{0, 0, 360, 300};
    bool m_visible = false;
};

class FakeScreenLayout final : public ScreenLayout {
public:
    std::vector<Screen> screens() const override { return screenList; }
    IndicatorPoint pointer() const override { return pointerAt; }

    std::vector<Screen> screenList;
    IndicatorPoint pointerAt;
};

// Surfaces whose panels are fakes, kept by indicator placement for the test to look at.
struct FakeIndicatorSurfaces {
    FakeIndicatorSurfaces() {
        surfaces.screens = &layout;
        surfaces.makePanel = [this](RecordingIndicator&) {
            auto panel = std::make_unique<FakeIndicatorPanel>();
            panels.push_back(panel.get());
            return panel;
        };
        surfaces.makeTranscriptPanel = [this](RecordingIndicator&) {
            auto panel = std::make_unique<FakeTranscriptPanel>();
            transcriptPanels.push_back(panel.get());
            return panel;
        };
    }
    FakeIndicatorSurfaces(const FakeIndicatorSurfaces&) = delete;
    FakeIndicatorSurfaces& operator=(const FakeIndicatorSurfaces&) = delete;

    FakeScreenLayout layout;
    IndicatorSurfaces surfaces;
    std::vector<FakeIndicatorPanel*> panels; // in the order they were made
    std::vector<FakeTranscriptPanel*> transcriptPanels;
};

} // namespace tovrin
