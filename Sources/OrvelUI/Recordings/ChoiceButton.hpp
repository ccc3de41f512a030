#pragma once

#include <QString>

#include <functional>

class QAbstractButton;

namespace tovrin {

// A button that opens a menu of choices and shows the chosen one as its title (the grouping of
// the tasks, the template of the notes), as a screen reader meets it: a drop-down called by
// what it chooses (`name`), whose value and description are the choice it shows now.
void describeAsChoiceButton(QAbstractButton& button, const QString& name, std::function<QString()> shown);

} // namespace tovrin
