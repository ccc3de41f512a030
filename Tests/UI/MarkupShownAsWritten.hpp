#pragma once

// Names, titles and texts that come from files, teammates or engines may hold characters that
// look like markup. Wherever a view shows one, it is shown as written: checked here over every
// label and every named widget of a rendered view.

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace tovrin {

// What a label puts on screen: its text itself when plain, else the text its markup reads as.
inline QString shownText(const QLabel& label) {
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich) return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// Every label under `view` that carries `markup` shows it as written, and at least
// `expectedShown` labels or painted widgets (those that name themselves for screen readers)
// show it at all.
inline void expectMarkupShownAsWritten(QWidget& view, const QString& markup, int expectedShown) {
    int shown = 0;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        const QString text = shownText(*label);
        const bool carried = label->text().contains(markup) || label->text().contains(markup.toHtmlEscaped());
        if (!carried) continue;
        EXPECT_TRUE(text.contains(markup)) << "a label reads its words as markup: " << label->text().toStdString();
        if (text.contains(markup)) ++shown;
    }
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(widget)) continue;
        if (widget->accessibleName().contains(markup)) ++shown;
    }
    EXPECT_GE(shown, expectedShown) << "the words with " << markup.toStdString() << " are shown";
}

} // namespace tovrin
