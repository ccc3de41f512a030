#pragma once

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

namespace tovrin {

// A column of widgets and fixed spaces, each widget as tall as it asks for at the column's
// width, laid out top to bottom. `relayout` takes on a child whose height changed. A run of
// widgets added lazily is made one by one, each once `reveal` shows its place; until then an
// estimate of its height holds the place, so a long list paints its first screen without
// making the rest. A run keeps one maker and one estimate for all its places, so a place
// costs a few integers, not a pair of callbacks.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent);

    using Make = std::function<QWidget*(std::size_t index, QWidget* parent)>;
    using Estimate = std::function<int(std::size_t index, int width)>;

    void addWidget(QWidget* widget);
    void addSpacing(int height);
    // `count` places, the widget of place `index` (0 to count - 1) made by `make`; `estimate`
    // gives its height at a width until it is made. Returns the run's number for `place` and
    // `make`.
    std::size_t addLazily(std::size_t count, Make make, Estimate estimate);
    // Where place `index` of run `run` lies, made or not.
    QRect place(std::size_t run, std::size_t index) const;
    // The widget of that place, made now if it was not; null for a place that is not there.
    QWidget* make(std::size_t run, std::size_t index);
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
    struct Run {
        Make make;
        Estimate estimate;
    };
    struct Lazy {
        std::uint32_t run;
        std::uint32_t index;
        QWidget* made = nullptr;
        mutable int estimatedWidth = -1;
        mutable int estimatedHeight = 0;
    };
    using Item = std::variant<QWidget*, int, Lazy>;
    static int heightOf(const QWidget* widget, int width);
    int heightOf(const Item& item, int width) const;
    // The place in `m_items` of a lazy place; m_items.size() when there is none.
    std::size_t itemOf(std::size_t run, std::size_t index) const;

    std::vector<Run> m_runs;
    std::vector<Item> m_items;
    bool m_revealing = false;
};

} // namespace tovrin
