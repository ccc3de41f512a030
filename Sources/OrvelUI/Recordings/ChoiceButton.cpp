#include "OrvelUI/Recordings/ChoiceButton.hpp"

#include <QAbstractButton>

#include "OrvelUI/Theme/KeyboardFocus.hpp"

namespace tovrin {
namespace {

class ChoiceButtonAccessible final : public ItemAccessible {
public:
    ChoiceButtonAccessible(QAbstractButton* button, std::function<QString()> shown)
        : ItemAccessible(button, {.role = QAccessible::ComboBox, .press = [button] { button->click(); }})
        , m_shown(std::move(shown)) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value || kind == QAccessible::Description) return m_shown();
        return ItemAccessible::text(kind);
    }

private:
    std::function<QString()> m_shown;
};

} // namespace

void describeAsChoiceButton(QAbstractButton& button, const QString& name, std::function<QString()> shown) {
    button.setAccessibleName(name);
    describeForAccessibility(button, [shown = std::move(shown)](QWidget* widget) -> QAccessibleInterface* {
        return new ChoiceButtonAccessible(static_cast<QAbstractButton*>(widget), shown);
    });
}

} // namespace tovrin
