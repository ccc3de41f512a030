#include "Platform/Linux/QtOwnFocus.hpp"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tovrin {
namespace {

// Qt's roles by the names the accessibility bus gives them (the names Qt's own bridge sends).
std::string roleName(QAccessible::Role role, const QAccessible::State& state) {
    switch (role) {
    case QAccessible::EditableText: return state.passwordEdit ? "password text" : "text";
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::SpinBox: return "spin button";
    case QAccessible::PushButton: return "push button";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::RadioButton: return "radio button";
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown: return "push button menu";
    case QAccessible::Link: return "link";
    case QAccessible::StaticText: return "label";
    case QAccessible::Graphic: return "image";
    case QAccessible::List: return "list";
    case QAccessible::ListItem: return "list item";
    case QAccessible::Tree: return "tree";
    case QAccessible::TreeItem: return "tree item";
    case QAccessible::Table: return "table";
    case QAccessible::Row: return "table row";
    case QAccessible::Cell: return "table cell";
    case QAccessible::PageTab: return "page tab";
    case QAccessible::PageTabList: return "page tab list";
    case QAccessible::Slider: return "slider";
    case QAccessible::ScrollBar: return "scroll bar";
    case QAccessible::ProgressBar: return "progress bar";
    case QAccessible::MenuItem: return "menu item";
    case QAccessible::MenuBar: return "menu bar";
    case QAccessible::PopupMenu: return "menu";
    case QAccessible::ToolBar: return "tool bar";
    case QAccessible::StatusBar: return "status bar";
    case QAccessible::Separator: return "separator";
    case QAccessible::Window: return "frame";
    case QAccessible::Dialog: return "dialog";
    case QAccessible::Grouping: return "grouping";
    case QAccessible::Pane:
    case QAccessible::Client: return "panel";
    case QAccessible::Canvas: return "canvas";
    default: return "unknown";
    }
}

class QtOwnElement final : public AccessibleElement {
public:
    explicit QtOwnElement(QObject* object)
        : m_object(object) {}

    std::optional<std::string> role(Timeout) override {
        QAccessibleInterface* element = interface();
        if (!element) return std::nullopt;
        return roleName(element->role(), element->state());
    }

    bool isSecure(Timeout) override {
        QAccessibleInterface* element = interface();
        return element && element->state().passwordEdit;
    }

    std::optional<bool> hasEditableAncestor(Timeout) override {
        QAccessibleInterface* element = interface();
        if (!element) return std::nullopt;
        QAccessibleInterface* node = element->parent();
        for (int depth = 0; node && depth < 12; ++depth, node = node->parent()) {
            const QAccessible::State state = node->state();
            if (state.editable && !state.readOnly) return true;
        }
        return false;
    }

    bool isSelectionSettable(Timeout) override {
        QAccessibleInterface* element = interface();
        return element && element->editableTextInterface() && !element->state().readOnly;
    }

    bool isValueSettable(Timeout) override {
        QAccessibleInterface* element = interface();
        if (!element) return false;
        const QAccessible::State state = element->state();
        return state.editable && !state.readOnly;
    }

    // A read-only field takes no input either: another application's would leave that in
    // doubt, but this process knows.
    std::optional<bool> isEnabled(Timeout) override {
        QAccessibleInterface* element = interface();
        if (!element) return std::nullopt;
        const QAccessible::State state = element->state();
        return !state.disabled && !(element->role() == QAccessible::EditableText && state.readOnly);
    }

    std::optional<long> insertionOffset(Timeout) override {
        QAccessibleTextInterface* text = textInterface();
        if (!text) return std::nullopt;
        if (text->selectionCount() > 0) {
            int start = 0;
            int end = 0;
            text->selection(0, &start, &end);
            if (start != end) return std::min(start, end);
        }
        return text->cursorPosition();
    }

    std::optional<long> characterCount(Timeout) override {
        QAccessibleTextInterface* text = textInterface();
        if (!text) return std::nullopt;
        return text->characterCount();
    }

    std::optional<std::string> text(long start, long end, Timeout) override {
        QAccessibleTextInterface* text = textInterface();
        if (!text) return std::nullopt;
        const int count = text->characterCount();
        const int last = end < 0 ? count : static_cast<int>(std::min<long>(end, count));
        return text->text(static_cast<int>(std::clamp<long>(start, 0, last)), last).toStdString();
    }

    bool isSameElement(const AccessibleElement& other) const override {
        const auto* element = dynamic_cast<const QtOwnElement*>(&other);
        return element && element->m_object && element->m_object == m_object;
    }

private:
    QAccessibleInterface* interface() const {
        return m_object ? QAccessible::queryAccessibleInterface(m_object) : nullptr;
    }
    QAccessibleTextInterface* textInterface() const {
        QAccessibleInterface* element = interface();
        return element ? element->textInterface() : nullptr;
    }

    QPointer<QObject> m_object; // gone with the widget
};

} // namespace

std::shared_ptr<AccessibleElement> ownFocusedElement() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    if (QWidget* focus = QApplication::focusWidget()) return std::make_shared<QtOwnElement>(focus);
    if (QWidget* window = QApplication::activeWindow()) return std::make_shared<QtOwnElement>(window);
    return nullptr;
}

} // namespace tovrin
