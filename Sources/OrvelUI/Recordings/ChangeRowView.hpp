#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>

#include "OrvelCore/Recordings/RecordingDetailView/ChangeRow.hpp"

namespace tovrin {

class DoneCheck;
class MeetingImageStore;

// Paints the hover tint of a clickable row over its whole rectangle. Its content sits
// HoverFill::overhang points in from the left and right edges, so the tint reaches that far past
// the content: lay the widget out that much wider on each side than the column it lines up with.
class HoverFillWidget : public QWidget {
public:
    HoverFillWidget(std::optional<HoverFill> fill, QWidget* parent);
    // None: the widget never tints.
    const std::optional<HoverFill>& hoverFill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<HoverFill> m_fill;
};

// One change row: done box, time stamp or ordinal, the wrapping text and a one-line caption,
// aligned on the text's first baseline.
class ChangeRowView final : public HoverFillWidget {
public:
    explicit ChangeRowView(ChangeRow row, QWidget* parent = nullptr);

    const ChangeRow& row() const { return m_row; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The parts, for tests; each may be absent.
    DoneCheck* check() const { return m_check; }
    QWidget* marker() const { return m_marker; }
    QLabel* text() const { return m_text; }
    QWidget* caption() const { return m_caption; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry;
    Geometry geometry(int width) const;
    void place();

    ChangeRow m_row;
    DoneCheck* m_check = nullptr;
    QWidget* m_marker = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_caption = nullptr;
};

// The clickable header naming the recording a group of rows comes from. The whole rectangle,
// the tint's overhang included, is the button.
class ChangeSourceHeaderView final : public QAbstractButton {
public:
    // `images` loads a meeting badge's picture; without one the badge shows its letter.
    explicit ChangeSourceHeaderView(ChangeSourceHeader header, MeetingImageStore* images = nullptr,
                                    QWidget* parent = nullptr);

    const ChangeSourceHeader& header() const { return m_header; }
    bool hovering() const { return m_fill.hovering; }
    // The 16-point icon: the meeting's badge, or the application's icon.
    QWidget* icon() const { return m_icon; }
    bool showsBadge() const { return m_showsBadge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ChangeSourceHeader m_header;
    std::function<void()> m_layout;
    HoverFill m_fill;
    QWidget* m_icon = nullptr;
    bool m_showsBadge = false;
};

} // namespace tovrin
