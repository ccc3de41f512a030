#pragma once

#include <QString>

class QLabel;

namespace tovrin {

// Words longer than a card is wide (a link, a path, a name run together) in the labels of the
// detail view. A label wraps only between words, so such a word ran past its card or was cut
// at the card's edge: the label is given a place to break between every two letters of a long
// word (an invisible zero-width space), which it takes only where the line ends. What a reader
// copies, and what a screen reader hears, are the words as written.
namespace LongWords {

// Longer than this many letters a word may break anywhere; shorter ones keep to themselves.
inline constexpr int longest = 24;

// `text` with a break allowed between the letters of each word longer than `longest`.
QString breakable(const QString& text);
// The words as written again: `shown` without the breaks `breakable` put in.
QString asWritten(QString shown);

// For a label whose words are selectable: Ctrl+C and its context menu's Copy give the selection
// as written.
void copyAsWritten(QLabel& label);

} // namespace LongWords
} // namespace tovrin
