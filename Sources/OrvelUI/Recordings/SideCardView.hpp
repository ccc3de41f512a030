#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace tovrin {

// A card of the notes' side column: a header naming the section, with its number of items and
// a chevron that collapses or expands the card (only from two items on), an accessory at its
// trailing end while expanded, then the rows. Whether it is collapsed is kept by its owner,
// which builds the card again after `toggleCollapsed`.
class SideCardView final : public QWidget {
public:
    SideCardView(const std::string& title, int count, bool collapsed, std::function<void()> toggleCollapsed,
                 QWidget* parent = nullptr);

    // Both are left out while the card is collapsed (the widget is deleted then).
    void addAccessory(QWidget* accessory);
    void addRow(QWidget* row);

    bool collapsed() const { return m_collapsed; }
    QAbstractButton* titleButton() const { return m_title; }
    // The rows' holder; none while collapsed.
    QWidget* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_collapsed;
    QAbstractButton* m_title = nullptr;
    QHBoxLayout* m_header = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

// One row of a card that is not a task: its number in a numbered section, else a dot, then the
// text with the time of its moment under it (which plays from there). The row of the moment in
// focus is tinted.
class SideRowView final : public QWidget {
public:
    SideRowView(std::optional<std::string> marker, const std::string& text, std::optional<double> time, bool highlighted,
                std::function<void(double)> seek, QWidget* parent = nullptr);

    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) {
        if (highlighted == m_highlighted) return;
        m_highlighted = highlighted;
        update();
    }
    // The item shown, for following the moment in focus.
    const std::string& text() const { return m_text; }
    const std::optional<double>& time() const { return m_time; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_highlighted;
    std::string m_text;
    std::optional<double> m_time;
};

} // namespace tovrin
