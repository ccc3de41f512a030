#pragma once

#include <QWidget>

#include <variant>
#include <vector>

namespace tovrin {

// A column of widgets and fixed spaces, each widget as tall as it asks for at the column's
// width, laid out top to bottom. `relayout` takes on a child whose height changed.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent);

    void addWidget(QWidget* widget);
    void addSpacing(int height);
    void relayout();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    static int heightOf(const QWidget* widget, int width);

    std::vector<std::variant<QWidget*, int>> m_items;
};

} // namespace tovrin
