#pragma once

#include <QScrollArea>
#include <QWidget>

namespace tovrin {

// The column the pages of the recordings window share: at most 720 wide with its content
// leading, 40 of space left and right, 8 above and `bottom` below, standing in the middle
// when the window is wider.
class PageColumn : public QWidget {
    Q_OBJECT
public:
    // `overhang`: how far the content reaches beyond the column on each side (the hover
    // fills of list rows), its own items inset by as much.
    PageColumn(QWidget* content, int bottom, QWidget* parent, int overhang = 0);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QWidget* content() const { return m_content; }
    // The content's height changed: measure and place it again.
    void contentChanged();

    static constexpr int maximumWidth = 720;
    static constexpr int sideSpace = 40;
    static constexpr int topSpace = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int contentWidth(int width) const;
    int contentHeight(int width) const;
    void place();

    QWidget* m_content;
    int m_bottom;
    int m_overhang;
};

// A vertical scroll area over the page colour, without visible scroll bars, holding `column`.
QScrollArea* pageScrollArea(PageColumn* column, QWidget* parent);

} // namespace tovrin
