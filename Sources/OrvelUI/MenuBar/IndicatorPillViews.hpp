#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "OrvelCore/MenuBar/IndicatorModel.hpp"
#include "OrvelCore/MenuBar/IndicatorPills.hpp"
#include "OrvelCore/MenuBar/PillPalette.hpp"
#include "OrvelCore/MenuBar/PillTween.hpp"

namespace tovrin {

class IndicatorPillButton;
class PillAccessibleGroup;
class PillCloseButton;
class PillMark;
class PillSpinner;
class StopButton;

// The presses of every pill, as the indicator's controller takes them.
struct IndicatorActions {
    std::function<void()> stop;
    std::function<void()> showNote;
    std::function<void()> copyNote;
    std::function<void()> copy;
    std::function<void()> act;
    std::function<void()> reveal;
    std::function<void()> accept;
    std::function<void()> dismiss;
    std::function<void(bool inside)> transcriptHover;
    std::function<void()> transcriptToggle;
};

// Text drawn in a rectangle of a pill, cut at its end when it does not fit.
struct PillLine {
    QString text;
    QRectF box;
    QFont font;
    QColor color;
};

// The common part of the four pills: the surface, its painted lines and its palette.
class PillView : public QWidget {
public:
    PillView(QSizeF size, PillPalette palette, const IndicatorActions& actions, QWidget* parent);
    QRectF capsule() const { return QRectF(QPointF(0, 0), size()); }
    // The painted lines, as last laid out: for the views' tests.
    const std::vector<PillLine>& lines() const { return m_lines; }
    double contentOpacity() const { return m_contentOpacity; }
    // What a screen reader finds inside the pill, in order: its texts' group and the buttons
    // on show. The mark, the spinner and the level meters are drawings, not parts.
    virtual std::vector<QWidget*> accessibleParts() const = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Between the surface and the painted lines.
    virtual void paintUnderLines(QPainter&) {}

    PillPalette m_palette;
    const IndicatorActions& m_actions;
    std::vector<PillLine> m_lines;
    double m_warning = 0;
    double m_contentOpacity = 1; // of the painted lines and symbols
};

// The pill of a running recording: mark, what is recorded, levels, time and stop button.
class RecordingPillView final : public PillView {
public:
    RecordingPillView(const IndicatorModel& model, PillPalette palette, const IndicatorActions& actions,
                      QWidget* parent);
    ~RecordingPillView() override;
    void refresh();
    const RecordingPillContent& content() const { return m_content; }
    QRectF levelArea() const;
    // The pill's one named action for assistive technologies: shows or hides the live
    // transcript, and does nothing without one.
    void runTranscriptAction();
    // What is recorded, then the stop button; the level area's click is the pill's action.
    std::vector<QWidget*> accessibleParts() const override;

protected:
    void paintUnderLines(QPainter& painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const IndicatorModel& m_model;
    RecordingPillContent m_content;
    PillMark* m_mark;
    PillAccessibleGroup* m_group;
    QWidget* m_levels;
    StopButton* m_stop;
    PillTween m_tint;
    QRectF m_waveFrame;
    QRectF m_micSymbol;
};

// The reminder of a calendar meeting about to start; its countdown moves every 15 s.
class MeetingReminderPillView final : public PillView {
public:
    MeetingReminderPillView(PillPalette palette, const IndicatorActions& actions, QWidget* parent);
    ~MeetingReminderPillView() override;
    void setMeeting(std::optional<AgendaMeeting> meeting);
    const MeetingReminderContent& content() const { return m_content; }
    std::vector<QWidget*> accessibleParts() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    std::optional<AgendaMeeting> m_meeting;
    MeetingReminderContent m_content;
    PillMark* m_mark;
    PillAccessibleGroup* m_group;
    IndicatorPillButton* m_record;
    PillCloseButton* m_close;
    std::optional<std::uint64_t> m_tick;
};

// The offer to record a call just found in a meeting application.
class OfferPillView final : public PillView {
public:
    OfferPillView(PillPalette palette, const IndicatorActions& actions, QWidget* parent);
    void setName(const std::string& name);
    const OfferPillContent& content() const { return m_content; }
    const IndicatorPillButton& recordButton() const { return *m_record; }
    std::vector<QWidget*> accessibleParts() const override;

private:
    OfferPillContent m_content;
    PillMark* m_mark;
    PillAccessibleGroup* m_group;
    IndicatorPillButton* m_record;
    PillCloseButton* m_close;
};

// The dictation pill, from the key press to where the text went.
class DictationPillView final : public PillView {
public:
    DictationPillView(const IndicatorModel& model, PillPalette palette, const IndicatorActions& actions,
                      QWidget* parent);
    void refresh();
    const DictationPillContent& content() const { return m_content; }
    std::vector<QWidget*> accessibleParts() const override;

protected:
    void paintUnderLines(QPainter& painter) override;

private:
    const IndicatorModel& m_model;
    DictationPillContent m_content;
    // A new state of the dictation fades its texts in.
    std::optional<IndicatorModel::Mode> m_shownMode;
    PillTween m_appear;
    PillMark* m_mark;
    PillSpinner* m_spinner;
    PillAccessibleGroup* m_group;
    IndicatorPillButton* m_button;
    StopButton* m_stop;
    QRectF m_icon;
    QRectF m_waveFrame;
};

class IndicatorMessageRowView;

// The one view of an indicator's panel: the pill or message row of the model's mode,
// centred in the 520 × 72 panel, in the theme's current appearance.
class IndicatorView final : public QWidget {
public:
    IndicatorView(IndicatorModel& model, IndicatorActions actions, QWidget* parent);
    ~IndicatorView() override;

    void refresh();
    // The pill or row on show.
    QWidget* shown() const;
    PillPalette palette() const { return m_palette; }
    // The capsule on show, in the view's coordinates.
    QRectF shownCapsule() const;
    // The appearance this view alone is drawn in; none: the theme's.
    void setAppearance(std::optional<Appearance> appearance);
    std::optional<Appearance> appearance() const { return m_appearance; }

    RecordingPillView& recordingPill() const { return *m_recording; }
    DictationPillView& dictationPill() const { return *m_dictation; }
    OfferPillView& offerPill() const { return *m_offer; }
    MeetingReminderPillView& reminderPill() const { return *m_reminder; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centre();
    void restyle();

    IndicatorModel& m_model;
    IndicatorActions m_actions;
    std::optional<Appearance> m_appearance;
    PillPalette m_palette;
    RecordingPillView* m_recording = nullptr;
    DictationPillView* m_dictation = nullptr;
    OfferPillView* m_offer = nullptr;
    MeetingReminderPillView* m_reminder = nullptr;
    IndicatorMessageRowView* m_row = nullptr;
    Connection m_modelConnection;
};

} // namespace tovrin
