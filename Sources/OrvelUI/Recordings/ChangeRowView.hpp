#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>

#include "OrvelCore/Recordings/RecordingDetailView/ChangeRow.hpp"
#include "OrvelUI/Recordings/MeasuredHeights.hpp"

namespace tovrin {

class DoneCheck;
class MeetingImageStore;
class Workspace;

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

// The words of a row, wrapping. Rich text only carries the colour, the strike-through and the
// extra space between wrapped lines; the words are escaped and shown as written. With `open`
// the words are a button that opens what the row stands for.
class RowTextLabel final : public QLabel {
public:
    struct Look {
        FontStyle font;
        DynamicColor color;
        bool struck = false;
        double lineSpacing = 0;
        ChangeRow::TextMode mode = ChangeRow::TextMode::plain;
    };
    RowTextLabel(const std::string& words, Look look, std::function<void()> open, QWidget* parent);

    const QString& words() const { return m_words; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void compose();
    void keepShapes();

    QString m_words;
    Look m_look;
    std::function<void()> m_open;
    bool m_pressed = false;
    mutable MeasuredHeights m_heights;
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
    // `images` loads a meeting badge's picture (without one the badge shows its letter);
    // `workspace` finds the application's icon (without one a tile stands for it).
    explicit ChangeSourceHeaderView(ChangeSourceHeader header, MeetingImageStore* images = nullptr,
                                    Workspace* workspace = nullptr, QWidget* parent = nullptr);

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
