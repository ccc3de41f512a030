#pragma once

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>

namespace tovrin {

// A dictation's text, whole (selectable) or clamped to `lines` lines with an ellipsis. At
// each width it measures the clamped text and the whole text and tells `onTruncated`
// whether the clamped form hides part of it (by more than one point).
class DictationPreview : public QWidget {
    Q_OBJECT
public:
    DictationPreview(const QString& text, bool expanded, int lines, std::function<void(bool)> onTruncated,
                     QWidget* parent);

    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The heights last measured at the current width.
    double clampedHeight() const { return m_clampedHeight; }
    double fullHeight() const { return m_fullHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Measure {
        double clamped = 0;
        double full = 0;
    };
    Measure measure(int width) const;
    void remeasure();

    QString m_text;
    bool m_expanded;
    int m_lines;
    std::function<void(bool)> m_onTruncated;
    QLabel* m_whole;
    double m_clampedHeight = 0;
    double m_fullHeight = 0;
    // The last two measures and their widths: layouts ask for the same widths (the hint's
    // and the one given) many times over.
    mutable std::array<std::pair<int, Measure>, 2> m_measured{{{-1, {}}, {-1, {}}}};
};

} // namespace tovrin
