#pragma once

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Recordings/MeasuredHeights.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

// What the files of the recording detail view share: its measures and the small helpers that
// build its columns.
namespace tovrin::DetailViewParts {

constexpr int columnMargin = 40;
constexpr int sideTrailing = 22;
constexpr int bottomRoom = 130;
constexpr FontStyle smallText{12, FontStyle::Weight::regular, FontStyle::Design::standard};

inline QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

inline ThemeText* text(const std::string& shown, FontStyle font, DynamicColor colour, QWidget* parent) {
    auto* label = new MeasuredText(qtText(shown), font, colour, parent, Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A frameless scroll area that sizes its page to its width and shows no bars (the content
// still scrolls); the page colour shows through it. It keeps its Tab stop, from which the
// arrow and page keys scroll it, and a screen reader hears it as a panel called `name` (the
// English text) rather than as a bare filler.
inline QScrollArea* barlessScrollArea(QWidget* parent, std::string_view name) {
    auto* area = new QScrollArea(parent);
    describeBarlessScrollArea(*area, localizedText(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

inline void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once; deleted once the event that may have led here is over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

} // namespace tovrin::DetailViewParts
