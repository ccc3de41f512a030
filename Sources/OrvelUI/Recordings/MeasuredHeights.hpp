#pragma once

#include <QEvent>
#include <QString>

#include <map>
#include <utility>

#include "OrvelUI/Recordings/LongWords.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

namespace tovrin {

// The heights a wrapped label gave for the widths it was asked about. A label that lets its
// text be selected lays the whole text out again for each question, and nested layouts ask
// many times over for one pass; the owner forgets them when its text or font changes.
class MeasuredHeights {
public:
    template <class Measure>
    int at(int width, const Measure& measure) {
        if (const auto found = m_heights.find(width); found != m_heights.end()) return found->second;
        // A window dragged wider and narrower asks about many widths; only recent ones are kept.
        if (m_heights.size() >= 8) m_heights.clear();
        const int height = measure(width);
        m_heights.emplace(width, height);
        return height;
    }
    void clear() { m_heights.clear(); }

private:
    std::map<int, int> m_heights;
};

// A wrapped label that remembers its height for each width it was asked about while its words
// and font stay: the page's nested layouts ask every label of a column again whenever any part
// of it grows, and a label lays its words out afresh for each question.
class MeasuredText : public ThemeText {
public:
    // Plain words longer than a line may break inside themselves; the label is named by them as
    // written.
    MeasuredText(const QString& text, FontStyle font, DynamicColor color, QWidget* parent,
                 Qt::TextFormat format = Qt::PlainText)
        : ThemeText(format == Qt::PlainText ? LongWords::breakable(text) : text, font, color, parent, format) {
        if (format == Qt::PlainText && text != this->text()) setAccessibleName(text);
    }
    int heightForWidth(int width) const override {
        if (QString shown = text(); shown != m_measuredText) {
            m_heights.clear();
            m_measuredText = std::move(shown);
        }
        return m_heights.at(width, [this](int asked) { return ThemeText::heightForWidth(asked); });
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_heights.clear();
        ThemeText::changeEvent(event);
    }

private:
    mutable QString m_measuredText;
    mutable MeasuredHeights m_heights;
};

} // namespace tovrin
