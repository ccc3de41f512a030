#include "OrvelUI/Theme/AccessibleSlider.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "OrvelCore/Theme/AudioPlayerCardModel.hpp"

namespace tovrin {
namespace {

class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    SliderAccessible(QWidget* widget, SliderControl& control)
        : QAccessibleWidget(widget, QAccessible::Slider)
        , m_control(control) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return m_control.sliderValueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return m_control.sliderValue(); }
    void setCurrentValue(const QVariant& value) override {
        m_control.setSliderValue(AudioPlayerCardModel::settable(value.toDouble(), m_control.sliderMaximum()));
    }
    QVariant maximumValue() const override { return m_control.sliderMaximum(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return m_control.sliderStep(); }

    // The two adjustments, and the widget's own (taking the focus, for one).
    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        const double step = name == increaseAction() ? m_control.sliderStep()
                            : name == decreaseAction() ? -m_control.sliderStep()
                                                       : 0.0;
        if (step == 0) return QAccessibleWidget::doAction(name);
        m_control.setSliderValue(AudioPlayerCardModel::settable(m_control.sliderValue() + step, m_control.sliderMaximum()));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SliderControl& m_control;
};

QAccessibleInterface* sliderAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (auto* control = dynamic_cast<SliderControl*>(object); widget && control) return new SliderAccessible(widget, *control);
    return nullptr;
}

} // namespace

void installSliderAccessibility() {
    // Last in, first asked: ahead of the widgets' own factory, also after a new application.
    QAccessible::removeFactory(sliderAccessible);
    QAccessible::installFactory(sliderAccessible);
}

void announceSliderValue(QWidget* widget, double value) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

} // namespace tovrin
