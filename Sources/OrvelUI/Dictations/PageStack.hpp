#pragma once

#include <QWidget>

#include <functional>
#include <variant>
#include <vector>

namespace tovrin {

// A column of widgets and fixed spaces, each widget as tall as it asks for at the column's
// width, laid out top to bottom. `relayout` takes on a child whose height changed. A widget
// added lazily is made only once `reveal` shows its place; until then an estimate of its
// height holds the place, so a long list paints its first screen without making the rest.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent);

    void addWidget(QWidget* widget);
    void addSpacing(int height);
    // `estimate` gives the height at a width until the widget is made.
    void addLazily(std::function<QWidget*(QWidget* parent)> make, std::function<int(int width)> estimate);
    // Makes the lazy widgets whose places meet `area` (in this widget's coordinates).
    void reveal(const QRect& area);
    // The widgets made so far, lazy ones included, top to bottom.
    std::vector<QWidget*> widgets() const;
    // Called after the stack was resized (its places moved).
    std::function<void()> onResized;
    void relayout();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Lazy {
        std::function<QWidget*(QWidget* parent)> make;
        std::function<int(int width)> estimate;
        QWidget* made = nullptr;
        mutable int estimatedWidth = -1;
        mutable int estimatedHeight = 0;
    };
    static int heightOf(const QWidget* widget, int width);
    int heightOf(const std::variant<QWidget*, int, Lazy>& item, int width) const;

    std::vector<std::variant<QWidget*, int, Lazy>> m_items;
    bool m_revealing = false;
};

} // namespace tovrin
