#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tovrin {

// The 52-point bar above the list screens and the detail view: the leading content on the
// left, the trailing content on the right, at least 12 points between them, 16 points from
// the sides, both centred on the bar's height (the height of the sidebar's title row).
class TopBar final : public QWidget {
public:
    static constexpr int barHeight = 52;
    static constexpr int sidePadding = 16;
    static constexpr int spacing = 8;
    static constexpr int minimumGap = 12;

    // Either content may be missing; the bar takes the widgets it is given.
    TopBar(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    // Puts `content` in place of the leading (or trailing) content, which is deleted.
    void setLeading(QWidget* content);
    void setTrailing(QWidget* content);
    QWidget* leading() const { return m_leading; }
    QWidget* trailing() const { return m_trailing; }

private:
    void place(QWidget*& slot, QWidget* content, int index);

    QHBoxLayout* m_row;
    QWidget* m_leading = nullptr;
    QWidget* m_trailing = nullptr;
};

} // namespace tovrin
