#pragma once

#include <QTextBrowser>

#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Ask/AnswerText.hpp"

namespace tovrin {

// An answer's text with its time chips: selectable, wrapped to its width (at most 600
// points), each line 5 points apart. Every clicked link goes to `cite` as written and never
// further: the browser is not asked to follow it.
class CitedTextView final : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int widest = 600;
    static constexpr double lineGap = 5;

    CitedTextView(std::vector<AskAnswer::TextRun> runs, std::function<void(const std::string& link)> cite,
                  QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The links of the text in order, for tests.
    std::vector<std::string> links() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fill();

    std::vector<AskAnswer::TextRun> m_runs;
    std::function<void(const std::string&)> m_cite;
    QString m_pressedLink;
};

} // namespace tovrin
